#pragma once

#include "ExcludedPluginsWindow.h"
#include "QuietProgressBar.h"
#include "RunResultsWindow.h"
#include "favorites/FavoritesDocument.h"
#include "processing/ProcessingQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The whole user interface: the buttons, the count of favorites that need
    thumbnails, a status line, a progress bar, the time-stamped log and the
    latest thumbnail; and the windows of excluded plugins and of a run's
    results that two of the buttons open.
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

    /** The primary display's scale factor, by which paint sizes the logo. */
    static double getDisplayScale();

    /** Formats a time as the log prefixes it: 24-hour clock, no leading zero on the hour. */
    static juce::String formatLogTime (juce::Time time);

private:
    void scanForPresets();
    void startThumbnailGeneration();
    void stopThumbnailGeneration();
    void connectProcessingQueue();
    void showExcludedPlugins();
    void showRunResults();
    void showResult (const ProcessingResult& result);
    void showProgress();
    void endRun();

    // Each control is named as it is shown (the buttons by their texts; the
    // labels, the progress bar and the log by what they hold), so that tools
    // and tests can find it among the children.
    juce::TextButton scanButton{ "Scan for Presets" };
    juce::TextButton generateButton{ "Generate Thumbnails" };
    juce::TextButton stopButton{ "Stop" };
    juce::TextButton excludedPluginsButton{ "Excluded Plugins..." };
    juce::TextButton showResultsButton{ "Show Results..." };
    juce::Label statusLabel;
    juce::Label presetCountLabel;
    double progress = 0.0;                    // what progressBar shows; set through it
    QuietProgressBar progressBar{ progress }; // repaints only when the run moves on
    juce::TextEditor logDisplay;
    juce::ImageComponent latestThumbnail{ "Latest thumbnail" }; // as read back from its file
    juce::Image logoImage;
    FavoritesDocument fxFavorites;
    FavoritesDocument instFavorites;
    std::vector<FavoriteEntry> presetsNeedingThumbnails;
    ProcessingQueue processingQueue{ {}, RunTiming::favoritesAtOnce };
    std::unique_ptr<ExcludedPluginsWindow> excludedPluginsWindow; // made when first opened
    std::vector<ProcessingResult> runResults;    // of the last run, in run order
    juce::Time runStart;                         // of the last run
    juce::String presetInProgress;               // the favorite the status line names, and its place:
    int positionInRun = 0, favoritesInRun = 0;   // "Processing: name (position/favorites)"
    std::unique_ptr<RunResultsWindow> runResultsWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
