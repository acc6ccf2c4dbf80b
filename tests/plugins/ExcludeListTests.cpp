#include "PluginTestSupport.h"
#include "host/HostDataFolder.h"
#include "host/HostFilePlatform.h"
#include "host/HostFiles.h"
#include "plugins/ExcludeList.h"
#include "support/Bytes.h"
#include "support/Sandbox.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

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

/** The tool was ended once before while this plugin ran, so that its next
    crash marker excludes it.
*/
void markAsSuspect (const juce::String& entry)
{
    writeRaw (HostDataFolder::getCrashSuspectsFile(), entry + "\n");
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
        list.addCrashedPlugins();
        return log.lines;
    }

    testing_support::Sandbox sandbox;
    LogRecorder log;
    ExcludeList list{ log.callback() };
};
} // namespace

TEST_F (ExcludeListTest, ReadsTrimmedEntriesAndAddsALineLeavingEveryOtherByteAsItWas)
{
    const juce::String original ("  /plugins/A.so  \r\n\r\n# a comment\r\n\t/plugins/B.vst3\t\n/plugins/A.so\n   \n"
                                 "name with # inside\r  #indented comment\r");
    writeRaw (listFile(), original);
    writeRaw (markerFile(), " /plugins/New.so \n");
    markAsSuspect ("/plugins/New.so");

    EXPECT_EQ (startUp(),
               juce::StringArray (loadedLine (4), "Detected crashed plugin from previous session: /plugins/New.so",
                                  "Added to exclude list: /plugins/New.so"));

    EXPECT_EQ (list.getEntries(), juce::StringArray ("/plugins/A.so", "/plugins/B.vst3", "/plugins/A.so",
                                                     "name with # inside", "/plugins/New.so"));
    // The added line ends as the file's first line does.
    EXPECT_EQ (rawText (listFile()), original + "/plugins/New.so\r\n");
    EXPECT_FALSE (markerFile().exists());
    // The list and the record of why the tool added its entry; no temporary
    // file, and no suspect left.
    EXPECT_EQ (sandbox.getHostDataFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST_F (ExcludeListTest, ARewriteKeepsEntriesAddedToTheFileSinceStartUpAndWritesUtf8WithoutAByteOrderMark)
{
    ASSERT_TRUE (listFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (
        listFile().replaceWithText (utf8 ("/plugins/Ünïcode.so\r\n"), true, true, nullptr)); // UTF-16 with a mark
    EXPECT_EQ (startUp(), juce::StringArray (loadedLine (1)));
    EXPECT_EQ (list.getEntries(), juce::StringArray (utf8 ("/plugins/Ünïcode.so")));

    ASSERT_TRUE (listFile().replaceWithText (utf8 ("/plugins/Ünïcode.so\n/plugins/ByHand.so"), false, false, nullptr));
    list.add ("/plugins/Later.so", "Later", "crashed while loading");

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
        markAsSuspect (juce::String (c.markerText).upToFirstOccurrenceOf ("\n", false, false).trim());

        LogRecorder caseLog;
        ExcludeList caseList (caseLog.callback());
        caseList.load();
        caseList.addCrashedPlugins();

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

    // Ended twice while it ran: first a suspect, then an entry.
    LogRecorder log;
    ExcludeList list (log.callback());
    list.load();
    list.addCrashedPlugins();
    ASSERT_TRUE (list.getEntries().isEmpty());
    ASSERT_TRUE (markerFile().replaceWithData (text.getData(), text.getDataSize()));
    list.addCrashedPlugins();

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
        const char* reason;
    } cases[] = {
        { "the list path is a folder that is not empty",
          [] { writeRaw (listFile().getChildFile ("keeps-the-folder"), "x"); },
          "it could not be read whole (a folder is in its place), so it was left as it is" },
        // The system's own words.
        { "the host data folder is a file", [] { writeRaw (HostDataFolder::get(), "not a folder"); },
#if JUCE_WINDOWS
          "Path not found." },
#else
          "Not a directory" },
#endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        testing_support::Sandbox caseSandbox;
        c.block();

        LogRecorder caseLog;
        ExcludeList caseList (caseLog.callback());
        caseList.load();
        caseList.addCrashedPlugins();
        caseList.add ("/plugins/Crashy.so", "Crashy", "crashed while loading");

        ASSERT_EQ (caseLog.lines.size(), 1);
        EXPECT_TRUE (caseLog.lines[0].startsWith (
            "ERROR: Failed to write to exclude list file: " + listFile().getFullPathName() + " - " + c.reason))
            << caseLog.lines[0];
        EXPECT_EQ (caseList.getEntries(), juce::StringArray ("/plugins/Crashy.so"));
        EXPECT_TRUE (caseList.contains ("/PLUGINS/crashy.so"));
        EXPECT_FALSE (listFile().existsAsFile());

        // A second attempt finds the entry in memory and leaves the file alone.
        caseList.add ("/plugins/Crashy.so", "Crashy", "crashed while loading");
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
    markAsSuspect ("/plugins/a.so");

    LogRecorder log;
    ExcludeList list (log.callback());
    list.load();
    list.addCrashedPlugins();

    EXPECT_EQ (list.getEntries(), juce::StringArray ("/plugins/b.so", "/plugins/a.so"));
    const std::string rewritten ("/plugins/\xc1\xa2.so\n/plugins/a.so\n");
    EXPECT_EQ (testing_support::readBytes (listFile()), juce::MemoryBlock (rewritten.data(), rewritten.size()))
        << "the line already there keeps its bytes; the added one is in the shortest forms";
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
    list.addCrashedPlugins();

    EXPECT_TRUE (list.getEntries().isEmpty());
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
    EXPECT_FALSE (markerFile().exists());
}

namespace
{
juce::File recordsFile()
{
    return HostDataFolder::get().getChildFile ("ThumbnailGenerator-Exclusions.txt");
}
} // namespace

TEST_F (ExcludeListTest, OnlyTheToolsOwnEntriesCanBeRemovedAndRemovalKeepsEveryOtherLine)
{
    writeRaw (listFile(), "# plugins that never load\r\n/plugins/ByHand.so\r\n\r\nLead Synth\r\n");
    list.load();
    list.add ("/plugins/Crashy.so", "Crashy", "crashed while opening its editor");
    list.add ("/plugins/Hangs.so", "Hangs", "did not respond for 30 seconds while loading");
    writeRaw (listFile(), rawText (listFile()) + "/plugins/Crashy.so.bak\n"); // added by hand since
    log.lines.clear();

    const struct
    {
        const char* entry;
        bool removed;
        const char* listAfter;
    } cases[] = {
        { "/plugins/ByHand.so", false,
          "# plugins that never load\r\n/plugins/ByHand.so\r\n\r\nLead Synth\r\n/plugins/Crashy.so\r\n"
          "/plugins/Hangs.so\r\n/plugins/Crashy.so.bak\n" },
        { "Lead Synth", false, nullptr },
        { "/plugins/Unlisted.so", false, nullptr },
        { "/plugins/Crashy.so", true,
          "# plugins that never load\r\n/plugins/ByHand.so\r\n\r\nLead Synth\r\n/plugins/Hangs.so\r\n"
          "/plugins/Crashy.so.bak\n" },
        { "/plugins/Crashy.so", false, nullptr }, // its record went with it
        { "/PLUGINS/hangs.so", true,
          "# plugins that never load\r\n/plugins/ByHand.so\r\n\r\nLead Synth\r\n/plugins/Crashy.so.bak\n" },
    };

    auto expectedList = rawText (listFile());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        const auto result = list.remove (c.entry);
        EXPECT_EQ (result.wasOk(), c.removed) << result.getErrorMessage();

        if (c.listAfter != nullptr)
            expectedList = c.listAfter;

        EXPECT_EQ (rawText (listFile()), expectedList);
    }

    EXPECT_EQ (log.lines, juce::StringArray ("Removed from exclude list: /plugins/Crashy.so",
                                             "Removed from exclude list: /plugins/Hangs.so"));
    EXPECT_EQ (list.getEntries(), juce::StringArray ("/plugins/ByHand.so", "Lead Synth"));
    EXPECT_FALSE (list.contains ("/plugins/Crashy.so")) << "a run in this session loads it again";
    EXPECT_TRUE (ExclusionRecords::read (recordsFile()).empty());
}

TEST_F (ExcludeListTest, EachEntryTheToolAddsIsListedWithItsReasonDateAndWhetherItsFileChangedSince)
{
    const auto plugin = sandbox.writeFile ("plugins/Crashy.so", "the plugin's code");
    writeRaw (listFile(), "/plugins/ByHand.so\n");
    writeRaw (markerFile(), plugin.getFullPathName());
    markAsSuspect (plugin.getFullPathName());
    const auto markerTime = juce::Time (2026, 0, 2, 3, 4, 5);
    ASSERT_TRUE (markerFile().setLastModificationTime (markerTime));
    startUp();

    const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);
    list.add ("Lead Synth", "Lead Synth", "did not respond for 30 seconds while restoring its state");

    const auto listings = list.getListings();
    ASSERT_EQ (listings.size(), 3u);

    EXPECT_EQ (listings[0].entry, "/plugins/ByHand.so");
    EXPECT_FALSE (listings[0].record.has_value());

    ASSERT_TRUE (listings[1].record.has_value());
    EXPECT_EQ (listings[1].record->reason, "the tool ended while it ran");
    EXPECT_EQ (listings[1].record->date.toMilliseconds() / 1000, markerTime.toMilliseconds() / 1000)
        << "the marker's time, not the start-up's";
    EXPECT_FALSE (listings[1].record->isPluginUpdatedSince());

    ASSERT_TRUE (listings[2].record.has_value());
    EXPECT_EQ (listings[2].record->pluginName, "Lead Synth");
    EXPECT_EQ (listings[2].record->reason, "did not respond for 30 seconds while restoring its state");
    EXPECT_GE (listings[2].record->date, before);
    EXPECT_FALSE (listings[2].record->isPluginUpdatedSince()) << "a name has no file to change";

    // An update of the plugin file: another size, or only another time.
    ASSERT_TRUE (plugin.replaceWithText ("the plugin's new code"));
    EXPECT_TRUE (list.getListings()[1].record->isPluginUpdatedSince());
    ASSERT_TRUE (plugin.replaceWithText ("the plugin's code"));
    ASSERT_TRUE (plugin.setLastModificationTime (juce::Time (2027, 0, 1, 0, 0)));
    EXPECT_TRUE (list.getListings()[1].record->isPluginUpdatedSince());
    ASSERT_TRUE (plugin.deleteFile());
    EXPECT_TRUE (list.getListings()[1].record->isPluginUpdatedSince());
}

