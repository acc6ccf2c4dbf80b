/*
 * Shows a run's results as a scrolling grid of buttons, one per result, and deletes a selected
 * thumbnail's file on request. Painting drives the decoding: a cell being drawn asks its owner for
 * the picture, and the owner decodes it if needed and drops those drawn longest ago. A click hands
 * the cell to select, which decides whether the button is enabled; makeAgain then deletes the file
 * and marks the cell. The owner's list of decoded cells and its selection are plain pointers into
 * the cells it owns, which stay the same after construction.
 */
#include "RunResultsWindow.h"

#include "ChildWindows.h"

namespace
{
// A cell measures 200 by 120 with its name, and cells repeat every 210 by 130 pixels.
constexpr int thumbnailWidth = 200;
constexpr int thumbnailHeight = 100;
constexpr int nameHeight = 20;
constexpr int gap = 10;

const juce::Colour background (0xff222222);
const juce::Colour textColour (0xffd3d3d3);
const juce::Colour failure (0xffe07060);
const juce::Colour selection (0xff4a90d9);

/** A thumbnail file decoded at the size the grid shows it; invalid when the
    file is gone or is no image.
*/
juce::Image decodeForGrid (const juce::File& file)
{
    const auto image = juce::ImageFileFormat::loadFrom (file);

    if (! image.isValid())
        return {};

    // Stretches to exactly 200 by 100 whatever the file's proportions, so paintButton can draw the
    // picture unscaled.
    return image.rescaled (thumbnailWidth, thumbnailHeight, juce::Graphics::mediumResamplingQuality);
}
} // namespace

/** One favorite of the run: a button named by the preset, whose description is
    the thumbnail's path or, for a failure, the reason. Clicking selects it.
*/
class RunResultsComponent::Cell final : public juce::Button
{
public:
    Cell (RunResultsComponent& ownerToUse, const ProcessingResult& resultToShow)
        : juce::Button (resultToShow.presetName)
        , owner (ownerToUse)
        , result (resultToShow)
    {
        setDescription (result.success ? result.thumbnailPath : result.errorMessage);
        // A click must not flip the toggle state itself: select sets it, which keeps at most one
        // cell selected and leaves a selected cell selected when clicked again.
        setClickingTogglesState (false);
        onClick = [this] { owner.select (*this); };
    }

    bool isThumbnail() const
    {
        return result.success;
    }

    juce::File getThumbnailFile() const
    {
        return juce::File (result.thumbnailPath);
    }

    /** Marks the thumbnail as removed, to be made again by the next run. */
    void setMadeAgain()
    {
        // Set before the repaint, so that the cell paints its notice and no longer asks the owner
        // for a picture.
        madeAgain = true;
        dropImage();
        setDescription ("removed; the next run makes it again at " + result.thumbnailPath);
        repaint();
    }

    bool isMadeAgain() const
    {
        return madeAgain;
    }

    void dropImage()
    {
        image = {};
        hasDecoded = false;
    }

    juce::Image image; // the decoded thumbnail while it is among the recently shown
    // Kept apart from the image's validity: a file that could not be decoded leaves an invalid
    // image, and this flag stops each repaint from trying the file again.
    bool hasDecoded = false;

private:
    void paintButton (juce::Graphics& g, bool highlighted, bool) override
    {
        const auto pictureArea = juce::Rectangle<int> (0, 0, thumbnailWidth, thumbnailHeight);

        if (result.success && ! madeAgain)
        {
            // Asking for the picture also counts as showing it, so each paint moves the cell to
            // the front of the owner's list.
            if (const auto picture = owner.getThumbnail (*this); picture.isValid())
                g.drawImageAt (picture, 0, 0);
            else
                drawText (g, pictureArea, "the file is gone", failure);
        }
        else if (madeAgain)
        {
            drawText (g, pictureArea, "made again by the next run", textColour);
        }
        else
        {
            drawText (g, pictureArea, result.errorMessage, failure);
        }

        if (getToggleState() || highlighted)
        {
            // Selection wins over hovering when both apply.
            g.setColour (getToggleState() ? selection : textColour.withAlpha (0.5f));
            g.drawRect (pictureArea, 3);
        }

        g.setColour (result.success ? textColour : failure);
        g.setFont (juce::Font (14.0f));
        g.drawText (result.presetName, 0, thumbnailHeight, thumbnailWidth, nameHeight, juce::Justification::centred,
                    true);
    }

    static void drawText (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& message,
                          juce::Colour colour)
    {
        g.setColour (juce::Colour (0xff000000));
        g.fillRect (area);
        g.setColour (colour);
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (message, area.reduced (6), juce::Justification::centred, 6);
    }

    RunResultsComponent& owner;
    const ProcessingResult result;
    bool madeAgain = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cell)
};

