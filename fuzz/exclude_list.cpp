// The exclude-list reader on any bytes as "Plugin-Exclude-List.txt".
#include "FuzzSupport.h"
#include "host/HostDataFolder.h"
#include "plugins/PluginLoader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::getScratchFolder();
    static auto* loader = new PluginLoader(); // one for the process, as in the tool

    fuzz_support::writeInput (HostDataFolder::get().getChildFile ("Plugin-Exclude-List.txt"), data, size);
    loader->loadExcludeList();

    // Every entry read is a trimmed line that is not a comment, and is excluded.
    for (const auto& entry : loader->getExcludedPlugins())
        if (entry.isEmpty() || entry != entry.trim() || entry.startsWith ("#") || ! loader->isExcluded (entry))
            __builtin_trap();

    return 0;
}
