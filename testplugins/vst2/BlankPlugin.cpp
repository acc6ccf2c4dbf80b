// "Kivrel Test Blank": an effect whose editor never shows more than its
// background.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Blank";
    info.uniqueId = CCONST ('K', 't', 'B', 'k');
    info.editorPicture = &vst2_pictures::testBlank;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
