#include "plugins/PluginCache.h"
#include "support/Sandbox.h"
#include "xml/XmlReader.h"

#include <benchmark/benchmark.h>

namespace
{
/** A host's plugin cache of the given size: mostly single-plugin files, one in
    ten entries inside shell files of 50 plugins, and a duplicate now and then.
*/
juce::String makeCacheText (int entries)
{
    juce::StringArray lines ("<KNOWNPLUGINS>");

    for (int i = 0; i < entries; ++i)
    {
        // Every thousandth entry repeats the file and ids of the one before.
        const auto j = i % 1000 == 999 ? i - 1 : i;
        const auto inShell = j % 10 == 0;
        const auto file =
            inShell ? "/usr/lib/vst/Shell" + juce::String (j / 500) + ".so"
                    : "/usr/lib/vst3/Maker " + juce::String (j % 97) + "/Plugin " + juce::String (j) + ".vst3";
        const auto id = juce::String::toHexString (0x1000 + j);

        lines.add ("<PLUGIN name=\"Plugin " + juce::String (i) + "\" format=\"" + (inShell ? "VST" : "VST3")
                   + "\" category=\"Fx\" manufacturer=\"Maker " + juce::String (i % 97) + "\" version=\"1.0.0\" file=\""
                   + file + "\" uniqueId=\"" + id
                   + "\" isInstrument=\"0\" fileTime=\"18bcfe56800\" infoUpdateTime=\"18bcfe56800\""
                     " numInputs=\"2\" numOutputs=\"2\" isShell=\""
                   + (inShell ? "1" : "0") + "\" hasARAExtension=\"0\" uid=\"" + id + "\"/>");
    }

    lines.add ("</KNOWNPLUGINS>");
    return lines.joinIntoString ("\n");
}

/** Start-up's cache step: reading "scannedplugins.xml" into the loader's cache. */
void LoadPluginCache (benchmark::State& state)
{
    testing_support::Sandbox sandbox;
    const auto file =
        sandbox.writeFile (".config/Kivrel/Host/scannedplugins.xml", makeCacheText ((int) state.range (0)));
    int plugins = 0;

    // A fresh cache each time, as at start-up; making and ending it is not timed.
    for (auto _ : state)
    {
        state.PauseTiming();
        auto cache = std::make_unique<PluginCache>();
        state.ResumeTiming();

        cache->load (file, {});

        state.PauseTiming();
        plugins = cache->getNumTypes();
        cache.reset();
        state.ResumeTiming();
    }

    state.counters["plugins"] = plugins;
}

/** Reference: reading the same file into an XML tree, and nothing more. */
void ParseCacheFile (benchmark::State& state)
{
    testing_support::Sandbox sandbox;
    const auto file =
        sandbox.writeFile (".config/Kivrel/Host/scannedplugins.xml", makeCacheText ((int) state.range (0)));

    for (auto _ : state)
        benchmark::DoNotOptimize (XmlReader::read (file).element);
}

/** The cache's own part of the step: filling it from an already parsed file. */
void PluginCacheRecreateFromXml (benchmark::State& state)
{
    const auto root = juce::parseXML (makeCacheText ((int) state.range (0)));
    PluginCache cache;

    for (auto _ : state)
        cache.recreateFromXml (*root);

    state.counters["plugins"] = cache.getNumTypes();
}

/** Reference: the same XML read by JUCE's own known-plugin list. */
void KnownPluginListRecreateFromXml (benchmark::State& state)
{
    const auto root = juce::parseXML (makeCacheText ((int) state.range (0)));
    juce::KnownPluginList list;

    for (auto _ : state)
        list.recreateFromXml (*root);

    state.counters["plugins"] = list.getNumTypes();
}

/** A changed plugin file's stale entries (a shell of 50) leave the cache. */
void RemoveStaleEntries (benchmark::State& state)
{
    const auto root = juce::parseXML (makeCacheText ((int) state.range (0)));
    PluginCache cache;

    for (auto _ : state)
    {
        state.PauseTiming();
        cache.recreateFromXml (*root);
        state.ResumeTiming();

        benchmark::DoNotOptimize (cache.removeTypesForFile ("/usr/lib/vst/Shell3.so"));
    }

    state.counters["plugins left"] = cache.getNumTypes();
}
} // namespace

BENCHMARK (LoadPluginCache)->Arg (2000)->Arg (5000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (ParseCacheFile)->Arg (2000)->Arg (5000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (PluginCacheRecreateFromXml)->Arg (2000)->Arg (5000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (KnownPluginListRecreateFromXml)->Arg (2000)->Arg (5000)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (RemoveStaleEntries)->Arg (10000)->Unit (benchmark::kMillisecond);
