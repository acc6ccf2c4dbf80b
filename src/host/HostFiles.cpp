/*
 * Changes a file through a loop of read, edit and place. rewrite takes a Snapshot, lets the
 * caller's edit derive new bytes from it, and hands both to place, which writes a temporary file
 * and swaps it in if the target still matches the Snapshot. A mismatch sends control back to a
 * fresh read, while other failures end the rewrite with a reason.
 */
#include "HostFiles.h"

#include "HostFilePlatform.h"

namespace HostFiles
{
namespace
{
std::function<void (const juce::File&)>& beforeReplaceHook()
{
    static std::function<void (const juce::File&)> hook;
    return hook;
}

bool isStillAsRead (const juce::File& file, const Snapshot& asRead)
{
    // A file that was missing must still be missing; a folder that appeared there counts as a
    // change too.
    if (! asRead.exists)
        return ! file.exists();

    // Size and time are cheap to compare, so most changes are found without reading the file
    // again.
    if (! file.existsAsFile() || file.getSize() != (juce::int64) asRead.bytes.getSize()
        || file.getLastModificationTime() != asRead.modified)
        return false;

    // Comparing the bytes catches a write that kept the size and fell within the time stamp's
    // resolution.
    Snapshot now;
    return read (file, now).wasOk() && now.exists && now.bytes == asRead.bytes;
}

/** Writes bytes to the temporary file whole and flushed to disk. */
juce::Result writeTemporary (const juce::File& temporary, const juce::MemoryBlock& bytes)
{
    // With a buffer size of 0, writes go straight to the system, so getPosition() counts bytes
    // really stored. If 6 of 10 bytes are stored at first, the second attempt writes the 4 from
    // offset 6.
    juce::FileOutputStream stream (temporary, 0);

    if (! stream.openedOk())
        return stream.getStatus();

    // The stream opens an existing file at its end, so bytes left by an interrupted save must be
    // cut off first.
    if (stream.setPosition (0); stream.truncate().failed())
        return stream.getStatus();

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (juce::int64) bytes.getSize();

    // Out of room, the system may store part of the bytes without an error;
    // the write of the rest then gives its reason.
    for (auto attempt = 0; attempt < 2 && stream.getPosition() < size && stream.getStatus().wasOk(); ++attempt)
        stream.write (data + stream.getPosition(), (size_t) (size - stream.getPosition()));

    // The bytes must reach the disk before the swap, or a power loss could leave an incomplete
    // document in place. A failed flush shows in the status checked next.
    stream.flush();

    if (stream.getStatus().failed())
        return stream.getStatus();

    return stream.getPosition() == size ? juce::Result::ok()
                                        : juce::Result::fail ("only part of the new file could be written");
}

// Keeps a change by another program, which is worth a new attempt, apart from a failure that ends
// the rewrite.
enum class Placed
{
    yes,
    changedSinceRead,
    no
};

/** Puts the new bytes in place of target (the file the links lead to) while
    it is still as read. reason is set when it is not placed.
*/
Placed place (const juce::File& target, const juce::MemoryBlock& bytes, const Snapshot& asRead, juce::String& reason)
{
    const auto temporary = getTemporaryFile (target);

    if (const auto written = writeTemporary (temporary, bytes); written.failed())
    {
        temporary.deleteFile();
        reason = written.getErrorMessage();
        return Placed::no;
    }

    // Done before the swap, so the document never appears under its name with the temporary file's
    // default permissions.
    if (asRead.exists)
        HostFilePlatform::copyPermissions (target, temporary);

    if (beforeReplaceHook())
        beforeReplaceHook() (target);

    // Another program may still write between this check and the rename; no
    // lock would stop the host, which takes none.
    if (! isStillAsRead (target, asRead))
    {
        temporary.deleteFile();
        return Placed::changedSinceRead;
    }

    const auto replaced = HostFilePlatform::replace (temporary, target);

    if (replaced.wasOk())
        return Placed::yes;

    // The system may have moved the original away before it failed: what is
    // on disk decides whether the temporary file is the only copy.
    if (! target.exists() && temporary.existsAsFile())
    {
        // This also creates a new file on Windows, where ReplaceFile fails when there is no target
        // to replace.
        if (temporary.moveFileTo (target))
            return Placed::yes;

        reason = replaced.getErrorMessage() + "; the file was missing afterwards and the new copy could not take "
                 + "its place, so it was left at " + temporary.getFullPathName();
        return Placed::no;
    }

    // The target exists here, so the temporary file is not the only copy and can go.
    if (temporary.existsAsFile())
        temporary.deleteFile();

    reason = replaced.getErrorMessage();
    // If the target changed, the replace may have failed because of that, so the caller tries
    // again and the reason goes unused.
    return isStillAsRead (target, asRead) ? Placed::no : Placed::changedSinceRead;
}
} // namespace

juce::Result read (const juce::File& file, Snapshot& snapshot)
{
    // Cleared first, so a failed read never leaves older contents in the caller's snapshot.
    snapshot = {};

    if (file.isDirectory())
        return juce::Result::fail ("a folder is in its place");

    if (! file.existsAsFile())
        return juce::Result::ok();

    // Taken before opening, so that a write during the read shows up as a different time
    // afterwards.
    const auto modifiedBefore = file.getLastModificationTime();
    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return juce::Result::fail ("it could not be opened: " + stream.getStatus().getErrorMessage());

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);

