/*
 * Checks readPresetFile by placing files in a sandbox's home folder and comparing the record it
 * returns. The first test walks a table in which each row pairs a way to create what stands at a
 * path with the fields expected back. The second looks at the memoryBlock attribute alone and at
 * the reason given in stateProblem when its text cannot be decoded. The last takes a file's
 * permissions away and expects a read error instead of a parse error. A case must create its file
 * before the call, since the record comes from what is on disk at that moment.
 */
#include "PluginTestSupport.h"
#include "plugins/PresetInfo.h"
#include "support/Sandbox.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <vector>

namespace
{
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
    {
        // The cast keeps the low eight bits, so 0x81 is stored as that byte even where char is
        // signed.
        const auto byte = (char) v;
        block.append (&byte, 1);
    }

    return block;
}

juce::String hexOf (const juce::MemoryBlock& block)
{
    // Compared as hex text, two differing states show their bytes in the failure message, as in
    // "81 00".
    return juce::String::toHexString (block.getData(), (int) block.getSize());
}

/** A block whose every byte value appears, in a pattern that no zero-filled block matches. */
juce::MemoryBlock sampleState()
{
    juce::MemoryBlock block;

    for (int i = 0; i < 1000; ++i)
    {
        // 37 is odd, so i * 37 modulo 256 takes 256 different values before it repeats; 1000 steps
        // go round more than three times. The block starts 11, 48, 85.
        const auto value = (char) ((i * 37 + 11) & 0xff);
        block.append (&value, 1);
    }

    return block;
}

juce::String presetXml (const juce::String& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset " + attributes + "/>\n";
}

// Single bits, so a row can combine them: valid | byName is 5, which leaves the shell bit unset
// and so expects isShellPlugin to be false.
enum Flags
{
    none = 0,
    valid = 1,
    // Expected where the plugin path holds "waves" or "waveshell" in either letter case, even
    // inside a longer word; a Waves name without a path does not count.
    shell = 2,
    // Expected together with valid when there is no plugin path to load from.
    byName = 4
};

// Rows are filled by position, so a field moved or inserted here shifts the values of every row in
// presetCases.
struct PresetCase
{
    juce::String description;
    juce::String relativePath;                      // below the sandbox home; empty for an empty path
    std::function<void (const juce::File&)> create; // makes whatever stands at the path; none for nothing

    juce::String pluginPath, pluginName, presetName;
    juce::MemoryBlock stateData;
    int flags;
    juce::String errorMessage;
};

// The text is captured by value because the returned function runs long after the argument is
// gone. A failed ASSERT_TRUE leaves only this function, not the test that calls it.
std::function<void (const juce::File&)> withText (const juce::String& text)
{
    return [text] (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // A null line ending writes the text's own line breaks unchanged.
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    };
}

std::function<void (const juce::File&)> withPreset (const juce::String& attributes)
{
    return withText (presetXml (attributes));
}

