#include "HostFilePlatform.h"

#include <windows.h>

namespace HostFilePlatform
{
namespace detail
{
juce::Result replaceWithSystem (const juce::File& replacement, const juce::File& target)
{
    // ReplaceFile keeps the target's attributes, access rights and streams.
    if (ReplaceFileW (target.getFullPathName().toWideCharPointer(), replacement.getFullPathName().toWideCharPointer(),
                      nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr))
        return juce::Result::ok();

    const auto error = GetLastError();

    switch (error)
    {
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
            return juce::Result::fail ("the document was moved away but the new one could not take its place");
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
            return juce::Result::fail (
                "the new document could not take the old one's place, which has another name now");
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
            return juce::Result::fail ("the document could not be removed to make way for the new one");
        default:
            break;
    }

    wchar_t* message = nullptr;
    FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                    nullptr, error, 0, reinterpret_cast<wchar_t*> (&message), 0, nullptr);
    const auto text = message != nullptr ? juce::String (message).trim() : "error " + juce::String ((int) error);
    LocalFree (message);
    return juce::Result::fail (text);
}
} // namespace detail

juce::File resolveLinks (const juce::File& file)
{
    // The host's folder holds no links on Windows; ReplaceFile works on the path as given.
    return file;
}

void copyPermissions (const juce::File&, const juce::File&)
{
    // ReplaceFile carries the replaced file's attributes and access rights over.
}
} // namespace HostFilePlatform
