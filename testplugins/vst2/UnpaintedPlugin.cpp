// "Kivrel Test Unpainted": an effect whose editor window never paints, so the
// screen keeps what lay where it appeared.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Unpainted";
    info.uniqueId = CCONST ('K', 't', 'U', 'p');
    info.editorPicture = &vst2_pictures::testUnpainted;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
