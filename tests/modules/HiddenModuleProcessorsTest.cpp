#include "HiddenModuleRig.h"

#include "../engine/ParameterTestStates.h"
#include "engine/DawParameterHandler.h"
#include "engine/FlexerParameterCreator.h"

#include "dsp/RingBuffer.h"
#include "model/DelayFlexerState.h"
#include "model/ShiftFlexerState.h"
#include "model/TimeFlexerState.h"
#include "modules/delay/DelayFlexerProcessor.h"
#include "modules/shift/ShiftEngineSettings.h"
#include "modules/shift/ShiftFlexerProcessor.h"
#include "modules/time/TimeFlexerProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr auto anyHiddenModuleChange = StateUpdateContext::unspecified;

/** The amplitude of a Hann-windowed signal at one frequency, scaled so a full-scale sine reads 1. */
double amplitudeAt (const std::vector<float>& signal, std::size_t from, double hz, double rate)
{
    const auto n = signal.size() - from;
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) n);
        re += window * signal[from + i] * std::cos (w * (double) i);
        im -= window * signal[from + i] * std::sin (w * (double) i);
        windowSum += window;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

std::vector<float> sine (double hz, double rate, std::size_t length)
{
    std::vector<float> v (length);
    for (std::size_t i = 0; i < length; ++i)
        v[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return v;
}

ShiftFlexerProcessor& shiftOf (HiddenModuleRig<ShiftFlexerState>& rig)
{
    auto* shift = dynamic_cast<ShiftFlexerProcessor*> (rig.processor.get());
    EXPECT_NE (shift, nullptr);
    return *shift;
}
} // namespace

TEST (ShiftFlexerProcessor, TheCatalogueBuildsShiftAndItMovesASineBy100Hertz)
{
    HiddenModuleRig<ShiftFlexerState> rig (ShiftFlexerId);
    auto& shift = shiftOf (rig);
    for (int band = 0; band < 3; ++band)
    {
        auto& b = *rig.state->getBand (static_cast<Defs::Band> (band));
        b.numStages.setValueIndex (3, StateUpdateContext::make (anyHiddenModuleChange)); // 32 stages
        b.shiftRange.setValueIndex ((int) Defs::FrequencyShifterShiftRange::hundredHz,
                                    StateUpdateContext::make (anyHiddenModuleChange));
    }
    rig.setLane (0, 1.0f);

    const double rate = FlexerTestRig<ShiftFlexerState>::sampleRate;
    const auto [left, right] = rig.run (sine (1000.0, rate, (std::size_t) (2.0 * rate)));
    const auto from = (std::size_t) (0.5 * rate);
    const double partial = amplitudeAt (left, from, 1100.0, rate);
    EXPECT_NEAR (partial, 1.0, 0.05);
    EXPECT_LT (20.0 * std::log10 (amplitudeAt (left, from, 900.0, rate) / partial), -60.0) << "image";
    EXPECT_LT (20.0 * std::log10 (amplitudeAt (left, from, 1000.0, rate) / partial), -60.0) << "carrier";

    // Only the selected engine ran: value 3 is the 32-stage engine.
    auto& mid = shift.getBandClient (1);
    for (int k = 0; k < ShiftFlexerModulation::numEngines; ++k)
    {
        EXPECT_EQ (mid.getEngine (k).getStageCount(), 4 << k);
        EXPECT_EQ (mid.getEngine (k).getPhases()[0] != 0.0, k == 3) << k;
    }
}

TEST (ShiftFlexerProcessor, AConstantBlockRunsNoEngine)
{
    HiddenModuleRig<ShiftFlexerState> rig (ShiftFlexerId);
    auto& client = shiftOf (rig).getBandClient (1);
    rig.setLane (0, 1.0f);
    auto& band = rig.bandBuffers[1];
    band.setConstant (0.25f);
    client.process (64);
    EXPECT_FALSE (band.isVarying());
    EXPECT_EQ (band.getChannel (0)[0], 0.25f);
    for (int k = 0; k < ShiftFlexerModulation::numEngines; ++k)
        EXPECT_EQ (client.getEngine (k).getPhases()[0], 0.0);
}

