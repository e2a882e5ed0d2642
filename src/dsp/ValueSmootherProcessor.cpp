#include "dsp/ValueSmootherProcessor.h"

#include "core/ServiceProvider.h"

#include <algorithm>

ValueSmootherProcessor::ValueSmootherProcessor (const ServiceProvider& services, double sampleRate)
    : AudioNode (services)
    , m_sampleRate (sampleRate)
{
    followClock();
}

ValueSmootherProcessor::ValueSmootherProcessor (const AudioNode* parent, double sampleRate)
    : AudioNode (parent)
    , m_sampleRate (sampleRate)
{
    followClock();
}

void ValueSmootherProcessor::followClock()
{
    static const juce::Identifier clockName{ "AudioMath" };
    m_clock = dynamic_cast<SampleRateSource*> (
        getServiceProvider().findServiceWithIdentifier (ServiceDomain::shared, clockName));
    if (m_clock != nullptr)
        m_clock->followSampleRate (*this); // tells the current rate at once
}

ValueSmootherProcessor::~ValueSmootherProcessor()
{
    if (m_clock != nullptr)
        m_clock->stopFollowing (*this);
    // The change listeners go first: nothing may activate a smoother that is being destroyed.
    while (! m_owned.empty())
        m_owned.pop_back();
    m_active.clear();
    while (! m_smoothers.empty())
        m_smoothers.pop_back();
}

ValueSmoother*
ValueSmootherProcessor::addValue (const float& state, MonoPort& port, const ValueSmoother::Parameters& parameters)
{
    m_smoothers.push_back (std::make_unique<ValueSmoother> (this, port, &state, parameters, m_sampleRate));
    // The active set has room for every smoother, so no change is ever dropped and
    // activating never allocates.
    m_active.reserve (m_smoothers.size());
    auto* smoother = m_smoothers.back().get();
    activate (smoother);
    return smoother;
}

void ValueSmootherProcessor::activate (ValueSmoother* smoother) noexcept
{
    if (smoother == nullptr || m_active.size() >= m_active.capacity())
        return;
    if (std::find (m_active.begin(), m_active.end(), smoother) == m_active.end())
        m_active.push_back (smoother);
}

void ValueSmootherProcessor::keepWithSmoothers (std::unique_ptr<Deletable> owned)
{
    if (owned != nullptr)
        m_owned.push_back (std::move (owned));
}

void ValueSmootherProcessor::process (int numSamples) noexcept
{
    if (m_pendingAll)
    {
        m_pendingAll = false;
        for (auto& smoother : m_smoothers)
            smoother->step (numSamples);
        return;
    }

    m_active.erase (std::remove_if (m_active.begin(),
                                    m_active.end(),
                                    [numSamples] (ValueSmoother* s) { return ! s->step (numSamples); }),
                    m_active.end());
}

void ValueSmootherProcessor::resetAll() noexcept
{
    m_pendingAll = true;
    m_active.clear();
    for (auto& smoother : m_smoothers)
        smoother->clearStarted();
}

void ValueSmootherProcessor::sampleRateChanged (double sampleRate)
{
    m_sampleRate = sampleRate;
    for (auto& smoother : m_smoothers)
        smoother->sampleRateChanged (sampleRate);
}
