// The reader of the tool's record of exclusions on any bytes as
// "ThumbnailGenerator-Exclusions.txt": a record it reads is written back and
// read again unchanged, and the list's entries are shown whatever the file holds.
#include "FuzzSupport.h"
#include "host/HostDataFolder.h"
#include "plugins/ExcludeList.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::getScratchFolder();
    fuzz_support::writeInput (HostDataFolder::getExclusionRecordsFile(), data, size);

    const auto records = ExclusionRecords::read (HostDataFolder::getExclusionRecordsFile());

    for (const auto& record : records)
        if (record.entry.isEmpty() || record.entry != record.entry.trim())
            __builtin_trap();

    const auto again = ExclusionRecords::parse (ExclusionRecords::format (records));

    if (! std::equal (records.begin(), records.end(), again.begin(), again.end()))
        __builtin_trap();

    // One list for the process, as in the tool, with an entry by path and one by name.
    static auto* list = []
    {
        HostDataFolder::getExcludeListFile().replaceWithText ("/plugins/Crashy.so\nLead Synth\n");
        return new ExcludeList ({});
    }();

    list->load();

    if (list->getListings().size() != (size_t) list->getEntries().size())
        __builtin_trap();

    return 0;
}
