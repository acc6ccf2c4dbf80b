#pragma once

#include <juce_core/juce_core.h>

/** The host's data folder, <user application data>/Kivrel/Host, and the files in
    it that this tool reads and writes. Each call computes the path afresh.
*/
class HostDataFolder final
{
public:
    HostDataFolder() = delete;

    /** The folder itself. */
    static juce::File get();

    /** The favorites documents of effects and of instruments. */
    static juce::File getFxFavoritesFile();
    static juce::File getInstrumentFavoritesFile();

    /** The host's plugin cache, read at start-up and extended by scans. */
    static juce::File getPluginCacheFile();

    /** The plugins that are never loaded, one file path (or name) per line. */
    static juce::File getExcludeListFile();

    /** Why this tool added each of the exclude list's entries that it added
        (ExclusionRecords); the tool's own file.
    */
    static juce::File getExclusionRecordsFile();

    /** Names the plugin whose code is running while it is in place: the one
        marker of a run that makes one favorite at a time, and of its first
        worker when several work side by side.
    */
    static juce::File getCrashMarkerFile();

    /** The crash marker of the worker in the given place of a run (0 for the
        first: getCrashMarkerFile(); then "ThumbnailGenerator-Loading-2.txt"
        and so on), so that workers side by side never share one.
    */
    static juce::File getCrashMarkerFile (int workerPlace);

    /** Every crash marker in the folder, the first worker's first. */
    static juce::Array<juce::File> findCrashMarkerFiles();

    /** The plugins whose code ran when the tool itself was ended, one per line
        (ExcludeList::addCrashedPlugins); the tool's own file.
    */
    static juce::File getCrashSuspectsFile();

    /** Where the thumbnails go: Images/Favorites. */
    static juce::File getThumbnailFolder();

    /** While one exists, get() returns the given folder. A worker process
        uses the folder its main process names; the test suite keeps every
        test off the user's own host data this way on every platform (on
        Windows the data folder comes from the shell, not from the
        environment). The user has no way to move the folder.
        Created and destroyed on the message thread; they do not nest.
    */
    class ScopedOverride final
    {
    public:
        explicit ScopedOverride (const juce::File& folder);
        ~ScopedOverride();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedOverride)
    };
};
