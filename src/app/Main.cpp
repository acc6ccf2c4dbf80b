#include "FavoriteThumbnailGeneratorApplication.h"
#include "processing/WorkerPlatform.h"
#include "processing/WorkerProtocol.h"

#include <cstdlib>

namespace
{
/** A worker is tied to its main process before the framework starts: should
    the main process end while the worker starts up, the worker ends with it
    (WorkerPlatform::prepareWorkerProcess). A command line that starts like a
    worker's but does not describe one ends at once.
*/
void prepareIfWorker (const juce::StringArray& arguments)
{
    if (! WorkerProtocol::isWorkerCommandLine (arguments))
        return;

    const auto launch = WorkerProtocol::parseCommandLine (arguments);

    if (! launch.has_value())
        std::_Exit (2);

    WorkerPlatform::prepareWorkerProcess (launch->mainProcessId);
}
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wmissing-prototypes")
JUCE_CREATE_APPLICATION_DEFINE (FavoriteThumbnailGeneratorApplication)
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

extern "C" JUCE_MAIN_FUNCTION
{
#if JUCE_WINDOWS
    prepareIfWorker (juce::JUCEApplicationBase::getCommandLineParameterArray());
#else
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    prepareIfWorker (arguments);
#endif

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
