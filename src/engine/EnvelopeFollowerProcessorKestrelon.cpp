#include "engine/EnvelopeFollowerProcessorKestrelon.h"
#include "dsp/AudioClient.h"
#include "dsp/BandPortOps.h"
#include "dsp/LatencyCompensationDelay.h"
#include "engine/AbstractFlexerStateAccess.h"
#include "engine/OscilloscopeProcessor.h"
#include "engine/RecentInput.h"
#include "tables/SharedConstants.h"

#include "engine/AbstractInputMonitoringProcessor.h"
#include "engine/SharedObjects.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerPorts.h"
#include "model/InputMonitoringStateModel.h"

#include <algorithm>
#include <cmath>

namespace EnvelopeFollowerProcessorDetail
{
inline float portValue (const MonoPort& port, int i) noexcept
{
    return port.isVarying() ? port[i] : port[0];
}

/** b = g / (1 + g) for a normalised cutoff x (20.6 Hz x 1024^x). */
inline float onePoleGain (float x, double sampleRate) noexcept
{
    const auto frequency = SharedConstants::lowestScaleFrequency * std::pow (1024.0, static_cast<double> (x));
    const auto g = std::tan (juce::MathConstants<double>::pi * std::clamp (frequency / sampleRate, 0.0, 0.4999));
    return static_cast<float> (g / (1.0 + g));
}
} // namespace EnvelopeFollowerProcessorDetail

float EnvelopeFollowerProcessorKestrelon::releaseSeconds (float release, bool analog) noexcept
{
    return analog ? std::exp (2.6390572f * release - 1.89712f) - 0.1f
                  : std::exp (4.5198107f * release - 2.207275f) - 0.1f;
}

EnvelopeFollowerProcessorKestrelon::EnvelopeFollowerProcessorKestrelon (const AudioNode* parent, const Setup& setup)
    : AudioNode (parent)
    , m_setup (setup)
    , m_sampleRate (setup.sampleRate > 0.0 ? setup.sampleRate : 44100.0)
{
    jassert (setup.state != nullptr && setup.envelopePorts != nullptr && setup.lane != nullptr && setup.row != nullptr
             && setup.bandInput != nullptr && setup.moduleInput != nullptr);
    m_analog = setup.row->envelopeIsCompressor;
    m_id = setup.flexerId * 65536 + setup.band * 256 + setup.row->sectionId.localSectionIndex;

    EnvelopeFollowerCore::Ports ports;
    ports.input = &m_detector;
    ports.output = &m_coreOutput;
    ports.attack = &m_attackSeconds;
    ports.hold = &m_holdSeconds;
    ports.release = &m_releaseSeconds;
    ports.threshold = &m_coreThreshold;
    ports.slope = &m_coreSlope;
    ports.autoRelease = &m_autoRelease;
    if (m_analog)
        m_core = std::make_unique<EnvelopeFollowerCoreAnalog> (this, ports, m_sampleRate);
    else
        m_core = std::make_unique<EnvelopeFollowerCoreProportional> (this, ports, m_sampleRate);
    m_coreThreshold.setConstant (0.0f);
    m_coreSlope.setConstant (1.0f);

    if (setup.crossover != nullptr)
        m_crossover = *setup.crossover;

    if (setup.sidechain != nullptr && setup.crossover != nullptr && setup.transport != nullptr)
    {
        auto splitPorts = *setup.crossover;
        splitPorts.audio = &m_detector;
        splitPorts.bands = m_splitBands.data();
        m_split = std::make_unique<Bandsplit> (this, *setup.transport, splitPorts, Bandsplit::Mode::split);
    }
}

EnvelopeFollowerProcessorKestrelon::~EnvelopeFollowerProcessorKestrelon() = default;

void EnvelopeFollowerProcessorKestrelon::sampleRateChanged (double sampleRate)
{
    if (! (sampleRate > 0.0))
        return;
    m_sampleRate = sampleRate;
    m_core->sampleRateChanged (sampleRate);
}

bool EnvelopeFollowerProcessorKestrelon::isActive() const noexcept
{
    return m_setup.state->active.getValue();
}