TEST (ExcludeList, ADamagedOrMissingRecordFileOnlyHidesReasonsAndNeverBlocksTheList)
{
    const struct
    {
        const char* description;
        std::function<void()> damage;
        bool keepsCrashyRecord;
    } cases[] = {
        { "no record file", [] { recordsFile().deleteFile(); }, false },
        { "a folder in its place",
          []
          {
              recordsFile().deleteFile();
              writeRaw (recordsFile().getChildFile ("inside"), "x");
          },
          false },
        { "bytes that are no text", [] { ASSERT_TRUE (recordsFile().replaceWithData ("\xff\xfe\x00\xd8\x01", 5)); },
          false },
        { "lines cut short, with bad escapes and bad numbers",
          []
          {
              writeRaw (recordsFile(),
                        rawText (recordsFile()) + "/plugins/ByHand.so\tByHand\tcrashed\t-\t12\n" // five fields
                            + "/plugins/ByHand.so\tBy\\xHand\tcrashed\t-\t12\t0\n"               // unknown escape
                            + "/plugins/ByHand.so\tByHand\tcrashed\t-\t-12\t0\n"                 // a negative size
                            + "/plugins/ByHand.so\tByHand\tcrashed\t-\t1\t0\\\n");               // an escape at the end
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        testing_support::Sandbox caseSandbox;
        writeRaw (listFile(), "/plugins/ByHand.so\n");

        LogRecorder caseLog;
        ExcludeList caseList (caseLog.callback());
        caseList.load();
        caseList.add ("/plugins/Crashy.so", "Crashy", "crashed while loading");
        c.damage();

        const auto listings = caseList.getListings();
        ASSERT_EQ (listings.size(), 2u);
        EXPECT_FALSE (listings[0].record.has_value()) << "a damaged line makes no entry the tool's own";
        EXPECT_EQ (listings[1].record.has_value(), c.keepsCrashyRecord);
        EXPECT_EQ (caseList.remove ("/plugins/ByHand.so").wasOk(), false);

        // Adding goes on, whatever the record file holds.
        caseList.add ("/plugins/Next.so", "Next", "crashed while loading");
        EXPECT_TRUE (caseList.contains ("/plugins/Next.so"));
        EXPECT_EQ (rawText (listFile()), "/plugins/ByHand.so\n/plugins/Crashy.so\n/plugins/Next.so\n");
    }
}

TEST (ExclusionRecords, AnyTextInEveryFieldComesBackAsWritten)
{
    std::vector<ExclusionRecord> records;
    records.push_back ({ "/plugins/Tab\tand\\back\\slash.so", "Name\nwith\rlines", "crashed while loading",
                         juce::Time (2026, 11, 13, 15, 30, 1), 123456789012LL, 1765000000123LL });
    records.push_back (
        { utf8 ("C:\\Plugins\\Ünïcode \\n.dll"), {}, "the tool ended while it ran", juce::Time(), -1, 0 });
    records.push_back ({ "Lead # Synth", "#", "\\", juce::Time ((juce::int64) 1000), 0, 0 });

    const auto text = ExclusionRecords::format (records);
    const auto lines = juce::StringArray::fromLines (text.trimEnd());
    EXPECT_EQ (lines.size(), 3 + (int) records.size()) << "a header, then one line per record:\n" << text;

    const auto parsed = ExclusionRecords::parse (text);
    ASSERT_EQ (parsed.size(), records.size());

    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE (records[i].entry);
        EXPECT_TRUE (parsed[i] == records[i]);
    }
}

namespace
{
std::string utf16LittleEndian (const std::string& ascii)
{
    std::string bytes ("\xff\xfe", 2);

    for (const auto c : ascii)
        bytes += std::string ({ c, '\0' });

    return bytes;
}

std::string appendUtf16 (std::string bytes, const std::string& ascii)
{
    return bytes + utf16LittleEndian (ascii).substr (2);
}
} // namespace

// Each injection lands in one exclusion or one "Try Again" (a removal) of an
// entry; afterwards the list on disk is byte for byte what it was, or that with
// exactly the one line added or removed, and the log names what happened.
TEST (ExcludeList, AFailureOrAHostWriteDuringAnExclusionOrTryAgainLeavesTheListWholeOrCorrectlyEdited)
{
    enum class Action
    {
        exclude,
        tryAgain
    };

    struct Injection
    {
        const char* situation;
        std::string before; // the list's bytes; Crashy.so has a record, so Try Again may remove it
        // Made after start-up, kept for the action.
        std::function<std::shared_ptr<void>()> inject;
        Action action;
        juce::String entry;
        std::string after;  // the list's bytes afterwards
        const char* logged; // a piece of the action's last log line
    };

    const std::string windows1252 ("/plugins/Caf\xe9.so\r\n# \x80 prices\r\n/plugins/Crashy.so\r\n");
    const std::string utf16 = utf16LittleEndian ("/plugins/Old.so\r\n/plugins/Crashy.so\r\n");
    const auto noInjection = [] { return std::shared_ptr<void>(); };
    auto hostWrites = 0;

    const Injection injections[] = {
        { "a Windows-1252 list gets a line in Windows-1252", windows1252, noInjection, Action::exclude,
          utf8 ("/plugins/Naïve–.so"), windows1252 + "/plugins/Na\xefve\x96.so\r\n", "Added to exclude list: " },
        { "a Windows-1252 list cannot hold the entry", windows1252, noInjection, Action::exclude,
          utf8 ("/plugins/Tick ✓.so"), windows1252, "Windows-1252, which cannot hold the characters of" },
        { "Try Again on a Windows-1252 list", windows1252, noInjection, Action::tryAgain, "/plugins/Crashy.so",
          "/plugins/Caf\xe9.so\r\n# \x80 prices\r\n", "Removed from exclude list: /plugins/Crashy.so" },
        { "a UTF-16 list gets a line in UTF-16", utf16, noInjection, Action::exclude, "/plugins/New.so",
          appendUtf16 (utf16, "/plugins/New.so\r\n"), "Added to exclude list: " },
        { "Try Again on a UTF-16 list", utf16, noInjection, Action::tryAgain, "/plugins/Crashy.so",
          utf16LittleEndian ("/plugins/Old.so\r\n"), "Removed from exclude list: " },
        { "the host adds a line between the read and the rename", "/plugins/Crashy.so\n",
          [&]
          {
              return std::make_shared<HostFiles::ScopedBeforeReplaceHook> (
                  [once = std::make_shared<bool> (true)] (const juce::File& target)
                  {
                      if (std::exchange (*once, false))
                      {
                          ASSERT_TRUE (target.appendText ("/plugins/ByHost.so\n", false, false, nullptr));
                      }
                  });
          },
          Action::exclude, "/plugins/New.so", "/plugins/Crashy.so\n/plugins/ByHost.so\n/plugins/New.so\n",
          "Added to exclude list: " },
        { "the host rewrites the list before every rename", "/plugins/Crashy.so\n",
          [&]
          {
              return std::make_shared<HostFiles::ScopedBeforeReplaceHook> (
                  [&] (const juce::File& target)
                  {
                      ASSERT_TRUE (target.replaceWithText ("/plugins/Crashy.so\n# " + juce::String (++hostWrites),
                                                           false, false, nullptr));
                  });
          },
          Action::tryAgain, "/plugins/Crashy.so", "/plugins/Crashy.so\n# 4", "another program kept changing it" },
        { "the replace fails after moving the list away", "/plugins/Crashy.so\n",
          []
          {
              return std::make_shared<HostFilePlatform::ScopedReplaceFunction> (
                  [] (const juce::File&, const juce::File& target)
                  {
                      target.deleteFile();
                      return juce::Result::fail ("moved away");
                  });
          },
          Action::exclude, "/plugins/New.so", "/plugins/Crashy.so\n/plugins/New.so\n", "Added to exclude list: " },
#if ! JUCE_WINDOWS
        // Root reads any file: the check is made as an ordinary user.
        { "the list cannot be read during an exclusion", "# the host's\n/plugins/Crashy.so\n",
          []
          {
              ::chmod (listFile().getFullPathName().toRawUTF8(), 0);
              return std::make_shared<testing_support::ScopedOrdinaryFileAccess>();
          },
          Action::exclude, "/plugins/New.so", "# the host's\n/plugins/Crashy.so\n", "Permission denied" },
        { "the list cannot be read during Try Again", "# the host's\n/plugins/Crashy.so\n",
          []
          {
              ::chmod (listFile().getFullPathName().toRawUTF8(), 0);
              return std::make_shared<testing_support::ScopedOrdinaryFileAccess>();
          },
          Action::tryAgain, "/plugins/Crashy.so", "# the host's\n/plugins/Crashy.so\n", "Permission denied" },
#endif
    };

    for (const auto& injection : injections)
    {
        SCOPED_TRACE (injection.situation);
        testing_support::Sandbox sandbox;
        ASSERT_TRUE (listFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (listFile().replaceWithData (injection.before.data(), injection.before.size()));
        ASSERT_TRUE (ExclusionRecords::write (
            recordsFile(), { ExclusionRecord::make ("/plugins/Crashy.so", "Crashy", "crashed while loading",
                                                    juce::Time::getCurrentTime()) }));

        LogRecorder log;
        ExcludeList list (log.callback());
        list.load();
        const auto entriesBefore = list.getEntries();
        auto result = juce::Result::ok();

        {
            const auto injected = injection.inject();

            if (injection.action == Action::exclude)
                list.add (injection.entry, "Plugin", "crashed while loading");
            else
                result = list.remove (injection.entry);
        }

#if ! JUCE_WINDOWS
        ::chmod (listFile().getFullPathName().toRawUTF8(), 0644);
#endif
        EXPECT_TRUE (testing_support::sameBytes (testing_support::readBytes (listFile()),
                                                 testing_support::bytesOf (injection.after)));
        EXPECT_FALSE (HostFiles::getTemporaryFile (listFile()).exists());
        ASSERT_FALSE (log.lines.isEmpty());
        EXPECT_TRUE (log.lines[log.lines.size() - 1].contains (injection.logged)) << log.lines.joinIntoString ("\n");

        const auto failed = log.lines[log.lines.size() - 1].startsWith ("ERROR: ");

        if (failed)
        {
            EXPECT_TRUE (log.lines[log.lines.size() - 1].startsWith (
                "ERROR: Failed to write to exclude list file: " + listFile().getFullPathName() + " - "));
        }

        if (injection.action == Action::tryAgain)
        {
            EXPECT_EQ (result.failed(), failed) << result.getErrorMessage();
            EXPECT_EQ (list.contains (injection.entry), failed) << "a failed Try Again changes nothing";
        }
        else
        {
            EXPECT_TRUE (list.contains (injection.entry)) << "excluded for this run whatever the file";
        }
    }
}
