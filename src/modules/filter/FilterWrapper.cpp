#include "modules/filter/FilterWrapper.h"

#include "core/ServiceProvider.h"
#include "engine/AudioMath.h"

#include <algorithm>

FilterWrapper::CombRateListener::CombRateListener (CombFilter& comb, const AudioMath& audioMath) noexcept
    : m_comb (comb)
    , m_audioMath (audioMath)
{
}

void FilterWrapper::CombRateListener::sampleRateChanged (double)
{
    // The lines follow the rate as "AudioMath" holds it in single precision.
    m_comb.sampleRateChanged (m_audioMath.getSampleRateFloat());
}

const MonoPort& FilterWrapper::getSecondStageResonance() noexcept
{
    static const MonoPort port = []
    {
        MonoPort p;
        p.setConstant (0.2f);
        return p;
    }();
    return port;
}

FilterWrapper::FilterWrapper (const AudioNode* parent, const FilterWrapperParameters& parameters)
    : AudioNode (parent)
    , m_parameters (parameters)
    , m_audioMath (getServiceProvider().getService<AudioMath> (ServiceDomain::shared))
{
    const auto ports = m_parameters.modelPorts();
    auto secondStagePorts = ports;
    secondStagePorts.resonance = &getSecondStageResonance();

    m_resonantOnePole = std::make_unique<ResonantOnePole> (this, ports);
    m_chamberlin1 = std::make_unique<Chamberlin12Db> (this, ports);
    m_chamberlin2 = std::make_unique<Chamberlin12Db> (this, secondStagePorts);
    m_chamberlin3 = std::make_unique<Chamberlin12Db> (this, ports);
    m_korg1 = std::make_unique<Korg<double>> (this, m_parameters);
    m_korg2 = std::make_unique<Korg<double>> (this, m_parameters);
    m_phaser = std::make_unique<Phaser> (this, ports);
    m_combFilter = std::make_unique<CombFilter> (this, ports);

    // Registering tells the listener the current rate at once, which sizes and clears the comb's lines.
    m_combRateListener = std::make_unique<CombRateListener> (*m_combFilter, *m_audioMath);
    m_audioMath->addSampleRateListener (*m_combRateListener);
}

FilterWrapper::~FilterWrapper()
{
    m_combRateListener.reset();
    m_combFilter.reset();
    m_phaser.reset();
    m_korg2.reset();
    m_korg1.reset();
    m_chamberlin3.reset();
    m_chamberlin2.reset();
    m_chamberlin1.reset();
    m_resonantOnePole.reset();
}

Chamberlin12Db& FilterWrapper::getChamberlin (int index) noexcept
{
    return index == 0 ? *m_chamberlin1 : (index == 1 ? *m_chamberlin2 : *m_chamberlin3);
}

void FilterWrapper::process (int count) noexcept
{
    // Selectors 2 and 4 name the kernels for audio at twice and four times the control rate; nothing in the system
    // selects them: the bands carry one sample per control value.
    switch (m_kernelSelector)
    {
        case 0:
            processMode0 (count);
            break;
        case 2:
            processMode2 (count);
            break;
        case 4:
            processMode4 (count);
            break;
        default:
            break;
    }
}

void FilterWrapper::processMode0 (int count) noexcept
{
    const auto type = static_cast<int> (m_parameters.filterType->getValue());
    switch (type)
    {
        case 1:
            m_resonantOnePole->runLowPass (count);
            break;
        case 2:
            m_chamberlin1->runLowPass (count);
            break;
        case 3:
            m_korg1->runLowPass (count);
            break;
        case 4:
            m_chamberlin1->runCascade (Chamberlin12Db::Response::lowPass, *m_chamberlin2, count);
            break;
        case 5:
            m_korg2->setResonanceScale (0.278f);
            m_korg1->runCascade (Korg<double>::Response::lowPass, *m_korg2, count);
            break;
        case 6:
            m_resonantOnePole->runHighPass (count);
            break;
        case 7:
            m_chamberlin1->runHighPass (count);
            break;
        case 8:
            m_korg1->runHighPass (count);
            break;
        case 9:
            m_chamberlin1->runCascade (Chamberlin12Db::Response::highPass, *m_chamberlin2, count);
            break;
        case 10:
            m_korg2->setResonanceScale (0.278f);
            m_korg1->runCascade (Korg<double>::Response::highPass, *m_korg2, count);
            break;
        case 11:
            m_chamberlin1->runBandPass (count);
            break;
        case 12:
            m_korg1->runBandPass (count);
            break;
        case 13:
            m_chamberlin1->runCascade (Chamberlin12Db::Response::bandPass, *m_chamberlin2, count);
            break;
        case 14:
            m_korg2->setResonanceScale (0.278f);
            m_korg1->runCascade (Korg<double>::Response::bandPass, *m_korg2, count);
            break;
        case 15:
            m_chamberlin1->runNotch (count);
            break;
        case 16:
            m_korg1->runNotch (count);
            break;
        case 17:
            m_chamberlin1->runCascade (Chamberlin12Db::Response::notch, *m_chamberlin3, count);
            break;
        case 18:
            m_korg2->setResonanceScale (1.0f);
            m_korg1->runCascade (Korg<double>::Response::notch, *m_korg2, count);
            break;
        case 19:
            m_chamberlin1->runPeak (count);
            break;
        case 20:
            runPeakCascade (count);
            break;
        case 21:
            m_phaser->run (count, 4, 1);
            break;
        case 22:
            m_phaser->run (count, 8, 1);
            break;
        case 23:
            m_phaser->run (count, 12, 1);
            break;
        case 24:
            m_phaser->run (count, 16, 1);
            break;
        case 25:
            m_phaser->run (count, 4, 0);
            break;
        case 26:
            m_phaser->run (count, 8, 0);
            break;
        case 27:
            m_phaser->run (count, 12, 0);
            break;
        case 28:
            m_phaser->run (count, 16, 0);
            break;
        case 29:
            m_combFilter->runPositiveFeedback (count, m_audioMath->getSampleRateFloat());
            break;
        case 30:
            m_combFilter->runNegativeFeedback (count, m_audioMath->getSampleRateFloat());
            break;
        default:
            break;
    }
}

