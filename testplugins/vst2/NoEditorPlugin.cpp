// "Kivrel Test No Editor": a stereo pass-through effect without an editor
// (effFlagsHasEditor is not set).

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test No Editor";
    info.uniqueId = CCONST ('K', 't', 'N', 'e');
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
