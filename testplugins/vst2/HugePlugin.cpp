// "Kivrel Test Huge": a stereo pass-through effect whose editor paints
// vst2_pictures::testHuge, larger than any test screen, and cannot be scaled.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Huge";
    info.uniqueId = CCONST ('K', 't', 'H', 'g');
    info.editorPicture = &vst2_pictures::testHuge;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
