/*
 * Fits an image onto a fixed-size black canvas, enlarging small ones too.
 */
#include "ThumbnailImage.h"

juce::Image makeThumbnailImage (const juce::Image& image)
{
    if (image.isNull())
        return {};

    const auto width = (float) image.getWidth();
    const auto height = (float) image.getHeight();
    // The smaller ratio keeps both sides within bounds: 1200 by 400 gives min (0.5, 0.75) = 0.5,
    // so 600 by 200, drawn 50 pixels down.
    const auto scale = juce::jmin ((float) thumbnailWidth / width, (float) thumbnailHeight / height);

    const auto newWidth = (int) (width * scale);
    const auto newHeight = (int) (height * scale);

    const auto scaled = image.rescaled (newWidth, newHeight, juce::Graphics::highResamplingQuality);

    juce::Image canvas (juce::Image::RGB, thumbnailWidth, thumbnailHeight, true, juce::NativeImageType());
    juce::Graphics g (canvas);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (scaled, (thumbnailWidth - newWidth) / 2, (thumbnailHeight - newHeight) / 2);

    return canvas;
}