float EnvelopeFollowerProcessorKestrelon::getDepthFactor() const noexcept
{
    const auto index = std::clamp (static_cast<int> (m_setup.state->depth.getValue()), 0, 2);
    return static_cast<float> (m_setup.row->multipliers[static_cast<size_t> (index)]);
}

bool EnvelopeFollowerProcessorKestrelon::isMonitored() const noexcept
{
    const auto* monitoring = m_setup.inputMonitoring;
    return monitoring != nullptr && m_setup.monitor != nullptr
           && monitoring->getMode() == static_cast<int> (InputMonitoringMode::analysedSignal)
           && monitoring->getSource() == static_cast<int> (Defs::InputMonitoringSource::envelopeFollowers)
           && monitoring->instanceId.getValue() == m_id;
}

void EnvelopeFollowerProcessorKestrelon::process (int numSamples, const StereoPort* bandInput) noexcept
{
    const auto n = std::clamp (numSamples, 0, maxBlockSize);
    if (! beginChunk (n, bandInput))
        return;
    if (m_analog)
    {
        auto* self = this;
        runAnalogCores (&self, 1, n);
        return;
    }
    m_core->process (n);
    applyToLane (n);
}

bool EnvelopeFollowerProcessorKestrelon::canRunAhead() const noexcept
{
    // Only the band input and the sidechain stay as they are while the module's other bands are processed; the
    // module input does not.
    const auto& state = *m_setup.state;
    const bool sidechain = m_setup.sidechain != nullptr && state.useSidechain.getValue();
    return m_analog && isActive() && (sidechain || ! state.filterSetupIsFree.getValue()) && ! isMonitored()
           && ! isDisplayed();
}

void EnvelopeFollowerProcessorKestrelon::processTogether (EnvelopeFollowerProcessorKestrelon* const* followers,
                                                          const StereoPort* const* bandInputs,
                                                          int count,
                                                          int numSamples) noexcept
{
    const auto n = std::clamp (numSamples, 0, maxBlockSize);
    EnvelopeFollowerProcessorKestrelon* running[3]{};
    for (int first = 0; first < count; first += 3)
    {
        int group = 0;
        for (int f = first; f < std::min (count, first + 3); ++f)
        {
            auto* follower = followers[f];
            if (! follower->beginChunk (n, bandInputs[f]))
                continue;
            if (follower->m_analog)
            {
                running[group++] = follower;
            }
            else
            {
                follower->m_core->process (n);
                follower->applyToLane (n);
            }
        }
        runAnalogCores (running, group, n);
    }
}

void EnvelopeFollowerProcessorKestrelon::runAnalogCores (EnvelopeFollowerProcessorKestrelon* const* followers,
                                                         int count,
                                                         int n) noexcept
{
    // The cores also take the input meters' peaks and multiply the lanes by the gain reduction, in their own pass.
    EnvelopeFollowerCoreAnalog* cores[3]{};
    EnvelopeFollowerCoreAnalog::Extras extras[3];
    for (int first = 0; first < count; first += 3)
    {
        const auto group = std::min (3, count - first);
        for (int f = 0; f < group; ++f)
        {
            auto& follower = *followers[first + f];
            cores[f] = static_cast<EnvelopeFollowerCoreAnalog*> (follower.m_core.get());
            extras[f].gainLane = follower.m_setup.lane->data();
            extras[f].peaks[0] = follower.m_peaks[0];
            extras[f].peaks[1] = follower.m_peaks[1];
            extras[f].decay = follower.meterDecay();
        }
        EnvelopeFollowerCoreAnalog::processTogether (cores, extras, group, n);
        for (int f = 0; f < group; ++f)
        {
            auto& follower = *followers[first + f];
            follower.m_peaks[0] = extras[f].peaks[0];
            follower.m_peaks[1] = extras[f].peaks[1];
            follower.publishInputMeters();
            if (follower.m_setup.meters != nullptr)
                follower.m_setup.meters->meters[2].updateMinimum (extras[f].least);
        }
    }
}

