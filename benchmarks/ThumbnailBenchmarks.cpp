#include "favorites/FavoritesDocument.h"
#include "host/HostDataFolder.h"
#include "processing/CaptureCheck.h"
#include "processing/ProcessingQueue.h"
#include "processing/ScreenCapture.h"
#include "processing/ThumbnailFile.h"
#include "processing/ThumbnailImage.h"
#include "processing/WindowCoverage.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Sandbox.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <jpeglib.h>

namespace
{
/** A capture-like frame: bands of colour with fine detail, as an editor shows. */
juce::Image makeFrame (int width, int height)
{
    juce::Image frame (juce::Image::RGB, width, height, false);
    juce::Graphics g (frame);
    g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, (float) width,
                                             (float) height, false));
    g.fillAll();
    g.setColour (juce::Colours::white);

    for (int x = 0; x < width; x += 37)
        g.drawLine ((float) x, 0.0f, (float) (width - x), (float) height);

    g.setFont (24.0f);

    for (int y = 20; y < height; y += 60)
        g.drawText ("Cutoff 1.2 kHz  Resonance 0.40  Drive 3 dB", 10, y, width - 20, 30,
                    juce::Justification::centredLeft);

    return frame;
}

void MakeThumbnailImage (benchmark::State& state)
{
    const auto frame = makeFrame ((int) state.range (0), (int) state.range (1));

    for (auto _ : state)
        benchmark::DoNotOptimize (makeThumbnailImage (frame));
}

void EncodeThumbnailJpeg (benchmark::State& state)
{
    const auto thumbnail = makeThumbnailImage (makeFrame ((int) state.range (0), (int) state.range (1)));
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.85f);

    for (auto _ : state)
    {
        juce::MemoryOutputStream stream;
        benchmark::DoNotOptimize (jpeg.writeImageToStream (thumbnail, stream));
    }
}

void WriteThumbnailFile (benchmark::State& state)
{
    testing_support::Sandbox sandbox;
    const auto thumbnail = makeThumbnailImage (makeFrame ((int) state.range (0), (int) state.range (1)));
    const auto target = HostDataFolder::getThumbnailFolder().getChildFile ("Bench.jpg");

    for (auto _ : state)
        benchmark::DoNotOptimize (writeThumbnailFile (thumbnail, target));
}

/** Capture to file: scaling, encoding and writing together. */
void ThumbnailPath (benchmark::State& state)
{
    testing_support::Sandbox sandbox;
    const auto frame = makeFrame ((int) state.range (0), (int) state.range (1));
    const auto target = HostDataFolder::getThumbnailFolder().getChildFile ("Bench.jpg");

    for (auto _ : state)
        benchmark::DoNotOptimize (writeThumbnailFile (makeThumbnailImage (frame), target));
}

/** Reference: libjpeg-turbo's own encode of the 600 by 300 thumbnail at quality 85. */
void LibjpegTurboEncode (benchmark::State& state)
{
    const auto thumbnail = makeThumbnailImage (makeFrame ((int) state.range (0), (int) state.range (1)));
    const juce::Image::BitmapData pixels (thumbnail, juce::Image::BitmapData::readOnly);

    // JUCE keeps RGB pixels as B, G, R in memory; hand libjpeg rows in its order.
    std::vector<unsigned char> rgb ((size_t) (pixels.width * pixels.height * 3));

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto colour = pixels.getPixelColour (x, y);
            auto* out = rgb.data() + (size_t) ((y * pixels.width + x) * 3);
            out[0] = colour.getRed();
            out[1] = colour.getGreen();
            out[2] = colour.getBlue();
        }

    for (auto _ : state)
    {
        jpeg_compress_struct compressor{};
        jpeg_error_mgr errors{};
        compressor.err = jpeg_std_error (&errors);
        jpeg_create_compress (&compressor);

        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest (&compressor, &buffer, &size);

        compressor.image_width = (JDIMENSION) pixels.width;
        compressor.image_height = (JDIMENSION) pixels.height;
        compressor.input_components = 3;
        compressor.in_color_space = JCS_RGB;
        jpeg_set_defaults (&compressor);
        jpeg_set_quality (&compressor, 85, TRUE);
        jpeg_start_compress (&compressor, TRUE);

        while (compressor.next_scanline < compressor.image_height)
        {
            JSAMPROW row = rgb.data() + (size_t) compressor.next_scanline * (size_t) pixels.width * 3;
            jpeg_write_scanlines (&compressor, &row, 1);
        }

        jpeg_finish_compress (&compressor);
        jpeg_destroy_compress (&compressor);
        benchmark::DoNotOptimize (size);
        std::free (buffer);
    }
}

