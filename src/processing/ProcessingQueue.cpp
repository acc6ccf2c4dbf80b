/*
 * Owns at most one ThumbnailRun and stands between it and the owner, passing the run's listener
 * calls on to whichever callbacks are set. The run's existence is the only running state: start
 * creates it, and stop or runCompleted destroys it.
 */
#include "ProcessingQueue.h"

#include "host/HostDataFolder.h"

ProcessingQueue::ProcessingQueue (RunTiming::StepLimits stepLimits, int favoritesAtOnce)
    : runSettings{ stepLimits, favoritesAtOnce }
{
}

ProcessingQueue::~ProcessingQueue()
{
    stop();
}

void ProcessingQueue::runStartupSteps()
{
    knownPlugins.load (HostDataFolder::getPluginCacheFile(), [this] (const juce::String& line) { log (line); });
    excludeList.load();
    excludeList.addCrashedPlugins(); // after the list is read, which would otherwise drop what this adds
}

void ProcessingQueue::log (const juce::String& line)
{
    if (onLog)
        onLog (line);
}

void ProcessingQueue::start (std::vector<FavoriteEntry> entriesToProcess, FavoritesDocument* fxDocumentToUse,
                             FavoritesDocument* instrumentDocumentToUse)
{
    if (isRunning())
        return;

    // Cleared only once a new run is certain, so an ignored call keeps the names from the last
    // one.
    unsavedDocuments.clear();
    run = std::make_unique<ThumbnailRun> (static_cast<ThumbnailRun::Listener&> (*this), std::move (entriesToProcess), fxDocumentToUse,
                                          instrumentDocumentToUse, excludeList, runSettings);
    // The run is already stored at this point, so isRunning() is true for whatever begin calls
    // back.
    run->begin();
}

void ProcessingQueue::stop()
{
    run.reset();
}

void ProcessingQueue::favoriteStarted (int current, int total, const juce::String& presetName)
{
    if (onProgress)
        onProgress (current, total, presetName);
}

void ProcessingQueue::runLogged (const juce::String& line)
{
    log (line);
}

void ProcessingQueue::favoriteFinished (const ProcessingResult& result)
{
    if (onResult)
        onResult (result);
}

// The list comes by reference from the run, so it is copied before the run is destroyed; the two
// counts are passed by value and stay usable afterwards.
void ProcessingQueue::runCompleted (int succeeded, int failed, const juce::StringArray& unsaved)
{
    // The run has done all it does; it ends before the owner hears of it, so
    // that the owner may start the next one.
    unsavedDocuments = unsaved;
    run.reset();

    if (onComplete)
        onComplete (succeeded, failed);
}

juce::RectangleList<int> ProcessingQueue::areasToKeepClear()
{
    return getAreasToKeepClear ? getAreasToKeepClear() : juce::RectangleList<int>();
}
