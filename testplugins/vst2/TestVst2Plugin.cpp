// "Kivrel Test VST2": a stereo pass-through effect with an editor that paints
// vst2_pictures::testVst2.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test VST2";
    info.uniqueId = CCONST ('K', 't', 'V', '2');
    info.editorPicture = &vst2_pictures::testVst2;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
