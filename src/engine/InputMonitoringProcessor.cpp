#include "engine/InputMonitoringProcessor.h"

#include "state/StateModelModifier.h"

InputMonitoringProcessor::InputMonitoringProcessor (const ServiceProvider& services,
                                                    juce::AudioProcessor& processor,
                                                    InputMonitoringStateModel& state)
    : AudioNode (services)
    , m_processor (&processor)
    , m_state (&state)
    , m_delay (std::make_unique<LatencyCompensationDelay> (
          this, SampleDelay::Ports{}, delayExtraSamples, delaySeconds, 44100.0))
    , m_offlineCopy (std::make_unique<InputMonitoringStateModel>())
{
    // Both member lists are built on first use: build them here, not on the audio thread.
    m_state->getMemberModels();
    m_offlineCopy->getMemberModels();
}

InputMonitoringProcessor::~InputMonitoringProcessor() = default;

void InputMonitoringProcessor::prepare (const juce::AudioProcessor::BusesLayout& layout,
                                        double sampleRate,
                                        int maximumBlockSize)
{
    m_cachedLayout = layout;
    m_delay->sampleRateChanged (sampleRate);
    const auto channels = std::max (2, m_cachedLayout.getMainOutputChannels());
    m_monitorBuffer.setSize (channels, std::max (1, maximumBlockSize), false, true, false);
    m_monitorBuffer.clear();
    m_writePosition = 0;
}

void InputMonitoringProcessor::switchOffForOfflineRendering()
{
    // One assignment of a changed copy, so the audio side's default change kind applies and the message side
    // learns that monitoring is off.
    auto& typed = *m_offlineCopy;
    StateUpdateContext copyContext;
    typed.getDirectModifier()->assign (*m_state, copyContext);
    typed.mode.set (InputMonitoringMode::off);

    if (auto* modifier = m_state->getCurrentModifier())
    {
        StateUpdateContext context;
        modifier->assign (typed, context);
    }
}

void InputMonitoringProcessor::clearMonitorBuffer() noexcept
{
    if (! m_monitorBuffer.hasBeenCleared())
        m_monitorBuffer.clear();
}

void InputMonitoringProcessor::beginBlock (const juce::AudioBuffer<float>& host) noexcept
{
    if (m_processor->isNonRealtime() && m_state->getMode() != 0)
        switchOffForOfflineRendering();

    const auto mode = m_state->getMode();
    if (mode == 0)
        return;

    const auto numSamples = host.getNumSamples();
    const auto channels = std::max (2, m_cachedLayout.getMainOutputChannels());
    // Reserved in prepare(); a host block larger than announced grows the buffer once.
    m_monitorBuffer.setSize (channels, numSamples, false, false, true);
    m_monitorBuffer.clear();
    m_writePosition = 0;

    if (mode != 1)
        return; // the monitored envelope follower fills the buffer during the chunks

    const auto source = m_state->getSource();
    const auto& inputs = m_cachedLayout.inputBuses;
    if (source < 0 || source >= m_processor->getBusCount (true) || source >= inputs.size()
        || inputs.getReference (source).size() == 0)
        return;

    int offset = 0;
    for (int bus = 0; bus < source; ++bus)
        offset += inputs.getReference (bus).size();

    const auto& bus = inputs.getReference (source);
    auto left = bus.getChannelIndexForType (juce::AudioChannelSet::left);
    auto right = bus.getChannelIndexForType (juce::AudioChannelSet::right);
    if (left < 0)
        left = right = bus.getChannelIndexForType (juce::AudioChannelSet::centre);

    if (left < 0 || right < 0 || offset + std::max (left, right) >= host.getNumChannels())
        return;

    m_monitorBuffer.copyFrom (0, 0, host, offset + left, 0, numSamples);
    m_monitorBuffer.copyFrom (1, 0, host, offset + right, 0, numSamples);
    m_writePosition = numSamples;
}

void InputMonitoringProcessor::writeMonitoredSignal (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return;

    // A write past the block is clipped: at most the block's length is monitored.
    const auto room = m_monitorBuffer.getNumSamples() - m_writePosition;
    const auto count = std::min (numSamples, room);
    if (count <= 0)
        return;

    const auto difference = m_totalLatency - m_tapLatency;
    const auto delay = difference < 1 ? 0 : difference;
    m_delay->setDelays (delay, delay);

    LatencyCompensationDelay::processInto (*m_delay,
                                           left,
                                           right != nullptr ? right : left,
                                           m_monitorBuffer.getWritePointer (0, m_writePosition),
                                           m_monitorBuffer.getWritePointer (1, m_writePosition),
                                           count);
    m_writePosition += count;
}

void InputMonitoringProcessor::replaceOutput (juce::AudioBuffer<float>& host) noexcept
{
    if (m_state->getMode() == 0 || m_cachedLayout.outputBuses.isEmpty() || host.getNumSamples() == 0)
        return;

    const auto outputs = m_cachedLayout.getMainOutputChannels();
    if (outputs <= 0)
        return;

    const auto numSamples = std::min (host.getNumSamples(), m_monitorBuffer.getNumSamples());
    for (int c = 0; c < outputs && c < host.getNumChannels(); ++c)
    {
        if (m_monitorBuffer.hasBeenCleared() || c >= m_monitorBuffer.getNumChannels())
            host.clear (c, 0, host.getNumSamples());
        else
            host.copyFrom (c, 0, m_monitorBuffer, c, 0, numSamples);
    }
}
