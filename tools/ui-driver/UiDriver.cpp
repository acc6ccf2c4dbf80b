// Works a window on the X display from the outside, as a user would:
//
//   thumbgen-ui-driver wait-window <title> <width> <height> <seconds>
//       waits until exactly one window with that title and client size has
//       stayed put for a moment, and prints its id
//   thumbgen-ui-driver wait-title <title> <seconds>
//       waits until a window with that title is on screen
//   thumbgen-ui-driver click <window> <x> <y>
//   thumbgen-ui-driver click-button <title> <button text>
//       clicks the middle of a button of the one window with that title (the
//       tool's main window or its "Excluded Plugins" window), found where the
//       tool's own layout puts it
//   thumbgen-ui-driver close <window>          (WM_DELETE_WINDOW)
//   thumbgen-ui-driver screenshot <window> <file.png>
//       waits until the window's pixels stop changing, then saves them
#include "ProductInfo.h"
#include "support/WindowLayout.h"
#include "support/X11Windows.h"
#include "ui/ExcludedPluginsWindow.h"

#include <functional>
#include <iostream>

namespace
{
using testing_support::X11Windows;

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}

int waitWindow (const X11Windows& x11, const juce::String& title, int width, int height, int seconds)
{
    testing_support::SettledWindowTracker tracker (x11, title, width, height);

    if (! waitFor ([&] { return tracker.isSettled(); }, seconds * 1000))
    {
        std::cerr << "No lasting window titled '" << title << "' of " << width << "x" << height << "\n";
        return 1;
    }

    std::cout << tracker.getWindow() << "\n";
    return 0;
}

/** Saves what the screen shows in the area as a PNG, once it has stood still
    (or after 10 seconds, with a warning).
*/
int screenshot (const X11Windows& x11, const std::function<juce::Rectangle<int>()>& area, const juce::File& file)
{
    juce::Image previous;
    juce::Image current;

    const auto stable = waitFor (
        [&]
        {
            previous = current;
            current = x11.grabScreen (area());

            if (previous.isNull() || current.isNull() || previous.getBounds() != current.getBounds())
                return false;

            const juce::Image::BitmapData a (previous, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (current, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < a.height; ++y)
                if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) != 0)
                    return false;

            return true;
        },
        10000);

    if (current.isNull())
    {
        std::cerr << "Could not read the window from the screen\n";
        return 1;
    }

    if (! stable)
        std::cerr << "The window kept changing; saving its last state\n";

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (current, stream))
    {
        std::cerr << "Could not write " << file.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}

int clickButton (const X11Windows& x11, const juce::String& title, const juce::String& buttonText)
{
    const auto windows = x11.findWindowsByTitle (title);

    if (windows.size() != 1)
    {
        std::cerr << windows.size() << " windows titled '" << title << "' on the display, not one\n";
        return 1;
    }

    const auto isMainWindow = title == THUMBGEN_PRODUCT_NAME;

    if (! isMainWindow && title != ExcludedPluginsWindow::title)
    {
        std::cerr << "No layout known for a window titled '" << title << "'\n";
        return 2;
    }

    // The layout is worked out by the tool's own components, which need JUCE's
    // GUI subsystem; the driver's X connection has made the window manager's
    // atoms that JUCE looks for.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto button = isMainWindow ? testing_support::getMainWindowControlBounds (buttonText)
                                     : testing_support::getExcludedPluginsControlBounds (buttonText);

    if (button.isEmpty())
    {
        std::cerr << "The window titled '" << title << "' has no button '" << buttonText << "'\n";
        return 1;
    }

    x11.clickAt (windows.front(), button.getCentre());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const X11Windows x11;

    if (! x11.isConnected())
    {
        std::cerr << "Cannot open the X display\n";
        return 1;
    }

    const auto command = args[0];
    const auto window = (unsigned long) args[1].getLargeIntValue();

    if (command == "wait-window" && args.size() == 5)
        return waitWindow (x11, args[1], args[2].getIntValue(), args[3].getIntValue(), args[4].getIntValue());

    // Prints the first shown window with that title.
    if (command == "wait-title" && args.size() == 3)
    {
        if (! waitFor ([&] { return ! x11.findWindowsByTitle (args[1]).empty(); }, args[2].getIntValue() * 1000))
            return 1;

        std::cout << x11.findWindowsByTitle (args[1]).front() << std::endl;
        return 0;
    }

    if (command == "click" && args.size() == 4)
    {
        x11.clickAt (window, { args[2].getIntValue(), args[3].getIntValue() });
        return 0;
    }

    if (command == "click-button" && args.size() == 3)
        return clickButton (x11, args[1], args[2]);

    if (command == "close" && args.size() == 2)
    {
        x11.requestClose (window);
        return 0;
    }

    if (command == "screenshot" && args.size() == 3)
        return screenshot (
            x11, [&] { return x11.getScreenBounds (window); },
            juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));

    if (command == "screenshot-screen" && args.size() == 2)
        return screenshot (
            x11, [&] { return x11.getScreenSize(); }, juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    std::cerr << "usage: thumbgen-ui-driver wait-window <title> <width> <height> <seconds>"
                 " | wait-title <title> <seconds>"
                 " | click <window> <x> <y> | click-button <title> <button text>"
                 " | close <window> | screenshot <window> <file.png> | screenshot-screen <file.png>\n";
    return 2;
}