// Without a plugin path the name comes from the pluginName attribute, or failing that from the
// file name without its last extension. A file that does not parse still gets its preset name, but
// no plugin name.
std::vector<PresetCase> presetCases()
{
    using plugin_test_support::utf8;

    const auto folder = [] (const juce::File& file) { ASSERT_TRUE (file.createDirectory()); };
    const auto utf16 = [] (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // The XML declaration still says UTF-8 while the bytes are UTF-16, so the row passes only
        // if the byte-order mark decides the encoding.
        const auto text = presetXml (utf8 ("pluginPath=\"/opt/Plugins/Ünïcode.so\" pluginName=\"Ünï\""));
        ASSERT_TRUE (file.replaceWithText (text, true, true, nullptr));
    };
    const auto state = sampleState();
    // Stops before the value, which each row adds in quotes as prefix.count.characters. A
    // character carries six bits, lowest first, with '.' as 0, 'A' as 1 and 'B' as 2. "x.2.AB" is
    // 1 + 2 * 64 = 129, so the bytes are 0x81 and 0x00; ".1..A" has an empty prefix and the
    // characters ".A", which give 0x40.
    const juce::String s ("pluginPath=\"/p/S.so\" memoryBlock=");

    // clang-format off
    return {
        // What stands at the path.
        { "no file", "presets/Missing Preset.xml", {},
          "", "Missing Preset", "Missing Preset", {}, valid | byName, "" },
        { "a folder", "presets/A Folder.preset", folder,
          "", "A Folder", "A Folder", {}, valid | byName, "" },
        { "an empty path", "", {},
          "", "", "", {}, valid | byName, "" },
        { "an empty file", "presets/Empty.xml", withText (""),
          "", "", "Empty", {}, none, "Failed to parse XML: not enough input" },
        { "unmatched tags", "presets/Broken.xml", withText ("<Preset pluginPath=\"/p/Synth.so\"><Child></Preset>"),
          "", "", "Broken", {}, none, "Failed to parse XML: unmatched tags" },
        { "nested 100000 levels deep", "presets/Deep.xml",
          withText (juce::String::repeatedString ("<Preset pluginPath=\"/p/Synth.so\">", 100000)),
          "", "", "Deep", {}, none, "Failed to parse XML: nested deeper than 256 levels" },
        { "a UTF-16 file with a byte-order mark", "presets/Wide.xml", utf16,
          utf8 ("/opt/Plugins/Ünïcode.so"), utf8 ("Ünï"), "Wide", {}, valid, "" },

        // Which attributes count.
        { "a root of any tag", "presets/Any.xml",
          withText ("<SomethingElse pluginPath=\"/p/Synth.vst3\" pluginName=\"Synth\"><x/></SomethingElse>"),
          "/p/Synth.vst3", "Synth", "Any", {}, valid, "" },
        { "attributes on a child", "presets/Child.xml",
          withText ("<Root><Preset pluginPath=\"/p/Synth.so\" pluginName=\"Synth\" memoryBlock=\"x.1.AB\"/></Root>"),
          "", "Child", "Child", {}, valid | byName, "" },
        { "attribute names in other letter case", "presets/Case.xml",
          withPreset ("PluginPath=\"/p/Synth.so\" pluginname=\"Synth\" MemoryBlock=\"x.1.AB\""),
          "", "Case", "Case", {}, valid | byName, "" },
        { "an empty path with a name", "presets/Named.xml", withPreset ("pluginPath=\"\" pluginName=\"Lead Synth\""),
          "", "Lead Synth", "Named", {}, valid | byName, "" },
        { "neither path nor name", "presets/Nameless.xml", withPreset ("memoryBlock=\"x.1.AB\""),
          "", "Nameless", "Nameless", bytes ({ 0x81 }), valid | byName, "" },

        // Shell plugins.
        { "Waves in a folder name", "presets/W1.xml", withPreset ("pluginPath=\"/opt/WAVES/Plugins/Thing.so\""),
          "/opt/WAVES/Plugins/Thing.so", "", "W1", {}, valid | shell, "" },
        { "Waves inside a longer word", "presets/W2.xml", withPreset ("pluginPath=\"/p/microwavesynth.so\""),
          "/p/microwavesynth.so", "", "W2", {}, valid | shell, "" },
        { "WaveShell in other letter case", "presets/W3.xml",
          withPreset ("pluginPath=\"/p/WAVESHELL1-VST 14.so\" pluginName=\"SSL Comp\""),
          "/p/WAVESHELL1-VST 14.so", "SSL Comp", "W3", {}, valid | shell, "" },
        { "Wave without the s", "presets/W4.xml", withPreset ("pluginPath=\"/p/Wave.so\""),
          "/p/Wave.so", "", "W4", {}, valid, "" },
        { "an empty path and a Waves name", "presets/W5.xml", withPreset ("pluginName=\"Waves SSL\""),
          "", "Waves SSL", "W5", {}, valid | byName, "" },

        // State.
        { "a state round trip", "presets/State.xml", withPreset (s + "\"VC2!." + state.toBase64Encoding() + "\""),
          "/p/S.so", "", "State", state, valid, "" },
        { "state without a dot", "presets/S1.xml", withPreset (s + "\"ABCDEF\""),
          "/p/S.so", "", "S1", {}, valid, "" },
        { "state without a second dot", "presets/S2.xml", withPreset (s + "\"x.ABCDEF\""),
          "/p/S.so", "", "S2", {}, valid, "" },
        { "two bytes from two characters", "presets/S3.xml", withPreset (s + "\"x.2.AB\""),
          "/p/S.so", "", "S3", bytes ({ 0x81, 0x00 }), valid, "" },
        { "a dot among the encoded characters", "presets/S4.xml", withPreset (s + "\".1..A\""),
          "/p/S.so", "", "S4", bytes ({ 0x40 }), valid, "" },
        { "a count of zero", "presets/S5.xml", withPreset (s + "\"x.0.ABCD\""),
          "/p/S.so", "", "S5", {}, valid, "" },
        { "a count that the characters just carry", "presets/S6.xml", withPreset (s + "\"x.3.ABCD\""),
          "/p/S.so", "", "S6", bytes ({ 0x81, 0x30, 0x10 }), valid, "" },
        { "a count one byte beyond the characters", "presets/S7.xml", withPreset (s + "\"x.3.AB\""),
          "/p/S.so", "", "S7", {}, valid, "" },
        { "an oversized count", "presets/S8.xml", withPreset (s + "\"x.2147483647.ABCD\""),
          "/p/S.so", "", "S8", {}, valid, "" },
        { "a negative count", "presets/S9.xml", withPreset (s + "\"x.-1.ABCD\""),
          "/p/S.so", "", "S9", {}, valid, "" },

        // Preset names.
        { "two dots in the file name", "presets/Bass.Lead.xml", withPreset ("pluginPath=\"/p/S.so\""),
          "/p/S.so", "", "Bass.Lead", {}, valid, "" },
        { "no dot in the file name", "presets/NoExtension", withPreset ("pluginPath=\"/p/S.so\""),
          "/p/S.so", "", "NoExtension", {}, valid, "" },
        { "a dot in a folder name", "presets/v1.5/Plain", {},
          "", "Plain", "Plain", {}, valid | byName, "" },
    };
    // clang-format on
}
} // namespace

