// The whole job as a Windows user does it: the built .exe started in a Wine
// prefix whose user has the example host data folder in %APPDATA%\Kivrel\Host,
// set up for the Windows test plugins; "Scan for Presets" and "Generate
// Thumbnails" pressed; the thumbnails are the GDI copies of the editors.
//
// These tests write the real host data folder of the Windows user that runs
// them, so they run only under Wine, in a prefix made for the test run.
#include "ProductInfo.h"
#include "host/HostDataFolder.h"
#include "painter/PainterPicture.h"
#include "plugins/PluginLoader.h"
#include "processing/ScreenCapture.h"
#include "support/DemoHostFolder.h"
#include "support/FavoritesOnDisk.h"
#include "support/MessageLoop.h"
#include "support/OtherProcesses.h"
#include "support/PresetFiles.h"
#include "support/Sandbox.h"
#include "support/ThumbnailPixels.h"
#include "support/WindowLayout.h"
#include "vst2/Vst2Pictures.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

namespace
{
const juce::String mainWindowTitle (THUMBGEN_PRODUCT_NAME);

/** How long a whole run of a test's favorites may take: a run that takes 20
    seconds on a quiet machine took over a minute while other builds and
    suites shared the two cores, so this limit only guards against a run that
    stands still.
*/
constexpr int runLimitMs = 300000;

bool isRunningUnderWine()
{
    const auto ntdll = GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}

HWND findWindow (const juce::String& title)
{
    return FindWindowW (nullptr, title.toWideCharPointer());
}

/** Where the main component lays out its content and its buttons, at a
    display scale of 1; the main window's client area is that layout at the
    display's scale. Worked out once: it builds a main component.
*/
struct MainWindowLayout
{
    MainWindowLayout()
        : width (testing_support::getMainWindowContentBounds().getWidth()),
          scanButton (buttonCentre ("Scan for Presets")),
          generateButton (buttonCentre ("Generate Thumbnails"))
    {
    }

    static juce::Point<int> buttonCentre (const juce::String& text)
    {
        const auto bounds = testing_support::getMainWindowControlBounds (text);
        EXPECT_FALSE (bounds.isEmpty()) << "the main window has no control named '" << text << "'";
        return bounds.getCentre();
    }

