#include "ThumbnailRun.h"

#include "PluginEditorWindow.h"
#include "ThumbnailFile.h"
#include "WorkerPlatform.h"
#include "host/HostDataFolder.h"

namespace
{
// How often the run looks at its workers' watchdogs and whether a favorite
// may start.
constexpr int tickIntervalMs = 20;

juce::String getPresetDisplayName (const juce::String& presetFile)
{
    return juce::File (presetFile).getFileNameWithoutExtension();
}
} // namespace

ThumbnailRun::ThumbnailRun (Listener& listenerToUse, std::vector<FavoriteEntry> entriesToMake,
                            FavoritesDocument* fxDocumentToUse, FavoritesDocument* instrumentDocumentToUse,
                            ExcludeList& excludeListToUse, Settings settingsToUse)
    : listener (listenerToUse)
    , entries (std::move (entriesToMake))
    , fxDocument (fxDocumentToUse)
    , instrumentDocument (instrumentDocumentToUse)
    , excludeList (excludeListToUse)
    , settings (settingsToUse)
{
    jassert (settings.favoritesAtOnce >= 1);
}

ThumbnailRun::~ThumbnailRun()
{
    stopTimer();

    // Each unfinished job ends its worker and removes what it leaves behind.
    waitingForPlace.clear();
    next.reset();
    jobs.clear();
    spareWorker.reset();
    retiringWorkers.clear();
}

void ThumbnailRun::begin()
{
    if (entries.empty())
    {
        complete();
        return;
    }

    juce::WeakReference<ThumbnailRun> self (this);
    startFavorites();

    if (self != nullptr)
        startTimer (tickIntervalMs);
}

void ThumbnailRun::timerCallback()
{
    // Ending a worker that stopped responding calls nothing back at once:
    // its end comes as a later message.
    for (auto& told : jobs)
        if (told.job != nullptr)
            told.job->checkResponse();

    // A retiring worker that does not end still gives its place back.
    const auto now = juce::Time::getCurrentTime();

    for (auto& retiring : retiringWorkers)
        if (now - retiring.retiredAt > juce::RelativeTime::milliseconds (placeHeldAtMostMs))
            releasePlaceOf (retiring.number);

    juce::WeakReference<ThumbnailRun> self (this);
    givePlaces();

    if (self != nullptr)
        startFavorites();
}

int ThumbnailRun::findFreeWorkerPlace() const
{
    for (int place = 0;; ++place)
    {
        const auto taken = std::any_of (jobs.begin(), jobs.end(),
                                        [place] (const Told& told)
                                        {
                                            return told.job != nullptr && ! told.job->isFinished()
                                                   && told.job->getWorkerPlace() == place;
                                        });

        if (! taken && (next == nullptr || next->getWorkerPlace() != place))
            return place;
    }
}

bool ThumbnailRun::isPluginBusy (const FavoriteJob& job) const
{
    const auto& preset = job.getPreset();
    const auto samePlugin = [&preset] (const PresetInfo& other)
    {
        return (preset.pluginPath.isNotEmpty() && other.pluginPath == preset.pluginPath)
               || (preset.pluginName.isNotEmpty() && other.pluginName == preset.pluginName);
    };

    // A plugin that has made a thumbnail in this run has shown that it can.
    if ((preset.pluginPath.isNotEmpty() && provenPluginPaths.contains (preset.pluginPath))
        || (preset.pluginName.isNotEmpty() && provenPluginNames.contains (preset.pluginName)))
        return false;

    return std::any_of (jobs.begin(), jobs.end(),
                        [&] (const Told& told)
                        {
                            return told.job != nullptr && ! told.job->isFinished()
                                   && samePlugin (told.job->getPreset());
                        });
}

