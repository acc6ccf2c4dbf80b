/*
 * Draws in the picture's own coordinates and lets one transform stretch them to the current
 * bounds; the processor's size percentage is read only at construction, its band colour at every
 * paint.
 */
#include "PainterEditor.h"

#include "PainterPicture.h"
#include "PainterProcessor.h"

PainterEditor::PainterEditor (PainterProcessor& processorToShow)
    : AudioProcessorEditor (processorToShow)
    , painter (processorToShow)
{
    // Holds only while paint covers every pixel, which its fillAll does.
    setOpaque (true);
    // At another size, the same picture scaled.
    const auto scale = (float) painter.getEditorPercent() / 100.0f;
    setSize (juce::roundToInt ((float) painter_picture::width * scale),
             juce::roundToInt ((float) painter_picture::height * scale));
    painter.bandColourChanged.addChangeListener (this);
}

PainterEditor::~PainterEditor()
{
    // The processor outlives its editor, so a listener left registered would dangle.
    painter.bandColourChanged.removeChangeListener (this);
}

void PainterEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (painter_picture::background));
    // Each axis has its own factor because setSize rounded width and height separately.
    g.addTransform (juce::AffineTransform::scale ((float) getWidth() / (float) painter_picture::width,
                                                  (float) getHeight() / (float) painter_picture::height));

    for (const auto& block : painter_picture::blocks)
    {
        g.setColour (juce::Colour (block.argb));
        g.fillRect (block.x, block.y, block.w, block.h);
    }

    g.setColour (painter.getBandColour());
    // Drawn last, so it covers any block reaching below bandTop.
    g.fillRect (0, painter_picture::bandTop, painter_picture::width, painter_picture::height - painter_picture::bandTop);
}

void PainterEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
