// The exclude-list reader on any bytes as "Plugin-Exclude-List.txt".
#include "FuzzSupport.h"
#include "host/HostDataFolder.h"
#include "plugins/ExcludeList.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::getScratchFolder();
    static auto* list = new ExcludeList ({}); // one for the process, as in the tool

    fuzz_support::writeInput (HostDataFolder::get().getChildFile ("Plugin-Exclude-List.txt"), data, size);
    list->load();

    // Every entry read is a trimmed line that is not a comment, and is excluded.
    for (const auto& entry : list->getEntries())
        if (entry.isEmpty() || entry != entry.trim() || entry.startsWith ("#") || ! list->contains (entry))
            __builtin_trap();

    return 0;
}