TEST (ShiftFlexerProcessor, ATriggerRestartsThePhasesOfTheBandsThatSyncOnly)
{
    HiddenModuleRig<ShiftFlexerState> rig (ShiftFlexerId);
    auto& shift = shiftOf (rig);
    rig.state->getBand (Defs::Band::mid)->syncOnTrigger.set (true);
    for (int band = 0; band < 3; ++band)
        for (int k = 0; k < ShiftFlexerModulation::numEngines; ++k)
            shift.getBandClient (band).getEngine (k).setPhases (0.3, 0.7);

    shift.handleTrigger (TimedEvent{ 0, TimedEvent::noteTrigger, 60, 100 });
    for (int band = 0; band < 3; ++band)
        for (int k = 0; k < ShiftFlexerModulation::numEngines; ++k)
        {
            const auto& phases = shift.getBandClient (band).getEngine (k).getPhases();
            EXPECT_EQ (phases[0], band == 1 ? 0.0 : 0.3) << band << " " << k;
            EXPECT_EQ (phases[1], band == 1 ? 0.0 : 0.7) << band << " " << k;
        }
}

TEST (ShiftEngineSettings, OneSetPerProcessHeldAtTheFirstValues)
{
    const auto& a = ShiftEngineSettings::get();
    const auto& b = ShiftEngineSettings::get();
    EXPECT_EQ (&a, &b);
    EXPECT_EQ (&a.delayTime, &b.delayTime);

    struct Case
    {
        const ValueAdapter* setting;
        int choices;
        int previous;
    };
    for (const auto& c : { Case{ &a.transitionBandwidth, 2, 1 },
                           Case{ &a.delayTime, 17, 16 },
                           Case{ &a.modulationWave, 7, 6 },
                           Case{ &a.spreadMode, 2, 1 } })
    {
        EXPECT_EQ (c.setting->getNumChoices(), c.choices);
        EXPECT_EQ (c.setting->getValueIndex(), 0);
        EXPECT_EQ (c.setting->getDefaultIndex(), 0);
        EXPECT_EQ (c.setting->getValueNormalised(), 0.0f);
        EXPECT_EQ (c.setting->getNextIndex(), 1);
        EXPECT_EQ (c.setting->getPreviousIndex(), c.previous);
        EXPECT_EQ (c.setting->getValueText(), "0");
    }
    EXPECT_EQ (a.delayTime.getTextForIndex (12), "12");
    EXPECT_FALSE (a.switch1.getValue());
    EXPECT_FALSE (a.switch2.getValue());
    EXPECT_EQ (a.constantHalf[0], 0.5f);
    EXPECT_EQ (a.constantZero[0], 0.0f);
    EXPECT_EQ (a.constantOne[0], 1.0f);
    EXPECT_EQ (a.constantOneSecond[0], 1.0f);
    EXPECT_FALSE (a.constantHalf.isVarying());

    // A second processor refers to the same objects.
    HiddenModuleRig<ShiftFlexerState> first (ShiftFlexerId);
    HiddenModuleRig<ShiftFlexerState> second (ShiftFlexerId);
    EXPECT_EQ (&ShiftEngineSettings::get(), &a);
}

TEST (DelayFlexerProcessor, TheCatalogueBuildsDelayAndItsBandsEcho)
{
    HiddenModuleRig<DelayFlexerState> rig (DelayFlexerId);
    ASSERT_NE (dynamic_cast<DelayFlexerProcessor*> (rig.processor.get()), nullptr);
    for (int band = 0; band < 3; ++band)
    {
        auto& b = *rig.state->getBand (static_cast<Defs::Band> (band));
        b.feedback.set (0.0f);
        b.delayTimeCenter.setValueIndex (
            4,
            StateUpdateContext::make (anyHiddenModuleChange)); // "1/16": 0.125 s at 120 BPM
    }
    rig.setLane (0, 1.0f);
    rig.setLane (1, 1.0f);

    std::vector<float> input (8192, 0.0f);
    input[100] = 1.0f;
    const auto [left, right] = rig.run (input);
    // Fully wet: the echo alone, 6,000 samples late at 48 kHz.
    int loudest = 0;
    for (int i = 0; i < (int) left.size(); ++i)
        if (std::abs (left[(std::size_t) i]) > std::abs (left[(std::size_t) loudest]))
            loudest = i;
    EXPECT_EQ (loudest, 6100);
    EXPECT_NEAR (left[6100], 1.0f, 0.05f);
    EXPECT_NEAR (right[6100], 1.0f, 0.05f);
    EXPECT_LT (std::abs (left[100]), 0.05f);
}

