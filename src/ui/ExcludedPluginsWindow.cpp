/*
 * Shows the exclude list as rows of two text lines and lets an entry that has a record be taken
 * off the list. A refresh turns the list's entries into ready-made strings in the rows, and
 * painting, accessibility names and the button's state read only those rows. Trying an entry again
 * removes it from the list, refreshes, and then reports the outcome in the label above the rows.
 * The window holds the component as a member and is hidden rather than destroyed on closing, so it
 * refreshes the component each time it is shown.
 */
#include "ExcludedPluginsWindow.h"

#include "ChildWindows.h"

namespace
{
constexpr int rowHeight = 44;

const juce::Colour background (0xff222222);
const juce::Colour text (0xffd3d3d3);

/** The name and the file of an entry: a full path is a plugin file, named by
    what the plugin called itself when the tool knows it, else by the file's
    name; anything else is a plugin's name.
*/
std::pair<juce::String, juce::String> getNameAndFile (const ExcludeList::Listing& listing)
{
    // This test comes first because juce::File expects an absolute path; a plain name must not
    // reach the code below.
    if (! juce::File::isAbsolutePath (listing.entry))
        return { listing.entry, {} };

    if (listing.record.has_value() && listing.record->pluginName.isNotEmpty())
        return { listing.record->pluginName, listing.entry };

    return { juce::File (listing.entry).getFileNameWithoutExtension(), listing.entry };
}

/** What the tool knows of why an entry is there. */
juce::String getWhy (const ExcludeList::Listing& listing)
{
    if (! listing.record.has_value())
        return "added by hand or by the host";

    auto why = listing.record->reason;

    // A time of zero milliseconds counts as no date, so 1970 is never shown.
    if (listing.record->date.toMilliseconds() != 0)
        why << " (" << listing.record->date.toString (true, true, false, true) << ")";

    if (listing.record->isPluginUpdatedSince())
        why << " - updated since it was excluded";

    return why;
}
} // namespace

ExcludedPluginsComponent::ExcludedPluginsComponent (ExcludeList& list)
    : excludeList (list)
{
    messageLabel.setName ("Message");
    messageLabel.setColour (juce::Label::textColourId, text);
    messageLabel.setJustificationType (juce::Justification::centredLeft);

    listBox.setRowHeight (rowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff000000));
    tryAgainButton.onClick = [this] { tryAgain(); };

    for (auto* control : std::initializer_list<juce::Component*>{ &messageLabel, &listBox, &tryAgainButton })
        addAndMakeVisible (control);

    setWantsKeyboardFocus (true);
    setSize (760, 420);
    refresh();
}

void ExcludedPluginsComponent::refresh()
{
    // Read before the rows are replaced, so that the selection can stay at the same position.
    const auto selected = listBox.getSelectedRow();
    rows.clear();

    for (auto& listing : excludeList.getListings())
    {
        const auto [name, file] = getNameAndFile (listing);
        rows.push_back ({ listing, name, file, getWhy (listing) });
    }

    listBox.updateContent();
    listBox.repaint();

    // With three rows and the last one (2) removed, the limit gives row 1; with nothing selected,
    // -1 becomes row 0.
    if (! rows.empty())
        listBox.selectRow (juce::jlimit (0, (int) rows.size() - 1, juce::jmax (0, selected)));
    else
        listBox.deselectAllRows();

    // The list box does not report a selection that stays on the same row number, yet that row may
    // now hold another entry, so the button is updated here in any case.
    selectedRowsChanged (listBox.getSelectedRow());
    updateMessage();
}

void ExcludedPluginsComponent::updateMessage()
{
    if (rows.empty())
        messageLabel.setText ("No plugins are excluded.", juce::dontSendNotification);
    else
        messageLabel.setText ("These plugins are never loaded. Those that this tool excluded can be tried again.",
                              juce::dontSendNotification);
}