/** Reference: a plain copy of the captured frame's pixels. */
void PlainCopyOfFrame (benchmark::State& state)
{
    const auto frame = makeFrame ((int) state.range (0), (int) state.range (1));
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
    const auto bytes = (size_t) (pixels.lineStride * pixels.height);
    juce::HeapBlock<juce::uint8> copy (bytes);

    for (auto _ : state)
    {
        std::memcpy (copy.get(), pixels.data, bytes);
        benchmark::ClobberMemory();
    }
}

/** The Linux screen copy of a shown 1920 by 1000 window. */
void CaptureWindow (benchmark::State& state)
{
    juce::DocumentWindow window ("Capture benchmark", juce::Colours::darkgreen, 0);
    window.setUsingNativeTitleBar (true);
    window.setBounds (0, 0, (int) state.range (0), (int) state.range (1));
    window.setVisible (true);
    if (! testing_support::pumpUntil ([&window] { return window.isShowing() && window.getPeer() != nullptr; })
        || ! testing_support::pumpPendingMessages())
    {
        state.SkipWithError ("the window did not show");
        return;
    }

    juce::Image image;

    for (auto _ : state)
        image = captureWindowImage (&window);

    if (image.getWidth() != (int) state.range (0) || image.getHeight() != (int) state.range (1))
        state.SkipWithError ("the capture does not have the window's size");
}

/** What a favorite's capture checks cost on an uncovered, painted editor
    window of the test VST2 plugin's size: the window looked at before and
    after the copy, and the copy tested for a blank picture.
*/
void CaptureChecks (benchmark::State& state)
{
    juce::DocumentWindow window ("Capture checks benchmark", juce::Colours::darkgreen, 0);
    window.setUsingNativeTitleBar (false);
    window.setBounds (50, 50, (int) state.range (0), (int) state.range (1));
    window.setVisible (true);
    if (! testing_support::pumpUntil ([&window] { return window.isShowing() && window.getPeer() != nullptr; })
        || ! testing_support::pumpPendingMessages())
    {
        state.SkipWithError ("the window did not show");
        return;
    }

    auto frame = makeFrame ((int) state.range (0), (int) state.range (1));
    bool usable = true;

    for (auto _ : state)
    {
        const auto before = WindowCoverage::inspect (window);
        const auto after = WindowCoverage::inspect (window);
        usable = before.shown && ! WindowCoverage::findCoverer (before.bounds, before.above)
                 && ! WindowCoverage::findCoverer (after.bounds, after.above) && ! isBlankCapture (frame);
    }

    if (! usable)
        state.SkipWithError ("the checks refused an uncovered, painted window");
}

/** The blank test alone at its costliest, on a capture of one colour: every
    pixel is looked at. */
void BlankCheckOfOneColour (benchmark::State& state)
{
    juce::Image frame (juce::Image::RGB, (int) state.range (0), (int) state.range (1), false);
    frame.clear (frame.getBounds(), juce::Colour (0xff2a2f3a));
    bool blank = false;

    for (auto _ : state)
        blank = isBlankCapture (frame);

    if (! blank)
        state.SkipWithError ("a capture of one colour was not blank");
}

/** The test painter's favorites in an example host folder whose plugin cache
    knows the test plugins, made by its own program: scanning the test plugins
    in this process would leave the VST3 host run loop's teardown fault behind
    for the runs. Empty when it could not be made.
*/
juce::File makePainterHost (const testing_support::Sandbox& sandbox)
{
    juce::ChildProcess makeDemo;

    if (! makeDemo.start (
            juce::StringArray (THUMBGEN_MAKE_DEMO_PATH, sandbox.getHome().getFullPathName(),
                               juce::File (TEST_PLUGIN_VST2_PATH).getSiblingFile ("plugins.txt").getFullPathName()),
            juce::ChildProcess::wantStdErr)
        || ! makeDemo.waitForProcessToFinish (120000) || makeDemo.getExitCode() != 0)
        return {};

    return sandbox.getHome().getChildFile ("Presets/FX/Painter Sunset.kpreset");
}