    int width;
    juce::Point<int> scanButton, generateButton;
};

const MainWindowLayout& getMainWindowLayout()
{
    static const MainWindowLayout layout;
    return layout;
}

/** The display scale at which a window shows the main component: its client
    area's width in pixels over the component's width.
*/
double getMainWindowScale (HWND window)
{
    RECT client{};
    GetClientRect (window, &client);
    return (double) (client.right - client.left) / getMainWindowLayout().width;
}

/** A click at a point of the main component, as its window receives it at
    whatever scale the display gives it.
*/
void click (HWND window, juce::Point<int> point)
{
    const auto scale = getMainWindowScale (window);
    const auto position = MAKELPARAM (juce::roundToInt (point.x * scale), juce::roundToInt (point.y * scale));
    PostMessageW (window, WM_MOUSEMOVE, 0, position);
    PostMessageW (window, WM_LBUTTONDOWN, MK_LBUTTON, position);
    PostMessageW (window, WM_LBUTTONUP, 0, position);
}

bool isWindowsPath (const juce::String& path)
{
    return path.length() > 3 && juce::CharacterFunctions::isLetter (path[0]) && path.substring (1, 3) == ":\\"
           && ! path.containsChar ('/');
}

void expectVst2Picture (const juce::Image& thumbnail, const vst2_pictures::Picture& picture, const juce::String& what)
{
    using testing_support::expectColourNear;
    using testing_support::pixelAtEditorPoint;

    expectColourNear (pixelAtEditorPoint (thumbnail, picture.width, 5, 5), 0xff000000u | picture.background,
                      what + ": background");

    testing_support::expectVst2Blocks (thumbnail, picture, what + ": rectangle");
}

void expectPainterPicture (const juce::Image& thumbnail, juce::uint32 bandColour, const juce::String& what)
{
    using testing_support::expectColourNear;
    using testing_support::pixelAtEditorPoint;
    constexpr auto width = painter_picture::width;

    expectColourNear (pixelAtEditorPoint (thumbnail, width, 10, 10), painter_picture::background,
                      what + ": background");

    for (const auto& block : painter_picture::blocks)
        expectColourNear (pixelAtEditorPoint (thumbnail, width, block.x + block.w / 2, block.y + block.h / 2),
                          block.argb, what + ": block");

    expectColourNear (
        pixelAtEditorPoint (thumbnail, width, 250, (painter_picture::bandTop + painter_picture::height) / 2),
        bandColour, what + ": band");
}

class WindowsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! isRunningUnderWine())
            GTEST_SKIP() << "writes the Windows user's own host data folder: runs only in a Wine prefix of its own";

        ASSERT_TRUE (host.getFullPathName().endsWith ("\\AppData\\Roaming\\Kivrel\\Host")) << host.getFullPathName();
        ASSERT_TRUE (host.deleteRecursively());
        ASSERT_TRUE (home.deleteRecursively());
    }

    void TearDown() override
    {
        if (app.isRunning())
        {
            app.kill();
            testing_support::pumpUntil ([] { return findWindow (mainWindowTitle) == nullptr; });
        }

        home.deleteRecursively();
    }

    /** Starts the executable and waits for its main window; use with ASSERT_NO_FATAL_FAILURE. */
    void startApplication()
    {
        ASSERT_TRUE (testing_support::pumpUntil ([] { return findWindow (mainWindowTitle) == nullptr; }))
            << "a window of an earlier run is still open";
        ASSERT_TRUE (app.start (juce::StringArray (THUMBGEN_APP_PATH), 0));
        ASSERT_TRUE (testing_support::pumpUntil (
            [this]
            {
                window = findWindow (mainWindowTitle);
                return window != nullptr && IsWindowVisible (window);
            },
            30000))
            << "no window titled '" << mainWindowTitle << "' appeared";

        // A run on a scaled display (scripts/test-windows sets the prefix's
        // DPI and says which scale to expect) must really be scaled.
        if (const auto expected = juce::SystemStats::getEnvironmentVariable ("THUMBGEN_EXPECTED_DISPLAY_SCALE", {});
            expected.isNotEmpty())
        {
            ASSERT_TRUE (testing_support::pumpUntil (
                [&] { return std::abs (getMainWindowScale (window) - expected.getDoubleValue()) < 0.01; }, 5000))
                << "the main window's scale is " << getMainWindowScale (window) << ", not " << expected;
        }
    }

    /** Presses Scan, then Generate, again and again as a user clicks again when
        nothing happened, until the run shows that it started.
    */
    bool startRun (const std::function<bool()>& runHasStarted)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            click (window, getMainWindowLayout().scanButton);

            if (testing_support::pumpUntil (runHasStarted, 1000))
                return true;

            click (window, getMainWindowLayout().generateButton);

            if (testing_support::pumpUntil (runHasStarted, 3000))
                return true;
        }

        return false;
    }

    const juce::File host = HostDataFolder::get();
    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("thumbgen-user");
    const juce::File marker = host.getChildFile ("ThumbnailGenerator-Loading.txt");
    juce::ChildProcess app;
    HWND window = nullptr;
};

/** Saves what the whole screen shows as a PNG in the test's working folder,
    named after the test, and gives its path: the tool's log view tells why a
    favorite failed, which its documents do not.
*/
juce::String saveScreen()
{
    const auto image = captureScreenArea (juce::Desktop::getInstance().getDisplays().getTotalBounds (true));
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::String ("screen-of-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! image.isValid() || ! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return "(it could not be saved)";

    return file.getFullPathName();
}

/** Copies a thumbnail that is not what it should be into the test's working
    folder, beside the saved screen (the sandbox goes with the test), and
    gives its path.
*/
juce::String keepThumbnail (const juce::File& thumbnail)
{
    const auto copy = juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::String ("thumbnail-of-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-"
        + thumbnail.getFileName());
    return thumbnail.copyFileTo (copy) ? copy.getFullPathName() : juce::String ("(it could not be kept)");
}

/** Runs a thumbnail's checks; where any of them fails, the thumbnail is kept
    for looking at (keepThumbnail).
*/
void checkThumbnail (const juce::File& thumbnail, const std::function<void (const juce::Image&, const juce::String&)>& check)
{
    const auto image = juce::ImageFileFormat::loadFrom (thumbnail);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 600);
    EXPECT_EQ (image.getHeight(), 300);

    const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const auto partsBefore = result->total_part_count();
    check (image, thumbnail.getFileName());

    for (auto part = partsBefore; part < result->total_part_count(); ++part)
        if (result->GetTestPartResult (part).failed())
        {
            ADD_FAILURE() << thumbnail.getFileName() << " is kept as " << keepThumbnail (thumbnail);
            return;
        }
}

