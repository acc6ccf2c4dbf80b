#include "favorites/FavoritesDocument.h"
#include "support/Controls.h"
#include "support/MessageLoop.h"
#include "support/Sandbox.h"
#include "ui/MainComponent.h"

#include <benchmark/benchmark.h>

namespace
{
/** A favorites document in groups of 100 favorites that all need a
    thumbnail: two in three without an image, one in three with a missing one.
*/
juce::String makeFavoritesText (const juce::String& kind, int favorites)
{
    juce::StringArray lines ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<favorites>");

    for (int i = 0; i < favorites; ++i)
    {
        if (i % 100 == 0)
            lines.add ("  <kvrgroup name=\"" + kind + " group " + juce::String (i / 100) + "\">");

        const auto name = kind + " Preset " + juce::String (i);
        const auto file = "/home/user/Presets/" + kind + "/" + name + ".kpreset";
        const auto image = i % 3 == 0 ? "/home/user/Pictures/Favorites/" + name + ".jpg" : juce::String();

        lines.add ("    <kvrpreset name=\"" + name + "\" file=\"" + file + "\" image=\"" + image + "\"/>");

        if (i % 100 == 99 || i == favorites - 1)
            lines.add ("  </kvrgroup>");
    }

    lines.add ("</favorites>");
    return lines.joinIntoString ("\r\n");
}

/** Both favorites documents, each holding half of the favorites that need thumbnails. */
class ScanFixture final
{
public:
    explicit ScanFixture (int needingThumbnails)
    {
        fxFile =
            sandbox.writeFile (".config/Kivrel/Host/FXFavorites.xml", makeFavoritesText ("FX", needingThumbnails / 2));
        instFile = sandbox.writeFile (".config/Kivrel/Host/InstFavorites.xml",
                                      makeFavoritesText ("Inst", needingThumbnails - needingThumbnails / 2));
    }

    testing_support::Sandbox sandbox;
    juce::File fxFile, instFile;
};

/** The whole scan as "Scan for Presets" runs it: reading both documents,
    finding the favorites, and the log with a line for each.
*/
void Scan (benchmark::State& state)
{
    ScanFixture fixture ((int) state.range (0));
    size_t listed = 0;

    // The first scan of a freshly started tool; making the window's component
    // and ending it afterwards are not timed.
    for (auto _ : state)
    {
        state.PauseTiming();
        auto component = std::make_unique<MainComponent>();
        const auto controls = testing_support::findMainWindowControls (*component);

        if (! controls.allFound())
        {
            state.SkipWithError ("the main window's controls were not found");
            break;
        }

        state.ResumeTiming();

        controls.scan->onClick();

        state.PauseTiming();
        listed = controls.status->getText() == "Scan complete"
                     ? (size_t) controls.count->getText().fromLastOccurrenceOf (": ", false, false).getIntValue()
                     : 0;
        component.reset();
        state.ResumeTiming();
    }

    if (listed != (size_t) state.range (0))
        state.SkipWithError ("the scan did not list every favorite");

    state.counters["listed"] = (double) listed;
}

/** Reference: xmllint parsing the same two documents, as a process. */
void XmllintParse (benchmark::State& state)
{
    ScanFixture fixture ((int) state.range (0));

    for (auto _ : state)
    {
        juce::ChildProcess xmllint;

        if (! xmllint.start (juce::StringArray ("xmllint", "--noout", fixture.fxFile.getFullPathName(),
                                                fixture.instFile.getFullPathName()),
                             0)
            || ! xmllint.waitForProcessToFinish (60000) || xmllint.getExitCode() != 0)
        {
            state.SkipWithError ("xmllint failed");
            break;
        }
    }
}

void ReadDocuments (benchmark::State& state)
{
    ScanFixture fixture ((int) state.range (0));
    FavoritesDocument fx, inst;

    for (auto _ : state)
        benchmark::DoNotOptimize (fx.load (fixture.fxFile) && inst.load (fixture.instFile));
}

void FindFavorites (benchmark::State& state)
{
    ScanFixture fixture ((int) state.range (0));
    FavoritesDocument fx, inst;
    fx.load (fixture.fxFile);
    inst.load (fixture.instFile);
    size_t found = 0;

    for (auto _ : state)
        found = fx.findPresetsNeedingThumbnails().size() + inst.findPresetsNeedingThumbnails().size();

    state.counters["found"] = (double) found;
}

/** The scan's log lines: the text of a scan's log, one line per favorite. */
juce::StringArray makeScanLines (int count)
{
    juce::StringArray lines ("Scanning: /home/user/.config/Kivrel/Host", "",
                             "=== FX Favorites: Found " + juce::String (count) + " presets needing thumbnails ===", "");

    for (int i = 0; i < count; ++i)
        lines.add ("  - FX Preset " + juce::String (i)
                   + (i % 3 == 0 ? " (thumbnail file missing: /home/user/Pictures/Favorites/FX Preset "
                                       + juce::String (i) + ".jpg)"
                                 : juce::String (" (no thumbnail path set)")));

    lines.add ("Ready to generate thumbnails");
    return lines;
}

/** Appending the scan's lines to an empty log, as the scan does. */
void AppendScanLog (benchmark::State& state)
{
    const auto lines = makeScanLines ((int) state.range (0));
    MainComponent component;
    auto* log = testing_support::findChild<juce::TextEditor> (component, "Log");

    if (log == nullptr)
    {
        state.SkipWithError ("the log was not found");
        return;
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        log->clear();
        state.ResumeTiming();

        component.appendLogLines (lines);
    }
}

/** Reference: the same lines appended to the log one call at a time. */
void AppendScanLogLineByLine (benchmark::State& state)
{
    const auto lines = makeScanLines ((int) state.range (0));
    MainComponent component;
    auto* log = testing_support::findChild<juce::TextEditor> (component, "Log");

    if (log == nullptr)
    {
        state.SkipWithError ("the log was not found");
        return;
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        log->clear();
        state.ResumeTiming();

        for (const auto& line : lines)
            component.appendLog (line);
    }
}

/** One repaint of the log view, scrolled to the middle, after a scan. */
void PaintLogAfterScan (benchmark::State& state)
{
    ScanFixture fixture ((int) state.range (0));
    MainComponent component;
    const auto controls = testing_support::findMainWindowControls (component);

    if (! controls.allFound())
    {
        state.SkipWithError ("the main window's controls were not found");
        return;
    }

    controls.scan->onClick();
    controls.log->setCaretPosition (controls.log->getTotalNumChars() / 2);

    for (auto _ : state)
        benchmark::DoNotOptimize (controls.log->createComponentSnapshot (controls.log->getLocalBounds()));
}
} // namespace

BENCHMARK (Scan)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (XmllintParse)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (ReadDocuments)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (FindFavorites)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (AppendScanLog)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (AppendScanLogLineByLine)->Arg (2000)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (PaintLogAfterScan)->Arg (20000)->Unit (benchmark::kMillisecond);
