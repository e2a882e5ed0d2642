#include "engine/SharedObjects.h"

#include <gtest/gtest.h>

TEST (SharedObjectsTest, StartsWithTheLayoutTheDisplaysRead)
{
    SharedObjects shared;
    for (int slot = 0; slot < SharedObjects::numScopeSlots; ++slot)
    {
        const auto& trace = shared.traces[static_cast<size_t> (slot)];
        EXPECT_EQ (trace.getNumColumns(), 1019);
        ASSERT_NE (trace.m_left, nullptr);
        EXPECT_EQ (trace.m_right != nullptr, slot != 4) << slot;
        EXPECT_FLOAT_EQ (trace.m_left[1018].intensity.load(), 0.0f);
        EXPECT_FALSE (trace.m_clear.load());
        EXPECT_EQ (trace.m_writeHead.load(), 0);
        EXPECT_FLOAT_EQ (trace.m_frequency.load(), 1.0f);
    }
    for (const auto& meter : shared.meters)
    {
        EXPECT_FLOAT_EQ (meter.value.load(), 0.0f);
        EXPECT_EQ (meter.count.load(), 0) << "nothing offered yet";
    }
    EXPECT_EQ (shared.getSpectrumSize(), 0);

    shared.resizeSpectrum (2048);
    ASSERT_EQ (shared.getSpectrumSize(), 2048);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (shared.getSpectrum()) % 64, 0u);
    EXPECT_FLOAT_EQ (shared.getSpectrum()[2047], 0.0f);
}

TEST (SharedObjectsTest, AMeterTakesLargerValuesAndAnyValueOnceRead)
{
    AtomicPeakValue meter;
    meter.update (0.5f);
    meter.update (0.25f);
    EXPECT_FLOAT_EQ (meter.value.load(), 0.5f);
    EXPECT_EQ (meter.count.load(), 1);
    meter.update (0.75f);
    EXPECT_EQ (meter.count.load(), 2);

    EXPECT_FLOAT_EQ (meter.read(), 0.75f);
    EXPECT_EQ (meter.count.load(), 0) << "the reader took it";
    meter.update (0.1f);
    EXPECT_FLOAT_EQ (meter.value.load(), 0.1f);
    EXPECT_EQ (meter.count.load(), 1);
}

TEST (SharedObjectsTest, ANewOrClearedMeterTakesTheFirstValueWhateverItsSign)
{
    // A negated minimum is below 0 for a lane above 0: a new record must not keep a 0 that nobody offered.
    for (const auto first : { -0.3f, 0.0f, 0.4f })
    {
        AtomicPeakValue meter;
        meter.update (first);
        EXPECT_FLOAT_EQ (meter.read(), first);

        meter.update (0.9f);
        meter.clear();
        meter.updateMinimum (first);
        EXPECT_FLOAT_EQ (meter.read(), first) << "cleared";
    }

    // A reset value stands until a value beats it or it is read: the follower's -120 floor.
    AtomicPeakValue floor;
    floor.reset (-120.0f);
    floor.updateMaximum (-200.0f);
    EXPECT_FLOAT_EQ (floor.read(), -120.0f);
}

TEST (SharedObjectsTest, EnvelopeMetersAreMadeOnFirstRequestWithTheirInitialValues)
{
    SharedObjects shared;
    EXPECT_EQ (shared.findEnvelopeFollowerMeter (4, 1, 1), nullptr);

    auto& meter = shared.getEnvelopeFollowerMeter (4, 1, 1);
    EXPECT_EQ (&meter, shared.findEnvelopeFollowerMeter (4, 1, 1));
    EXPECT_EQ (&meter, &shared.getEnvelopeFollowerMeter (4, 1, 1));
    EXPECT_EQ (shared.findEnvelopeFollowerMeter (4, 1, 0), nullptr);
    EXPECT_EQ (shared.findEnvelopeFollowerMeter (4, 0, 1), nullptr);
    EXPECT_EQ (shared.findEnvelopeFollowerMeter (16, 0, 0), nullptr);

    EXPECT_FLOAT_EQ (meter.meters[0].value.load(), -120.0f);
    EXPECT_FLOAT_EQ (meter.meters[1].value.load(), -120.0f);
    EXPECT_FLOAT_EQ (meter.meters[2].value.load(), 0.0f);
}
