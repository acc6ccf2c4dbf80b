// The VST2 declarations that JUCE's host is compiled against must have the
// classic layout: JUCE allocates speaker arrangements with room for 8 speakers
// and event lists with room for 2 event pointers, and writes that many.
#include <cstddef>
#include <gtest/gtest.h>

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

TEST (Vst2Interface, SpeakerArrangementHoldsEightSpeakers)
{
    EXPECT_EQ (sizeof (Vst2::VstSpeakerProperties), 112u);
    EXPECT_EQ (sizeof (Vst2::VstSpeakerArrangement),
               offsetof (Vst2::VstSpeakerArrangement, speakers) + 8 * sizeof (Vst2::VstSpeakerProperties));
}

TEST (Vst2Interface, EventListHoldsTwoEventPointers)
{
    EXPECT_EQ (offsetof (Vst2::VstEvents, events), 2 * sizeof (void*));
    EXPECT_EQ (sizeof (Vst2::VstEvents), offsetof (Vst2::VstEvents, events) + 2 * sizeof (Vst2::VstEvent*));
}
