// "Kivrel Test Hang On Editor": an effect that never returns when a host opens
// its editor (effEditOpen), as a plugin that stops responding once it shows.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Hang On Editor";
    info.uniqueId = CCONST ('K', 't', 'H', 'E');
    info.editorPicture = &vst2_pictures::testVst2;
    info.fault = kivrel_vst2::Fault::hangOnEditorOpen;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
