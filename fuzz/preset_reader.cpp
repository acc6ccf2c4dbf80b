// The preset reader on any bytes as a preset file; a parsed tree that passed
// the nesting check must be within its limit.
#include "FuzzSupport.h"
#include "plugins/PresetInfo.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto presetFile = fuzz_support::getScratchFolder().getChildFile ("Preset.kvrpreset");
    fuzz_support::writeInput (presetFile, data, size);

    const auto info = readPresetFile (presetFile);

    if (info.isValid == info.errorMessage.isNotEmpty())
        __builtin_trap(); // a record is either valid or says why not

    fuzz_support::requireCheckedDepth (XmlReader::read (presetFile).element.get());
    return 0;
}
