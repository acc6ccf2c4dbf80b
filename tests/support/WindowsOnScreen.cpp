// Top-level windows of any process, as the window system lists them.
#include "support/Controls.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include "support/X11Windows.h"
#endif

namespace testing_support
{
bool isWindowShown (const juce::String& title)
{
#if JUCE_WINDOWS
    const auto window = FindWindowW (nullptr, title.toWideCharPointer());
    return window != nullptr && IsWindowVisible (window);
#else
    return ! X11Windows().findWindowsByTitle (title).empty();
#endif
}
} // namespace testing_support
