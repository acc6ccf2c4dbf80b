// "Kivrel Test Crasher": reports its creation, then brings the process down
// with a segmentation fault as soon as a host creates it (also while scanning).

#include "TestPluginReport.h"
#include "Vst2Effect.h"

#include <csignal>
#include <cstdlib>

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback)
{
    test_plugin_report::reportCreated ("Kivrel Test Crasher");

    std::raise (SIGSEGV);
    std::abort(); // only reached when the host catches SIGSEGV
}
