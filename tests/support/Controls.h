#pragma once

#include "processing/ProcessingQueue.h"
#include "ui/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace testing_support
{
/** The first component below parent, depth first, that is a T with the given
    name (a TextButton made with a text is named by that text); nullptr when
    there is none.
*/
template <typename T>
T* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && child->getName() == name)
            return found;

        if (auto* found = findChild<T> (*child, name))
            return found;
    }

    return nullptr;
}

/** The main window's controls, found by their names as a user's tools would
    find them. A control that is not there is nullptr.
*/
struct MainWindowControls
{
    juce::TextButton* scan = nullptr;
    juce::TextButton* generate = nullptr;
    juce::TextButton* stop = nullptr;
    juce::TextButton* excludedPlugins = nullptr;
    juce::TextButton* showResults = nullptr;
    juce::Label* count = nullptr;
    juce::Label* status = nullptr;
    juce::ProgressBar* progress = nullptr;
    juce::TextEditor* log = nullptr;
    juce::ImageComponent* latestThumbnail = nullptr;

    bool allFound() const
    {
        return scan != nullptr && generate != nullptr && stop != nullptr && excludedPlugins != nullptr
               && showResults != nullptr && latestThumbnail != nullptr && count != nullptr && status != nullptr && progress != nullptr && log != nullptr;
    }
};

inline MainWindowControls findMainWindowControls (juce::Component& mainComponent)
{
    MainWindowControls controls;
    controls.scan = findChild<juce::TextButton> (mainComponent, "Scan for Presets");
    controls.generate = findChild<juce::TextButton> (mainComponent, "Generate Thumbnails");
    controls.stop = findChild<juce::TextButton> (mainComponent, "Stop");
    controls.excludedPlugins = findChild<juce::TextButton> (mainComponent, "Excluded Plugins...");
    controls.showResults = findChild<juce::TextButton> (mainComponent, "Show Results...");
    controls.latestThumbnail = findChild<juce::ImageComponent> (mainComponent, "Latest thumbnail");
    controls.count = findChild<juce::Label> (mainComponent, "Presets needing thumbnails");
    controls.status = findChild<juce::Label> (mainComponent, "Status");
    controls.progress = findChild<juce::ProgressBar> (mainComponent, "Progress");
    controls.log = findChild<juce::TextEditor> (mainComponent, "Log");
    return controls;
}

/** Makes a main component in a window that is never shown (there the progress
    bar tells its value, see getProgressValue) and finds its controls; false
    when one of them is missing.
*/
inline bool makeMainComponentOnDesktop (std::unique_ptr<MainComponent>& component, MainWindowControls& controls)
{
    component = std::make_unique<MainComponent>();
    component->addToDesktop (0);
    controls = findMainWindowControls (*component);
    return controls.allFound();
}

/** The value that a progress bar stands at, as it tells accessibility clients
    (0 to 1). JUCE gives a component that only inside a window, so this is
    empty unless the bar's top-level component is on the desktop (see
    juce::Component::addToDesktop; it need not be visible).
*/
inline std::optional<double> getProgressValue (juce::ProgressBar& bar)
{
    if (auto* handler = bar.getAccessibilityHandler())
        if (auto* value = handler->getValueInterface())
            return value->getCurrentValue();

    return std::nullopt;
}

/** The shown top-level window with the given title, or nullptr. */
inline juce::TopLevelWindow* findShownWindow (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
            window->getName() == title && window->isShowing())
            return window;

    return nullptr;
}

} // namespace testing_support