TEST (PresetFile, ReadsEachKindOfPresetFileIntoItsRecord)
{
    testing_support::Sandbox sandbox;

    for (const auto& c : presetCases())
    {
        SCOPED_TRACE (c.description.toStdString());

        // An empty relative path would make getChildFile name the home folder itself, so the empty
        // path needs a default File.
        const auto file = c.relativePath.isEmpty() ? juce::File() : sandbox.getHome().getChildFile (c.relativePath);

        if (c.create)
            c.create (file);

        const auto info = readPresetFile (file);

        EXPECT_EQ (info.pluginPath, c.pluginPath);
        EXPECT_EQ (info.pluginName, c.pluginName);
        EXPECT_EQ (info.presetName, c.presetName);
        EXPECT_EQ (hexOf (info.stateData), hexOf (c.stateData));
        EXPECT_EQ (info.stateData.getSize(), c.stateData.getSize());
        EXPECT_EQ (info.isValid, (c.flags & valid) != 0);
        EXPECT_EQ (info.isShellPlugin, (c.flags & shell) != 0);
        EXPECT_EQ (info.resolveByName, (c.flags & byName) != 0);
        // An undecodable state leaves this message empty and the preset valid; its reason goes to
        // stateProblem, which the next test checks.
        EXPECT_EQ (info.errorMessage, c.errorMessage);
    }
}

TEST (PresetFile, SaysWhyAStateThatIsThereCannotBeDecodedAndPassesNoneOfIt)
{
    testing_support::Sandbox sandbox;
    const auto state = sampleState();

    // The count is judged by where its last byte starts: "AB" carries 12 bits, enough for a second
    // byte starting at bit 8 but not for a third at bit 16. "AB-D" has characters enough for three
    // bytes, so there the '-' is what gets reported.
    const struct
    {
        const char* memoryBlock;
        const char* problem; // empty: decodes
    } cases[] = {
        { "", "" },
        { "x.0.", "" },
        { "x.2.AB", "" },
        { "x.1.A B", "" }, // whitespace between characters is skipped
        { "ABCDEF", "no state after the prefix" },
        { "x.ABCDEF", "no byte count" },
        { "x.-1.ABCD", "the byte count \"-1\" is not a number" },
        { "x.12abc.ABCD", "the byte count \"12abc\" is not a number" },
        { "x.3.AB", "the byte count 3 is more than the text holds" },
        { "x.2147483647.ABCD", "the byte count 2147483647 is more than the text holds" },
        { "x.3.AB-D", "a character outside the encoding: '-'" },
        { "x.3.AB=D", "a character outside the encoding: '='" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.memoryBlock);
        // Each case reuses one path, so the file must be written anew before it is read.
        const auto file = sandbox.writeFile ("presets/State.xml", presetXml ("pluginPath=\"/p/S.so\" memoryBlock=\""
                                                                             + juce::String (c.memoryBlock) + "\""));
        const auto info = readPresetFile (file);

        // A bad state does not reject the preset, because its plugin can still be found by path.
        EXPECT_TRUE (info.isValid);
        EXPECT_EQ (info.stateProblem, c.problem);

        if (juce::String (c.problem).isNotEmpty())
        {
            EXPECT_EQ (info.stateData.getSize(), 0u) << "no bytes of an undecodable state reach the plugin";
        }
    }

    // The encoder writes its own count and dot, so the value reads "VC2!.1000." followed by 1334
    // characters, enough for the 8000 bits.
    const auto file = sandbox.writeFile ("presets/Whole.xml", presetXml ("pluginPath=\"/p/S.so\" memoryBlock=\"VC2!."
                                                                         + state.toBase64Encoding() + "\""));
    const auto info = readPresetFile (file);
    EXPECT_EQ (info.stateProblem, "");
    EXPECT_EQ (info.stateData, state);
}

TEST (PresetFile, APresetThatCannotBeReadIsNotReportedAsOneThatDoesNotParse)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "on Windows a file's mode only marks it read-only: it stays readable";
#endif
    testing_support::Sandbox sandbox;
    const auto file = sandbox.writeFile ("presets/Locked.xml", presetXml ("pluginPath=\"/p/S.so\""));
    // With mode 0 the file can still be seen but not opened, which sets this case apart from a
    // missing file, where the preset would be valid and looked up by name.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    // Permission bits do not stop a process with root rights. The guard comes after the file is
    // set up and is a named variable, so it lasts through the read and ends before the sandbox
    // does.
    const testing_support::ScopedOrdinaryFileAccess asAUser;
    const auto info = readPresetFile (file);

    EXPECT_FALSE (info.isValid);
    EXPECT_EQ (info.errorMessage, "Failed to read preset file: Permission denied");
    // The preset name comes from the path alone, so it is filled in even though nothing could be
    // read.
    EXPECT_EQ (info.presetName, "Locked");
}
