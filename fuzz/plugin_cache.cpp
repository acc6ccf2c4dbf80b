// The plugin cache reader on any bytes as the host's "scannedplugins.xml".
#include "FuzzSupport.h"
#include "host/HostDataFolder.h"
#include "plugins/PluginCache.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::getScratchFolder();
    static auto* cache = new PluginCache(); // one for the process, as in the tool

    const auto file = HostDataFolder::get().getChildFile ("scannedplugins.xml");
    fuzz_support::writeInput (file, data, size);
    cache->load (file, {});
    return 0;
}
