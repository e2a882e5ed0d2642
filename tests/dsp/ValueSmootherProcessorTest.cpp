#include <gtest/gtest.h>

#include "DspTestRoot.h"

#include "dsp/ValueSmootherProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double tolerance = 6.103515625e-05; // 2^-14
}

TEST (ValueSmoother, StepSettlesWithinToleranceThenHoldsAConstantBlock)
{
    // Three 50 Hz one-pole stages (speed 0) at 44,100 Hz: a step from 0 to 1 comes
    // within 2^-14 of 1 at its 2,034th sample.
    ValueSmootherProcessor processor (testRoot(), 44100.0);
    float state = 0.0f;
    MonoPort port;
    auto* smoother = processor.addValue (state, port, { 0.0f });
    processor.process (512);
    EXPECT_FALSE (port.isVarying());
    EXPECT_EQ (port[0], 0.0f);

    state = 1.0f;
    processor.activate (smoother);
    std::vector<float> output;
    for (int chunk = 0; chunk < 4; ++chunk)
    {
        processor.process (512);
        ASSERT_TRUE (port.isVarying()) << chunk;
        output.insert (output.end(), port.data(), port.data() + 512);
    }
    EXPECT_GT (1.0 - output[2032], tolerance);
    EXPECT_LE (1.0 - output[2033], tolerance);
    for (std::size_t i = 1; i < output.size(); ++i)
        ASSERT_GE (output[i], output[i - 1]); // no overshoot, no ringing

    processor.process (512);
    EXPECT_FALSE (port.isVarying());
    EXPECT_EQ (port[0], 1.0f);
    EXPECT_EQ (processor.getNumActive(), 0); // settled: no work until the state changes again
}

TEST (ValueSmoother, SpeedOneFollowsWithinAFewSamples)
{
    ValueSmootherProcessor processor (testRoot(), 48000.0);
    float state = 0.0f;
    MonoPort port;
    auto* smoother = processor.addValue (state, port, { 1.0f });
    processor.process (64);
    state = 1.0f;
    processor.activate (smoother);
    processor.process (64);
    // About 18.1 kHz per stage: the pole is exp(-2 pi 18102 / 48000) = 0.0935.
    const double d = std::exp (-2.0 * 3.141592653589793 * 50.0 * std::exp (5.891751034759535) / 48000.0);
    const double c = 1.0 - d;
    EXPECT_NEAR (port[0], c * c * c, 1e-6);
    EXPECT_NEAR (port[20], 1.0f, 1e-6f);
}

TEST (ValueSmootherProcessor, EveryChangedSmootherRunsEvenBeyondTwoHundredFiftySix)
{
    ValueSmootherProcessor processor (testRoot(), 44100.0);
    constexpr int count = 300;
    std::vector<float> states (count, 0.0f);
    std::vector<std::unique_ptr<MonoPort>> ports;
    std::vector<ValueSmoother*> smoothers;
    for (int i = 0; i < count; ++i)
    {
        ports.push_back (std::make_unique<MonoPort>());
        smoothers.push_back (processor.addValue (states[static_cast<std::size_t> (i)], *ports.back(), {}));
    }
    processor.process (512); // the first call runs them all
    processor.process (512); // the next one drops the settled ones
    EXPECT_EQ (processor.getNumActive(), 0);

    for (int i = 0; i < count; ++i)
    {
        states[static_cast<std::size_t> (i)] = 1.0f;
        processor.activate (smoothers[static_cast<std::size_t> (i)]);
        processor.activate (smoothers[static_cast<std::size_t> (i)]); // a second change adds nothing
    }
    EXPECT_EQ (processor.getNumActive(), count);
    processor.process (512);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (ports[static_cast<std::size_t> (i)]->isVarying()) << i;
}

TEST (ValueSmootherProcessor, ResetAllJumpsEverySmootherToItsTarget)
{
    ValueSmootherProcessor processor (testRoot(), 44100.0);
    float state = 0.0f;
    MonoPort port;
    auto* smoother = processor.addValue (state, port, {});
    processor.process (512);

    state = 0.7f;
    processor.activate (smoother);
    processor.process (16); // mid-way through the glide
    ASSERT_TRUE (port.isVarying());

    processor.resetAll();
    EXPECT_EQ (processor.getNumActive(), 0);
    processor.process (512);
    EXPECT_FALSE (port.isVarying());
    EXPECT_EQ (port[0], 0.7f);
}

TEST (ValueSmoother, FiltersAPortThatAnotherWriterFilled)
{
    MonoPort port;
    ValueSmoother smoother (testRoot(), port, nullptr, {}, 44100.0);
    port.setConstant (0.0f);
    EXPECT_FALSE (smoother.step (32));

    for (int i = 0; i < 32; ++i)
        port[i] = 1.0f;
    port.setVarying (true);
    EXPECT_TRUE (smoother.step (32));
    EXPECT_GT (port[0], 0.0f);
    EXPECT_LT (port[31], 0.01f);
}
