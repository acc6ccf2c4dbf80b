// "Kivrel Test Speckle": a stereo pass-through effect with an editor that paints
// vst2_pictures::testSpeckle, whose thumbnail is too large for a file stream's
// buffer.

#include "Vst2Effect.h"

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Speckle";
    info.uniqueId = CCONST ('K', 't', 'S', 'p');
    info.editorPicture = &vst2_pictures::testSpeckle;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
