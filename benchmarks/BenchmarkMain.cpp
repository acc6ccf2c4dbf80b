#include "support/X11Windows.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace
{
/** Shows Google Benchmark's own console output and keeps every run, for the
    table that is printed and written at the end.
*/
class TableReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Iteration)
                results.push_back (run);
            else if (run.aggregate_name == "median" && ! run.error_occurred)
                medians[run.run_name.str()] = millisecondsPerIteration (run);
        }
    }

    static double millisecondsPerIteration (const Run& run)
    {
        return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier (run.time_unit) * 1000.0;
    }

    /** Milliseconds per iteration of the named benchmark: the median of its
        repetitions when it was repeated (--benchmark_repetitions), else its one
        run; negative when it failed or did not run.
    */
    double typicalMillisecondsOf (const std::string& name) const
    {
        if (const auto median = medians.find (name); median != medians.end())
            return median->second;

        return millisecondsOf (name);
    }

    /** Milliseconds per iteration of the named run, or a negative number. */
    double millisecondsOf (const std::string& name) const
    {
        for (const auto& run : results)
            if (run.benchmark_name() == name && ! run.error_occurred)
                return millisecondsPerIteration (run);

        return -1.0;
    }

    juce::String makeTable() const
    {
        juce::StringArray lines ("| benchmark | time per iteration | CPU time | details |", "|---|---:|---:|---|");

        for (const auto& run : results)
        {
            juce::StringArray details;

            for (const auto& [name, counter] : run.counters)
                details.add (juce::String (name) + " " + juce::String ((double) counter.value, 0));

            if (run.error_occurred)
                details.add ("FAILED: " + juce::String (run.error_message));

            const auto format = [&run] (double time)
            {
                const auto ms = time / benchmark::GetTimeUnitMultiplier (run.time_unit) * 1000.0;
                return run.error_occurred ? juce::String ("-") : juce::String (ms, ms < 10.0 ? 3 : 1) + " ms";
            };

            lines.add ("| " + juce::String (run.benchmark_name()) + " | " + format (run.GetAdjustedRealTime()) + " | "
                       + format (run.GetAdjustedCPUTime()) + " | " + details.joinIntoString ("; ") + " |");
        }

        lines.add ({});
        lines.add ("| comparison (time per iteration) | ratio |");
        lines.add ("|---|---:|");

        const std::pair<const char*, const char*> ratios[] = {
            { "Scan/20000", "XmllintParse/20000" },
            { "Scan/20000", "Scan/2000" },
            { "LoadPluginCache/20000", "LoadPluginCache/2000" },
            { "ThumbnailPath/1920/1080", "LibjpegTurboEncode/1920/1080" },
        };

        for (const auto& [numerator, denominator] : ratios)
        {
            const auto a = millisecondsOf (numerator), b = millisecondsOf (denominator);
            lines.add ("| " + juce::String (numerator) + " / " + juce::String (denominator) + " | "
                       + (a > 0.0 && b > 0.0 ? juce::String (a / b, 2) : juce::String ("-")) + " |");
        }

        lines.add ({});
        lines.addArray (findNonLinearGrowth());

        return lines.joinIntoString ("\n") + "\n";
    }

    /** One line for each pair of runs of the same benchmark whose sizes differ
        by ten times (one argument ten times the other's, the rest the same)
        where the larger costs more than fifteen times as much: work that grows
        faster than its input. A run of a few milliseconds on a busy machine
        can cross the line by chance; repeated runs are compared by their
        medians. When there is none, one line that says so.
    */
    juce::StringArray findNonLinearGrowth() const
    {
        constexpr int tenfold = 10, limit = 15;
        juce::StringArray lines, names;
        int pairs = 0;

        for (const auto& run : results)
            names.addIfNotAlreadyThere (run.benchmark_name());

        for (const auto& [name, median] : medians)
            names.addIfNotAlreadyThere (name);

        for (const auto& larger : names)
        {
            for (const auto& smaller : names)
            {
                const auto a = juce::StringArray::fromTokens (larger, "/", {});
                const auto b = juce::StringArray::fromTokens (smaller, "/", {});
                const auto largerMs = typicalMillisecondsOf (larger.toStdString());
                const auto smallerMs = typicalMillisecondsOf (smaller.toStdString());

                if (a.size() != b.size() || a[0] != b[0] || largerMs <= 0.0 || smallerMs <= 0.0)
                    continue;

                // Exactly one part differs, a size ten times the other's.
                int differing = 0;
                bool isTenfold = false;

                for (int i = 1; i < a.size(); ++i)
                {
                    if (a[i] == b[i])
                        continue;

                    ++differing;
                    isTenfold = a[i].containsOnly ("0123456789") && b[i].containsOnly ("0123456789")
                                && b[i].getLargeIntValue() > 0
                                && a[i].getLargeIntValue() == tenfold * b[i].getLargeIntValue();
                }

                if (differing != 1 || ! isTenfold)
                    continue;

                ++pairs;
                const auto ratio = largerMs / smallerMs;

                if (ratio > limit)
                    lines.add ("NOT LINEAR: " + larger + " / " + smaller + " = " + juce::String (ratio, 1) + " (over "
                               + juce::String (limit) + ")");
            }
        }

        if (lines.isEmpty())
            lines.add ("Every ten-times-larger input costs at most " + juce::String (limit) + " times as much ("
                       + juce::String (pairs) + (pairs == 1 ? " pair)" : " pairs)"));

        return lines;
    }

private:
    std::vector<Run> results;
    std::map<std::string, double> medians; // by benchmark name, of repeated benchmarks
};
} // namespace

// JUCE's GUI subsystem lives for the whole run, on the thread that runs the
// benchmarks, which is the message thread. "--table=<file>" names the file the
// summary table is written to.
int main (int argc, char** argv)
{
    juce::String tableFile;
    std::vector<char*> arguments;

    for (int i = 0; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument.startsWith ("--table="))
            tableFile = argument.fromFirstOccurrenceOf ("=", false, false);
        else
            arguments.push_back (argv[i]);
    }

    auto count = (int) arguments.size();
    benchmark::Initialize (&count, arguments.data());

    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    testing_support::X11Windows::prepareDisplay();
    juce::ScopedJuceInitialiser_GUI juce;

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    const auto table = reporter.makeTable();
    std::cout << "\n" << table;

    if (tableFile.isNotEmpty()
        && ! juce::File::getCurrentWorkingDirectory().getChildFile (tableFile).replaceWithText (table))
    {
        std::cerr << "Could not write " << tableFile << "\n";
        return 1;
    }

    return 0;
}
