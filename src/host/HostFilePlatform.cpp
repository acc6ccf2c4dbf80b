/*
 * Routes each replace to the system call of the platform, or to a substitute function while a
 * ScopedReplaceFunction has one installed.
 */
#include "HostFilePlatform.h"

namespace HostFilePlatform
{
namespace detail
{
// Defined in each platform's own source file.
juce::Result replaceWithSystem (const juce::File& replacement, const juce::File& target);
} // namespace detail

namespace
{
ScopedReplaceFunction::Function& replaceOverride()
{
    static ScopedReplaceFunction::Function function;
    return function;
}
} // namespace

juce::Result replace (const juce::File& replacement, const juce::File& target)
{
    if (replaceOverride())
        return replaceOverride() (replacement, target);

    return detail::replaceWithSystem (replacement, target);
}

ScopedReplaceFunction::ScopedReplaceFunction (Function function)
{
    // An empty function means none is installed, so nesting would lose the outer one.
    jassert (! replaceOverride());
    replaceOverride() = std::move (function);
}

ScopedReplaceFunction::~ScopedReplaceFunction()
{
    replaceOverride() = nullptr;
}
} // namespace HostFilePlatform