/** Runs a favorite of each of the given presets, in their order, that many
    at once at most, and gives the seconds the run took; sets an error on the
    state when not every favorite got its thumbnail.
*/
double runFavorites (benchmark::State& state, const testing_support::Sandbox& sandbox,
                     const juce::Array<juce::File>& presets, int favoritesAtOnce)
{
    juce::StringArray lines ("<favorites>", "<kvrgroup name=\"Benchmark\">");

    for (int i = 0; i < presets.size(); ++i)
        lines.add ("<kvrpreset name=\"Favorite " + juce::String (i) + "\" file=\"" + presets[i].getFullPathName()
                   + "\"/>");

    lines.add ("</kvrgroup>");
    lines.add ("</favorites>");

    // A completed run records the thumbnails; every run starts without them.
    const auto host = sandbox.getHostDataFolder();
    host.getChildFile ("Images").deleteRecursively();
    host.getChildFile ("InstFavorites.xml").replaceWithText ("<favorites/>");
    host.getChildFile ("FXFavorites.xml").replaceWithText (lines.joinIntoString ("\n"));
    FavoritesDocument fx, inst;
    fx.load (host.getChildFile ("FXFavorites.xml"));
    inst.load (host.getChildFile ("InstFavorites.xml"));

    // Each favorite's worker is the tool's own executable, started as the tool starts it.
    const WorkerProcess::ScopedExecutableOverride worker{ juce::File (THUMBGEN_WORKER_PATH) };
    ProcessingQueue queue ({}, favoritesAtOnce);
    juce::StringArray failures;
    queue.onResult = [&failures] (const ProcessingResult& result)
    {
        if (! result.success)
            failures.add (result.presetName + ": " + result.errorMessage);
    };
    bool complete = false;
    int succeeded = 0;
    queue.onComplete = [&] (int ok, int) { succeeded = ok, complete = true; };
    queue.runStartupSteps();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    queue.start (fx.findPresetsNeedingThumbnails(), &fx, &inst);
    testing_support::pumpUntil ([&complete] { return complete; }, 600000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    if (succeeded != presets.size())
        state.SkipWithError (("not every favorite got its thumbnail: " + failures.joinIntoString ("; ")).toRawUTF8());

    return seconds;
}

/** Times runs of the given number of painter favorites, that many at once at
    most: each iteration's time is the run's time per favorite less the given
    fixed seconds.
*/
void timePainterRuns (benchmark::State& state, int favorites, int favoritesAtOnce, double fixedSeconds)
{
    testing_support::Sandbox sandbox;
    const auto preset = makePainterHost (sandbox);

    if (preset == juce::File())
    {
        state.SkipWithError ("could not make the example host folder");
        return;
    }

    juce::Array<juce::File> presets;

    for (int i = 0; i < favorites; ++i)
        presets.add (preset);

    for (auto _ : state)
        state.SetIterationTime (runFavorites (state, sandbox, presets, favoritesAtOnce) / favorites - fixedSeconds);
}

/** The tool's own time per favorite beyond the render wait and the pause
    between favorites (2.1 s), one favorite at a time: a run over favorites of
    the test painter plugin, already in the plugin cache. The worker process's
    start, load, state, editor, capture, thumbnail and the documents' save are
    all in it.
*/
void RunCostBeyondTheWait (benchmark::State& state)
{
    timePainterRuns (state, 4, 1, 2.1);
}

/** The whole time per favorite of a run over 24 favorites of the test painter
    (a 500 x 250 editor), with the given number of favorites at once at most:
    1 is one at a time; the tool's window makes RunTiming::favoritesAtOnce.
*/
void RunTimePerFavorite (benchmark::State& state)
{
    timePainterRuns (state, 24, (int) state.range (0), 0.0);
}

/** The whole time per favorite of a run over a favorite of each of eight of
    Debian's packaged plugins (dpf-plugins-vst, which scripts/setup installs:
    OpenGL editors of several sizes, each found by scanning its file), with
    the given number of favorites at once at most.
*/
void RealPluginRunTimePerFavorite (benchmark::State& state)
{
    const juce::File folder ("/usr/lib/vst");
    const char* const plugins[][2] = { { "3BandEQ-vst.so", "3 Band EQ" },
                                       { "3BandSplitter-vst.so", "3 Band Splitter" },
                                       { "AmplitudeImposer-vst.so", "Amplitude Imposer" },
                                       { "CycleShifter-vst.so", "Cycle Shifter" },
                                       { "SoulForce-vst.so", "Soul Force" },
                                       { "MVerb-vst.so", "MVerb" },
                                       { "Nekobi-vst.so", "Nekobi" },
                                       { "PingPongPan-vst.so", "Ping Pong Pan" } };

    testing_support::Sandbox sandbox;
    juce::Array<juce::File> presets;

    if (! sandbox.getHostDataFolder().createDirectory())
    {
        state.SkipWithError ("could not make the host folder");
        return;
    }

    for (const auto& plugin : plugins)
    {
        const auto file = folder.getChildFile (plugin[0]);
        const auto preset = sandbox.getHome().getChildFile ("Presets/Real/" + juce::String (plugin[1]) + ".kpreset");

        if (! file.existsAsFile()
            || ! testing_support::writePresetFile (preset, file.getFullPathName(), plugin[1]))
        {
            state.SkipWithError (("not installed: " + file.getFullPathName()).toRawUTF8());
            return;
        }

        presets.add (preset);
    }

    for (auto _ : state)
        state.SetIterationTime (runFavorites (state, sandbox, presets, (int) state.range (0)) / presets.size());

    // The thumbnails of the run of one favorite at a time, which those made
    // side by side are held against: the mean and the largest difference of a
    // colour channel over every pixel of every thumbnail.
    static std::map<int, juce::Image> oneAtATime;
    const auto thumbnails = sandbox.getHostDataFolder().getChildFile ("Images/Favorites");
    double differenceSum = 0.0, pixels = 0.0;
    int largestDifference = 0;

    for (int i = 0; i < presets.size(); ++i)
    {
        const auto thumbnail =
            juce::ImageFileFormat::loadFrom (thumbnails.getChildFile (presets[i].getFileNameWithoutExtension() + ".jpg"));

        if (state.range (0) == 1)
        {
            oneAtATime[i] = thumbnail;
            continue;
        }

        const auto& alone = oneAtATime[i];

        if (! thumbnail.isValid() || ! alone.isValid() || alone.getBounds() != thumbnail.getBounds())
            continue;

        for (int y = 0; y < thumbnail.getHeight(); ++y)
            for (int x = 0; x < thumbnail.getWidth(); ++x)
            {
                const auto a = alone.getPixelAt (x, y), b = thumbnail.getPixelAt (x, y);

                for (const auto difference : { std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                               std::abs (a.getBlue() - b.getBlue()) })
                {
                    differenceSum += difference;
                    largestDifference = juce::jmax (largestDifference, difference);
                }

                pixels += 3.0;
            }
    }

    if (pixels > 0.0)
    {
        state.counters["mean difference to one at a time"] = differenceSum / pixels;
        state.counters["largest difference"] = largestDifference;
    }
}
} // namespace