void ThumbnailRun::startFavorites()
{
    juce::WeakReference<ThumbnailRun> self (this);

    while (juce::Time::getCurrentTime() >= nextStartAllowed)
    {
        const auto inProgress = std::count_if (jobs.begin(), jobs.end(),
                                               [] (const Told& told)
                                               { return told.job != nullptr && ! told.job->isFinished(); });

        if (inProgress >= settings.favoritesAtOnce)
            return;

        if (next == nullptr)
        {
            if (nextIndex >= (int) entries.size())
                return;

            // Its place in the order of telling is taken before its checks log anything.
            const auto index = nextIndex++;
            jobs.push_back ({ nullptr, index, false, {} });
            next = std::make_unique<FavoriteJob> (static_cast<FavoriteJob::Owner&> (*this), entries[(size_t) index], excludeList, settings.stepLimits,
                                                  findFreeWorkerPlace());
            next->check();

            if (self == nullptr)
                return;
        }

        // A favorite whose plugin another one is making waits for it until the
        // plugin has made a thumbnail in this run: should that one exclude the
        // plugin, this one is refused instead of loaded.
        if (! next->isFinished() && isPluginBusy (*next))
            return;

        auto& told = jobs.back();
        jassert (told.job == nullptr);
        told.job = std::move (next);

        if (told.job->isFinished())
            tellInOrder();
        else
            startJob (*told.job);

        if (self == nullptr)
            return;
    }
}

void ThumbnailRun::startJob (FavoriteJob& job)
{
    auto& entry = job.getEntry();
    const auto regenerates = entry.imagePath.isNotEmpty();
    const auto thumbnail = regenerates ? juce::File (entry.imagePath)
                                       : makeThumbnailFile (job.getPreset().presetName,
                                                            [this] (const juce::File& file)
                                                            { return isThumbnailPathTaken (file); });
    thumbnailsGivenOut.add (thumbnail);

    WorkerPlatform::allowWorkersToComeToTheFront();

    int number = 0;
    auto worker = takeWorker (number);
    const auto moreToCome = nextIndex < (int) entries.size();

    juce::WeakReference<ThumbnailRun> self (this);
    // One favorite at a time has no other editor to keep clear of: its worker
    // places the window where the first of several would go, without waiting
    // for the main process.
    job.start (std::move (worker), number, thumbnail, regenerates,
               settings.favoritesAtOnce == 1 ? std::optional<juce::RectangleList<int>> (listener.areasToKeepClear())
                                             : std::nullopt);

    // The next favorite's worker starts while this one works.
    if (self != nullptr && moreToCome && spareWorker == nullptr)
        spareWorker = makeWorker (spareWorkerNumber);
}

bool ThumbnailRun::isThumbnailPathTaken (const juce::File& file) const
{
    // Compared as files: without regard to case where the file system ignores it.
    if (thumbnailsGivenOut.contains (file))
        return true;

    for (const auto* document : { fxDocument, instrumentDocument })
        if (document != nullptr)
            for (const auto& path : document->getImagePaths())
                if (juce::File::isAbsolutePath (path) && juce::File (path) == file)
                    return true;

    return false;
}

std::unique_ptr<WorkerProcess> ThumbnailRun::takeWorker (int& number)
{
    if (spareWorker != nullptr)
    {
        number = std::exchange (spareWorkerNumber, 0);
        return std::move (spareWorker);
    }

    return makeWorker (number);
}

std::unique_ptr<WorkerProcess> ThumbnailRun::makeWorker (int& number)
{
    number = ++lastWorkerNumber;
    const auto made = number;
    juce::WeakReference<ThumbnailRun> self (this);

    auto worker = std::make_unique<WorkerProcess> (
        HostDataFolder::get(),
        [self, made] (const WorkerProtocol::Report& report)
        {
            if (auto* run = self.get())
                run->routeReport (made, report);
        },
        [self, made]
        {
            if (auto* run = self.get())
                run->routeEnd (made);
        });

    if (! worker->hasStarted())
        return {};

    return worker;
}

FavoriteJob* ThumbnailRun::findJob (int workerNumber) const
{
    for (const auto& told : jobs)
        if (told.job != nullptr && told.job->getWorkerNumber() == workerNumber)
            return told.job.get();

    return nullptr;
}

