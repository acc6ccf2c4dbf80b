#include "CaptureCheck.h"

#include <array>
#include <vector>

namespace
{
constexpr int frameInset = 4;

/** The part of a window's capture inside its frame (a pixel or a few around
    the editor), which is not the editor's picture; as much of it as there is
    for a window smaller than two frames.
*/
juce::Rectangle<int> insideTheFrame (juce::Rectangle<int> bounds)
{
    return bounds.reduced (juce::jmin (frameInset, (bounds.getWidth() - 1) / 2),
                           juce::jmin (frameInset, (bounds.getHeight() - 1) / 2));
}

/** The pixels of the area that stand out from the background by more than the
    tolerance on a channel, counted until there are enough: every pixel is
    looked at, since a one-pixel line passes between any grid of samples.
    PixelType says where the colour bytes lie (juce::PixelRGB or
    juce::PixelARGB; opaque premultiplied ARGB holds the colours themselves).
*/
template <typename PixelType>
int countDrawnPixels (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area,
                      const std::array<int, 3>& background, int tolerance, int enough)
{
    // A row of the background's pixels, alpha opaque, to hold each row against
    // byte by byte: a row that matches it within the tolerance (nearly all rows
    // of a blank capture) needs no look at its pixels one by one.
    std::vector<juce::uint8> backgroundRow ((size_t) area.getWidth() * sizeof (PixelType), 0xff);

    for (size_t i = 0; i < backgroundRow.size(); i += sizeof (PixelType))
    {
        backgroundRow[i + PixelType::indexR] = (juce::uint8) background[0];
        backgroundRow[i + PixelType::indexG] = (juce::uint8) background[1];
        backgroundRow[i + PixelType::indexB] = (juce::uint8) background[2];
    }

    int drawn = 0;

    for (int y = area.getY(); y < area.getBottom() && drawn < enough; ++y)
    {
        const auto* row = pixels.getPixelPointer (area.getX(), y);
        int differingBytes = 0;

        for (size_t i = 0; i < backgroundRow.size(); ++i)
            differingBytes += std::abs ((int) row[i] - (int) backgroundRow[i]) > tolerance ? 1 : 0;

        if (differingBytes == 0)
            continue;

        for (const auto* pixel = row; pixel < row + backgroundRow.size(); pixel += sizeof (PixelType))
            drawn += (std::abs (pixel[PixelType::indexR] - background[0]) > tolerance
                      || std::abs (pixel[PixelType::indexG] - background[1]) > tolerance
                      || std::abs (pixel[PixelType::indexB] - background[2]) > tolerance)
                         ? 1
                         : 0;
    }

    return drawn;
}

/** Each channel's median over every other pixel of every other row of the
    area, which is plenty for a median.
*/
template <typename PixelType>
std::array<int, 3> findMedianColour (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area)
{
    std::array<std::array<int, 256>, 3> histograms{};
    int sampled = 0;

    for (int y = area.getY(); y < area.getBottom(); y += 2)
    {
        const auto* pixel = pixels.getPixelPointer (area.getX(), y);

        for (int x = 0; x < area.getWidth(); x += 2, pixel += 2 * sizeof (PixelType), ++sampled)
        {
            ++histograms[0][pixel[PixelType::indexR]];
            ++histograms[1][pixel[PixelType::indexG]];
            ++histograms[2][pixel[PixelType::indexB]];
        }
    }

    std::array<int, 3> median{};

    for (size_t channel = 0; channel < 3; ++channel)
        for (int level = 0, atOrBelow = 0; level < 256; ++level)
            if ((atOrBelow += histograms[channel][(size_t) level]) > sampled / 2)
            {
                median[channel] = level;
                break;
            }

    return median;
}

/** Whether fewer than minimumDrawnPixels of the area stand out from the
    median colour. Noise around one colour leaves the median at that colour;
    whatever is drawn covers less than half of a picture that could pass for
    blank.
*/
template <typename PixelType>
bool showsNothing (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area, int tolerance)
{
    const auto background = findMedianColour<PixelType> (pixels, area);
    return countDrawnPixels<PixelType> (pixels, area, background, tolerance, minimumDrawnPixels) < minimumDrawnPixels;
}
} // namespace

bool isBlankCapture (const juce::Image& capture, int tolerance)
{
    if (capture.isNull() || capture.getWidth() <= 0 || capture.getHeight() <= 0)
        return true;

    const auto area = insideTheFrame (capture.getBounds());
    // Captures come as RGB or ARGB; anything else is converted first.
    const auto image =
        capture.getFormat() == juce::Image::SingleChannel ? capture.convertedToFormat (juce::Image::RGB) : capture;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    return pixels.pixelFormat == juce::Image::RGB ? showsNothing<juce::PixelRGB> (pixels, area, tolerance)
                                                  : showsNothing<juce::PixelARGB> (pixels, area, tolerance);
}

bool showsWhatLayBehind (const juce::Image& capture, const juce::Image& behind, int tolerance)
{
    if (capture.isNull() || behind.isNull())
        return false;

    const auto whole = capture.getBounds().getIntersection (behind.getBounds());
    const auto area = insideTheFrame (whole);

    if (area.isEmpty())
        return false;

    const juce::Image::BitmapData capturePixels (capture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData behindPixels (behind, juce::Image::BitmapData::readOnly);

    const auto near = [tolerance] (juce::Colour a, juce::Colour b)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
               && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
               && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
    };

    std::array<std::array<int, 256>, 3> histograms{};

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto colour = behindPixels.getPixelColour (x, y);
            ++histograms[0][colour.getRed()];
            ++histograms[1][colour.getGreen()];
            ++histograms[2][colour.getBlue()];
        }

    std::array<juce::uint8, 3> median{};
    const auto pixelCount = area.getWidth() * area.getHeight();

    for (size_t channel = 0; channel < 3; ++channel)
        for (int level = 0, atOrBelow = 0; level < 256; ++level)
            if ((atOrBelow += histograms[channel][(size_t) level]) > pixelCount / 2)
            {
                median[channel] = (juce::uint8) level;
                break;
            }

    const auto background = juce::Colour (median[0], median[1], median[2]);
    int detail = 0, stillThere = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto before = behindPixels.getPixelColour (x, y);

            if (near (before, background))
                continue;

            ++detail;
            stillThere += near (capturePixels.getPixelColour (x, y), before) ? 1 : 0;
        }

    return detail >= juce::jmax (minimumDrawnPixels, pixelCount / 200) && stillThere * 10 >= detail * 9;
}
