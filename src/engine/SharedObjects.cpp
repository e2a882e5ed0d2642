#include "engine/SharedObjects.h"

SharedObjects::SharedObjects()
{
    for (int slot = 0; slot < numScopeSlots; ++slot)
        traces[static_cast<size_t> (slot)].init (slot != 4);
    for (auto& block : vectorScopes)
        block = std::make_unique<std::uint8_t[]> (vectorScopeBytes);
}

SharedObjects::~SharedObjects()
{
    for (auto record = m_envelopeMeters.rbegin(); record != m_envelopeMeters.rend(); ++record)
        for (auto& band : *record)
            band.clear();
}

void SharedObjects::resizeSpectrum (int size)
{
    m_spectrum.allocate (size);
    m_spectrumSize = m_spectrum.data() != nullptr ? size : 0;
    if (m_spectrumSize > 0)
        std::fill_n (m_spectrum.data(), m_spectrumSize, 0.0f);
}

EnvelopeFollowerSharedObjects& SharedObjects::getEnvelopeFollowerMeter (int flexerId, int band, int sectionIndex)
{
    jassert (flexerId >= 0 && flexerId < numFlexers && band >= 0 && band < numBands && sectionIndex >= 0);
    auto& list = m_envelopeMeters[static_cast<size_t> (juce::jlimit (0, numFlexers - 1, flexerId))]
                                 [static_cast<size_t> (juce::jlimit (0, numBands - 1, band))];
    const auto index = static_cast<size_t> (juce::jmax (0, sectionIndex));
    if (list.size() <= index)
        list.resize (index + 1);
    if (list[index] == nullptr)
        list[index] = std::make_unique<EnvelopeFollowerSharedObjects>();
    return *list[index];
}

EnvelopeFollowerSharedObjects*
SharedObjects::findEnvelopeFollowerMeter (int flexerId, int band, int sectionIndex) const noexcept
{
    if (flexerId < 0 || flexerId >= numFlexers || band < 0 || band >= numBands || sectionIndex < 0)
        return nullptr;
    const auto& list = m_envelopeMeters[static_cast<size_t> (flexerId)][static_cast<size_t> (band)];
    return static_cast<size_t> (sectionIndex) < list.size() ? list[static_cast<size_t> (sectionIndex)].get() : nullptr;
}