void ThumbnailRun::routeReport (int workerNumber, const WorkerProtocol::Report& report)
{
    // Only a worker that has a favorite is heard.
    if (auto* job = findJob (workerNumber))
        job->handleReport (report);
}

void ThumbnailRun::routeEnd (int workerNumber)
{
    if (auto* job = findJob (workerNumber); job != nullptr && ! job->isFinished())
    {
        job->handleWorkerEnded();
        return;
    }

    // A spare that ends before it has a favorite, or a worker that has told
    // its outcome, is simply let go.
    if (workerNumber == spareWorkerNumber)
    {
        spareWorker.reset();
        spareWorkerNumber = 0;
    }

    const auto retired = std::remove_if (retiringWorkers.begin(), retiringWorkers.end(),
                                         [workerNumber] (const RetiringWorker& retiring)
                                         { return retiring.number == workerNumber; });

    if (retired == retiringWorkers.end())
        return;

    retiringWorkers.erase (retired, retiringWorkers.end());
    releasePlaceOf (workerNumber);

    // A place freed may let a waiting editor be shown.
    givePlaces();
}

void ThumbnailRun::releasePlaceOf (int workerNumber)
{
    // What the ended worker's window covered of this process's own windows is
    // drawn again before any place is given (givePlaces): the worker whose
    // editor goes there next copies the screen there first, and must not find
    // the old editor's picture.
    if (const auto place = places.release (workerNumber); ! place.isEmpty())
        redraws.push_back ({ std::make_unique<ScreenRedraw> (place), juce::Time::getCurrentTime() });
}

void ThumbnailRun::jobWantsPlace (FavoriteJob& job)
{
    waitingForPlace.addIfNotAlreadyThere (&job);
    givePlaces();
}

void ThumbnailRun::givePlaces()
{
    // No place is given while a freed one is being drawn again, so that an
    // editor is shown neither there nor elsewhere only because its usual
    // place was not ready. A window that has not drawn within the limit holds
    // the places up no longer.
    const auto now = juce::Time::getCurrentTime();
    redraws.erase (std::remove_if (redraws.begin(), redraws.end(),
                                   [now] (const Redraw& redraw)
                                   {
                                       return redraw.drawing->isDone()
                                              || now - redraw.since > juce::RelativeTime::milliseconds (redrawAtMostMs);
                                   }),
                   redraws.end());

    if (waitingForPlace.isEmpty() || ! redraws.empty())
        return;

    const auto screen = PluginEditorWindow::getScreenArea();
    const auto keepClear = listener.areasToKeepClear();

    // In the order asked; one that finds no place waits, and so do those
    // behind it, so that a large editor is not passed over for ever.
    while (! waitingForPlace.isEmpty())
    {
        auto* job = waitingForPlace.getFirst();
        const auto size = job->getEditorSize();
        const auto place = places.take (job->getWorkerNumber(), size, screen, keepClear);

        if (! place)
            return;

        waitingForPlace.remove (0);
        job->givePlace (*place);
    }
}

ThumbnailRun::Told* ThumbnailRun::findTold (const FavoriteJob& job)
{
    for (auto& told : jobs)
        if (told.job.get() == &job)
            return &told;

    return nullptr;
}

void ThumbnailRun::keepLine (FavoriteJob& job, const juce::String& line)
{
    if (auto* told = findTold (job))
        told->lines.add (line);
    else if (next.get() == &job && ! jobs.empty())
        jobs.back().lines.add (line); // its place in the order of telling is held for it
    else
        jassertfalse;
}

void ThumbnailRun::jobLogged (FavoriteJob& job, const juce::String& line)
{
    keepLine (job, line);
    tellInOrder();
}

void ThumbnailRun::jobFinished (FavoriteJob& job)
{
    waitingForPlace.removeFirstMatchingValue (&job);

    // A worker that told its outcome quits: its place is free once it has
    // ended (routeEnd). One that has ended already holds nothing on the screen.
    if (auto worker = job.takeWorker())
        retiringWorkers.push_back ({ job.getWorkerNumber(), std::move (worker), juce::Time::getCurrentTime() });
    else
        releasePlaceOf (job.getWorkerNumber());

    record (job);
    nextStartAllowed = juce::Time::getCurrentTime() + juce::RelativeTime::milliseconds (RunTiming::delayBetweenFavoritesMs);

    givePlaces();
    tellInOrder();
}

