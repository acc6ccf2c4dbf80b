#pragma once

#include "ExcludedPluginsWindow.h"
#include "favorites/FavoritesDocument.h"
#include "processing/ProcessingQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The whole user interface: the buttons, the count of favorites that need
    thumbnails, a status line, a progress bar and the time-stamped log; and the
    window of excluded plugins that one of the buttons opens.
*/
class MainComponent final : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Escape stops a run, wherever the focus is in the window. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Appends "[H:MM:SS] message" as one line at the end of the log. */
    void appendLog (const juce::String& message);

    /** Appends each message as its own "[H:MM:SS] message" line at the end of
        the log, all with one time stamp and in one insertion into the log view.
    */
    void appendLogLines (const juce::StringArray& messages);

    /** Where paint draws the logo on a display
        with the given scale factor: the image's pixel size divided by the scale,
        10 in from the top and right edges.
    */
    juce::Rectangle<int> getLogoBounds (double displayScale) const;

    /** Formats a time as the log prefixes it: 24-hour clock, no leading zero on the hour. */
    static juce::String formatLogTime (juce::Time time);

private:
    void scanForPresets();
    void startThumbnailGeneration();
    void stopThumbnailGeneration();
    void connectProcessingQueue();
    void showExcludedPlugins();

    // Each control is named as it is shown (the buttons by their texts; the
    // labels, the progress bar and the log by what they hold), so that tools
    // and tests can find it among the children.
    juce::TextButton scanButton{ "Scan for Presets" };
    juce::TextButton generateButton{ "Generate Thumbnails" };
    juce::TextButton stopButton{ "Stop" };
    juce::TextButton excludedPluginsButton{ "Excluded Plugins..." };
    juce::Label statusLabel;
    juce::Label presetCountLabel;
    double progress = 0.0;
    juce::ProgressBar progressBar{ progress };
    juce::TextEditor logDisplay;
    juce::Image logoImage;
    FavoritesDocument fxFavorites;
    FavoritesDocument instFavorites;
    std::vector<FavoriteEntry> presetsNeedingThumbnails;
    ProcessingQueue processingQueue;
    std::unique_ptr<ExcludedPluginsWindow> excludedPluginsWindow; // made when first opened

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
