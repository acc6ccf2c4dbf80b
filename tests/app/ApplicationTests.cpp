// Black-box tests: the built executable, started as a user starts it, in a
// sandbox home folder, seen only through the X display.
#include "BlackBoxTest.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** A virtual X display of its own, as the server starts: no window manager, and
    no client has created the window manager's atoms. Stopped when it goes.
*/
class BareDisplay final
{
public:
    BareDisplay()
    {
        int numberPipe[2];

        if (pipe (numberPipe) != 0)
            return;

        // The server picks a free display number and writes it to the pipe once it accepts clients.
        const auto fd = std::to_string (numberPipe[1]);
        const char* const args[] = { "Xvfb", "-displayfd", fd.c_str(), "-noreset",     "-nolisten",
                                     "tcp",  "-screen",    "0",        "1600x1000x24", nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addclose (&actions, numberPipe[0]);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, const_cast<char* const*> (args), environ) != 0)
            pid = 0;

        posix_spawn_file_actions_destroy (&actions);
        close (numberPipe[1]);

        std::string number;
        pollfd readable{ numberPipe[0], POLLIN, 0 };
        char c = 0;

        while (pid > 0 && poll (&readable, 1, 10000) > 0 && read (numberPipe[0], &c, 1) == 1 && c != '\n')
            number += c;

        close (numberPipe[0]);

        if (c == '\n' && ! number.empty())
            name = ":" + juce::String (number);
    }

    ~BareDisplay()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    /** ":N", or empty if the server did not start. */
    juce::String getName() const
    {
        return name;
    }

private:
    pid_t pid = 0;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (BareDisplay)
};

class RunningApplication : public BlackBoxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (startApplication());
    }
};
} // namespace

TEST_F (RunningApplication, ShowsItsWindowCentredOnTheScreen)
{
    const auto bounds = x11.getScreenBounds (window);
    const auto screen = x11.getScreenSize();
    EXPECT_NEAR (bounds.getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR (bounds.getCentreY(), screen.getCentreY(), 1);
}

TEST_F (RunningApplication, ASecondStartEndsAtOnceAndLeavesOneWindow)
{
    juce::ChildProcess second;
    ASSERT_TRUE (second.start (THUMBGEN_APP_PATH, 0));
    ASSERT_TRUE (second.waitForProcessToFinish (10000)) << "the second copy kept running";
    EXPECT_EQ (second.getExitCode(), 0u);

    EXPECT_TRUE (app.isRunning());
    // The window can be briefly unlisted while the first copy settles; what
    // counts is that the first copy's window is the only one.
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).size() == 1; }));
    EXPECT_EQ (x11.findWindowsByTitle (title), std::vector<unsigned long>{ window });
}

TEST_F (RunningApplication, ClosingTheWindowFromTheWindowManagerQuitsWithExitCodeZero)
{
    x11.requestClose (window);

    ASSERT_TRUE (app.waitForProcessToFinish (15000)) << "the application did not quit";
    EXPECT_EQ (app.getExitCode(), 0u);
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).empty(); }));
}

namespace
{
class ApplicationOnABareDisplay : public BlackBoxTest
{
protected:
    BareDisplay bare;
};
} // namespace

// A window manager, or the window driver, creates the protocol atoms when it
// sends the close request, long after the application connected.
TEST_F (ApplicationOnABareDisplay, QuitsWhenItsWindowIsClosed)
{
    ASSERT_TRUE (bare.getName().isNotEmpty()) << "no virtual display of its own";
    const testing_support::X11Windows observer (bare.getName());
    ASSERT_TRUE (observer.isConnected());
    ASSERT_FALSE (observer.hasAtom ("WM_PROTOCOLS"));
    ASSERT_FALSE (observer.hasAtom ("WM_DELETE_WINDOW"));

    ASSERT_TRUE (app.start (juce::StringArray{ "env", "DISPLAY=" + bare.getName(), THUMBGEN_APP_PATH }, 0));
    testing_support::SettledWindowTracker tracker (observer, title, 1100, 600);
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return tracker.isSettled(); }, 20000))
        << "no lasting main window appeared on the bare display";

    observer.requestClose (tracker.getWindow());

    ASSERT_TRUE (app.waitForProcessToFinish (15000)) << "the application did not quit";
    EXPECT_EQ (app.getExitCode(), 0u);
}