TEST (HiddenModuleParameters, DelayAndShiftDeclareTheirBandParametersAndSmoothers)
{
    // The product never calls these (the modules are not offered); they are declared all the same.
    {
        HiddenModuleRig<DelayFlexerState> rig (DelayFlexerId);
        ParameterTestHost host;
        auto& smoothers = rig.processor->getValueSmoothers();
        const int smoothersBefore = smoothers.getNumSmoothers();
        FlexerParameterCreator creator (host.handler, *rig.state, &smoothers, rig.moduleSet.get());
        getFlexerConfig (DelayFlexerId).declareParameters (creator);
        ASSERT_EQ (host.handler.getCount(), 15);
        const char* bands[] = { "Low", "Mid", "High" };
        const char* captions[] = { "Time", "Modulation", "Feedback", "LP", "HP" };
        for (int band = 0; band < 3; ++band)
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ (host.handler.getParameter (5 * band + k)->getName (100),
                           juce::String ("Delay ") + bands[band] + " " + captions[k]);
        EXPECT_EQ (smoothers.getNumSmoothers() - smoothersBefore, 6) << "LP and HP glide in every band";
    }
    {
        HiddenModuleRig<ShiftFlexerState> rig (ShiftFlexerId);
        ParameterTestHost host;
        auto& smoothers = rig.processor->getValueSmoothers();
        const int smoothersBefore = smoothers.getNumSmoothers();
        FlexerParameterCreator creator (host.handler, *rig.state, &smoothers, rig.moduleSet.get());
        getFlexerConfig (ShiftFlexerId).declareParameters (creator);
        ASSERT_EQ (host.handler.getCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (host.handler.getParameter (i)->getName (100), DawParameterHandler::placeholderName);
        EXPECT_EQ (smoothers.getNumSmoothers() - smoothersBefore, 3) << "one spread smoother per band";
    }
}

TEST (TimeFlexerProcessor, TheOuterBandsCountForPendingOutputOnlyWhileTheyHoldPartOfTheSignal)
{
    // Built here through the catalogue like the hidden modules, so that each band's ring can be handed over alone.
    HiddenModuleRig<TimeFlexerState> rig (TimeFlexerId);
    auto* time = dynamic_cast<TimeFlexerProcessor*> (rig.processor.get());
    ASSERT_NE (time, nullptr);
    rig.play (0.0, 120.0, 512);

    struct Case
    {
        int band;
        float lowSplit;
        float highSplit;
        bool pending;
    };
    for (const auto& c : { Case{ 0, 0.0f, 1.0f, false },
                           Case{ 0, 0.3f, 1.0f, true },
                           Case{ 2, 0.3f, 1.0f, false },
                           Case{ 2, 0.3f, 0.7f, true },
                           Case{ 1, 0.0f, 1.0f, true } })
    {
        SCOPED_TRACE (testing::Message() << c.band << " " << c.lowSplit << " " << c.highSplit);
        for (int band = 0; band < 3; ++band)
            rig.state->getBand (static_cast<Defs::Band> (band))
                ->ringBufferContainer.set (band == c.band ? std::make_shared<RingBuffer> (1 << 16) : nullptr);
        rig.state->split.lowFrequencyParameter.set (c.lowSplit);
        rig.state->split.highFrequencyParameter.set (c.highSplit);

        // Only this band's ring hears sound.
        auto& buffer = rig.bandBuffers[(std::size_t) c.band];
        for (int i = 0; i < 512; ++i)
            buffer.getChannel (0)[i] = buffer.getChannel (1)[i] = 0.5f * std::sin (0.1f * (float) i);
        buffer.setVarying (true);
        time->getBandClient (c.band).process (512);
        EXPECT_TRUE (time->getBandClient (c.band).hasTail());
        EXPECT_EQ (time->hasTail(), c.pending);
    }
}

TEST (HiddenModuleParameters, ShiftSkipsFullyDryBandsAndDelayKeepsRunningThem)
{
    // A delay line must keep taking its input while its band is dry; a frequency shifter need not.
    HiddenModuleRig<ShiftFlexerState> shift (ShiftFlexerId);
    ASSERT_NE (shift.processor->getBandChain(), nullptr);
    EXPECT_FALSE (shift.processor->getBandChain()->runsWhenDry());
    HiddenModuleRig<DelayFlexerState> delay (DelayFlexerId);
    ASSERT_NE (delay.processor->getBandChain(), nullptr);
    EXPECT_TRUE (delay.processor->getBandChain()->runsWhenDry());
}
