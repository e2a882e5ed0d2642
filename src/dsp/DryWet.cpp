#include "dsp/DryWet.h"

#include "dsp/AbstractBandFollower.h"
#include "dsp/BandPortOps.h"
#include "dsp/TransportInputs.h"

DryWet::DryWet (const AudioNode* parent,
                AudioClient& client,
                const MonoPort& mix,
                const MonoPort& mixScale,
                const TransportInputs& transport,
                Mode mode,
                AbstractBandFollower* follower,
                int band)
    : AudioClient (parent, client.getPorts())
    , m_mix (mix)
    , m_mixScale (mixScale)
    , m_client (client)
    , m_mode (mode)
    , m_follower (follower)
    , m_band (band)
{
    if (client.hasLatency())
        m_latencyDelay =
            std::make_unique<LatencyCompensationDelay> (this, SampleDelay::Ports{}, &client, transport.sampleRate);
}

DryWet::~DryWet() = default;

void DryWet::sampleRateChanged (double sampleRate)
{
    if (m_latencyDelay != nullptr)
        m_latencyDelay->sampleRateChanged (sampleRate);
}

void DryWet::reset() noexcept
{
    m_client.reset();
    if (m_latencyDelay != nullptr)
        m_latencyDelay->clear();
}

bool DryWet::skipsClient() const noexcept
{
    return ! m_runsWhenDry && ! m_client.hasLatency()
           && ((! m_mix.isVarying() && ! (m_mix[0] > 0.0f)) || (! m_mixScale.isVarying() && ! (m_mixScale[0] > 0.0f)));
}

void DryWet::process (int numSamples) noexcept
{
    auto* band = m_ports.audio;
    if (band == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (skipsClient())
    {
        // Fully dry: the band passes as it is and its client does not run.
        m_skipped = true;
        return;
    }
    if (m_skipped)
    {
        m_client.reset();
        m_skipped = false;
    }
    const int latency = m_client.getLatency();

    // Fully wet (the band mix constant at 1 and the master mix constant at 1 or above, under a law that then gives
    // wet x 1 + dry x 0): the wet signal is the band's output as it is, so the dry copy and the mix are skipped. The
    // latency delay still takes the dry signal, so that the dry lines up at once when the mix moves again.
    const bool fullyWet = m_mode != Mode::additive && ! m_mix.isVarying() && m_mix[0] == 1.0f
                          && ! m_mixScale.isVarying() && m_mixScale[0] >= 1.0f;
    if (m_latencyDelay != nullptr)
    {
        m_latencyDelay->setDelays (latency, latency);
        if (fullyWet)
        {
            LatencyCompensationDelay::feed (*m_latencyDelay, *band, n);
        }
        else if (band->isVarying())
        {
            // The delay reads the band and writes the dry copy in one pass.
            LatencyCompensationDelay::processInto (*m_latencyDelay,
                                                   band->getChannel (0),
                                                   band->getChannel (1),
                                                   m_dry.getChannel (0),
                                                   m_dry.getChannel (1),
                                                   n);
            m_dry.setVarying (true);
        }
        else
        {
            BandPortOps::copy (m_dry, *band, n);
            LatencyCompensationDelay::processPort (*m_latencyDelay, m_dry, n);
        }
    }
    else if (! fullyWet)
    {
        BandPortOps::copy (m_dry, *band, n);
    }

    if (m_follower != nullptr)
        m_follower->processBand (m_band, *band, n);
    m_client.process (n);
    if (! fullyWet)
        mix (*band, m_dry, n);
}

void DryWet::listen (int numSamples) noexcept
{
    auto* band = m_ports.audio;
    if (band == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (m_latencyDelay != nullptr)
    {
        const int latency = m_client.getLatency();
        m_latencyDelay->setDelays (latency, latency);
        LatencyCompensationDelay::feed (*m_latencyDelay, *band, n);
    }
    m_client.process (n);
}

namespace DryWetDetail
{
inline float mixSample (DryWet::Mode mode, float wet, float dry, float amount) noexcept
{
    switch (mode)
    {
        case DryWet::Mode::linear:
            return wet * amount + dry * (1.0f - amount);
        case DryWet::Mode::plateau:
            return wet * std::min (1.0f, 2.0f * amount) + dry * std::min (1.0f, 2.0f - 2.0f * amount);
        case DryWet::Mode::additive:
            return wet * amount + dry;
    }
    return wet;
}
} // namespace DryWetDetail

void DryWet::mix (StereoPort& wet, const StereoPort& dry, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);

    // The effective mix: the band mix scaled by the master mix unless the master mix is constant at 1 or above.
    const MonoPort* m = &m_mix;
    if (m_mixScale.isVarying() || m_mixScale[0] < 1.0f)
    {
        if (! m_mix.isVarying() && ! m_mixScale.isVarying())
            m_effectiveMix.setConstant (m_mix[0] * m_mixScale[0]);
        else if (! m_mix.isVarying() && m_mix[0] == 1.0f)
            m = &m_mixScale;
        else if ((! m_mix.isVarying() && m_mix[0] == 0.0f) || (! m_mixScale.isVarying() && m_mixScale[0] == 0.0f))
            m_effectiveMix.setConstant (0.0f);
        else
        {
            for (int i = 0; i < n; ++i)
                m_effectiveMix[i] = m_mix[m_mix.isVarying() ? i : 0] * m_mixScale[m_mixScale.isVarying() ? i : 0];
            m_effectiveMix.setVarying (true);
        }
        if (m != &m_mixScale)
            m = &m_effectiveMix;
    }

    // Two constant blocks under a constant mix stay one constant block.
    if (! wet.isVarying() && ! dry.isVarying() && ! m->isVarying())
    {
        const float value = DryWetDetail::mixSample (m_mode, wet.getChannel (0)[0], dry.getChannel (0)[0], (*m)[0]);
        wet.setConstant (value);
        return;
    }

    wet.expand (n);
    const bool mixVarying = m->isVarying();
    const bool dryVarying = dry.isVarying();
    // Constant inputs are read once: a store to the wet channel may alias them as far as the compiler knows.
    const float* amounts = m->data();
    const auto mixAll = [&] (auto law)
    {
        for (int c = 0; c < 2; ++c)
        {
            float* w = wet.getChannel (c);
            const float* d = dry.getChannel (c);
            if (mixVarying && dryVarying)
            {
                for (int i = 0; i < n; ++i)
                    w[i] = law (w[i], d[i], amounts[i]);
            }
            else if (mixVarying)
            {
                const float d0 = d[0];
                for (int i = 0; i < n; ++i)
                    w[i] = law (w[i], d0, amounts[i]);
            }
            else
            {
                const float a0 = amounts[0];
                for (int i = 0; i < n; ++i)
                    w[i] = law (w[i], d[i], a0);
            }
        }
    };
    // One loop per law, so the per-sample work has no branch on the mode.
    switch (m_mode)
    {
        case Mode::linear:
            mixAll ([] (float w, float d, float a) { return DryWetDetail::mixSample (Mode::linear, w, d, a); });
            break;
        case Mode::plateau:
            mixAll ([] (float w, float d, float a) { return DryWetDetail::mixSample (Mode::plateau, w, d, a); });
            break;
        case Mode::additive:
            mixAll ([] (float w, float d, float a) { return DryWetDetail::mixSample (Mode::additive, w, d, a); });
            break;
    }
}
