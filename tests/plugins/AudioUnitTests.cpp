/*
 * Checks how an identifier such as "AudioUnit:Effects/aufx,dcyv,KVRL" is resolved to a cached
 * plugin. A small cache is written to a file, loaded again and searched once per case, and the
 * log, the result and the description filled in are compared. The cases expect two passes over the
 * AudioUnit entries: first subtype and manufacturer together, then the subtype alone in an
 * identifier or a name. Within a pass the earliest entry wins, so the order of the cache is part
 * of the test.
 */
#include "PluginTestSupport.h"
#include "plugins/AudioUnitLookup.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

using plugin_test_support::LogRecorder;
using plugin_test_support::makeDescription;
using plugin_test_support::writeCacheFile;

namespace
{
/** The cache, in cache order. */
std::vector<juce::PluginDescription> audioUnitCache()
{
    // The order sets traps. The VST3 entry holds the same codes as "Decay Verb" but comes first,
    // and "Subtype Only" also precedes it with another manufacturer. "lcfm" occurs only under a
    // format name in lower case, and "chrs" only in a plugin's name.
    return {
        makeDescription ("Decay Verb VST3", "VST3", "AudioUnit:Effects/aufx,dcyv,KVRL", 1),
        makeDescription ("VstOnly Thing", "VST", "/plugins/vstonly-KVRL.so", 2),
        makeDescription ("Subtype Only", "AudioUnit", "AudioUnit:Effects/aufx,dcyv,OTHR", 3),
        makeDescription ("Decay Verb", "AudioUnit", "AudioUnit:Effects/aufx,dcyv,KVRL", 4),
        makeDescription ("Wrong Case Format", "audiounit", "AudioUnit:Effects/aufx,lcfm,KVRL", 5),
        makeDescription ("Slash Synth", "AudioUnit", "AudioUnit:Synths/aumu,sl/sh,KVRL", 6),
        makeDescription ("CHRS Chorus", "AudioUnit", "AudioUnit:Effects/aufx,zzzz,MNFR", 7),
    };
}

// An empty found also means that the caller's description has to stay as it was.
struct AudioUnitCase
{
    const char* description;
    juce::String identifier;
    juce::String found; // the name of the entry returned, or empty for none
    // Empty when the identifier is turned down without a message, as for a wrong prefix or a
    // missing slash.
    juce::StringArray lines;
};

// The lines expected when both passes fail. The error repeats the whole identifier, not the codes
// taken from it.
juce::StringArray notFound (const juce::String& lookingFor, const juce::String& identifier)
{
    return { lookingFor, "ERROR: Could not find AU matching identifier: " + identifier };
}
} // namespace

