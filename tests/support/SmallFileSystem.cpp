/*
 * Gives tests a really full or read-only file system by mounting a tmpfs, and real permission
 * errors by switching the thread's file system user. The constructor first moves the calling
 * thread into its own mount namespace, so later calls have to come from that same thread. A step
 * that fails leaves its reason in problem and mounted false, after which filling and remounting
 * just return false.
 */
#include "SmallFileSystem.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testing_support
{
namespace
{
juce::String describeErrno (const juce::String& what)
{
    return what + ": " + juce::String (std::strerror (errno));
}

/** Moves the calling thread into a mount namespace of its own, once. Returns
    an empty string, or why it could not.
*/
juce::String enterPrivateMountNamespace()
{
    // Runs once per thread and keeps the outcome, so after a failure each later object on that
    // thread gets the same reason without a new attempt.
    static thread_local juce::String outcome = []
    {
        if (unshare (CLONE_NEWNS) != 0)
            return describeErrno ("cannot make a mount namespace");

        // Without this, mounts made here would propagate back to the shared namespace.
        if (mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return describeErrno ("cannot make the mounts private");

        return juce::String();
    }();

    return outcome;
}
} // namespace

SmallFileSystem::SmallFileSystem (const juce::File& folderToCover, size_t sizeInBytes)
    : folder (folderToCover)
{
    problem = enterPrivateMountNamespace();

    if (problem.isNotEmpty())
        return;

    if (! folder.createDirectory().wasOk())
    {
        problem = "cannot create " + folder.getFullPathName();
        return;
    }

    const auto options = "size=" + juce::String ((juce::int64) sizeInBytes) + ",mode=0755";

    if (mount ("thumbgen-test", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) != 0)
    {
        problem = describeErrno ("cannot mount a tmpfs on " + folder.getFullPathName());
        return;
    }

    mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH takes the mount out of the tree even while files on it are still open.
    if (mounted)
        umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

bool SmallFileSystem::fillLeavingFree (size_t bytesLeftFree)
{
    // Without the mount, the filler would go to the real disk below the folder.
    if (! mounted)
        return false;

    struct statvfs info
    {
    };

    if (statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    const auto freeBytes = (size_t) info.f_bavail * (size_t) info.f_frsize;

    if (freeBytes > bytesLeftFree)
    {
        // With 1048576 bytes free and 4096 to leave, the filler takes 1044480. The stream closes
        // at the end of this block, before the space is measured again.
        juce::FileOutputStream filler (folder.getChildFile ("filler.bin"), 0);
        juce::HeapBlock<char> zeros (freeBytes - bytesLeftFree, true);
        filler.write (zeros, freeBytes - bytesLeftFree);
    }

    if (statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return (size_t) info.f_bavail * (size_t) info.f_frsize <= bytesLeftFree;
}

bool SmallFileSystem::makeReadOnly()
{
    return mounted
           && mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

ScopedOrdinaryFileAccess::ScopedOrdinaryFileAccess()
{
    // For root, leaving user 0 also takes away the thread's capabilities to bypass permission
    // bits. setfsuid returns the old id, which the destructor sets again; -1 means nothing was
    // changed.
    if (geteuid() == 0)
        previous = setfsuid (65534);
}

ScopedOrdinaryFileAccess::~ScopedOrdinaryFileAccess()
{
    if (previous >= 0)
        setfsuid ((uid_t) previous);
}
} // namespace testing_support
