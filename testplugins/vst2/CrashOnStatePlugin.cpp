// "Kivrel Test Crash On State": an effect with an editor that brings the
// process down when a host restores a state into it (effSetChunk).

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Crash On State";
    info.uniqueId = CCONST ('K', 't', 'C', 'S');
    info.editorPicture = &vst2_pictures::testVst2;
    info.fault = kivrel_vst2::Fault::crashOnSetChunk;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