bool FilterWrapper::cleanCascadeOf (int type,
                                    Chamberlin12Db::CascadeRun& run,
                                    Chamberlin12Db::Response& response) noexcept
{
    switch (type)
    {
        case 4:
            response = Chamberlin12Db::Response::lowPass;
            break;
        case 9:
            response = Chamberlin12Db::Response::highPass;
            break;
        case 13:
        case 20:
            response = Chamberlin12Db::Response::bandPass;
            break;
        case 17:
            response = Chamberlin12Db::Response::notch;
            break;
        default:
            return false;
    }
    // The notch cascades two stages on the band's resonance; the others' second stage holds a fixed resonance.
    run.first = m_chamberlin1.get();
    run.second = type == 17 ? m_chamberlin3.get() : m_chamberlin2.get();
    for (int channel = 0; channel < 2; ++channel)
    {
        run.input[channel] = m_parameters.audio->getChannel (channel);
        run.output[channel] = m_parameters.audio->getChannel (channel);
    }
    return true;
}

bool FilterWrapper::cleanStageOf (int type,
                                  Chamberlin12Db::CascadeRun& run,
                                  Chamberlin12Db::Response& response) noexcept
{
    switch (type)
    {
        case 2:
            response = Chamberlin12Db::Response::lowPass;
            break;
        case 7:
            response = Chamberlin12Db::Response::highPass;
            break;
        case 11:
            response = Chamberlin12Db::Response::bandPass;
            break;
        case 15:
            response = Chamberlin12Db::Response::notch;
            break;
        case 19:
            response = Chamberlin12Db::Response::peak;
            break;
        default:
            return false;
    }
    run.first = m_chamberlin1.get();
    run.second = nullptr;
    for (int channel = 0; channel < 2; ++channel)
    {
        run.input[channel] = m_parameters.audio->getChannel (channel);
        run.output[channel] = m_parameters.audio->getChannel (channel);
    }
    return true;
}

bool FilterWrapper::onePoleOf (int type, ResonantOnePole::BandRun& run, bool& highPass) noexcept
{
    if (type != 1 && type != 6)
        return false;
    highPass = type == 6;
    run.filter = m_resonantOnePole.get();
    for (int channel = 0; channel < 2; ++channel)
    {
        run.input[channel] = m_parameters.audio->getChannel (channel);
        run.output[channel] = m_parameters.audio->getChannel (channel);
    }
    return true;
}

bool FilterWrapper::warmStageOf (int type, Korg<double>::BandRun& run, Korg<double>::Response& response) noexcept
{
    using Warm = Korg<double>::Response;
    switch (type)
    {
        case 3:
        case 5:
            response = Warm::lowPass;
            break;
        case 8:
        case 10:
            response = Warm::highPass;
            break;
        case 12:
        case 14:
            response = Warm::bandPass;
            break;
        case 16:
        case 18:
            response = Warm::notch;
            break;
        default:
            return false;
    }
    run.first = m_korg1.get();
    run.second = nullptr;
    if (type == 5 || type == 10 || type == 14 || type == 18)
    {
        m_korg2->setResonanceScale (type == 18 ? 1.0f : 0.278f);
        run.second = m_korg2.get();
    }
    for (int channel = 0; channel < 2; ++channel)
    {
        run.input[channel] = m_parameters.audio->getChannel (channel);
        run.output[channel] = m_parameters.audio->getChannel (channel);
    }
    return true;
}

void FilterWrapper::runPeakCascade (int count, int factor) noexcept
{
    auto& audio = *m_parameters.audio;
    const int frames = std::clamp (count, 0, maxBlockSize / factor);
    const int n = frames * factor;
    // A constant block is expanded first, so that the dry copy holds its value at every sample.
    audio.expand (n);

    float saved[2][maxBlockSize];
    for (int channel = 0; channel < 2; ++channel)
        std::copy_n (audio.getChannel (channel), n, saved[channel]);

    if (factor == 1)
    {
        m_chamberlin1->runCascade (Chamberlin12Db::Response::bandPass, *m_chamberlin2, n);
    }
    else
    {
        m_chamberlin1->runStream (Chamberlin12Db::Response::bandPass, frames, factor);
        m_chamberlin2->runStream (Chamberlin12Db::Response::bandPass, frames, factor);
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        float* samples = audio.getChannel (channel);
        for (int i = 0; i < n; ++i)
            samples[i] = samples[i] * 2.0f + saved[channel][i];
    }
}

void FilterWrapper::reset() noexcept
{
    m_resonantOnePole->reset();
    m_chamberlin1->reset();
    m_chamberlin2->reset();
    m_chamberlin3->reset();
    m_korg1->reset();
    m_korg2->reset();
    m_phaser->reset();
    m_combFilter->reset();
}
