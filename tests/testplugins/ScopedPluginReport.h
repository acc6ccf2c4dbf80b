#pragma once

#include "support/Sandbox.h"

#include <juce_core/juce_core.h>

/** While alive, THUMBGEN_TEST_PLUGIN_REPORT names a fresh temporary file, so
    that the test plugins report what they see to it (see TestPluginReport.h).
*/
class ScopedPluginReport final
{
public:
    ScopedPluginReport()
    {
        testing_support::setEnvironmentVariable ("THUMBGEN_TEST_PLUGIN_REPORT", file.getFile().getFullPathName());
    }

    ~ScopedPluginReport()
    {
        testing_support::removeEnvironmentVariable ("THUMBGEN_TEST_PLUGIN_REPORT");
        file.getFile().deleteFile();
    }

    juce::StringArray readLines() const
    {
        juce::StringArray lines;
        file.getFile().readLines (lines);
        lines.removeEmptyStrings();
        return lines;
    }

private:
    juce::TemporaryFile file{ ".txt" };

    JUCE_DECLARE_NON_COPYABLE (ScopedPluginReport)
};
