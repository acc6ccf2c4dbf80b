// A VST2 shell file holding three effects. The host first creates the shell
// itself (audioMasterCurrentId answers 0), asks it for its plugins with
// effShellGetNextPlugin, and creates each of them by answering
// audioMasterCurrentId with its unique id during VSTPluginMain.

#include "Vst2Effect.h"

namespace
{
kivrel_vst2::Vst2PluginInfo makeSubPlugin (const char* name, std::int32_t uniqueId,
                                           const vst2_pictures::Picture& picture)
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = name;
    info.uniqueId = uniqueId;
    info.editorPicture = &picture;
    return info;
}

std::vector<kivrel_vst2::Vst2PluginInfo> getSubPlugins()
{
    return { makeSubPlugin ("Kivrel Shell Alpha", CCONST ('K', 's', 'A', 'l'), vst2_pictures::shellAlpha),
             makeSubPlugin ("Kivrel Shell Beta", CCONST ('K', 's', 'B', 'e'), vst2_pictures::shellBeta),
             makeSubPlugin ("Kivrel Shell Gamma", CCONST ('K', 's', 'G', 'a'), vst2_pictures::shellGamma) };
}

kivrel_vst2::Vst2PluginInfo makeShell()
{
    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Shell";
    info.uniqueId = CCONST ('K', 't', 'S', 'h');
    info.category = kPlugCategShell;

    for (const auto& subPlugin : getSubPlugins())
        info.shellEntries.push_back ({ subPlugin.name, subPlugin.uniqueId });

    return info;
}
} // namespace

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    const auto wantedId = host != nullptr ? (std::int32_t) host (nullptr, audioMasterCurrentId, 0, 0, nullptr, 0) : 0;

    if (wantedId == 0)
        return kivrel_vst2::Vst2Effect::createEffect (host, makeShell());

    for (auto& subPlugin : getSubPlugins())
        if (subPlugin.uniqueId == wantedId)
            return kivrel_vst2::Vst2Effect::createEffect (host, std::move (subPlugin));

    return nullptr;
}
