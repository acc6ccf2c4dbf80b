#pragma once

#include "vst2/Vst2Pictures.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace testing_support
{
/** How far a thumbnail's colour may be from the editor's: JPEG at quality 0.85,
    and resampling at block edges. */
constexpr int thumbnailColourTolerance = 40;

/** The thumbnail's pixel at a point of the editor, for an editor of the given
    width that fills the 600 pixel wide thumbnail (every test editor is twice as
    wide as it is high, like the thumbnail).
*/
inline juce::Colour pixelAtEditorPoint (const juce::Image& thumbnail, int editorWidth, int editorX, int editorY)
{
    const auto scale = (double) thumbnail.getWidth() / editorWidth;
    return thumbnail.getPixelAt ((int) (editorX * scale), (int) (editorY * scale));
}

inline void expectColourNear (juce::Colour actual, juce::uint32 expectedArgb, const juce::String& what)
{
    const juce::Colour expected (expectedArgb);
    EXPECT_NEAR (actual.getRed(), expected.getRed(), thumbnailColourTolerance) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), thumbnailColourTolerance) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), thumbnailColourTolerance) << what;
}

/** Each block of a VST2 test plugin's picture shows its colour at its centre. */
inline void expectVst2Blocks (const juce::Image& thumbnail, const vst2_pictures::Picture& picture,
                              const juce::String& what)
{
    for (const auto& rect : picture.rects)
        expectColourNear (pixelAtEditorPoint (thumbnail, picture.width, rect.x + rect.w / 2, rect.y + rect.h / 2),
                          0xff000000u | rect.rgb, what);
}
} // namespace testing_support
