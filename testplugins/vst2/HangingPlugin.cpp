// "Kivrel Test Hang": reports its creation, then never returns from
// VSTPluginMain (also while a host scans it), as a plugin that hangs while it
// loads.

#include "TestPluginReport.h"
#include "Vst2Effect.h"

#include <unistd.h>

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback)
{
    test_plugin_report::reportCreated ("Kivrel Test Hang");

    for (;;)
        pause();
}
