#pragma once

// A fixture for black-box tests: the built executable, started as a user starts
// it, in a sandbox home folder, seen only through the X display.
#include "ProductInfo.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Sandbox.h"
#include "support/WindowLayout.h"
#include "support/X11Windows.h"

#include <gtest/gtest.h>

#include <functional>

class BlackBoxTest : public ::testing::Test
{
protected:
    inline static const juce::String title{ THUMBGEN_PRODUCT_NAME };

    /** Where a control of the main window is in its client area, as the main
        component lays it out (a button is named by its text).
    */
    static juce::Rectangle<int> mainWindowControl (const juce::String& name)
    {
        const auto bounds = testing_support::getMainWindowControlBounds (name);
        EXPECT_FALSE (bounds.isEmpty()) << "the main window has no control named '" << name << "'";
        return bounds;
    }

    static juce::Point<int> mainWindowButton (const juce::String& text)
    {
        return mainWindowControl (text).getCentre();
    }

    /** The same in the "Excluded Plugins" window. */
    static juce::Point<int> excludedPluginsButton (const juce::String& text)
    {
        const auto bounds = testing_support::getExcludedPluginsControlBounds (text);
        EXPECT_FALSE (bounds.isEmpty()) << "the Excluded Plugins window has no control named '" << text << "'";
        return bounds.getCentre();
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
        generateButtonBounds = mainWindowControl ("Generate Thumbnails");
        stopButtonBounds = mainWindowControl ("Stop");

        // A window can settle before its content is drawn; a test that keeps
        // a button's look from now on needs it drawn (its label at least).
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! isOneColour (grabGenerateButton()); }, 20000))
            << "the main window's buttons were never drawn";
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
        return x11.grabScreen (generateButtonBounds.translated (bounds.getX(), bounds.getY()));
    }

    juce::Image grabStopButton() const
    {
        const auto bounds = x11.getScreenBounds (window);
        return x11.grabScreen (stopButtonBounds.translated (bounds.getX(), bounds.getY()));
    }

    static bool isOneColour (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != image.getPixelAt (0, 0))
                    return false;

        return true;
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
        return clickUntil (mainWindowButton ("Scan for Presets"),
                           [&] { return ! samePixels (grabGenerateButton(), disabledGenerate); });
    }

    /** Presses "Scan for Presets", then "Generate Thumbnails" once it is drawn
        enabled, until runStarted holds. Returns whether it held.
    */
    bool scanThenGenerate (const std::function<bool()>& runStarted)
    {
        return scanUntilGenerationIsEnabled() && clickUntil (mainWindowButton ("Generate Thumbnails"), runStarted);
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
    // Looked at again and again while a test waits, so worked out once.
    juce::Rectangle<int> generateButtonBounds, stopButtonBounds;
};
