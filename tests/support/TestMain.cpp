#include "processing/WorkerProcess.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include "support/X11Windows.h"
#endif

namespace
{
/** Keeps JUCE's GUI subsystem (message manager, desktop, fonts) alive for the
    whole run, on the thread that runs the tests, which is the message thread.
*/
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
#if JUCE_LINUX
        testing_support::X11Windows::prepareDisplay();
#endif
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        workerExecutable = std::make_unique<WorkerProcess::ScopedExecutableOverride> (juce::File (THUMBGEN_WORKER_PATH));
    }

    void TearDown() override
    {
        workerExecutable.reset();
        initialiser.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<WorkerProcess::ScopedExecutableOverride> workerExecutable;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