/** For a run that did not go as expected: whether the tool still runs, how
    many of its processes are left, "name = image" for each favorite of the
    documents, why the tool excluded a plugin, if it did, and where the
    screen of that moment is saved.
*/
juce::String describeRun (const juce::ChildProcess& app, const juce::File& host,
                          std::initializer_list<juce::File> documents)
{
    juce::StringArray images;

    for (const auto& document : documents)
        for (const auto& [name, image] : testing_support::readFavoriteImages (document))
            images.add (name + " = " + image);

    return juce::String ("the tool ") + (app.isRunning() ? "runs" : "has ended") + ", "
           + juce::String (testing_support::countWorkerProcesses (host)) + " of its processes are left, the favorites' images: "
           + images.joinIntoString ("; ") + "; the exclusions: " + HostDataFolder::getExclusionRecordsFile().loadFileAsString()
           + "; the screen: " + saveScreen();
}
} // namespace

TEST_F (WindowsEndToEnd, MakesEachThumbnailFromTheEditorOnScreenAndRecordsItsWindowsPath)
{
    ASSERT_EQ (createDemoHostFolder (home, host,
                                     { TEST_PLUGIN_VST3_PATH, TEST_PLUGIN_VST2_PATH, TEST_PLUGIN_SHELL_PATH,
                                       TEST_PLUGIN_NO_EDITOR_PATH }),
               juce::String());

    const auto fxFile = host.getChildFile ("FXFavorites.xml");
    const auto instrumentFile = host.getChildFile ("InstFavorites.xml");
    const auto cacheBefore = testing_support::readBytes (host.getChildFile ("scannedplugins.xml"));

    ASSERT_NO_FATAL_FAILURE (startApplication());

    // The first favorite is a painter preset: its editor's window shows the run has begun.
    ASSERT_TRUE (startRun ([] { return findWindow ("Kivrel Test Painter") != nullptr; })) << "the run did not start";
    // Each thumbnail is recorded in its document as it is made; the run is
    // over once both documents hold every image it makes (the favorite after
    // the last thumbnail fails at once) and every worker has ended (the main
    // window's process is the only one left): Ocean's document names its
    // image before the run makes it again, and Ocean's editor may still be
    // on the screen when the last image is recorded. Under Wine, a document
    // read while it is being replaced can come out empty: it is read again.
    const auto expectedImages = testing_support::expectedExampleRunImages (host, home);
    ASSERT_TRUE (testing_support::pumpUntil (
        [&]
        {
            return testing_support::readFavoriteImages (fxFile) == expectedImages.effects
                   && testing_support::readFavoriteImages (instrumentFile) == expectedImages.instruments
                   && testing_support::countWorkerProcesses (host) <= 1;
        },
        runLimitMs))
        << "the run did not complete: " << describeRun (app, host, { fxFile, instrumentFile });

    const auto fx = testing_support::readFavoriteImages (fxFile);
    const auto instruments = testing_support::readFavoriteImages (instrumentFile);
    EXPECT_EQ (fx, expectedImages.effects);
    EXPECT_EQ (instruments, expectedImages.instruments);

    struct ExpectedThumbnail
    {
        juce::String path;
        std::function<void (const juce::Image&, const juce::String&)> check;
    };

    const std::vector<ExpectedThumbnail> expectedThumbnails{
        { expectedImages.effects.at ("Sunset"),
          [] (auto& image, auto& what) { expectPainterPicture (image, demoSunsetColour, what); } },
        { expectedImages.effects.at ("Ocean"),
          [] (auto& image, auto& what) { expectPainterPicture (image, demoOceanColour, what); } },
        { expectedImages.effects.at ("VST2"),
          [] (auto& image, auto& what) { expectVst2Picture (image, vst2_pictures::testVst2, what); } },
        { expectedImages.instruments.at ("Beta"),
          [] (auto& image, auto& what) { expectVst2Picture (image, vst2_pictures::shellBeta, what); } },
        { expectedImages.instruments.at ("Gamma"),
          [] (auto& image, auto& what) { expectVst2Picture (image, vst2_pictures::shellGamma, what); } },
    };

    for (const auto& expected : expectedThumbnails)
    {
        SCOPED_TRACE (expected.path);
        EXPECT_TRUE (isWindowsPath (expected.path));
        const juce::File file (expected.path);
        // A favorite whose document named its image before the run fails unseen until here.
        ASSERT_TRUE (file.existsAsFile()) << "no thumbnail: " << describeRun (app, host, { fxFile, instrumentFile });
        EXPECT_TRUE (juce::JPEGImageFormat().canUnderstand (*file.createInputStream()));
        checkThumbnail (file, expected.check);
    }

    // The failures are what a new scan would list again.
    EXPECT_EQ (testing_support::presetsAScanWouldList (fxFile, instrumentFile),
               juce::StringArray ("Silent Helper", "Vanished Reverb", "Broken Pad"));

    EXPECT_FALSE (marker.exists());
    EXPECT_EQ (testing_support::readBytes (host.getChildFile ("scannedplugins.xml")), cacheBefore);
    EXPECT_TRUE (app.isRunning());
}