bool EnvelopeFollowerProcessorKestrelon::beginChunk (int n, const StereoPort* bandInput) noexcept
{
    if (bandInput != nullptr)
        m_setup.bandInput = bandInput;
    const bool active = isActive();
    // A follower switched on starts where it would stand, as one that joins with its module does.
    if (active && ! m_wasActive)
        m_joining = true;
    m_wasActive = active;
    if (const auto* recent = m_setup.recentInput;
        recent == nullptr || recent->isInterrupted() || recent->getChunkStart() != m_chunkSeen)
    {
        m_chunkSeen = recent != nullptr && ! recent->isInterrupted() ? recent->getChunkStart() : -1;
        m_rangeOffset = 0;
    }
    const bool joined = active && std::exchange (m_joining, false) && startWarming (n);
    const bool warming = active && (joined || m_warmedUpTo >= 0) && continueWarming (n);
    m_rangeOffset += n;
    const bool monitored = isMonitored();
    const bool shown = isDisplayed();
    if (active || monitored || shown)
    {
        fetchInput (n);
        if (shown)
            writeTraces (n);
        if (monitored)
            m_setup.monitor->writeMonitoredSignal (m_detector.getChannel (0), m_detector.getChannel (1), n);
    }
    if (! active)
    {
        resetMeters();
        return false;
    }

    m_setup.lane->expand (n);
    if (warming)
    {
        applyWarmingLevel (n);
        return false;
    }
    m_coreOutput.setVarying (true);
    // The analog cores take the input peaks in their own pass (runAnalogCores); the detector is the same.
    if (! m_analog)
        updateInputMeters (n);
    if (usesThresholdGate())
        applyThresholdGate (n);
    prepareCore (n);
    return true;
}

void EnvelopeFollowerProcessorKestrelon::prepareTraceDelay()
{
    if (m_traceDelay == nullptr && m_setup.module != nullptr && m_setup.module->hasLatency())
        m_traceDelay =
            std::make_unique<LatencyCompensationDelay> (this, SampleDelay::Ports{}, m_setup.module, m_sampleRate);
}

bool EnvelopeFollowerProcessorKestrelon::isDisplayed() const noexcept
{
    if (m_setup.oscilloscope == nullptr || m_setup.selection == nullptr)
        return false;
    const auto selected = m_setup.selection->getSelectedSection();
    if (static_cast<int> (selected.flexerId) != m_setup.flexerId
        || selected.localSectionIndex != m_setup.row->sectionId.localSectionIndex)
        return false;

    // The band the editor shows: an outer band whose split is off is part of the middle one.
    auto band = m_crossover.selectedBand != nullptr ? m_crossover.selectedBand->getValueIndex() : 1;
    if ((band == 0 && ! Bandsplit::isLowOn (m_crossover)) || (band == 2 && ! Bandsplit::isHighOn (m_crossover)))
        band = 1;
    return band == m_setup.band;
}

void EnvelopeFollowerProcessorKestrelon::writeTraces (int n) noexcept
{
    BandPortOps::copy (m_trace, m_detector, n);
    m_trace.expand (n);
    const auto latency = m_setup.module != nullptr ? m_setup.module->getLatency() : 0;
    if (latency > 0 && m_traceDelay != nullptr)
    {
        m_traceDelay->setDelays (latency, latency);
        LatencyCompensationDelay::processPort (*m_traceDelay, m_trace, n);
    }
    m_setup.oscilloscope->writeLayer (OscilloscopeProcessor::followerLayer, m_trace, n);
}

const StereoPort& EnvelopeFollowerProcessorKestrelon::getInputSource() const noexcept
{
    const auto& state = *m_setup.state;
    if (m_setup.sidechain != nullptr && state.useSidechain.getValue())
        return *m_setup.sidechain;
    return state.filterSetupIsFree.getValue() ? *m_setup.moduleInput : *m_setup.bandInput;
}

void EnvelopeFollowerProcessorKestrelon::fetchInput (int n) noexcept
{
    const auto& source = getInputSource();
    if (source.isVarying())
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (source.getChannel (c), n, m_detector.getChannel (c));
        m_detector.setVarying (true);
    }
    else
    {
        m_detector.setConstant (0.0f);
        m_detector.getChannel (0)[0] = source.getChannel (0)[0];
        m_detector.getChannel (1)[0] = source.getChannel (1)[0];
    }
    m_detector.expand (n);
    filterInput (n);
}

