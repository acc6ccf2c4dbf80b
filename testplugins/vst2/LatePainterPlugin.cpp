// "Kivrel Test Late Painter": an effect whose editor shows only its background
// for its first three seconds, as an editor drawn with OpenGL often does.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Late Painter";
    info.uniqueId = CCONST ('K', 't', 'L', 'P');
    info.editorPicture = &vst2_pictures::testLatePainter;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
