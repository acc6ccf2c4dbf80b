#pragma once

// The AEffect plumbing that the VST2 test plugins share. Each plugin file
// describes its plugin in a Vst2PluginInfo and returns createEffect's result
// from its VSTPluginMain.

#include "Vst2Pictures.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#define KIVREL_VST2_EXPORT extern "C" __declspec(dllexport)
#else
#define KIVREL_VST2_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

namespace kivrel_vst2
{
constexpr const char* vendorName = "Kivrel Test Labs";

/** One plugin of a shell file, as effShellGetNextPlugin reports it. */
struct ShellEntry
{
    std::string name;
    std::int32_t uniqueId;
};

/** Where a plugin brings its host down on purpose, for the crash tests. */
enum class Fault
{
    none,
    crashOnSetChunk,  // when the host restores a state (effSetChunk)
    crashOnEditorOpen, // when the host opens the editor (effEditOpen)
    hangOnEditorOpen   // never returns when the host opens the editor
};

/** Ends the process with a segmentation fault, as a faulty plugin does. */
[[noreturn]] void crashHost();

struct Vst2PluginInfo
{
    std::string name;
    std::int32_t uniqueId = 0;
    int category = kPlugCategEffect;

    /** nullptr: the plugin has no editor. */
    const vst2_pictures::Picture* editorPicture = nullptr;

    Fault fault = Fault::none;

    /** Filled only for a shell (category kPlugCategShell). */
    std::vector<ShellEntry> shellEntries;
};

class PictureWindow;

/** One plugin instance: a stereo pass-through effect that answers the host's
    questions from its Vst2PluginInfo, keeps an opaque state chunk, shows its
    picture when it has an editor, and reports creation and preparation (see
    TestPluginReport.h). It deletes itself on effClose.
*/
class Vst2Effect final
{
public:
    /** Makes an instance, reports "created", and hands its AEffect to the host. */
    static AEffect* createEffect (audioMasterCallback host, Vst2PluginInfo info);

    ~Vst2Effect();

    Vst2Effect (const Vst2Effect&) = delete;
    Vst2Effect& operator= (const Vst2Effect&) = delete;

private:
    Vst2Effect (audioMasterCallback host, Vst2PluginInfo info);

    static VstIntPtr dispatcherCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);
    static void processReplacingCallback (AEffect* effect, float** inputs, float** outputs, int numSamples);
    static void setParameterCallback (AEffect* effect, int index, float value);
    static float getParameterCallback (AEffect* effect, int index);

    VstIntPtr dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr answerShellGetNextPlugin (void* nameBuffer);

    AEffect effect{};
    audioMasterCallback host;
    Vst2PluginInfo info;

    float sampleRate = 44100.0f;
    int blockSize = 512;
    std::vector<char> chunk;
    std::size_t nextShellEntry = 0;
    ERect editorRect{};
    std::unique_ptr<PictureWindow> editor;
};
} // namespace kivrel_vst2