void EnvelopeFollowerProcessorKestrelon::filterInput (int n) noexcept
{
    const auto& state = *m_setup.state;
    if (! state.filterSetupIsFree.getValue())
    {
        // The band input is band-limited already; a sidechain is split at the module's own crossover frequencies.
        if (m_setup.sidechain != nullptr && state.useSidechain.getValue())
            splitSidechain (n);
        return;
    }

    const auto hp = std::min (0.95f, state.hpCutoff.getValue());
    const auto lp = std::max (state.lpCutoff.getValue(), hp + 0.05f);
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool highpass = pass == 0;
        if (highpass ? ! (hp > 0.0f) : ! (lp < 1.0f))
            continue;
        const auto b = EnvelopeFollowerProcessorDetail::onePoleGain (highpass ? hp : lp, m_sampleRate);
        for (int c = 0; c < 2; ++c)
        {
            auto* samples = m_detector.getChannel (c);
            auto& stages = m_filters[pass][c];
            for (int i = 0; i < n; ++i)
            {
                auto x = samples[i];
                for (auto& s : stages)
                {
                    const auto v = (x - s) * b;
                    const auto y = s + v;
                    s = y + v;
                    x = highpass ? x - y : y;
                }
                samples[i] = x;
            }
        }
    }
}

void EnvelopeFollowerProcessorKestrelon::splitSidechain (int n) noexcept
{
    if (m_split == nullptr)
        return;

    m_split->beginRun();
    m_split->processMode0 (n);
    m_split->endRun();

    const auto& band = m_splitBands[static_cast<size_t> (std::clamp (m_setup.band, 0, 2))];
    if (band.isVarying())
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (band.getChannel (c), n, m_detector.getChannel (c));
        m_detector.setVarying (true);
    }
    else
    {
        const auto value = band.getChannel (0)[0];
        m_detector.setConstant (value);
        m_detector.expand (n);
    }
}

bool EnvelopeFollowerProcessorKestrelon::usesThresholdGate() const noexcept
{
    if (m_analog)
        return false;
    const auto mode = static_cast<int> (m_setup.state->mode.getValue());
    return mode == 0 || mode == 1;
}

void EnvelopeFollowerProcessorKestrelon::applyThresholdGate (int n) noexcept
{
    const auto& threshold = m_setup.envelopePorts[0].buffer;
    for (int c = 0; c < 2; ++c)
    {
        auto* samples = m_detector.getChannel (c);
        for (int i = 0; i < n; ++i)
        {
            const auto x = std::abs (samples[i]);
            samples[i] = x >= EnvelopeFollowerProcessorDetail::portValue (threshold, i) ? x : 0.0f;
        }
    }
}

float EnvelopeFollowerProcessorKestrelon::meterDecay() const noexcept
{
    // The held peak falls to 1/12 per second.
    return static_cast<float> (std::pow (1.0 / 12.0, 1.0 / m_sampleRate));
}

void EnvelopeFollowerProcessorKestrelon::updateInputMeters (int n) noexcept
{
    const auto decay = meterDecay();
    // Both channels in one loop, so that their two running peaks overlap.
    const auto* left = m_detector.getChannel (0);
    const auto* right = m_detector.getChannel (1);
    auto leftPeak = m_peaks[0], rightPeak = m_peaks[1];
    for (int i = 0; i < n; ++i)
    {
        leftPeak = std::max (std::abs (left[i]), leftPeak * decay);
        rightPeak = std::max (std::abs (right[i]), rightPeak * decay);
    }
    m_peaks[0] = leftPeak;
    m_peaks[1] = rightPeak;
    publishInputMeters();
}

void EnvelopeFollowerProcessorKestrelon::publishInputMeters() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const auto peak = m_peaks[c];
        if (m_setup.meters != nullptr)
            m_setup.meters->meters[static_cast<size_t> (c)].updateMaximum (
                m_analog ? 6.0f * std::log2 (std::max (1.0e-12f, peak)) : peak);
    }
}

