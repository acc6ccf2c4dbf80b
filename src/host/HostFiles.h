#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/** Reading and rewriting the files that belong to the host (the favorites
    documents, the exclude list, the plugin cache) so that they stay whole
    whatever fails and whenever the host writes them too.

    A rewrite starts from a complete read, writes the new bytes to a temporary
    file beside the file (beside the file a symbolic link leads to), gives it the
    file's permissions, and moves it into place only while the file is still the
    one that was read. When the host changed the file meanwhile, the rewrite
    starts again from the new bytes. A replace that fails never costs the only
    copy: the tool looks at the disk and puts its copy in place, or leaves it
    beside the file and says where.

    Message thread only.
*/
namespace HostFiles
{
/** A file's bytes as read whole, with what else identified it then. */
struct Snapshot
{
    bool exists = false;
    juce::MemoryBlock bytes;
    juce::Time modified;
};

/** Reads the whole file. A missing file gives an empty snapshot that does not
    exist. Fails, with the reason, when the file exists but cannot be read
    whole: a folder in its place, no permission, a lock, a read error, or a
    file that changed while it was read.
*/
juce::Result read (const juce::File& file, Snapshot& snapshot);

/** The temporary file that a rewrite of file writes first: "." + its name +
    ".thumbnail-save", beside the file its links lead to. The host names its
    own temporary files otherwise.
*/
juce::File getTemporaryFile (const juce::File& file);

/** How many times a rewrite reads the file afresh when it keeps changing. */
constexpr int maxAttempts = 4;

/** Makes a file's new bytes from its bytes as read: a failure to write nothing,
    or nullopt when nothing needs to change.
*/
using Edit = std::function<juce::Result (const Snapshot& asRead, std::optional<juce::MemoryBlock>& newBytes)>;

/** Reads the file whole, applies edit and puts the result in place while the
    file is still as read; when another program changed it in between, does
    all of that again, at most maxAttempts times, then fails. A file that
    exists but cannot be read whole is never written. The failure's message
    says why, for the log, and where a copy was left when one was.
*/
juce::Result rewrite (const juce::File& file, const Edit& edit);

/** While one exists, a rewrite calls this just before it checks that the file
    is still as read, so that tests can write the file then as the host would.
    Message thread only; they do not nest.
*/
class ScopedBeforeReplaceHook final
{
public:
    explicit ScopedBeforeReplaceHook (std::function<void (const juce::File& file)> hook);
    ~ScopedBeforeReplaceHook();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedBeforeReplaceHook)
};
} // namespace HostFiles
