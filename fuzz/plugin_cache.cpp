// The plugin cache reader on any bytes as the host's "scannedplugins.xml".
#include "FuzzSupport.h"
#include "host/HostDataFolder.h"
#include "plugins/PluginLoader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::getScratchFolder();
    static auto* loader = new PluginLoader(); // one for the process, as in the tool

    fuzz_support::writeInput (HostDataFolder::get().getChildFile ("scannedplugins.xml"), data, size);
    loader->loadPluginCache();
    return 0;
}