void EnvelopeFollowerProcessorKestrelon::prepareCore (int n) noexcept
{
    const auto& state = *m_setup.state;
    m_holdSeconds = holdSeconds (state.hold.getValue());
    m_attackSeconds = attackSeconds (state.attack.getValue());
    m_releaseSeconds = releaseSeconds (state.release.getValue(), m_analog);
    m_autoRelease = state.autoRelease.getValue();

    if (m_analog)
    {
        const auto& threshold = m_setup.envelopePorts[0].buffer;
        const auto& amount = m_setup.envelopePorts[1].buffer;
        const auto slopeOf = [] (float a) { return 1.0f - (1.0f - std::min (0.99f, 1.0f - a)); };
        if (threshold.isVarying())
        {
            for (int i = 0; i < n; ++i)
                m_coreThreshold[i] = 60.0f * threshold[i] - 60.0f;
            m_coreThreshold.setVarying (true);
        }
        else
        {
            m_coreThreshold.setConstant (60.0f * threshold[0] - 60.0f);
        }
        if (amount.isVarying())
        {
            for (int i = 0; i < n; ++i)
                m_coreSlope[i] = slopeOf (amount[i]);
            m_coreSlope.setVarying (true);
        }
        else
        {
            m_coreSlope.setConstant (slopeOf (amount[0]));
        }
    }
    else
    {
        m_coreThreshold.setConstant (0.0f);
        m_coreSlope.setConstant (1.0f);
    }
}

void EnvelopeFollowerProcessorKestrelon::applyToLane (int n) noexcept
{
    using EnvelopeFollowerProcessorDetail::portValue;
    auto* lane = m_setup.lane->data();
    const auto* e = m_coreOutput.data();
    const auto& offset = m_setup.envelopePorts[2].buffer;
    const auto a = m_setup.envelopePorts[1].source != nullptr ? m_setup.envelopePorts[1].source->getValue() : 1.0f;
    const auto k = getDepthFactor();
    auto* meter = m_setup.meters != nullptr ? &m_setup.meters->meters[2] : nullptr;

    // Analog followers multiply their lanes by the gain reduction in the cores' own pass (runAnalogCores).
    if (m_analog)
        return;

    const auto mode = static_cast<int> (m_setup.state->mode.getValue());
    const auto& row = *m_setup.row;
    if (mode == 0 && row.envelopeModeFollow)
    {
        float least = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const auto w = std::max (0.0f, 1.0f - e[i] * (1.0f - a) * k);
            lane[i] = w * lane[i] + (2.0f * portValue (offset, i) - 1.0f);
            least = std::min (least, 2.0f * (w - 1.0f));
        }
        if (meter != nullptr)
            meter->updateMinimum (least);
    }
    else if (mode == 0)
    {
        float most = 0.0f, least = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const auto added = (2.0f * a - 1.0f) * k * e[i];
            const auto q = lane[i];
            lane[i] = q + std::clamp ((2.0f * portValue (offset, i) - 1.0f) + added, -q, 1.0f - q);
            most = std::max (most, 2.0f * added);
            least = std::min (least, 2.0f * added);
        }
        if (meter != nullptr)
        {
            if (std::abs (most) > std::abs (least))
                meter->updateMaximum (most);
            else
                meter->updateMinimum (least);
        }
    }
    else if (mode == 1)
    {
        float most = 0.0f;
        const auto centre = row.envelopeMultiplyAroundCentre ? 0.5f : 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const auto w = e[i] * a * k;
            lane[i] = (lane[i] - centre) * w + (2.0f * portValue (offset, i) - 1.0f) + centre;
            most = std::max (most, w);
        }
        if (meter != nullptr)
            meter->updateMaximum (most);
    }
}

void EnvelopeFollowerProcessorKestrelon::resetMeters() noexcept
{
    if (m_setup.meters != nullptr)
        m_setup.meters->reset();
}

int EnvelopeFollowerProcessorKestrelon::warmFrames() const noexcept
{
    // The release takes a core's level down by e^(ln 2 k / m) per release time: ln 100 of it is a hundredth.
    const auto k = m_analog ? EnvelopeFollowerCoreAnalog::k : EnvelopeFollowerCoreProportional::k;
    const auto m = m_analog ? EnvelopeFollowerCoreAnalog::m : EnvelopeFollowerCoreProportional::m;
    const auto perRelease = -k * std::log (2.0f) / m;
    // With auto release the slow release is half a second longer.
    const auto release = m_releaseSeconds + (m_autoRelease ? 0.5f : 0.0f);
    const auto seconds = m_holdSeconds + m_attackSeconds + release * std::log (100.0f) / perRelease;
    return (int) std::ceil (std::clamp ((double) seconds, 0.0, warmSeconds) * m_sampleRate);
}

