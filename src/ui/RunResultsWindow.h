#pragma once

#include "processing/ProcessingResult.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <memory>
#include <vector>

/** Every favorite of one run, in run order: its thumbnail as written on disk
    with the preset's name under it, or for a failure the name and the reason.
    A thumbnail can be selected and made again ("Make Again"): its file is
    removed, so that the next scan lists the favorite and the next run makes it
    again at the same path. Thumbnails are decoded only when shown, and only the
    most recently shown stay decoded. Message thread only.
*/
class RunResultsComponent final : public juce::Component
{
public:
    explicit RunResultsComponent (std::vector<ProcessingResult> results);
    ~RunResultsComponent() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Escape closes the window. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** How many thumbnails stay decoded at most. */
    static constexpr int maxDecodedThumbnails = 48;

    class Cell;

private:
    friend class Cell;

    void select (Cell& cell);
    void makeAgain();
    juce::Image getThumbnail (Cell& cell);

    std::vector<ProcessingResult> results;
    std::vector<std::unique_ptr<Cell>> cells;
    std::list<Cell*> decoded; // most recently shown first
    Cell* selected = nullptr;

    // Named as shown, so that tools and tests can find them among the children.
    juce::Label messageLabel;
    juce::Viewport viewport;
    juce::Component grid;
    juce::TextButton makeAgainButton{ "Make Again" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RunResultsComponent)
};

/** The window "Run Results" around a RunResultsComponent; its close button and
    Escape hide it (the owner makes a new one for each showing).
*/
class RunResultsWindow final : public juce::DocumentWindow
{
public:
    static inline const juce::String title{ "Run Results" };

    explicit RunResultsWindow (std::vector<ProcessingResult> results);

    /** Brings the window to the front over the given screen area (see
        ChildWindows::showOver).
    */
    void showOver (juce::Rectangle<int> screenArea);

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RunResultsWindow)
};