void ThumbnailRun::record (FavoriteJob& job)
{
    auto& result = job.getResult();

    // The document is saved at once, so that a stop, a closed window or a
    // crash later in the run loses no thumbnail already made. A favorite that
    // the host removed or gave another image meanwhile gets nothing, and fails.
    for (auto* document : { fxDocument, instrumentDocument })
    {
        if (result.success && document != nullptr && document->owns (job.getEntry()))
        {
            auto recorded = document->recordImagePath (job.getEntry(), result.thumbnailPath);

            if (recorded.wasOk())
                recorded = saveDocument (*document, result.thumbnailPath, &job);

            if (recorded.failed())
            {
                result.success = false;
                result.errorMessage = recorded.getErrorMessage();
                result.thumbnailPath = {};
            }

            break;
        }
    }

    if (result.success)
    {
        ++succeeded;
        provenPluginPaths.addIfNotAlreadyThere (job.getPreset().pluginPath);
        provenPluginNames.addIfNotAlreadyThere (job.getPreset().pluginName);

        // It ran to the end: an earlier end of the tool while it ran was not its doing.
        if (job.getPluginFile().isNotEmpty())
            excludeList.clearSuspect (job.getPluginFile());
    }
    else
    {
        ++failed;
    }
}

void ThumbnailRun::tellInOrder()
{
    juce::WeakReference<ThumbnailRun> self (this);

    while (! jobs.empty())
    {
        auto& front = jobs.front();

        if (! front.announced)
        {
            front.announced = true;
            listener.favoriteStarted (front.index + 1, (int) entries.size(),
                                      getPresetDisplayName (entries[(size_t) front.index].presetFile));

            if (self == nullptr)
                return;
        }

        for (const auto& line : std::exchange (front.lines, {}))
        {
            listener.runLogged (line);

            if (self == nullptr)
                return;
        }

        if (front.job == nullptr || ! front.job->isFinished())
            return;

        const auto result = front.job->getResult();
        jobs.erase (jobs.begin());
        listener.favoriteFinished (result);

        if (self == nullptr)
            return;
    }

    if (next == nullptr && nextIndex >= (int) entries.size())
        complete();
}

void ThumbnailRun::complete()
{
    stopTimer();

    // Every image was saved as it was made; this last save changes nothing
    // then, and never drops what the host changed in the files meanwhile.
    for (auto* document : { fxDocument, instrumentDocument })
        if (document != nullptr && document->isLoaded()) // one never loaded has nothing to save
            saveDocument (*document, {}, nullptr);

    listener.runCompleted (succeeded, failed, unsavedDocuments);
}

juce::Result ThumbnailRun::saveDocument (FavoritesDocument& document, const juce::String& imagePath, FavoriteJob* job)
{
    const auto& file = document.getFile();
    const auto log = [&] (const juce::String& line)
    {
        if (job != nullptr)
            keepLine (*job, line); // told with the job's result
        else
            listener.runLogged (line);
    };

    if (const auto saved = document.saveRecordedImages(); saved.failed())
    {
        log ("ERROR: Could not save " + file.getFileName() + ": " + file.getFullPathName() + " - "
             + saved.getErrorMessage());
        unsavedDocuments.addIfNotAlreadyThere (file.getFileName());
    }
    else
    {
        unsavedDocuments.removeString (file.getFileName());
    }

    // An image that found no favorite is the given one's failure; any other
    // (recorded by an earlier favorite whose save failed) is told in the log.
    auto result = juce::Result::ok();

    for (const auto& lost : document.takeImagesNotRecorded())
    {
        if (imagePath.isNotEmpty() && lost.imagePath == imagePath)
            result = juce::Result::fail (lost.reason);
        else
            log ("ERROR: " + lost.reason);
    }

    return result;
}
