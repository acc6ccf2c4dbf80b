#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>

namespace testing_support
{
/** Succeeds when both blocks hold the same bytes; otherwise says where they
    first differ and shows the bytes around that place on both sides, with
    anything but printable ASCII as \xNN, and both sizes.
*/
::testing::AssertionResult sameBytes (const juce::MemoryBlock& actual, const juce::MemoryBlock& expected);

/** The bytes of a string literal that may hold NUL and non-ASCII bytes. */
juce::MemoryBlock bytesOf (const std::string& bytes);
} // namespace testing_support