bool EnvelopeFollowerProcessorKestrelon::startWarming (int n) noexcept
{
    const auto* recent = m_setup.recentInput;
    const auto& state = *m_setup.state;
    // A play from a stop starts from silence, as before; the sidechain is not kept.
    if (recent == nullptr || recent->isInterrupted() || (m_setup.sidechain != nullptr && state.useSidechain.getValue()))
        return false;
    // The recent input is what the first module hears: a later one hears the modules before it (an echo's repeats
    // behind a Time module), which the chain's input would only stand in for.
    if (m_setup.modulesBefore != nullptr && *m_setup.modulesBefore > 0)
        return false;
    // The recent input is the whole signal: a band of a split module hears only its part of it.
    if (! state.filterSetupIsFree.getValue() && (Bandsplit::isLowOn (m_crossover) || Bandsplit::isHighOn (m_crossover)))
        return false;
    prepareCore (n);
    const auto end = recent->getChunkStart() + m_rangeOffset;
    const auto from = std::max (recent->getStart(), end - warmFrames());
    if (from >= end)
        return false;
    // The core starts over from silence where the history it follows begins.
    for (auto& filter : m_filters)
        for (auto& channel : filter)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
    m_core->reset();
    m_warmedUpTo = from;
    return true;
}

bool EnvelopeFollowerProcessorKestrelon::continueWarming (int n) noexcept
{
    const auto* recent = m_setup.recentInput;
    const auto& state = *m_setup.state;
    const auto end = recent->getChunkStart() + m_rangeOffset;

    // The settings as they stand at this chunk's start hold for the past too.
    prepareCore (n);
    const auto threshold = m_coreThreshold[0];
    const auto slope = m_coreSlope[0];
    const auto gate = m_setup.envelopePorts[0].buffer[0];
    const bool gated = usesThresholdGate();
    // A hold's window costs the core ten times a plain step: the core holds only the frames its window still sees at
    // the end, and the older past goes through it unheld (its peaks are then released up to a hold's time sooner).
    const auto hold = m_holdSeconds;
    const auto holdFrames = (std::int64_t) (hold * m_sampleRate);
    const auto heldFrom = holdFrames >= 1 ? end - holdFrames - 1 : end;
    auto budget = (std::int64_t) n * warmRate;
    while (m_warmedUpTo < end)
    {
        const auto at = m_warmedUpTo;
        const bool held = at >= heldFrom;
        const auto cost = held ? heldWarmCost : 1;
        const auto count = (int) std::min<std::int64_t> ({ maxBlockSize, (held ? end : heldFrom) - at, budget / cost });
        if (count <= 0)
            break;
        if (! recent->copyAsHeard (at, at + count, m_detector.getChannel (0), m_detector.getChannel (1)))
        {
            // The history went (a stop, a preparation): the follower goes on from where it stands.
            m_holdSeconds = hold;
            m_warmedUpTo = -1;
            return false;
        }
        m_detector.setVarying (true);
        if (state.filterSetupIsFree.getValue())
            filterInput (count);
        if (gated)
            for (int c = 0; c < 2; ++c)
            {
                auto* samples = m_detector.getChannel (c);
                for (int i = 0; i < count; ++i)
                {
                    const auto x = std::abs (samples[i]);
                    samples[i] = x >= gate ? x : 0.0f;
                }
            }
        m_coreThreshold.setConstant (threshold);
        m_coreSlope.setConstant (slope);
        m_coreOutput.setVarying (true);
        m_holdSeconds = held ? hold : 0.0f;
        m_core->process (count);
        m_warmedUpTo = at + count;
        budget -= count * cost;
    }
    m_holdSeconds = hold;
    if (m_warmedUpTo < end)
        return true;
    m_warmedUpTo = -1;
    return false;
}

