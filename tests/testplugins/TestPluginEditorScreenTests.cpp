// The test plugins' editors, shown in real windows on the X display, paint the
// pictures that later tests look for in thumbnails.

#include "PluginHosting.h"
#include "painter/PainterPicture.h"
#include "painter/PainterState.h"
#include "support/MessageLoop.h"
#include "support/X11Windows.h"
#include "vst2/Vst2Pictures.h"

#include <gtest/gtest.h>

namespace
{
// Loads the test plugins through JUCE's formats, opens their editors as desktop windows and
// compares single points of the screen with the colours that the plugins' picture headers
// prescribe. The two point builders turn such a picture into a list, and ShownEditor runs the
// message loop until the screen matches that list or the wait ends. An editor belongs to its
// ShownEditor, which has to be destroyed before the plugin instance that made the editor.
struct ExpectedPixel
{
    juce::Point<int> position; // in editor pixels
    juce::Colour colour;
};

/** An editor on the desktop in a window of its own, at a fixed place. */
class ShownEditor final
{
public:
    // Takes ownership of the editor. A null one opens no window, so a test can check get() before
    // it calls the other methods, which dereference the editor.
    explicit ShownEditor (juce::AudioProcessorEditor* editorToShow)
        : editor (editorToShow)
    {
        if (editor == nullptr)
            return;

        // The position is set first, so that the native window is created there; style flags 0 ask
        // for no title bar around the editor.
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    juce::AudioProcessorEditor* get() const
    {
        return editor.get();
    }

    /** Whether the screen inside the editor shows every expected colour. */
    bool screenShows (const std::vector<ExpectedPixel>& expected) const
    {
        const auto image = screen.grabScreen (editor->getScreenBounds());

        if (! image.isValid())
            return false;

        // Colours are compared exactly, alpha included; a position outside the image reads as
        // transparent and so matches no opaque colour.
        for (const auto& pixel : expected)
            if (image.getPixelAt (pixel.position.x, pixel.position.y) != pixel.colour)
                return false;

        return true;
    }

    /** Runs the message loop until the expected colours show; explains what shows if they never do. */
    ::testing::AssertionResult waitUntilScreenShows (const std::vector<ExpectedPixel>& expected) const
    {
        if (testing_support::pumpUntil ([&] { return screenShows (expected); }))
            return ::testing::AssertionSuccess();

        auto failure = ::testing::AssertionFailure();
        // A new grab, made after the wait ended; all points are listed, those that match as well.
        const auto image = screen.grabScreen (editor->getScreenBounds());

        for (const auto& pixel : expected)
            failure << "at " << pixel.position.toString() << " expected " << pixel.colour.toDisplayString (false)
                    << ", shows " << image.getPixelAt (pixel.position.x, pixel.position.y).toDisplayString (false)
                    << "\n";

        return failure;
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Constructed before the constructor's body runs, so the window manager's atoms exist before
    // addToDesktop() opens the window.
    testing_support::X11Windows screen;
};

juce::Colour opaque (std::uint32_t rgb)
{
    // A picture's 0x102030 becomes 0xff102030; without the alpha bits it would be fully
    // transparent and would not equal an opaque screen pixel.
    return juce::Colour (rgb | 0xff000000u);
}

std::vector<ExpectedPixel> getPainterPixels (std::uint32_t bandColour)
{
    std::vector<ExpectedPixel> pixels{ { { 10, 10 }, opaque (painter_picture::background) },
                                       { { 250, 175 }, opaque (painter_picture::background) },
                                       { { 5, painter_picture::bandTop + 5 }, juce::Colour (bandColour) },
                                       { { 495, painter_picture::height - 3 }, juce::Colour (bandColour) } };

    for (const auto& block : painter_picture::blocks)
    {
        // Two points near opposite corners, two pixels in from the edges, catch a block that is
        // shifted or has the wrong size: for x = 20 and w = 40 they are at 22 and 57 of the
        // columns 20 to 59.
        pixels.push_back ({ { block.x + 2, block.y + 2 }, juce::Colour (block.argb) });
        pixels.push_back ({ { block.x + block.w - 3, block.y + block.h - 3 }, juce::Colour (block.argb) });
    }

    return pixels;
}

std::vector<ExpectedPixel> getVst2Pixels (const vst2_pictures::Picture& picture)
{
    std::vector<ExpectedPixel> pixels{ { { 2, 2 }, opaque (picture.background) },
                                       { { picture.width - 3, picture.height - 3 }, opaque (picture.background) } };

    for (const auto& rect : picture.rects)
    {
        // First corner, centre and last corner, the corners one pixel in from the edges: x = 10
        // and w = 20 give columns 11, 20 and 28.
        pixels.push_back ({ { rect.x + 1, rect.y + 1 }, opaque (rect.rgb) });
        pixels.push_back ({ { rect.x + rect.w / 2, rect.y + rect.h / 2 }, opaque (rect.rgb) });
        pixels.push_back ({ { rect.x + rect.w - 2, rect.y + rect.h - 2 }, opaque (rect.rgb) });
    }

    return pixels;
}

void setPainterBand (juce::AudioProcessor& painter, std::uint32_t argb)
{
    const auto state = painter_state::makeStateBytes (argb);
    painter.setStateInformation (state.data(), (int) state.size());
}
} // namespace

TEST (PainterEditorOnScreen, PaintsItsBlocksAndTheBandColourOfItsStateAndFollowsStateChanges)
{
    juce::VST3PluginFormat vst3;
    auto painter = plugin_hosting::createFirstInstance (vst3, TEST_PLUGIN_VST3_PATH);
    ASSERT_NE (painter, nullptr);

    constexpr std::uint32_t cyan = 0xff00ffffu, orange = 0xffff8000u;
    setPainterBand (*painter, cyan);

    {
        // The scope closes this window before the next one opens at the same place on the screen.
        const ShownEditor shown (painter->createEditorIfNeeded());
        ASSERT_NE (shown.get(), nullptr);
        EXPECT_TRUE (shown.waitUntilScreenShows (getPainterPixels (cyan)));

        // Only the state changes; the editor that is already open has to repaint its band.
        setPainterBand (*painter, orange);
        EXPECT_TRUE (shown.waitUntilScreenShows (getPainterPixels (orange)));
    }

    // A new editor of a new instance starts with the default magenta band.
    auto fresh = plugin_hosting::createFirstInstance (vst3, TEST_PLUGIN_VST3_PATH);
    ASSERT_NE (fresh, nullptr);
    const ShownEditor shown (fresh->createEditorIfNeeded());
    ASSERT_NE (shown.get(), nullptr);
    EXPECT_TRUE (shown.waitUntilScreenShows (getPainterPixels (painter_state::defaultBandColour)));
}

TEST (Vst2EditorOnScreen, EachVst2EditorPaintsItsOwnPictureIntoTheHostWindow)
{
    struct EditorCase
    {
        const char* path;
        const char* descriptionName;
        const vst2_pictures::Picture& picture;
    };

    const std::vector<EditorCase> cases{
        { TEST_PLUGIN_VST2_PATH, "KivrelTestVST2", vst2_pictures::testVst2 },
        { TEST_PLUGIN_SHELL_PATH, "Kivrel Shell Alpha", vst2_pictures::shellAlpha },
        { TEST_PLUGIN_SHELL_PATH, "Kivrel Shell Beta", vst2_pictures::shellBeta },
        { TEST_PLUGIN_SHELL_PATH, "Kivrel Shell Gamma", vst2_pictures::shellGamma },
    };

    juce::VSTPluginFormat vst;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.descriptionName);
        const auto description = plugin_hosting::findType (vst, c.path, c.descriptionName);
        auto instance = plugin_hosting::createInstance (vst, description);
        ASSERT_NE (instance, nullptr);

        // Declared after the instance, so the editor is deleted first at the end of each round.
        const ShownEditor shown (instance->createEditorIfNeeded());
        ASSERT_NE (shown.get(), nullptr);
        EXPECT_EQ (shown.get()->getBounds().getWidth(), c.picture.width);
        EXPECT_TRUE (shown.waitUntilScreenShows (getVst2Pixels (c.picture)));
    }
}
