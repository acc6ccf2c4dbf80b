#pragma once

#include "favorites/FavoritesDocument.h"
#include "plugins/ExcludeList.h"
#include "processing/EditorPlaces.h"
#include "processing/FavoriteJob.h"
#include "processing/ProcessingResult.h"
#include "processing/RunTiming.h"
#include "processing/ScreenRedraw.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** One run over a list of favorites: made by begin(), ended by its
    destruction (Stop, the window's close), after which nothing of it remains
    but the thumbnails it recorded.

    Each favorite is a FavoriteJob with a worker process of its own. Up to
    favoritesAtOnce jobs are in progress at a time: while one loads its plugin,
    others render, each editor in its own place on the screen (EditorPlaces,
    clear of the areas to keep clear and of each other). Two favorites of one
    plugin run at once only after the plugin has made a thumbnail in the run,
    so that a plugin that crashes is excluded before a second worker loads it. The next favorite starts delayBetweenFavoritesMs after
    the last one finished. Each thumbnail is recorded in its favorites document
    and saved as soon as it is made.

    The listener hears the run as if it made one favorite at a time: each
    favorite is announced, its log lines follow, then its result, in the list's
    order (a favorite that finishes early waits for those before it to be
    told).

    Message thread only; every Listener call comes on it. A listener may end
    the run (destroy it) from any of its calls.
*/
class ThumbnailRun final : private juce::Timer, private FavoriteJob::Owner
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        /** A favorite is about to be told of: current counts from 1. */
        virtual void favoriteStarted (int current, int total, const juce::String& presetName) = 0;

        /** A log line: the run's own and its workers'. */
        virtual void runLogged (const juce::String& line) = 0;

        /** A favorite's outcome. */
        virtual void favoriteFinished (const ProcessingResult& result) = 0;

        /** Every favorite is done and both documents were saved, or tried to
            be: unsaved names those that could not be.
        */
        virtual void runCompleted (int succeeded, int failed, const juce::StringArray& unsaved) = 0;

        /** The screen areas that editor windows leave uncovered where there is room. */
        virtual juce::RectangleList<int> areasToKeepClear() = 0;
    };

    struct Settings
    {
        RunTiming::StepLimits stepLimits;
        int favoritesAtOnce = 1;
    };

    /** Either document may be null. Nothing happens before begin(). */
    ThumbnailRun (Listener& listenerToUse, std::vector<FavoriteEntry> entriesToMake, FavoritesDocument* fxDocument,
                  FavoritesDocument* instrumentDocument, ExcludeList& excludeListToUse, Settings settingsToUse);

    /** Ends the run at once: every worker is ended, and its plugin not blamed. */
    ~ThumbnailRun() override;

    /** Starts the first favorites; an empty list completes at once. */
    void begin();

private:
    void jobLogged (FavoriteJob& job, const juce::String& line) override;
    void jobWantsPlace (FavoriteJob& job) override;
    void jobFinished (FavoriteJob& job) override;
    void timerCallback() override;

    void startFavorites();
    bool isPluginBusy (const FavoriteJob& job) const;
    void startJob (FavoriteJob& job);
    void givePlaces();
    std::unique_ptr<WorkerProcess> takeWorker (int& number);
    std::unique_ptr<WorkerProcess> makeWorker (int& number);
    void routeReport (int workerNumber, const WorkerProtocol::Report& report);
    void routeEnd (int workerNumber);
    FavoriteJob* findJob (int workerNumber) const;
    int findFreeWorkerPlace() const;
    bool isThumbnailPathTaken (const juce::File& file) const;
    void record (FavoriteJob& job);
    void tellInOrder();
    void complete();
    juce::Result saveDocument (FavoritesDocument& document, const juce::String& imagePath, FavoriteJob* job);

    /** A job and what it has to tell the listener, in the list's order. */
    struct Told
    {
        std::unique_ptr<FavoriteJob> job;
        int index = 0;
        bool announced = false;
        juce::StringArray lines; // not yet told
    };

    Told* findTold (const FavoriteJob& job);
    void keepLine (FavoriteJob& job, const juce::String& line);

    Listener& listener;
    std::vector<FavoriteEntry> entries;
    FavoritesDocument* const fxDocument;
    FavoritesDocument* const instrumentDocument;
    ExcludeList& excludeList;
    const Settings settings;

    std::vector<Told> jobs;           // started, in the list's order, until their results are told
    std::unique_ptr<FavoriteJob> next; // checked, waiting for its plugin to be free
    int nextIndex = 0;                // the first favorite without a job
    int succeeded = 0, failed = 0;
    juce::StringArray unsavedDocuments;
    juce::Array<juce::File> thumbnailsGivenOut; // so that no two favorites share one
    juce::Time nextStartAllowed;
    juce::StringArray provenPluginPaths, provenPluginNames; // as the presets of the favorites made name them

    EditorPlaces places;
    juce::Array<FavoriteJob*> waitingForPlace; // in the order they asked

    // A worker started ahead, so that its start costs the next favorite no
    // time; and workers that have told their outcome and are quitting.
    std::unique_ptr<WorkerProcess> spareWorker;
    int spareWorkerNumber = 0;
    // A retiring worker's editor window may stay on the screen until its
    // process has ended, so its place is free only then (or after
    // placeHeldAtMostMs, should it never end).
    struct RetiringWorker
    {
        int number = 0;
        std::unique_ptr<WorkerProcess> process;
        juce::Time retiredAt;
    };

    /** Frees the worker's place; givePlaces gives it again once this
        process's windows have drawn that area again. */
    void releasePlaceOf (int workerNumber);

    static constexpr int placeHeldAtMostMs = 5000;
    std::vector<RetiringWorker> retiringWorkers;

    // Places freed whose area this process's windows have yet to draw again
    // (ScreenRedraw); no place is given meanwhile, for redrawAtMostMs at most.
    struct Redraw
    {
        std::unique_ptr<ScreenRedraw> drawing;
        juce::Time since;
    };

    static constexpr int redrawAtMostMs = 2000;
    std::vector<Redraw> redraws;
    int lastWorkerNumber = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ThumbnailRun)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailRun)
};
