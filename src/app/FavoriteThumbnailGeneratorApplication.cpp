#include "FavoriteThumbnailGeneratorApplication.h"

#include "DisplayPreparation.h"
#include "processing/ThumbnailWorker.h"
#include "processing/WorkerPlatform.h"
#include "processing/WorkerProtocol.h"
#include "ui/MainComponent.h"

#include <BinaryData.h>
#include <ProductInfo.h>

namespace
{
#if JUCE_WINDOWS
/** JUCE 7.0.5 hands a window's repaints to Windows when the display reports a
    vertical blank. Under Wine that report never comes (its DXGI WaitForVBlank
    does not wait), so windows would stop redrawing after their first paint;
    this timer hands the pending repaints over instead. Windows itself does not
    need it.
*/
class WineRepaintFlusher final : public juce::Timer
{
public:
    WineRepaintFlusher()
    {
        startTimerHz (30);
    }

private:
    void timerCallback() override
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                peer->performAnyPendingRepaintsNow();
    }
};
#endif

std::unique_ptr<juce::Timer> makeRepaintFlusher()
{
#if JUCE_WINDOWS
    if (WorkerPlatform::runsUnderWine())
        return std::make_unique<WineRepaintFlusher>();
#endif

    return {};
}
} // namespace

FavoriteThumbnailGeneratorApplication::FavoriteThumbnailGeneratorApplication() = default;

FavoriteThumbnailGeneratorApplication::~FavoriteThumbnailGeneratorApplication()
{
    mainWindow.reset();
    worker.reset();
    reportWriter.reset();
}

bool FavoriteThumbnailGeneratorApplication::isWorker() const
{
    return WorkerProtocol::isWorkerCommandLine (getCommandLineParameterArray());
}

const juce::String FavoriteThumbnailGeneratorApplication::getApplicationName()
{
    return THUMBGEN_PRODUCT_NAME;
}

const juce::String FavoriteThumbnailGeneratorApplication::getApplicationVersion()
{
    return THUMBGEN_VERSION_STRING;
}

bool FavoriteThumbnailGeneratorApplication::moreThanOneInstanceAllowed()
{
    return isWorker();
}

void FavoriteThumbnailGeneratorApplication::initialise (const juce::String&)
{
    if (isWorker())
    {
        startWorker();
        return;
    }

    // Before the window: without this, closing it can go unheard on a bare X server.
    prepareDisplayForWindows();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    repaintFlusher = makeRepaintFlusher();
}

void FavoriteThumbnailGeneratorApplication::startWorker()
{
    // main() has checked the command line and tied this process to its main
    // process (WorkerPlatform::prepareWorkerProcess) before anything else ran.
    const auto launch = WorkerProtocol::parseCommandLine (getCommandLineParameterArray());
    jassert (launch.has_value());

    reportWriter = std::make_unique<WorkerProtocol::ReportWriter> (launch->channelFolder);

    if (! reportWriter->openedOk())
    {
        setApplicationReturnValue (2);
        quit();
        return;
    }

    reportWriter->write (
        { WorkerProtocol::Report::Kind::started, juce::String (WorkerPlatform::getCurrentProcessId()), {} });

    workerDataFolder = std::make_unique<HostDataFolder::ScopedOverride> (launch->hostDataFolder);
    prepareDisplayForWindows();
    repaintFlusher = makeRepaintFlusher();

    // Ready before its job arrives: the cache is read and the display open.
    worker = std::make_unique<ThumbnailWorker> ([this] (const WorkerProtocol::Report& report)
                                                { reportWriter->write (report); },
                                                [] { quit(); });
    worker->startWhenJobArrives (WorkerProtocol::getJobFile (launch->channelFolder));
}

void FavoriteThumbnailGeneratorApplication::shutdown()
{
    worker.reset();
    reportWriter.reset();
    workerDataFolder.reset();
    repaintFlusher.reset();
    mainWindow.reset();
}

void FavoriteThumbnailGeneratorApplication::anotherInstanceStarted (const juce::String&) {}

void FavoriteThumbnailGeneratorApplication::systemRequestedQuit()
{
    quit();
}

//==============================================================================
FavoriteThumbnailGeneratorApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (
        name,
        juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    const auto icon =
        juce::ImageFileFormat::loadFrom (BinaryData::kivrellogo_png, (size_t) BinaryData::kivrellogo_pngSize);

    if (icon.isValid())
    {
        setIcon (icon);

        // DocumentWindow keeps the icon for its own title bar; the native title
        // bar and the task bar get it from the peer.
        if (auto* peer = getPeer())
            peer->setIcon (icon);
    }
}

void FavoriteThumbnailGeneratorApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
