#include "modules/reverb/ReverbFlexerModulation.h"

#include "core/ServiceProvider.h"
#include "dsp/RingBuffer.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "dsp/TransportInputs.h"
#include "engine/RecentInput.h"
#include "engine/SharedObjects.h"
#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"
#include "modules/LaneGain.h"

#include <algorithm>
#include <cmath>
#include <optional>

ReverbFlexerModulation::ReverbFlexerModulation (const AudioNode* parent,
                                                const BandPorts& ports,
                                                ReverbFlexerBandState& band,
                                                const TransportInputs& transport,
                                                Disposer* disposer,
                                                int bandIndex,
                                                const BandSplitState& split)
    : AudioClient (parent, AudioClient::Ports{ ports.signal })
    , m_bandPorts (ports)
    , m_clearTailAtZeroOutput (band.clearTailAtZeroOutput)
    , m_band (band)
    , m_split (split)
    , m_transport (transport)
    , m_bandIndex (bandIndex)
{
    const auto& services = getServiceProvider();
    m_pluginState = dynamic_cast<PluginState*> (services.findService<PluginStateBase> (ServiceDomain::audio));
    m_shared = services.findService<SharedObjects> (ServiceDomain::shared);
    if (m_shared != nullptr)
        m_display = std::make_unique<OscilloscopeLayerProcessor> (m_shared->traces[SharedObjects::reverbDisplayTrace]);
    m_stretchListener = band.stretchFactor.createFunctionListener ([this] { m_displayScaleChanged = true; });
    m_lastResponse = band.impulseResponse.getValue().get();
    m_responseListener = band.impulseResponse.createFunctionListener (
        [this]
        {
            const auto& shared = m_band.impulseResponse.getValue();
            if (shared.get() == m_lastResponse)
                return;
            m_lastResponse = shared.get();
            restartDisplay();
            // A room that plays on into the response of a switch plays it as if its document had been playing: the
            // response comes with the ringing of what was playing, and the band takes the past up as a joining band
            // does (its convolution would ring the new response over what the old one heard, through the old Send).
            if (shared != nullptr && shared->getWarmTail() != nullptr && ! m_joinPending)
                m_rejoinPending = true;
        });

    m_width.setConstant (0.5f);
    ConvolutionReverb::Ports engine;
    engine.delaySync = &band.delaySync;
    engine.delayTime = &band.delayTime;
    engine.width = &m_width;
    m_warmGain.setConstant (1.0f);
    engine.warmGain = &m_warmGain;
    m_engine = std::make_unique<ConvolutionReverb> (this, AudioClient::Ports{ &m_work }, engine, transport, disposer);
    // The three bands' six channels place their long transforms apart, so that no block carries more than one.
    m_engine->getConvolution().setScheduleSlots (2 * bandIndex, 6);
    m_transfers = std::make_unique<ConvolutionReverbTransfers> (*m_engine, band.impulseResponse, band.delayBuffer);
    // A room that leaves with a switch plays on to the take: the new document takes its response and its ring away
    // in the first parts of the take-over, and the room rings on with them until then.
    m_transfers->deferWithdrawals (disposer);
}

ReverbFlexerModulation::~ReverbFlexerModulation()
{
    m_responseListener.reset();
    m_stretchListener.reset();
    m_transfers.reset();
    m_engine.reset();
}