TEST_F (WindowsEndToEnd, APluginThatCrashesItsWorkerIsExcludedDuringTheRunAndTheToolStaysUp)
{
    const juce::String crasherPath (TEST_PLUGIN_CRASHER_PATH);
    const auto preset = home.getChildFile ("Presets").getChildFile ("Crash.kpreset");
    ASSERT_TRUE (testing_support::writePresetFile (preset, crasherPath, "Kivrel Test Crasher"));

    ASSERT_TRUE (host.createDirectory());
    ASSERT_TRUE (host.getChildFile ("FXFavorites.xml")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvrfavorites><kvrgroup "
                                       "name=\"Danger\"><kvrpreset name=\"Crash\" file=\""
                                       + preset.getFullPathName() + "\"/></kvrgroup></kvrfavorites>\r\n"));

    ASSERT_NO_FATAL_FAILURE (startApplication());
    const auto excludeList = host.getChildFile ("Plugin-Exclude-List.txt");
    ASSERT_TRUE (startRun ([&] { return excludeList.exists() || ! app.isRunning(); }))
        << "the crasher was not excluded";

    EXPECT_TRUE (app.isRunning()) << "the crash brought the tool down";
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return ! marker.exists(); }, 20000));
    EXPECT_TRUE (testing_support::pumpUntil (
        [&] {
            return juce::StringArray::fromLines (excludeList.loadFileAsString().trim())
                   == juce::StringArray (crasherPath);
        },
        20000));
}

