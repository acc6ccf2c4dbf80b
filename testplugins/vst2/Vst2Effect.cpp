/*
 * Turns a Vst2PluginInfo into a working VST2 effect: a pass-through with one program, no
 * parameters, an opaque state chunk and, when a picture is given, an editor. createEffect
 * allocates the instance and hands the host the AEffect inside it, whose object field leads each
 * dispatcher call back to that instance. The static dispatcher handles effClose itself and passes
 * every other opcode to dispatch. Audio bypasses the instance and works from the AEffect's channel
 * counts alone. Creation, closing, preparing and editor opening are reported through
 * test_plugin_report, and the info's fault decides where the process crashes or hangs.
 */
#include "Vst2Effect.h"

#include "PictureWindow.h"
#include "TestPluginReport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kivrel_vst2
{
namespace
{
constexpr int numChannels = 2;

/** Copies text into a host's buffer of the given size, always terminated. */
void copyText (void* destination, const std::string& text, std::size_t bufferSize)
{
    if (destination == nullptr || bufferSize == 0)
        return;

    // Longer text is cut to leave room for the zero: with a buffer of 64, a name of 70 characters
    // becomes its first 63 and a zero at index 63.
    const auto length = std::min (text.size(), bufferSize - 1);
    std::memcpy (destination, text.data(), length);
    static_cast<char*> (destination)[length] = 0;
}

std::vector<char> makeDefaultChunk (const std::string& pluginName)
{
    // The bytes carry no terminating zero, so "Kivrel Test VST2" gives a chunk of 25 bytes.
    const auto text = "state of " + pluginName;
    return std::vector<char> (text.begin(), text.end());
}
} // namespace

void crashHost()
{
    std::raise (SIGSEGV);
    std::abort(); // only reached when the host catches SIGSEGV
}

AEffect* Vst2Effect::createEffect (audioMasterCallback host, Vst2PluginInfo info)
{
    // Has to come before info is moved from below, as it reads the name.
    test_plugin_report::reportCreated (info.name);

    // Owned by the host from here on: effClose deletes it.
    auto* instance = std::unique_ptr<Vst2Effect> (new Vst2Effect (host, std::move (info))).release();
    return &instance->effect;
}

// The chunk is built from the member info, not the parameter, which has been moved from by then;
// info must therefore stay declared before chunk in the class.
Vst2Effect::Vst2Effect (audioMasterCallback hostCallback, Vst2PluginInfo pluginInfo)
    : host (hostCallback)
    , info (std::move (pluginInfo))
    , chunk (makeDefaultChunk (info.name))
{
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcherCallback;
    effect.process = processReplacingCallback;
    effect.setParameter = setParameterCallback;
    effect.getParameter = getParameterCallback;
    effect.numPrograms = 1;
    effect.numParams = 0;
    // A shell has no channels, so the loop in processReplacingCallback does nothing for it.
    effect.numInputs = info.category == kPlugCategShell ? 0 : numChannels;
    effect.numOutputs = info.category == kPlugCategShell ? 0 : numChannels;
    effect.flags = effFlagsCanReplacing | effFlagsProgramChunks;

    if (info.editorPicture != nullptr)
        effect.flags |= effFlagsHasEditor;

    effect.object = this;
    effect.uniqueID = info.uniqueId;
    effect.version = 1000;
    effect.processReplacing = processReplacingCallback;
}

Vst2Effect::~Vst2Effect() = default;

VstIntPtr Vst2Effect::dispatcherCallback (AEffect* e, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    auto* instance = e != nullptr ? static_cast<Vst2Effect*> (e->object) : nullptr;

    if (instance == nullptr)
        return 0;

    // Handled here because it destroys the instance, and with it the AEffect that e points to. The
    // name is reported first, while it still exists; the deletion happens when closing leaves
    // scope.
    if (opcode == effClose)
    {
        test_plugin_report::reportClosed (instance->info.name);
        const std::unique_ptr<Vst2Effect> closing (instance);
        return 1;
    }

    return instance->dispatch (opcode, index, value, ptr, opt);
}

void Vst2Effect::processReplacingCallback (AEffect* e, float** inputs, float** outputs, int numSamples)
{
    if (e == nullptr || outputs == nullptr || numSamples <= 0)
        return;

    for (int channel = 0; channel < e->numOutputs; ++channel)
    {
        if (outputs[channel] == nullptr)
            continue;

        // A missing input gives silence rather than leftovers in the output buffer.
        const auto* input = (inputs != nullptr && channel < e->numInputs) ? inputs[channel] : nullptr;

        // Hosts may process in place, with the same buffer as input and output; the samples are
        // then already where they belong.
        if (input == nullptr)
            std::fill (outputs[channel], outputs[channel] + numSamples, 0.0f);
        else if (input != outputs[channel])
            std::copy (input, input + numSamples, outputs[channel]);
    }
}

void Vst2Effect::setParameterCallback (AEffect*, int, float) {}

float Vst2Effect::getParameterCallback (AEffect*, int)
{
    return 0.0f;
}

VstIntPtr Vst2Effect::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        case effOpen:
        case effSetProgram:
        case effGetProgram:
        case effCanBeAutomated:
            return 0;

        case effGetProgramName:
            copyText (ptr, "Default", kVstMaxProgNameLen);
            return 0;

        case effGetProgramNameIndexed:
            if (index != 0)
                return 0;

            copyText (ptr, "Default", kVstMaxProgNameLen);
            return 1;

        case effSetSampleRate:
            // Kept, like the block size, only for the report at effMainsChanged, so a host has to
            // set both before it switches the effect on.
            sampleRate = opt;
            return 0;

        case effSetBlockSize:
            blockSize = (int) value;
            return 0;

        case effMainsChanged:
            if (value != 0)
                test_plugin_report::reportPrepare (info.name, sampleRate, blockSize);

            return 0;

        case effEditGetRect:
            if (info.editorPicture == nullptr || ptr == nullptr)
                return 0;

            // ERect's order is top, left, bottom, right, so height precedes width: a 500 by 250
            // picture gives 0, 0, 250, 500. The host receives a pointer to the rectangle, which is
            // why it is a member and not a local.
            editorRect = { 0, 0, (short) info.editorPicture->height, (short) info.editorPicture->width };
            *static_cast<ERect**> (ptr) = &editorRect;
            return 1;

        case effEditOpen:
            if (info.editorPicture == nullptr)
                return 0;

            // Reported before the faults below, so that the opening is on record even when this
            // call never returns.
            test_plugin_report::reportEditorOpened (info.name);

            if (info.fault == Fault::crashOnEditorOpen)
                crashHost();

            if (info.fault == Fault::hangOnEditorOpen)
                for (;;)
                    std::this_thread::sleep_for (std::chrono::hours (1));

            // When opening fails, editor is left null and effEditIdle does nothing.
            editor = PictureWindow::open (ptr, *info.editorPicture);
            return editor != nullptr ? 1 : 0;

        case effEditClose:
            editor.reset();
            return 1;

        case effEditIdle:
            if (editor != nullptr)
                editor->idle();

            return 0;

        case effIdentify:
            return CCONST ('N', 'v', 'E', 'f');

        case effGetChunk:
            if (ptr == nullptr)
                return 0;

            *static_cast<void**> (ptr) = chunk.data();
            // The host reads chunk's own storage, not a copy; the pointer holds until the next
            // effSetChunk or effClose.
            return (VstIntPtr) chunk.size();

        case effSetChunk:
            if (ptr == nullptr || value < 0)
                return 0;

            if (info.fault == Fault::crashOnSetChunk)
                crashHost();

            // Any bytes are accepted unchecked, even none, and effGetChunk gives them back
            // unchanged.
            chunk.assign (static_cast<const char*> (ptr), static_cast<const char*> (ptr) + value);
            return 1;

        case effGetPlugCategory:
            return info.category;

        case effGetEffectName:
        case effGetProductString:
            copyText (ptr, info.name, kVstMaxProductStrLen);
            return 1;

        case effGetVendorString:
            copyText (ptr, vendorName, kVstMaxVendorStrLen);
            return 1;

        case effGetVendorVersion:
            return 1000;

        case effGetVstVersion:
            return kVstVersion;

        case effShellGetNextPlugin:
            return answerShellGetNextPlugin (ptr);

        default:
            // effCanDo and everything else: "don't know".
            return 0;
    }
}

VstIntPtr Vst2Effect::answerShellGetNextPlugin (void* nameBuffer)
{
    // nextShellEntry keeps the place between calls: a shell of three answers three ids, then 0,
    // then the first id again. An effect without entries answers 0 every time.
    if (nextShellEntry >= info.shellEntries.size())
    {
        // The list is over; the next question starts it again.
        nextShellEntry = 0;
        return 0;
    }

    const auto& entry = info.shellEntries[nextShellEntry++];
    copyText (nameBuffer, entry.name, 64);
    return entry.uniqueId;
}
} // namespace kivrel_vst2