    if (stream.getStatus().failed())
        return juce::Result::fail ("it could not be read: " + stream.getStatus().getErrorMessage());

    if (! stream.isExhausted() || (juce::int64) bytes.getSize() != file.getSize()
        || file.getLastModificationTime() != modifiedBefore)
        return juce::Result::fail ("it changed while it was read");

    snapshot.exists = true;
    snapshot.bytes = std::move (bytes);
    snapshot.modified = modifiedBefore;
    return juce::Result::ok();
}

juce::File getTemporaryFile (const juce::File& file)
{
    const auto target = HostFilePlatform::resolveLinks (file);
    return target.getSiblingFile ("." + target.getFileName() + ".thumbnail-save");
}

juce::Result rewrite (const juce::File& file, const Edit& edit)
{
    // Resolved once, so every attempt works on the same real file and the swap does not replace
    // the link itself.
    const auto target = HostFilePlatform::resolveLinks (file);

    for (auto attempt = 0; attempt < maxAttempts; ++attempt)
    {
        Snapshot asRead;

        if (const auto readResult = read (target, asRead); readResult.failed())
            return juce::Result::fail ("it could not be read whole (" + readResult.getErrorMessage()
                                       + "), so it was left as it is");

        std::optional<juce::MemoryBlock> newBytes;

        // Success without new bytes ends here with the file untouched. edit can run up to
        // maxAttempts times, so it must work from asRead alone and start any results it collects
        // afresh.
        if (const auto edited = edit (asRead, newBytes); edited.failed() || ! newBytes.has_value())
            return edited;

        juce::String reason;

        switch (place (target, *newBytes, asRead, reason))
        {
            case Placed::yes:
                return juce::Result::ok();
            case Placed::no:
                return juce::Result::fail (reason);
            case Placed::changedSinceRead:
                break;
        }
    }

    // Reached when every attempt ended in changedSinceRead.
    return juce::Result::fail ("another program kept changing it while it was being written ("
                               + juce::String (maxAttempts) + " attempts), so it was left as that program wrote it");
}

ScopedBeforeReplaceHook::ScopedBeforeReplaceHook (std::function<void (const juce::File& file)> hook)
{
    jassert (! beforeReplaceHook());
    beforeReplaceHook() = std::move (hook);
}

ScopedBeforeReplaceHook::~ScopedBeforeReplaceHook()
{
    // Leaves no hook behind, so later rewrites run without one.
    beforeReplaceHook() = nullptr;
}
} // namespace HostFiles