// Real plugins whose editors draw with OpenGL (cross-built from Debian's
// dpf-plugins sources). Under Wine their OpenGL picture never reaches a copy of
// the screen, and what shows in the editor's place is plain or a snapshot of
// what the screen showed earlier: each such favorite fails with an honest
// reason and no thumbnail, never a picture of the desktop recorded as a success.
TEST_F (WindowsEndToEnd, RealPluginsWhoseEditorsNeverReachTheScreenFailWithoutAThumbnailOfWhatLayBehind)
{
    const juce::File realPlugins (THUMBGEN_REAL_PLUGIN_DIR);
    const auto presets = home.getChildFile ("Presets");

    struct Favorite
    {
        juce::String name, pluginFile, pluginName;
    };

    const std::vector<Favorite> favorites{
        { "EQ VST2", "3BandEQ-vst.dll", "3 Band EQ" },
        { "EQ VST3", "3BandEQ.vst3", "3 Band EQ" },
        { "Pan VST2", "PingPongPan-vst.dll", "Ping Pong Pan" },
        { "Reverb VST3", "MVerb.vst3", "MVerb" },
        { "Drawn", juce::File (TEST_PLUGIN_VST2_PATH).getFullPathName(), "Kivrel Test VST2" },
    };

    juce::String group;

    for (const auto& favorite : favorites)
    {
        const auto plugin = juce::File::isAbsolutePath (favorite.pluginFile) ? juce::File (favorite.pluginFile)
                                                                              : realPlugins.getChildFile (favorite.pluginFile);
        ASSERT_TRUE (plugin.exists()) << plugin.getFullPathName() << ": made by scripts/build-windows --tests";

        const auto preset = presets.getChildFile (favorite.name + ".kpreset");
        ASSERT_TRUE (testing_support::writePresetFile (preset, plugin.getFullPathName(), favorite.pluginName));
        group << "<kvrpreset name=\"" << favorite.name << "\" file=\"" << preset.getFullPathName() << "\"/>";
    }

    ASSERT_TRUE (host.createDirectory());
    const auto fxFile = host.getChildFile ("FXFavorites.xml");
    ASSERT_TRUE (fxFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvrfavorites><kvrgroup "
                                         "name=\"Real\">"
                                         + group + "</kvrgroup></kvrfavorites>\r\n"));

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_TRUE (startRun ([] { return findWindow ("3 Band EQ") != nullptr; })) << "the run did not start";

    // The run is over once the drawn favorite is recorded and every worker
    // has ended (the main window's process is the only one left).
    ASSERT_TRUE (testing_support::pumpUntil (
        [&]
        {
            const auto images = testing_support::readFavoriteImages (fxFile);
            return images.count ("Drawn") != 0 && images.at ("Drawn") != "(none)"
                   && testing_support::countWorkerProcesses (host) <= 1;
        },
        runLimitMs))
        << "the run did not complete: " << describeRun (app, host, { fxFile });

    const auto images = testing_support::readFavoriteImages (fxFile);

    for (const auto& favorite : favorites)
    {
        if (favorite.name != "Drawn")
        {
            EXPECT_EQ (images.at (favorite.name), "(none)")
                << favorite.name << ": a thumbnail was recorded; if Wine now shows OpenGL editors, compare it "
                                    "with the editor's own picture before accepting it";
        }
    }

    checkThumbnail (juce::File (images.at ("Drawn")),
                    [] (auto& image, auto&) { expectVst2Picture (image, vst2_pictures::testVst2, "the drawn favorite"); });

    EXPECT_EQ (host.getChildFile ("Images").findChildFiles (juce::File::findFiles, true, "*").size(), 1)
        << "a thumbnail was left that no favorite names";
    // The real plugins' editors are not to blame for what Wine cannot show.
    // Only a real plugin whose worker ended while it opened its editor may be
    // excluded: on a busy machine Wine's X11 driver ends a process that sets
    // up an OpenGL window now and then ("X Error of failed request: BadWindow
    // ... X_ConfigureWindow" in the output). It makes the window's X child on
    // one connection to the X server while the parent, made on another, has
    // not reached the server yet; the child is never made, and Xlib's default
    // handler ends the process at the next change to it. Nothing else is
    // ever excluded, and the drawn favorite's plugin never.
    const auto records = HostDataFolder::getExclusionRecordsFile().loadFileAsString();
    const auto isContent = [] (const juce::String& line) { return line.trim().isNotEmpty() && ! line.startsWith ("#"); };

    for (const auto& entry : juce::StringArray::fromLines (host.getChildFile ("Plugin-Exclude-List.txt").loadFileAsString()))
        if (isContent (entry))
            EXPECT_TRUE (juce::File (entry.trim()).isAChildOf (realPlugins)) << records;

    for (const auto& record : juce::StringArray::fromLines (records))
        if (isContent (record))
            EXPECT_EQ (juce::StringArray::fromTokens (record, "\t", {})[2], "crashed while opening its editor") << records;

    EXPECT_TRUE (app.isRunning());
}