RunResultsComponent::RunResultsComponent (std::vector<ProcessingResult> resultsToShow)
    : results (std::move (resultsToShow))
{
    messageLabel.setName ("Message");
    messageLabel.setColour (juce::Label::textColourId, textColour);
    messageLabel.setJustificationType (juce::Justification::centredLeft);
    viewport.setName ("Results");
    // The viewport does not own the grid, which is a member here.
    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarsShown (true, false);
    makeAgainButton.setEnabled (false);
    makeAgainButton.onClick = [this] { makeAgain(); };

    for (const auto& result : results)
    {
        cells.push_back (std::make_unique<Cell> (*this, result));
        grid.addAndMakeVisible (*cells.back());
    }

    const auto made = std::count_if (results.begin(), results.end(), [] (const auto& r) { return r.success; });
    messageLabel.setText (juce::String ((int) results.size()) + " favorites, " + juce::String ((int) made)
                              + " thumbnails made. Select a thumbnail and press Make Again to have the next "
                                "run make it again.",
                          juce::dontSendNotification);

    for (auto* control : std::initializer_list<juce::Component*>{ &messageLabel, &viewport, &makeAgainButton })
        addAndMakeVisible (control);

    setWantsKeyboardFocus (true);
    // Comes after the cells are made, because setting the size calls resized, which places them.
    setSize (940, 600);
}

RunResultsComponent::~RunResultsComponent()
{
    // The grid is declared after the viewport and so is destroyed before it; detaching it first
    // leaves the viewport with nothing to refer to.
    viewport.setViewedComponent (nullptr, false);
}

void RunResultsComponent::resized()
{
    auto area = getLocalBounds().reduced (gap);
    messageLabel.setBounds (area.removeFromTop (40));
    area.removeFromTop (gap);
    makeAgainButton.setBounds (area.removeFromBottom (30).removeFromLeft (120));
    area.removeFromBottom (gap);
    viewport.setBounds (area);

    const auto cellWidth = thumbnailWidth + gap;
    const auto cellHeight = thumbnailHeight + nameHeight + gap;
    // The last column needs no gap after it, hence the added gap: 920 visible pixels give (920 +
    // 10) / 210 = 4 columns. At least one column remains in a very narrow window, which also keeps
    // the divisions below from dividing by zero.
    const auto columns = juce::jmax (1, (viewport.getMaximumVisibleWidth() + gap) / cellWidth);
    // Rounds up: 10 cells in 4 columns give 13 / 4 = 3 rows, and no cells give 0.
    const auto rows = ((int) cells.size() + columns - 1) / columns;

    grid.setSize (juce::jmax (viewport.getMaximumVisibleWidth(), columns * cellWidth), rows * cellHeight);

    for (size_t i = 0; i < cells.size(); ++i)
        cells[i]->setBounds (((int) i % columns) * cellWidth, ((int) i / columns) * cellHeight, thumbnailWidth,
                             thumbnailHeight + nameHeight);
}

void RunResultsComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

bool RunResultsComponent::keyPressed (const juce::KeyPress& key)
{
    return ChildWindows::closeOnEscape (*this, key);
}

juce::Image RunResultsComponent::getThumbnail (Cell& cell)
{
    // The cell goes to the front of the recently shown; the one shown longest
    // ago gives up its picture when too many are decoded.
    decoded.remove (&cell);
    decoded.push_front (&cell);

    if (! cell.hasDecoded)
    {
        cell.image = decodeForGrid (cell.getThumbnailFile());
        cell.hasDecoded = true;
    }

    // The cell asked for is at the front, so it keeps its picture; a 49th entry costs the one at
    // the back its own, to be decoded anew when next painted.
    while ((int) decoded.size() > maxDecodedThumbnails)
    {
        decoded.back()->dropImage();
        decoded.pop_back();
    }

    return cell.image;
}

void RunResultsComponent::select (Cell& cell)
{
    if (selected != nullptr)
        selected->setToggleState (false, juce::dontSendNotification);

    selected = &cell;
    cell.setToggleState (true, juce::dontSendNotification);
    // A failed favorite can be selected too, but it has no file to remove.
    makeAgainButton.setEnabled (cell.isThumbnail() && ! cell.isMadeAgain());
}

void RunResultsComponent::makeAgain()
{
    if (selected == nullptr || ! selected->isThumbnail() || selected->isMadeAgain())
        return;

    // Only a file that this run wrote: the cell is one of its thumbnails.
    const auto file = selected->getThumbnailFile();

    // A file that is already gone counts as removed. When deletion fails, the cell stays as it was
    // and the button stays enabled, so the user can try again.
    if (file.existsAsFile() && ! file.deleteFile())
    {
        messageLabel.setText ("ERROR: Could not remove " + file.getFullPathName(), juce::dontSendNotification);
        return;
    }

    // Otherwise the cell would keep one of the 48 places without holding a picture.
    decoded.remove (selected);
    selected->setMadeAgain();
    makeAgainButton.setEnabled (false);
    messageLabel.setText ("The thumbnail of " + selected->getName()
                              + " was removed: the next scan lists it again, and the next run makes it again at "
                              + file.getFullPathName() + ".",
                          juce::dontSendNotification);
}

RunResultsWindow::RunResultsWindow (std::vector<ProcessingResult> results)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, false)
{
    // Put on the desktop only once it is set up (showOver): each of these
    // settings would otherwise make its native window anew.
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    // The window takes ownership of the component and sizes itself to fit it.
    setContentOwned (new RunResultsComponent (std::move (results)), true);
}

void RunResultsWindow::showOver (juce::Rectangle<int> screenArea)
{
    ChildWindows::showOver (*this, screenArea);
}

void RunResultsWindow::closeButtonPressed()
{
    // The component and its decoded pictures stay in memory until the window is destroyed.
    setVisible (false);
}
