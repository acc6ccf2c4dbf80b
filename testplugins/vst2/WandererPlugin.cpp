// "Kivrel Test Wanderer": an effect whose editor keeps moving the window it
// lies in half off the screen, so that no copy of it can be whole.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Wanderer";
    info.uniqueId = CCONST ('K', 't', 'W', 'n');
    info.editorPicture = &vst2_pictures::testWanderer;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
