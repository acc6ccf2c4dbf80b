#pragma once

// A fixture for black-box tests: the built executable, started as a user starts
// it, in a sandbox home folder, seen only through the X display.
#include "support/MessageLoop.h"
#include "support/Sandbox.h"
#include "support/X11Windows.h"

#include <gtest/gtest.h>

class BlackBoxTest : public ::testing::Test
{
protected:
    inline static const juce::String title{ "Kivrel Host Favorites Thumbnail Generator" };

    /** Starts the application and waits for its settled main window; use with
        ASSERT_NO_FATAL_FAILURE.
    */
    void startApplication()
    {
        ASSERT_TRUE (x11.isConnected()) << "no X display";
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).empty(); }))
            << "a window of an earlier run is still on the display";
        ASSERT_TRUE (app.start (THUMBGEN_APP_PATH, 0));

        testing_support::SettledWindowTracker tracker (x11, title, 1100, 600);
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return tracker.isSettled(); }, 20000))
            << "no lasting window titled '" << title << "' with a client area of 1100 by 600 appeared";
        window = tracker.getWindow();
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