void EnvelopeFollowerProcessorKestrelon::applyWarmingLevel (int n) noexcept
{
    // Until the core has caught up with the chunk, the lane takes the level it has reached.
    const auto level = m_core->getOutputLevel();
    if (m_analog)
    {
        const auto gain = std::exp2 (-level / 6.0f);
        auto* lane = m_setup.lane->data();
        for (int i = 0; i < n; ++i)
            lane[i] *= gain;
        return;
    }
    m_coreOutput.setConstant (level);
    m_coreOutput.expand (n);
    applyToLane (n);
}

void EnvelopeFollowerProcessorKestrelon::reset() noexcept
{
    m_joining = true;
    m_warmedUpTo = -1;
    for (auto& filter : m_filters)
        for (auto& channel : filter)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
    m_peaks[0] = m_peaks[1] = 0.0f;
    m_core->reset();
    if (m_split != nullptr)
        m_split->forgetRuns();
}

void EnvelopeFollowerProcessorKestrelon::placeAt (std::int64_t frame) noexcept
{
    if (const auto* recent = m_setup.recentInput; recent != nullptr && ! recent->isInterrupted())
    {
        m_chunkSeen = recent->getChunkStart();
        m_rangeOffset = frame - m_chunkSeen;
    }
}

//==============================================================================
EnvelopeFollowerBandSlot::EnvelopeFollowerBandSlot() = default;

EnvelopeFollowerBandSlot::~EnvelopeFollowerBandSlot()
{
    for (auto band = m_bands.rbegin(); band != m_bands.rend(); ++band)
        while (! band->empty())
            band->pop_back();
}

void EnvelopeFollowerBandSlot::add (int band, std::unique_ptr<EnvelopeFollowerProcessorKestrelon> follower)
{
    if (band >= 0 && band < 3)
        m_bands[static_cast<size_t> (band)].push_back (std::move (follower));
}

void EnvelopeFollowerBandSlot::prepareBands (const StereoPort* const (&bandInputs)[3], int numSamples) noexcept
{
    m_ranAhead = {};
    m_ranAheadInput = {};
    // The i-th followers of the bands run together, as long as at least two of them can run ahead.
    size_t most = 0;
    for (const auto& band : m_bands)
        most = std::max (most, band.size());
    most = std::min<size_t> (most, 64);
    for (size_t i = 0; i < most; ++i)
    {
        EnvelopeFollowerProcessorKestrelon* followers[3]{};
        const StereoPort* inputs[3]{};
        int bands[3]{};
        int count = 0;
        for (int band = 0; band < 3; ++band)
        {
            const auto& list = m_bands[static_cast<size_t> (band)];
            if (bandInputs[band] != nullptr && i < list.size() && list[i]->canRunAhead())
            {
                followers[count] = list[i].get();
                inputs[count] = bandInputs[band];
                bands[count++] = band;
            }
        }
        if (count < 2)
            continue;
        EnvelopeFollowerProcessorKestrelon::processTogether (followers, inputs, count, numSamples);
        for (int f = 0; f < count; ++f)
        {
            m_ranAhead[static_cast<size_t> (bands[f])] |= std::uint64_t{ 1 } << i;
            m_ranAheadInput[static_cast<size_t> (bands[f])] = inputs[f];
        }
    }
}

void EnvelopeFollowerBandSlot::processBand (int band, const StereoPort& bandInput, int numSamples) noexcept
{
    if (band < 0 || band > 2)
        return;
    const auto b = static_cast<size_t> (band);
    const auto ranAhead = m_ranAhead[b];
    // The chain hands the band the same input it gave to prepareBands.
    jassert (ranAhead == 0 || m_ranAheadInput[b] == &bandInput);
    m_ranAhead[b] = 0;
    const auto& followers = m_bands[b];
    for (size_t i = 0; i < followers.size(); ++i)
        if (i >= 64 || (ranAhead & (std::uint64_t{ 1 } << i)) == 0)
            followers[i]->process (numSamples, &bandInput);
}

void EnvelopeFollowerBandSlot::reset() noexcept
{
    m_ranAhead = {};
    for (auto& band : m_bands)
        for (auto& follower : band)
            follower->reset();
}

void EnvelopeFollowerBandSlot::clearTail() noexcept
{
    for (auto& band : m_bands)
        for (auto& follower : band)
            follower->clearTail();
}