void ReverbFlexerModulation::runEngine (int start, int n) noexcept
{
    if (n <= 0)
        return;
    auto& band = *m_bandPorts.signal;
    // The band buffer is varying here whenever a block is cut; an uncut constant block goes in as it is.
    if (band.isVarying())
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (band.getChannel (c) + start, n, m_work.getChannel (c));
        m_work.setVarying (true);
    }
    else
    {
        m_work.setConstant (band.getChannel (0)[0]);
    }

    if (m_bandPorts.width != nullptr)
    {
        const auto& width = *m_bandPorts.width;
        if (width.isVarying())
        {
            std::copy_n (width.data() + start, n, m_width.data());
            m_width.setVarying (true);
        }
        else
        {
            m_width.setConstant (width[0]);
        }
    }

    // A joining band's ringing over its past input sounds at the Send as it stands now: the Send it heard that input
    // through is not kept, and a held or settled Send is the same.
    if (const auto* send = m_bandPorts.send; send != nullptr && send->isVarying())
    {
        std::copy_n (send->data() + start, n, m_warmGain.data());
        m_warmGain.setVarying (true);
    }
    else
    {
        m_warmGain.setConstant (send != nullptr ? (*send)[0] : 1.0f);
    }

    m_engine->process (n);

    if (m_work.isVarying())
    {
        band.expand (start + n);
        for (int c = 0; c < 2; ++c)
            std::copy_n (m_work.getChannel (c), n, band.getChannel (c) + start);
    }
    else
    {
        band.setConstant (m_work.getChannel (0)[0]);
    }
}

