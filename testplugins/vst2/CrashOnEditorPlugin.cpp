// "Kivrel Test Crash On Editor": an effect that brings the process down when a
// host opens its editor (effEditOpen).

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Crash On Editor";
    info.uniqueId = CCONST ('K', 't', 'C', 'E');
    info.editorPicture = &vst2_pictures::testVst2;
    info.fault = kivrel_vst2::Fault::crashOnEditorOpen;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
