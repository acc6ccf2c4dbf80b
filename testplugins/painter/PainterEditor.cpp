#include "PainterEditor.h"

#include "PainterPicture.h"
#include "PainterProcessor.h"

PainterEditor::PainterEditor (PainterProcessor& processorToShow)
    : AudioProcessorEditor (processorToShow)
    , painter (processorToShow)
{
    setOpaque (true);
    setSize (painter_picture::width, painter_picture::height);
    painter.bandColourChanged.addChangeListener (this);
}

PainterEditor::~PainterEditor()
{
    painter.bandColourChanged.removeChangeListener (this);
}

void PainterEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (painter_picture::background));

    for (const auto& block : painter_picture::blocks)
    {
        g.setColour (juce::Colour (block.argb));
        g.fillRect (block.x, block.y, block.w, block.h);
    }

    g.setColour (painter.getBandColour());
    g.fillRect (0, painter_picture::bandTop, getWidth(), getHeight() - painter_picture::bandTop);
}

void PainterEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
