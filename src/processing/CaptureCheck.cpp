#include "CaptureCheck.h"

#include <vector>

namespace
{
constexpr int frameInset = 4;

bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}
} // namespace

bool isBlankCapture (const juce::Image& capture, int tolerance)
{
    if (capture.isNull() || capture.getWidth() <= 0 || capture.getHeight() <= 0)
        return true;

    // The window's frame (a pixel or a few around the editor) is not the
    // editor's picture: the points lie inside it.
    const auto area = capture.getBounds().reduced (juce::jmin (frameInset, (capture.getWidth() - 1) / 2),
                                                   juce::jmin (frameInset, (capture.getHeight() - 1) / 2));
    const auto columns = juce::jmin (64, area.getWidth());
    const auto rows = juce::jmin (32, area.getHeight());
    std::vector<juce::Colour> samples;
    samples.reserve ((size_t) (columns * rows));

    const juce::Image::BitmapData pixels (capture, juce::Image::BitmapData::readOnly);

    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            samples.push_back (
                pixels.getPixelColour (area.getX() + column * (area.getWidth() - 1) / juce::jmax (1, columns - 1),
                                       area.getY() + row * (area.getHeight() - 1) / juce::jmax (1, rows - 1)));

    const auto last = samples.size() - 1;
    const juce::Colour candidates[] = { samples.front(), samples[(size_t) (columns - 1)],
                                        samples[last - (size_t) (columns - 1)], samples.back(),
                                        samples[(size_t) ((rows / 2) * columns + columns / 2)] };
    const auto allowedOthers = samples.size() / 100;

    for (const auto& candidate : candidates)
    {
        size_t others = 0;

        for (const auto& sample : samples)
            if (! isNear (sample, candidate, tolerance) && ++others > allowedOthers)
                break;

        if (others <= allowedOthers)
            return true;
    }

    return false;
}