BENCHMARK (MakeThumbnailImage)->Args ({ 1920, 1080 })->Args ({ 1000, 500 })->Unit (benchmark::kMillisecond);
BENCHMARK (EncodeThumbnailJpeg)->Args ({ 1920, 1080 })->Args ({ 1000, 500 })->Unit (benchmark::kMillisecond);
BENCHMARK (WriteThumbnailFile)->Args ({ 1920, 1080 })->Args ({ 1000, 500 })->Unit (benchmark::kMillisecond);
BENCHMARK (ThumbnailPath)->Args ({ 1920, 1080 })->Args ({ 1000, 500 })->Unit (benchmark::kMillisecond);
BENCHMARK (LibjpegTurboEncode)->Args ({ 1920, 1080 })->Args ({ 1000, 500 })->Unit (benchmark::kMillisecond);
BENCHMARK (PlainCopyOfFrame)->Args ({ 1920, 1080 })->Args ({ 1000, 500 })->Unit (benchmark::kMillisecond);
BENCHMARK (CaptureWindow)->Args ({ 1920, 1000 })->Unit (benchmark::kMillisecond);
BENCHMARK (CaptureChecks)->Args ({ 400, 200 })->Args ({ 1000, 500 })->Unit (benchmark::kMillisecond);
BENCHMARK (BlankCheckOfOneColour)->Args ({ 1000, 500 })->Args ({ 1920, 1080 })->Unit (benchmark::kMillisecond);
BENCHMARK (RunCostBeyondTheWait)->UseManualTime()->Iterations (2)->Unit (benchmark::kMillisecond);
BENCHMARK (RunTimePerFavorite)
    ->Arg (1)
    ->Arg (RunTiming::favoritesAtOnce)
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (RealPluginRunTimePerFavorite)
    ->Arg (1)
    ->Arg (RunTiming::favoritesAtOnce)
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
