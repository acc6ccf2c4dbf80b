// "Kivrel Test Wide": a stereo pass-through effect with a large editor that
// paints vst2_pictures::testWide, for the placement of large editor windows.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Wide";
    info.uniqueId = CCONST ('K', 't', 'W', 'd');
    info.editorPicture = &vst2_pictures::testWide;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
