#pragma once

#include "core/TaskQueue.h"
#include "engine/DawParameter.h"
#include "engine/DawParameterHandler.h"
#include "engine/DawParameterUpdateFactory.h"
#include "engine/ParameterQuantification.h"
#include "model/AllFlexerStates.h"
#include "state/StateModelTreeTargetProvider.h"
#include "support/engine/BusTestProcessor.h"

/** The parts of a plug-in state that host parameters bind to, with the member names the plug-in state has: "bypassed",
    "masterMix" and the sixteen module states in id order. Every model gets a unique id from one tree provider. */
struct ParameterTestStates
{
    BoolState bypassed;
    FloatState masterMix{ 1.0f };
    FlexerStateBase::OwnerList m_flexerStates;
    std::vector<std::unique_ptr<FlexerStateBase>> owned;
    StateModelTreeTargetProvider provider{ "audio" };

    ParameterTestStates()
    {
        owned.emplace_back (std::make_unique<TimeFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<CrushFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<FilterFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<PanFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<ReverbFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<VolumeFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<DelayFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<WidthFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<NoiseFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<DriveFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<DynamicsFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<LiquidFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<OscilloscopeFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<ShiftFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<LimiterFlexerState> (&m_flexerStates));
        owned.emplace_back (std::make_unique<PitchFlexerState> (&m_flexerStates));

        StateModelEnvironment::installOn (bypassed, provider);
        StateModelEnvironment::installOn (masterMix, provider);
        for (auto& module : owned)
            StateModelEnvironment::installOn (*module, provider);
    }

    template <class S>
    S& module (FlexerId id)
    {
        return static_cast<S&> (*m_flexerStates[(size_t) id]);
    }
};

/** A processor that owns host parameters, with the audio queue and update factory that carry the host's writes and
    a handler over them. Time is a settable clock. */
struct ParameterTestHost
{
    BusTestProcessor processor{ BusTestProcessor::makeBuses (
        juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo()) };
    juce::uint32 time = 10000;
    DawParameterUpdateFactory factory{ DawParameterHandler::productParameterCount };
    // Declared after the factory, so it is destroyed before it.
    TaskQueue audioQueue{ 64, "audio" };
    DawParameterHandler handler{
        processor, DawParameterHandler::productParameterCount, ParameterQuantification::Cubase::getInstance(), factory
    };

    ParameterTestHost()
    {
        factory.setClock ([this] { return time; });
        audioQueue.linkExternalFactory (&factory);
        audioQueue.addPostTask (factory.createPostTask());
    }
};

/** Records what a parameter tells the host, in order: "begin", "end" and "value <v>". */
struct HostEventRecorder final : juce::AudioProcessorParameter::Listener
{
    juce::StringArray events;

    void parameterValueChanged (int, float value) override { events.add ("value " + juce::String (value, 2)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
};
