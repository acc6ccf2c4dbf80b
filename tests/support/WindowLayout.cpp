/*
 * Builds the tool's real components without showing them, reads where their layout put a named
 * control, and throws them away again.
 */
#include "WindowLayout.h"

#include "Controls.h"
#include "ui/ExcludedPluginsWindow.h"
#include "ui/MainComponent.h"

namespace testing_support
{
namespace
{
juce::Rectangle<int> getControlBounds (juce::Component& content, const juce::String& name)
{
    // The control may be nested: one at (10, 5) inside a panel at (100, 40) gives (110, 45).
    if (auto* control = findChild<juce::Component> (content, name))
        return content.getLocalArea (control, control->getLocalBounds());

    return {};
}
} // namespace

juce::Rectangle<int> getMainWindowControlBounds (const juce::String& name)
{
    MainComponent content;
    return getControlBounds (content, name);
}

juce::Rectangle<int> getMainWindowContentBounds()
{
    MainComponent content;
    return content.getLocalBounds();
}

juce::Rectangle<int> getExcludedPluginsControlBounds (const juce::String& name)
{
    // Declared before the component that refers to it, so that it is destroyed after it.
    ExcludeList list ([] (const juce::String&) {});
    ExcludedPluginsComponent content (list);
    return getControlBounds (content, name);
}
} // namespace testing_support