void ExcludedPluginsComponent::resized()
{
    auto area = getLocalBounds().reduced (10);
    messageLabel.setBounds (area.removeFromTop (40));
    area.removeFromTop (10);
    tryAgainButton.setBounds (area.removeFromBottom (30).removeFromLeft (120));
    area.removeFromBottom (10);
    listBox.setBounds (area);
}

void ExcludedPluginsComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

bool ExcludedPluginsComponent::keyPressed (const juce::KeyPress& key)
{
    return ChildWindows::closeOnEscape (*this, key);
}

int ExcludedPluginsComponent::getNumRows()
{
    return (int) rows.size();
}

// How an entry is shown to accessibility clients: "<name> (<file>) - <what the tool knows>".
juce::String ExcludedPluginsComponent::getNameForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return {};

    const auto& shown = rows[(size_t) row];
    return (shown.file.isEmpty() ? shown.name : shown.name + " (" + shown.file + ")") + " - " + shown.why;
}

void ExcludedPluginsComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    const auto& [listing, name, file, why] = rows[(size_t) row];

    if (selected)
        g.fillAll (juce::Colour (0xff2c4a6e));

    auto area = juce::Rectangle<int> (0, 0, width, height).reduced (8, 4);
    // In a row 44 high, 36 remain after the margins: 18 for this line, and 18 left in area for the
    // reason.
    const auto firstLine = area.removeFromTop (area.getHeight() / 2);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    // Measured in the bold font set just above. The 12 pixels part the name from the file; a name
    // that fills the line leaves the file no width.
    const auto nameWidth = juce::jmin (firstLine.getWidth(), g.getCurrentFont().getStringWidth (name) + 12);
    g.drawText (name, firstLine.withWidth (nameWidth), juce::Justification::centredLeft, true);

    g.setColour (text);
    g.setFont (juce::Font (13.0f));
    g.drawText (file, firstLine.withTrimmedLeft (nameWidth), juce::Justification::centredLeft, true);
    g.drawText (why, area, juce::Justification::centredLeft, true);
}

void ExcludedPluginsComponent::selectedRowsChanged (int lastRowSelected)
{
    // The row is -1 when nothing is selected, which the range check turns into a disabled button
    // before rows is indexed.
    tryAgainButton.setEnabled (juce::isPositiveAndBelow (lastRowSelected, rows.size())
                               && rows[(size_t) lastRowSelected].listing.record.has_value());
}

void ExcludedPluginsComponent::tryAgain()
{
    const auto row = listBox.getSelectedRow();

    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    // A copy, not a reference: refresh clears rows, and the name is still needed for the message.
    const auto chosen = rows[(size_t) row];
    const auto removed = excludeList.remove (chosen.listing.entry);
    // Must come before the outcome is shown, because refresh puts the standard message in the same
    // label.
    refresh();

    if (removed.failed())
        messageLabel.setText ("ERROR: " + removed.getErrorMessage(), juce::dontSendNotification);
    else
        messageLabel.setText (chosen.name + " is no longer excluded: the next scan will list its favorites again.",
                              juce::dontSendNotification);
}

ExcludedPluginsWindow::ExcludedPluginsWindow (ExcludeList& list)
    : juce::DocumentWindow (title, juce::Colour (0xff222222), juce::DocumentWindow::closeButton, false)
    , content (list)
{
    // Put on the desktop only once it is set up (showOver): each of these
    // settings would otherwise make its native window anew.
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    // Not owned, as the content is a member; true makes the window take the content's size.
    setContentNonOwned (&content, true);
}

ExcludedPluginsWindow::~ExcludedPluginsWindow()
{
    // Members are destroyed before the base class, so the window lets go of the content while it
    // still exists.
    clearContentComponent();
}

void ExcludedPluginsWindow::showOver (juce::Rectangle<int> screenArea)
{
    content.refresh();
    ChildWindows::showOver (*this, screenArea);
}

void ExcludedPluginsWindow::refreshIfShown()
{
    // A hidden window can be skipped, since showOver reads the list again.
    if (isVisible())
        content.refresh();
}

void ExcludedPluginsWindow::closeButtonPressed()
{
    setVisible (false);
}
