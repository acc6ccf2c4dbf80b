#include "HostFilePlatform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace HostFilePlatform
{
namespace detail
{
juce::Result replaceWithSystem (const juce::File& replacement, const juce::File& target)
{
    // rename never leaves the target missing: either the old or the new file is there.
    if (std::rename (replacement.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return juce::Result::ok();

    return juce::Result::fail (std::strerror (errno));
}
} // namespace detail

juce::File resolveLinks (const juce::File& file)
{
    char resolved[PATH_MAX];

    if (file.isSymbolicLink() && ::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::String::fromUTF8 (resolved));

    return file;
}

void copyPermissions (const juce::File& model, const juce::File& file)
{
    struct stat info
    {
    };

    if (::stat (model.getFullPathName().toRawUTF8(), &info) != 0)
        return;

    const auto path = file.getFullPathName();

    // The owner first: a change of owner can clear the set-id bits that chmod then sets.
    [[maybe_unused]] const auto owned = ::chown (path.toRawUTF8(), info.st_uid, info.st_gid);
    ::chmod (path.toRawUTF8(), info.st_mode & 07777);
}
} // namespace HostFilePlatform
