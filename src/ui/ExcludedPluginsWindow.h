#pragma once

#include "plugins/ExcludeList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Lists every entry of the exclude list, with the reason and date where this
    tool excluded the plugin, and lets the user give the tool's own exclusions
    another chance ("Try Again"). Message thread only.
*/
class ExcludedPluginsComponent final : public juce::Component, private juce::ListBoxModel
{
public:
    /** The list must outlive the component. */
    explicit ExcludedPluginsComponent (ExcludeList& list);

    /** Reads the entries and their records again. */
    void refresh();

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Escape closes the window. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    int getNumRows() override;
    juce::String getNameForRow (int row) override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void tryAgain();
    void updateMessage();

    ExcludeList& excludeList;
    /** An entry with what is shown of it, worked out when the list is read:
        painting a row never looks at the plugin file again.
    */
    struct Row
    {
        ExcludeList::Listing listing;
        juce::String name, file, why;
    };

    std::vector<Row> rows;

    // Named as shown, so that tools and tests can find them among the children.
    juce::Label messageLabel;
    juce::ListBox listBox{ "Excluded plugins", this };
    juce::TextButton tryAgainButton{ "Try Again" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExcludedPluginsComponent)
};

/** The window "Excluded Plugins" around an ExcludedPluginsComponent; its close
    button and Escape hide it, and showing it again reads the list afresh.
*/
class ExcludedPluginsWindow final : public juce::DocumentWindow
{
public:
    static inline const juce::String title{ "Excluded Plugins" };

    explicit ExcludedPluginsWindow (ExcludeList& list);
    ~ExcludedPluginsWindow() override;

    /** Reads the list afresh and brings the window to the front, over the
        given screen area (see ChildWindows::showOver).
    */
    void showOver (juce::Rectangle<int> screenArea);

    /** Reads the list afresh when the window is shown. */
    void refreshIfShown();

    void closeButtonPressed() override;

private:
    ExcludedPluginsComponent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExcludedPluginsWindow)
};
