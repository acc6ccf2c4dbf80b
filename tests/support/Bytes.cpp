/*
 * Compares two memory blocks and, where they differ, quotes the same range of offsets from both,
 * so that the two lines of the failure text can be read against each other.
 */
#include "Bytes.h"

namespace testing_support
{
namespace
{
std::string escaped (const juce::MemoryBlock& block, size_t from, size_t to)
{
    std::string text;
    const auto* data = static_cast<const unsigned char*> (block.getData());

    for (auto i = from; i < juce::jmin (to, block.getSize()); ++i)
    {
        // The backslash is escaped too, so that \x in the text stands only for an escaped byte.
        if (data[i] >= 0x20 && data[i] < 0x7f && data[i] != '\\')
            text += (char) data[i];
        else
            text += "\\x" + juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2).toStdString();
    }

    return text;
}
} // namespace

::testing::AssertionResult sameBytes (const juce::MemoryBlock& actual, const juce::MemoryBlock& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();

    const auto* a = static_cast<const char*> (actual.getData());
    const auto* e = static_cast<const char*> (expected.getData());
    size_t first = 0;

    // When one block is a prefix of the other, this ends at the shorter size.
    while (first < actual.getSize() && first < expected.getSize() && a[first] == e[first])
        ++first;

    constexpr size_t context = 32;
    // Kept from wrapping below zero: offset 40 shows bytes 8 to 71, offset 10 starts at 0.
    const auto from = first > context ? first - context : 0;

    return ::testing::AssertionFailure() << "the bytes differ first at offset " << first << " (sizes: actual "
                                         << actual.getSize() << ", expected " << expected.getSize()
                                         << ")\n  actual:   \"" << escaped (actual, from, first + context)
                                         << "\"\n  expected: \"" << escaped (expected, from, first + context) << "\"";
}

juce::MemoryBlock bytesOf (const std::string& bytes)
{
    // The length comes from the string, so bytes after a NUL are kept.
    return juce::MemoryBlock (bytes.data(), bytes.size());
}
} // namespace testing_support
