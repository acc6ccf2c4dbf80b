#pragma once

// What every fuzz target shares: a scratch home folder, so that the host data
// folder of the tool lies inside it, and a check of the depth of parsed trees.
#include "xml/XmlReader.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzz_support
{
/** A folder of this process in memory (/dev/shm) where there is one, otherwise
    under the system's temporary folder, made the home
    and configuration folder of the process on first use (so that the host data
    folder is <scratch>/.config/Kivrel/Host) and deleted when the process exits.
*/
inline juce::File getScratchFolder()
{
    // Never destroyed, so that the exit handler still finds it.
    static const auto* folder = []
    {
        const juce::File shm ("/dev/shm");
        const auto parent = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto made = parent.getChildFile ("thumbgen-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                               + juce::String (juce::Random::getSystemRandom().nextInt()));
        made.getChildFile (".config").createDirectory();
        setenv ("HOME", made.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", made.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        std::atexit ([] { getScratchFolder().deleteRecursively(); });
        return new juce::File (made);
    }();

    return *folder;
}

/** Replaces the file's content with the fuzzer's bytes (without the sync to
    disk that FileOutputStream::flush would make).
*/
inline void writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        std::abort();

    // JUCE copies even an empty write, and an empty block has no data pointer.
    if (size > 0)
        out.write (data, size);
}

/** The nesting depth of a parsed tree (the element itself is level 1), counted without recursion. */
inline int getNestingDepth (const juce::XmlElement& root)
{
    auto deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending{ { &root, 1 } };

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = juce::jmax (deepest, depth);

        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, depth + 1);
    }

    return deepest;
}

/** Stops the run when the reader let through a tree deeper than its limit. */
inline void requireCheckedDepth (const juce::XmlElement* root)
{
    if (root != nullptr && getNestingDepth (*root) > XmlReader::maxNestingDepth)
        __builtin_trap();
}
} // namespace fuzz_support
