#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What HostFiles needs of the operating system to put a new copy of a host
    file in place, one file per platform.
*/
namespace HostFilePlatform
{
/** The file that a path finally names when its links are followed (a
    symbolic link to a document is written through, not replaced by a plain
    file). The path itself when it is no link, or the link cannot be followed.
*/
juce::File resolveLinks (const juce::File& file);

/** Gives file the permission bits (and, where the system allows, the owner)
    of model. On Windows replace keeps the replaced file's attributes and
    access rights itself, and this does nothing.
*/
void copyPermissions (const juce::File& model, const juce::File& file);

/** Moves replacement over target in one step: rename on POSIX, ReplaceFile on
    Windows. On failure the files can be in any state the system leaves them
    in (on Windows, ReplaceFile can fail after the target was moved away); the
    caller looks at the disk to learn which.
*/
juce::Result replace (const juce::File& replacement, const juce::File& target);

/** While one exists, replace calls the given function instead of the system,
    so that tests can make it fail the way the system can. Message thread only;
    they do not nest.
*/
class ScopedReplaceFunction final
{
public:
    using Function = std::function<juce::Result (const juce::File& replacement, const juce::File& target)>;

    explicit ScopedReplaceFunction (Function function);
    ~ScopedReplaceFunction();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedReplaceFunction)
};
} // namespace HostFilePlatform
