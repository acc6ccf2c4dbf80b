#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
/** A small tmpfs mounted over a folder for as long as the object lives, so that
    tests can meet a full or read-only file system for real.

    The mount is made in a mount namespace of the calling thread's own (made
    the first time, with every mount private), so nothing outside this test
    process and the processes it starts ever sees it, and it vanishes with the
    process even when a test dies. Needs the right to make a mount namespace
    (root, or CAP_SYS_ADMIN); getProblem() says why a mount could not be made.
    Use it from the message thread only, and start child processes from it.
*/
class SmallFileSystem final
{
public:
    /** Mounts a tmpfs of the given size over the folder, creating the folder. */
    SmallFileSystem (const juce::File& folder, size_t sizeInBytes);

    /** Unmounts it; what was in the folder before is visible again. */
    ~SmallFileSystem();

    bool isMounted() const
    {
        return mounted;
    }
    juce::String getProblem() const
    {
        return problem;
    }

    /** Fills the file system with one file until fewer than the given number
        of bytes are free. Returns whether it could.
    */
    bool fillLeavingFree (size_t bytesLeftFree);

    /** Makes the file system read-only. Returns whether it could. */
    bool makeReadOnly();

private:
    juce::File folder;
    bool mounted = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (SmallFileSystem)
};

/** While it lives, file access checks of the calling thread are made as an
    ordinary user (nobody) instead of root, so permission bits count again.
    Does nothing for a process that is not root, where they count anyway.
*/
class ScopedOrdinaryFileAccess final
{
public:
    ScopedOrdinaryFileAccess();
    ~ScopedOrdinaryFileAccess();

private:
    int previous = -1;

    JUCE_DECLARE_NON_COPYABLE (ScopedOrdinaryFileAccess)
};
} // namespace testing_support
