#include "PluginTestSupport.h"
#include "host/HostDataFolder.h"
#include "plugins/ExcludeList.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using plugin_test_support::LogRecorder;
using plugin_test_support::utf8;

namespace
{
juce::File listFile()
{
    return HostDataFolder::get().getChildFile ("Plugin-Exclude-List.txt");
}

juce::File markerFile()
{
    return HostDataFolder::get().getChildFile ("ThumbnailGenerator-Loading.txt");
}

/** Writes raw text (no line-end conversion) into the host data folder. */
void writeRaw (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

juce::String rawText (const juce::File& file)
{
    const auto block = testing_support::readBytes (file);
    return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
}

juce::String loadedLine (int count)
{
    return "Loaded " + juce::String (count) + " excluded plugins from: " + listFile().getFullPathName();
}

class ExcludeListTest : public ::testing::Test
{
protected:
    /** The loader's start-up order: the list, then the crash marker. */
    juce::StringArray startUp()
    {
        list.load();
        list.addCrashedPlugin();
        return log.lines;
    }

    testing_support::Sandbox sandbox;
    LogRecorder log;
    ExcludeList list{ log.callback() };
};
} // namespace

TEST_F (ExcludeListTest, ReadsTrimmedEntriesAndRewritesThemWithLfEndingsKeepingCommentsAndDuplicates)
{
    writeRaw (listFile(), "  /plugins/A.so  \r\n\r\n# a comment\r\n\t/plugins/B.vst3\t\n/plugins/A.so\n   \n"
                          "name with # inside\r  #indented comment\r");
    writeRaw (markerFile(), " /plugins/New.so \n");

    EXPECT_EQ (startUp(),
               juce::StringArray (loadedLine (4), "Detected crashed plugin from previous session: /plugins/New.so",
                                  "Added to exclude list: /plugins/New.so"));

    EXPECT_EQ (list.getEntries(), juce::StringArray ("/plugins/A.so", "/plugins/B.vst3", "/plugins/A.so",
                                                     "name with # inside", "/plugins/New.so"));
    EXPECT_EQ (rawText (listFile()), "/plugins/A.so\n# a comment\n/plugins/B.vst3\n/plugins/A.so\nname with # inside\n"
                                     "#indented comment\n/plugins/New.so\n");
    EXPECT_FALSE (markerFile().exists());
    EXPECT_EQ (sandbox.getHostDataFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ExcludeListTest, ARewriteKeepsEntriesAddedToTheFileSinceStartUpAndWritesUtf8WithoutAByteOrderMark)
{
    ASSERT_TRUE (listFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (
        listFile().replaceWithText (utf8 ("/plugins/Ünïcode.so\r\n"), true, true, nullptr)); // UTF-16 with a mark
    EXPECT_EQ (startUp(), juce::StringArray (loadedLine (1)));
    EXPECT_EQ (list.getEntries(), juce::StringArray (utf8 ("/plugins/Ünïcode.so")));

    ASSERT_TRUE (listFile().replaceWithText (utf8 ("/plugins/Ünïcode.so\n/plugins/ByHand.so"), false, false, nullptr));
    list.add ("/plugins/Later.so");

    EXPECT_EQ (log.lines[1], "Added to exclude list: /plugins/Later.so");
    const auto block = testing_support::readBytes (listFile());
    const auto expected = utf8 ("/plugins/Ünïcode.so\n/plugins/ByHand.so\n/plugins/Later.so\n");
    EXPECT_EQ (block, juce::MemoryBlock (expected.toRawUTF8(), expected.getNumBytesAsUTF8()));
    EXPECT_EQ (list.getEntries(), juce::StringArray (utf8 ("/plugins/Ünïcode.so"), "/plugins/Later.so"));
}

TEST_F (ExcludeListTest, AListOfOnlyCommentsAndBlankLinesIsEmptyAndLogsNothing)
{
    writeRaw (listFile(), "# first\n\n   \t\n  # second  \r\n");

    EXPECT_TRUE (startUp().isEmpty());
    EXPECT_TRUE (list.getEntries().isEmpty());
}

TEST_F (ExcludeListTest, ReadingNeverCreatesTheHostDataFolder)
{
    EXPECT_TRUE (startUp().isEmpty());
    EXPECT_FALSE (sandbox.getHostDataFolder().exists());
}

TEST_F (ExcludeListTest, ExclusionIgnoresLetterCaseButNotSlashesOrWhiteSpace)
{
    EXPECT_FALSE (list.contains ("/Plugins/Synth.so"));
    EXPECT_FALSE (list.contains (""));

    writeRaw (listFile(), "/Plugins/Synth.so\nC:\\VST\\Delay.dll\n");
    startUp();

    const struct
    {
        const char* path;
        bool excluded;
    } cases[] = {
        { "/Plugins/Synth.so", true },   { "/plugins/synth.so", true },
        { "/PLUGINS/SYNTH.SO", true },   { "c:\\vst\\delay.dll", true },
        { "C:/VST/Delay.dll", false },   { "\\Plugins\\Synth.so", false },
        { " /Plugins/Synth.so", false }, { "/Plugins/Synth.so ", false },
        { "/Plugins/Synth", false },     { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (list.contains (c.path), c.excluded) << c.path;
}

TEST (ExcludeList, ACrashMarkerAtStartUpIsTurnedIntoAnEntryOnlyWhenItNamesANewPlugin)
{
    const struct
    {
        const char* description;
        const char* listText; // nullptr: no list file
        const char* markerText;
        juce::StringArray lines;
        juce::StringArray entries;
        const char* listAfter; // nullptr: no list file
    } cases[] = {
        { "a new plugin, with white space around it",
          nullptr,
          "  /plugins/Crashy.so \r\n",
          { "Detected crashed plugin from previous session: /plugins/Crashy.so",
            "Added to exclude list: /plugins/Crashy.so" },
          { "/plugins/Crashy.so" },
          "/plugins/Crashy.so\n" },
        { "a plugin already listed in other letter case",
          "/Plugins/Crashy.so\r\n\r\n",
          "/plugins/crashy.so",
          { "Loaded 1 excluded plugins from: <list>",
            "Detected crashed plugin from previous session: /plugins/crashy.so" },
          { "/Plugins/Crashy.so" },
          "/Plugins/Crashy.so\r\n\r\n" },
        { "a plugin name",
          "/plugins/Other.so",
          "Lead Synth",
          { "Loaded 1 excluded plugins from: <list>", "Detected crashed plugin from previous session: Lead Synth",
            "Added to exclude list: Lead Synth" },
          { "/plugins/Other.so", "Lead Synth" },
          "/plugins/Other.so\nLead Synth\n" },
        { "an empty marker", nullptr, "", {}, {}, nullptr },
        // One entry only: the first line; the rest is ignored, and the log says so.
        { "a marker of several lines",
          nullptr,
          "/plugins/First.so\n/plugins/Second.so\n",
          { "WARNING: The crash marker holds more than one entry; only its first line was read: <marker>",
            "Detected crashed plugin from previous session: /plugins/First.so",
            "Added to exclude list: /plugins/First.so" },
          { "/plugins/First.so" },
          "/plugins/First.so\n" },
        { "a marker of white space",
          "/plugins/Other.so\r\n",
          " \t\r\n ",
          { "Loaded 1 excluded plugins from: <list>" },
          { "/plugins/Other.so" },
          "/plugins/Other.so\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        testing_support::Sandbox caseSandbox;

        if (c.listText != nullptr)
            writeRaw (listFile(), c.listText);

        writeRaw (markerFile(), c.markerText);

        LogRecorder caseLog;
        ExcludeList caseList (caseLog.callback());
        caseList.load();
        caseList.addCrashedPlugin();

        juce::StringArray expectedLines;

        for (const auto& line : c.lines)
            expectedLines.add (line.replace ("<list>", listFile().getFullPathName())
                                   .replace ("<marker>", markerFile().getFullPathName()));

        EXPECT_EQ (caseLog.lines, expectedLines);
        EXPECT_EQ (caseList.getEntries(), c.entries);
        EXPECT_FALSE (markerFile().exists());

        if (c.listAfter == nullptr)
            EXPECT_FALSE (listFile().exists());
        else
            EXPECT_EQ (rawText (listFile()), c.listAfter);
    }
}

TEST (ExcludeList, AMarkerOfManyMegabytesGivesOneEntryFromItsFirstLine)
{
    const testing_support::Sandbox sandbox;

    // A first line longer than anything that is read, then millions of lines.
    juce::MemoryOutputStream text;
    text << juce::String::repeatedString ("/plugins/Long", 5000) << "\n";

    for (int line = 0; text.getDataSize() < 16 * 1024 * 1024; ++line)
        text << "/plugins/Extra" << line << ".so\n";

    markerFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (markerFile().replaceWithData (text.getData(), text.getDataSize()));

    LogRecorder log;
    ExcludeList list (log.callback());
    list.load();
    list.addCrashedPlugin();

    ASSERT_EQ (list.getEntries().size(), 1);
    const auto entry = list.getEntries()[0];
    EXPECT_TRUE (entry.startsWith ("/plugins/Long/plugins/Long"));
    EXPECT_FALSE (entry.contains ("Extra"));
    EXPECT_EQ (testing_support::readBytes (listFile()).toString(), entry + "\n");
    EXPECT_TRUE (
        log.lines.contains ("WARNING: The crash marker holds more than one entry; only its first line was read: "
                            + markerFile().getFullPathName()));
    EXPECT_FALSE (markerFile().exists());
}

TEST (ExcludeList, AListThatCannotBeWrittenIsReportedAndTheEntryStaysInMemory)
{
    const struct
    {
        const char* description;
        std::function<void()> block;
    } cases[] = {
        { "the list path is a folder that is not empty",
          [] { writeRaw (listFile().getChildFile ("keeps-the-folder"), "x"); } },
        { "the host data folder is a file", [] { writeRaw (HostDataFolder::get(), "not a folder"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        testing_support::Sandbox caseSandbox;
        c.block();

        LogRecorder caseLog;
        ExcludeList caseList (caseLog.callback());
        caseList.load();
        caseList.addCrashedPlugin();
        caseList.add ("/plugins/Crashy.so");

        EXPECT_EQ (caseLog.lines,
                   juce::StringArray ("ERROR: Failed to write to exclude list file: " + listFile().getFullPathName()));
        EXPECT_EQ (caseList.getEntries(), juce::StringArray ("/plugins/Crashy.so"));
        EXPECT_TRUE (caseList.contains ("/PLUGINS/crashy.so"));
        EXPECT_FALSE (listFile().existsAsFile());

        // A second attempt finds the entry in memory and leaves the file alone.
        caseList.add ("/plugins/Crashy.so");
        EXPECT_EQ (caseLog.lines.size(), 1);
    }
}

// JUCE keeps such bytes as they are in a string it measures by the shorter
// forms, so a later copy of part of it writes past the copy's end.
TEST (ExcludeList, CharactersWrittenInLongerFormsThanTheyNeedAreReadAsThoseCharacters)
{
    const testing_support::Sandbox sandbox;
    const auto writeBytes = [] (const juce::File& file, const char* bytes)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes, std::strlen (bytes)));
    };

    // "b" and "a" in two bytes each, "A" in three.
    writeBytes (listFile(), "/plugins/\xc1\xa2.so\n");
    writeBytes (markerFile(), "/plugins/\xc1\xa1.so\n\xe0\x81\x81 second\n");

    LogRecorder log;
    ExcludeList list (log.callback());
    list.load();
    list.addCrashedPlugin();

    EXPECT_EQ (list.getEntries(), juce::StringArray ("/plugins/b.so", "/plugins/a.so"));
    const std::string rewritten ("/plugins/b.so\n/plugins/a.so\n");
    EXPECT_EQ (testing_support::readBytes (listFile()), juce::MemoryBlock (rewritten.data(), rewritten.size()))
        << "the list is rewritten with the shortest forms";
    EXPECT_TRUE (log.lines.contains ("Added to exclude list: /plugins/a.so")) << log.lines.joinIntoString ("\n");
}

// JUCE reads one byte past text that ends right after its byte-order mark.
TEST (ExcludeList, AListAndAMarkerHoldingOnlyAByteOrderMarkAreEmpty)
{
    const testing_support::Sandbox sandbox;

    for (const auto& file : { listFile(), markerFile() })
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData ("\xef\xbb\xbf", 3));
    }

    LogRecorder log;
    ExcludeList list (log.callback());
    list.load();
    list.addCrashedPlugin();

    EXPECT_TRUE (list.getEntries().isEmpty());
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
    EXPECT_FALSE (markerFile().exists());
}
