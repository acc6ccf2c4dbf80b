// Writes the example host data folder of the demonstration:
//   thumbgen-make-demo <home folder> <plugins.txt>
// where plugins.txt holds lines "key=path" for the keys VST3, VST2, SHELL and
// NO_EDITOR, as the test plugins' build writes it.
#include "support/DemoHostFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: thumbgen-make-demo <home folder> <plugins.txt>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringPairArray paths;

    for (const auto& line : juce::StringArray::fromLines (juce::File (argv[2]).loadFileAsString()))
        if (line.contains ("="))
            paths.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    const juce::File home (argv[1]);
    const auto error = createDemoHostFolder (home, home.getChildFile (".config/Kivrel/Host"),
                                             { paths["VST3"], paths["VST2"], paths["SHELL"], paths["NO_EDITOR"] });

    if (error.isNotEmpty())
    {
        std::cerr << error << "\n";
        return 1;
    }

    return 0;
}
