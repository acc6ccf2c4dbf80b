// "Kivrel Test Crasher": reports its creation, then brings the process down
// with a segmentation fault as soon as a host creates it (also while scanning).

#include "TestPluginReport.h"
#include "Vst2Effect.h"

#include <csignal>
#include <cstdlib>

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback)
{
    test_plugin_report::reportCreated ("Kivrel Test Crasher");

    // The default action, so that the process dies of the signal even where a
    // handler is installed (AddressSanitizer's would report it and exit with a code).
    std::signal (SIGSEGV, SIG_DFL);
    std::raise (SIGSEGV);
    std::abort(); // not reached
}
