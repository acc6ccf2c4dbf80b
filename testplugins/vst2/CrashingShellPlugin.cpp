// "Kivrel Test Crash Shell": a VST2 shell file holding two effects, "Kivrel
// Crash Shell Calm" and "Kivrel Crash Shell Storm"; Storm brings the process
// down when a host opens its editor. Built like ShellPlugin.cpp.

#include "Vst2Effect.h"

namespace
{
std::vector<kivrel_vst2::Vst2PluginInfo> getSubPlugins()
{
    kivrel_vst2::Vst2PluginInfo calm;
    calm.name = "Kivrel Crash Shell Calm";
    calm.uniqueId = CCONST ('K', 'c', 'C', 'a');
    calm.editorPicture = &vst2_pictures::shellAlpha;

    auto storm = calm;
    storm.name = "Kivrel Crash Shell Storm";
    storm.uniqueId = CCONST ('K', 'c', 'S', 't');
    storm.fault = kivrel_vst2::Fault::crashOnEditorOpen;

    return { calm, storm };
}
} // namespace

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    const auto wantedId = host != nullptr ? (std::int32_t) host (nullptr, audioMasterCurrentId, 0, 0, nullptr, 0) : 0;

    if (wantedId == 0)
    {
        kivrel_vst2::Vst2PluginInfo shell;
        shell.name = "Kivrel Test Crash Shell";
        shell.uniqueId = CCONST ('K', 't', 'C', 'h');
        shell.category = kPlugCategShell;

        for (const auto& subPlugin : getSubPlugins())
            shell.shellEntries.push_back ({ subPlugin.name, subPlugin.uniqueId });

        return kivrel_vst2::Vst2Effect::createEffect (host, std::move (shell));
    }

    for (auto& subPlugin : getSubPlugins())
        if (subPlugin.uniqueId == wantedId)
            return kivrel_vst2::Vst2Effect::createEffect (host, std::move (subPlugin));

    return nullptr;
}