TEST (AudioUnitIdentifier, FindsTheCachedAudioUnitThatAnIdentifierNames)
{
    const juce::String kvrl ("AudioUnit:Effects/aufx,dcyv,KVRL");

    // Exactly three codes are needed and empty ones count: "aufx,,MNFR" is accepted, while a comma
    // after the third code makes a fourth and is an error. Codes are trimmed but logged in the
    // case they were typed in. An empty code rules nothing out, so three empty ones match the
    // first AudioUnit entry.
    const AudioUnitCase cases[] = {
        { "both codes: a first-pass match beats an earlier second-pass entry and never a VST3 entry",
          kvrl,
          "Decay Verb",
          { "Looking for AU: type=aufx subtype=dcyv manufacturer=KVRL",
            "Found matching AU: Decay Verb (AudioUnit:Effects/aufx,dcyv,KVRL)" } },
        { "white space around the codes and other letter case",
          "AudioUnit:Effects/ aufx , DCYV ,\tkvrl ",
          "Decay Verb",
          { "Looking for AU: type=aufx subtype=DCYV manufacturer=kvrl",
            "Found matching AU: Decay Verb (AudioUnit:Effects/aufx,dcyv,KVRL)" } },
        { "the prefix in other letter case", "audiounit:Effects/aufx,dcyv,KVRL", "", {} },
        { "no slash", "AudioUnit:aufx,dcyv,KVRL", "", {} },
        { "two codes",
          "AudioUnit:Effects/aufx,dcyv",
          "",
          { "ERROR: Invalid AU identifier format: AudioUnit:Effects/aufx,dcyv" } },
        { "four codes",
          "AudioUnit:Effects/aufx,dcyv,KVRL,more",
          "",
          { "ERROR: Invalid AU identifier format: AudioUnit:Effects/aufx,dcyv,KVRL,more" } },
        { "a comma after the third code", kvrl + ",", "", { "ERROR: Invalid AU identifier format: " + kvrl + "," } },
        { "nothing after the slash",
          "AudioUnit:Effects/",
          "",
          { "ERROR: Invalid AU identifier format: AudioUnit:Effects/" } },
        { "a later slash stays inside its code",
          "AudioUnit:Synths/aumu,sl/sh,KVRL",
          "Slash Synth",
          { "Looking for AU: type=aumu subtype=sl/sh manufacturer=KVRL",
            "Found matching AU: Slash Synth (AudioUnit:Synths/aumu,sl/sh,KVRL)" } },
        { "the subtype alone, in an identifier",
          "AudioUnit:Effects/aufx,dcyv,NONE",
          "Subtype Only",
          { "Looking for AU: type=aufx subtype=dcyv manufacturer=NONE", "Found AU by subtype match: Subtype Only" } },
        { "the subtype alone, in a name",
          "AudioUnit:Effects/aufx,chrs,NONE",
          "CHRS Chorus",
          { "Looking for AU: type=aufx subtype=chrs manufacturer=NONE", "Found AU by subtype match: CHRS Chorus" } },
        { "codes that only VST entries hold", "AudioUnit:X/aufx,vstonly,KVRL", "",
          notFound ("Looking for AU: type=aufx subtype=vstonly manufacturer=KVRL", "AudioUnit:X/aufx,vstonly,KVRL") },
        { "the format name in other letter case", "AudioUnit:Effects/aufx,lcfm,KVRL", "",
          notFound ("Looking for AU: type=aufx subtype=lcfm manufacturer=KVRL", "AudioUnit:Effects/aufx,lcfm,KVRL") },
        { "an empty subtype leaves the manufacturer to decide",
          "AudioUnit:Effects/aufx,,MNFR",
          "CHRS Chorus",
          { "Looking for AU: type=aufx subtype= manufacturer=MNFR",
            "Found matching AU: CHRS Chorus (AudioUnit:Effects/aufx,zzzz,MNFR)" } },
        { "all codes empty: the first AudioUnit entry",
          "AudioUnit:Effects/ , ,",
          "Subtype Only",
          { "Looking for AU: type= subtype= manufacturer=",
            "Found matching AU: Subtype Only (AudioUnit:Effects/aufx,dcyv,OTHR)" } },
        { "the type code plays no part",
          "AudioUnit:Effects/aumu,dcyv,KVRL",
          "Decay Verb",
          { "Looking for AU: type=aumu subtype=dcyv manufacturer=KVRL",
            "Found matching AU: Decay Verb (AudioUnit:Effects/aufx,dcyv,KVRL)" } },
    };

    // The order matters: the sandbox comes before the cache file, and the file before the load.
    testing_support::Sandbox sandbox;
    const auto cache = audioUnitCache();
    writeCacheFile (cache);

    PluginCache known;
    known.load (HostDataFolder::getPluginCacheFile(), {});
    juce::StringArray cacheOrder;

    for (const auto& entry : cache)
        cacheOrder.add (entry.name);

    // If loading changed the order, the cases where the earlier entry wins would test something
    // else, so the test stops here.
    ASSERT_EQ (plugin_test_support::namesOf (known.getTypes()), cacheOrder);

    LogRecorder log;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // One recorder serves all cases, so the previous case's lines have to go first.
        log.lines.clear();

        // Filled with recognizable values, so that a failed search which still wrote to it is
        // noticed.
        auto description = makeDescription ("Untouched", "VST3", "/untouched.vst3");
        const auto result = findAudioUnit (known, c.identifier, description, log.callback());

        EXPECT_EQ (log.lines, c.lines);
        EXPECT_EQ (result, c.found.isNotEmpty());

        if (c.found.isEmpty())
        {
            EXPECT_EQ (description.name, "Untouched");
            EXPECT_EQ (description.fileOrIdentifier, "/untouched.vst3");
            continue;
        }

        // The names in the cache are unique, so this finds the one intended entry; its identifier
        // would not do, as the VST3 entry shares it.
        const auto expected =
            std::find_if (cache.begin(), cache.end(), [&] (const auto& entry) { return entry.name == c.found; });
        ASSERT_NE (expected, cache.end());
        // isDuplicateOf compares identifiers and ids but neither name nor format, hence the
        // separate checks below.
        EXPECT_TRUE (description.isDuplicateOf (*expected));
        EXPECT_EQ (description.name, expected->name);
        EXPECT_EQ (description.pluginFormatName, "AudioUnit");
        EXPECT_EQ (description.manufacturerName, expected->manufacturerName);
    }
}