void ReverbFlexerModulation::process (int numSamples) noexcept
{
    auto* band = m_bandPorts.signal;
    if (band == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (n == 0)
        return;

    const bool takingSwitch = m_bandPorts.takingSwitch != nullptr && *m_bandPorts.takingSwitch;
    if (! takingSwitch)
        m_transfers->applyWithdrawals();
    if (m_rejoinPending || m_joinedInTakeOver)
    {
        // Only where the ringing reaches the band's next input: otherwise (stopped, or too long a gap since the
        // restore) the room plays on with what it heard, as before. Inside a switch's take-over a room that plays on
        // into a new room takes it up as soon as it can (the gap only grows); the first block after it starts a band
        // that joined inside it again, and also one that found no ringing to play: what it gave its pre-delay went
        // through a Send partly the old document's.
        const bool fits = fitWarmTail (getInputEnd()).has_value();
        if (! takingSwitch)
        {
            const bool again = fits || (m_joinedInTakeOver && ! m_joinRang);
            m_rejoinPending = false;
            m_joinedInTakeOver = false;
            if (again)
                reset();
        }
        else if (m_rejoinPending && fits)
        {
            reset();
        }
    }
    // A band that joins inside a switch's take-over joins at once, so that its room rings on at the switch's floor
    // (a silent input leaves nothing else to hear there), and starts again with the whole document: until the
    // switch is taken whole its Send and the modules before it are partly the old document's, and a fill scaled now
    // would keep their level. Both joins take the same ringing from the same place of it, so the room rings on
    // across the second one.
    if (m_joinPending && takingSwitch)
        m_joinedInTakeOver = true;
    if (m_joinPending)
        takeRecentInput();
    if (m_bandPorts.send != nullptr)
        multiplyBlockByLane (*band, *m_bandPorts.send, n);
    if (m_heldWithoutSend > 0)
    {
        // What a reset gave the pre-delay went in unsent: it takes this block's first send, as it would have.
        if (auto* ring = m_engine->getRing(); ring != nullptr && m_bandPorts.send != nullptr)
        {
            const float send = (*m_bandPorts.send)[0];
            const int mask = ring->getMask();
            for (float* channel : { ring->getLeft(), ring->getRight() })
                if (channel != nullptr)
                    for (int k = 1; k <= m_heldWithoutSend; ++k)
                        channel[(size_t) ((ring->writePosition - k) & mask)] *= send;
        }
    }
    if (m_warmTail != nullptr)
    {
        m_engine->warmUp (m_warmTail, m_warmOffset, m_warmMissed, m_heldWithoutSend);
        m_warmTail.reset();
    }
    m_heldWithoutSend = 0;
    feedDisplay (n);

    const auto* volume = m_bandPorts.volume;
    const auto* markers = m_bandPorts.volumeMarkers;
    if (m_clearTailAtZeroOutput.getValue() && markers != nullptr && markers->isVarying() && volume != nullptr)
    {
        // Cut the block where the Volume LFO restarts and drop the tail there: faded while it is still heard, at
        // once when the output was (nearly) closed anyway.
        band->expand (n);
        int from = 0;
        for (int i = 0; i < n; ++i)
        {
            if ((*markers)[i] < -5.0f)
            {
                runEngine (from, i - from);
                from = i;
                restartDisplay();
                const bool fade = m_previousVolume >= 0.01f;
                m_engine->getConvolution().getChannel (0).startFade (fade);
                m_engine->getConvolution().getChannel (1).startFade (fade);
            }
            m_previousVolume = volume->isVarying() ? (*volume)[i] : (*volume)[0];
        }
        runEngine (from, n - from);
    }
    else
    {
        runEngine (0, n);
        if (volume != nullptr)
            m_previousVolume = volume->isVarying() ? (*volume)[n - 1] : (*volume)[0];
    }

    if (volume != nullptr)
        multiplyBlockByLane (*band, *volume, n);
}

void ReverbFlexerModulation::reset() noexcept
{
    m_engine->reset();
    restartDisplay();
    m_previousVolume = 1.0f;
    m_heldWithoutSend = 0;
    m_warmTail = nullptr;
    m_joinPending = true;
    m_rejoinPending = false;
    m_joinedInTakeOver = false;
}

void ReverbFlexerModulation::takeRecentInput() noexcept
{
    // A band that joins while the transport plays (a switch brings the module in) gives its pre-delay the chain's input
    // of the last moments, which every band's room hears whole, so that the room does not stay silent for its
    // pre-delay; a play from a stop, whose stretch begins anew, starts empty as before. The block's send scales it.
    m_joinPending = false;
    m_joinRang = false;
    auto* ring = m_engine->getRing();
    const auto* recent = m_bandPorts.recentInput;
    if (ring == nullptr || recent == nullptr || recent->isInterrupted())
        return;
    const auto wanted = (std::int64_t) std::ceil (m_engine->currentPreDelaySeconds() * m_transport.sampleRate) + 1;
    const auto end = getInputEnd();
    auto from = std::max (recent->getStart(),
                          end - std::min<std::int64_t> ({ wanted, RecentInput::catchUpFrames, ring->getSize() }));

    // A response prepared with the switch brings the room's ringing over the chain's input up to a cut (see
    // `ConvolutionWarmTail`): the tail then sounds from the first block as the room's own tail of what was playing.
    // The ring takes only what came after the cut, so that no input counts twice; what of it the pre-delay has
    // passed on by now the convolution takes at once. A gap too long for that starts the room empty, as before.
    if (const auto fit = fitWarmTail (end))
    {
        from = fit->cut;
        m_warmTail = m_band.impulseResponse.getValue()->getWarmTail();
        m_warmOffset = fit->offset;
        m_warmMissed = fit->missed;
    }

    if (from < end && recent->append (*ring, from, end))
    {
        m_heldWithoutSend = (int) (end - from);
        m_engine->resumeRing();
    }
    else if (m_warmTail != nullptr && from == end)
    {
        m_engine->resumeRing();
    }
    else
    {
        m_warmTail = nullptr;
    }
    m_joinRang = m_warmTail != nullptr;
}

std::int64_t ReverbFlexerModulation::getInputEnd() const noexcept
{
    // The band hears the chain's input through the latency of the modules before it (the Pitch module's 35 ms): what
    // it hears next begins that much before the range.
    const auto* recent = m_bandPorts.recentInput;
    return (recent != nullptr ? recent->getChunkStart() : 0)
           + (m_bandPorts.rangeStart != nullptr ? *m_bandPorts.rangeStart : 0)
           - (m_bandPorts.latencyBefore != nullptr ? *m_bandPorts.latencyBefore : 0);
}

std::optional<ReverbFlexerModulation::WarmFit> ReverbFlexerModulation::fitWarmTail (std::int64_t end) const noexcept
{
    const auto* ring = m_engine->getRing();
    const auto* recent = m_bandPorts.recentInput;
    const auto& response = m_band.impulseResponse.getValue();
    const auto* warm = response != nullptr ? response->getWarmTail().get() : nullptr;
    if (ring == nullptr || recent == nullptr || recent->isInterrupted() || warm == nullptr
        || warm->getSource() != recent || warm->getCut() < recent->getStart() || warm->getCut() > end)
        return std::nullopt;
    const auto delay = (std::int64_t) std::llround (m_engine->currentPreDelaySeconds() * m_transport.sampleRate);
    const auto missed = end - delay - warm->getCut();
    const auto offset = end - delay - (warm->getCut() - ConvolutionWarmTail::lead);
    const auto held = end - warm->getCut();
    if (missed > maxWarmCatchUp || offset < 0 || offset >= warm->getSize()
        || held > std::min<std::int64_t> (RecentInput::catchUpFrames, ring->getSize()))
        return std::nullopt;
    return WarmFit{ warm->getCut(), (int) offset, (int) std::max<std::int64_t> (0, missed) };
}

void ReverbFlexerModulation::restartDisplay() noexcept
{
    if (m_shared == nullptr || m_display == nullptr)
        return;
    m_display->m_position = 0.0f;
    m_display->m_column = -1;
    m_shared->traces[SharedObjects::reverbDisplayTrace].m_clear.store (true, std::memory_order_relaxed);
    m_shared->reverbDisplayRestart.store (true, std::memory_order_relaxed);
    m_shared->reverbPeakHold.reset (0.0f);
}

int ReverbFlexerModulation::getShownBand() const noexcept
{
    const auto selected = static_cast<int> (m_split.selectedBand.getValue());
    if (selected == 0 && ! (m_split.lowFrequencyParameter.getValue() > 0.0f))
        return 1;
    if (selected == 2 && ! (m_split.highFrequencyParameter.getValue() < 1.0f))
        return 1;
    return selected;
}

void ReverbFlexerModulation::feedDisplay (int n) noexcept
{
    if (m_display == nullptr || m_pluginState == nullptr)
        return;
    if (! m_pluginState->getMetaData().editorOpen.getValue()
        || m_pluginState->selectedSection.getValue().flexerId != ReverbFlexerId)
    {
        restartDisplay();
        return;
    }
    if (getShownBand() != m_bandIndex)
        return;
    const auto* response = m_band.impulseResponse.getValue().get();
    if (response == nullptr || ! (m_transport.sampleRate > 0.0))
        return;
    const double seconds = (double) response->getLength() / m_transport.sampleRate;
    if (! (seconds > 0.0))
        return;

    auto& band = *m_bandPorts.signal;
    band.expand (n);
    if (m_displayScaleChanged)
    {
        const float stretch = m_band.stretchFactor.getValue();
        const float scale = stretch == 0.5f ? 1.0f : std::exp2 (2.0f * stretch - 1.0f);
        m_display->rescale (scale / m_displayScale);
        m_displayScaleChanged = false;
        m_displayScale = scale;
    }
    m_display->m_frequency = (float) (1.0 / seconds);
    m_display->writePair (band.getChannel (0), band.getChannel (1), n, m_transport.sampleRate, true, false);

    if (const auto* volume = m_bandPorts.volume)
    {
        float peak = 0.0f;
        for (int i = 0, count = volume->isVarying() ? n : 1; i < count; ++i)
            peak = std::max (peak, std::abs ((*volume)[i]));
        m_shared->reverbPeakHold.updateMaximum (peak);
    }
}

void ReverbFlexerModulation::release() noexcept
{
    m_transfers->applyWithdrawals();
    m_engine->setImpulseResponse (nullptr);
}

void ReverbFlexerModulation::applyWithdrawals() noexcept
{
    m_transfers->applyWithdrawals();
}

void ReverbFlexerModulation::rebind() noexcept
{
    if (m_transfers != nullptr)
        m_transfers->impulseResponseTransferred();
}
