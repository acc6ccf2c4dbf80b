#pragma once

#include "host/HostDataFolder.h"
#include "processing/WorkerProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ThumbnailWorker;

/** The application object: a single instance that holds the main window.

    Started by the tool itself with a worker's command line (WorkerProtocol),
    it is a worker process instead: it makes that one favorite's thumbnail,
    reports through its channel folder and quits. Workers pass the check that
    keeps a second main window from starting.
*/
class FavoriteThumbnailGeneratorApplication final : public juce::JUCEApplication
{
public:
    FavoriteThumbnailGeneratorApplication();
    ~FavoriteThumbnailGeneratorApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override {}

    /** The top-level window; its only content is the MainComponent. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);

        void closeButtonPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    bool isWorker() const;
    void startWorker();

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<HostDataFolder::ScopedOverride> workerDataFolder;
    std::unique_ptr<WorkerProtocol::ReportWriter> reportWriter;
    std::unique_ptr<ThumbnailWorker> worker;
    std::unique_ptr<juce::Timer> repaintFlusher;
};
