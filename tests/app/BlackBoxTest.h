#pragma once

// A fixture for black-box tests: the built executable, started as a user starts
// it, in a sandbox home folder, seen only through the X display.
#include "ProductInfo.h"
#include "support/MessageLoop.h"
#include "support/Sandbox.h"
#include "support/X11Windows.h"

#include <gtest/gtest.h>

#include <functional>

class BlackBoxTest : public ::testing::Test
{
protected:
    inline static const juce::String title{ THUMBGEN_PRODUCT_NAME };

    // Where the controls are in the window (the main component's layout).
    inline static const juce::Point<int> scanButton{ 70, 25 };
    inline static const juce::Point<int> generateButton{ 210, 25 };
    inline static const juce::Rectangle<int> buttonRow{ 10, 10, 360, 30 };
    inline static const juce::Rectangle<int> stopButton{ 290, 10, 80, 30 };
    inline static const juce::Point<int> excludedPluginsButton{ 450, 25 };
    // In the "Excluded Plugins" window, whose client area is 760 by 420.
    inline static const juce::Point<int> tryAgainButton{ 70, 395 };
    inline static const juce::Rectangle<int> countStatusAndProgressLines{ 10, 50, 1080, 95 };

    /** Writes a preset file that names a plugin (and its state, as the host keeps it). */
    static bool writePreset (const juce::File& file, const juce::String& pluginPath, const juce::String& pluginName,
                             const juce::String& memoryBlock = {})
    {
        juce::XmlElement root ("preset");
        root.setAttribute ("pluginPath", pluginPath);
        root.setAttribute ("pluginName", pluginName);
        root.setAttribute ("memoryBlock", memoryBlock);
        return file.getParentDirectory().createDirectory().wasOk() && root.writeTo (file);
    }

    /** Starts the application and waits for its settled main window; use with
        ASSERT_NO_FATAL_FAILURE. streamFlags: the juce::ChildProcess flags of
        the output to keep for readAllProcessOutput (none by default).
    */
    void startApplication (int streamFlags = 0)
    {
        ASSERT_TRUE (x11.isConnected()) << "no X display";
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).empty(); }))
            << "a window of an earlier run is still on the display";
        ASSERT_TRUE (app.start (THUMBGEN_APP_PATH, streamFlags));

        testing_support::SettledWindowTracker tracker (x11, title, 1100, 600);
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return tracker.isSettled(); }, 20000))
            << "no lasting window titled '" << title << "' with a client area of 1100 by 600 appeared";
        window = tracker.getWindow();
    }

    /** Clicks a point of the main window until the condition holds, as a user
        clicks again when nothing happened. Returns whether it held.
    */
    bool clickUntil (juce::Point<int> point, const std::function<bool()>& condition)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            x11.clickAt (window, point);

            if (testing_support::pumpUntil (condition, 3000))
                return true;
        }

        return false;
    }

    juce::Image grabGenerateButton() const
    {
        const auto bounds = x11.getScreenBounds (window);
        return x11.grabScreen ({ bounds.getX() + 140, bounds.getY() + 10, 140, 30 });
    }

    juce::Image grabStopButton() const
    {
        const auto bounds = x11.getScreenBounds (window);
        return x11.grabScreen (stopButton.translated (bounds.getX(), bounds.getY()));
    }

    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** Presses "Scan for Presets" until "Generate Thumbnails" is drawn enabled,
        which it is once a scan has listed favorites. Returns whether it was.
    */
    bool scanUntilGenerationIsEnabled()
    {
        const auto disabledGenerate = grabGenerateButton();
        return clickUntil (scanButton, [&] { return ! samePixels (grabGenerateButton(), disabledGenerate); });
    }

    /** Presses "Scan for Presets", then "Generate Thumbnails" once it is drawn
        enabled, until runStarted holds. Returns whether it held.
    */
    bool scanThenGenerate (const std::function<bool()>& runStarted)
    {
        return scanUntilGenerationIsEnabled() && clickUntil (generateButton, runStarted);
    }

    void TearDown() override
    {
        if (app.isRunning())
        {
            app.kill();
            testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).empty(); });
        }
    }

    testing_support::Sandbox sandbox;
    testing_support::X11Windows x11;
    juce::ChildProcess app;
    unsigned long window = 0;
};
