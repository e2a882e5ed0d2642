#include "model/PluginState.h"

#include "core/Preferences.h"
#include "tables/PreferenceKeys.h"
#include "ui/texts/Texts.h"

namespace
{
juce::String readPreference (const ServiceProvider& provider, const PreferenceKey& key)
{
    if (auto* preferences = provider.findService<Preferences> (ServiceDomain::shared))
        return preferences->getValue (key);
    return {};
}

/** Document versions before the head are decoded as they stand (their upgrade steps come with the state
    migration). */
constexpr int oldestDocumentVersion = 14;
constexpr int headDocumentVersion = 74;
} // namespace

PluginState::PluginState (const ServiceProvider& serviceProvider)
    : PluginStateBase (serviceProvider)
{
    jassert (m_flexerStates.size() == (size_t) numFlexerIds);

    // Sixteen slots with value 0 and the nine empty user waves are what the arrays build by themselves.
    applyPreferences();
    applyStartingValues();
}

PluginState::~PluginState() = default;

void PluginState::applyPreferences()
{
    const auto& provider = getServiceProvider();
    pitch.waveIsSnapped.set (
        PreferenceKeys::readNoMeansOff (readPreference (provider, PreferenceKeys::snapPitchToGridByDefault())));
    waveSettings.applySnapToGridPreference (readPreference (provider, PreferenceKeys::snapToGridByDefault()));
}

void PluginState::applyStartingValues()
{
    // The Noise module shows its volume envelope followers expanded; their default stays collapsed.
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        if (auto* noiseBand = noise.getBand (band))
            noiseBand->volume.envelopeFollower.expanded.set (true);

    audioTriggering.active.overrideDefault (false);
    audioTriggering.hpCutoff.overrideDefault (0.2f);
    audioTriggering.lpCutoff.overrideDefault (1.0f);
    audioTriggering.threshold.overrideDefault (AudioTriggerState::defaultThreshold);
    audioTriggering.detail.overrideDefault (0.5f);
    audioTriggering.algorithm.overrideDefault (AudioTriggerProcessorAlgorithm::drums);
}

FlexerStateBase* PluginState::getFlexerState (FlexerId id) const noexcept
{
    const auto index = static_cast<int> (id);
    return juce::isPositiveAndBelow (index, (int) m_flexerStates.size()) ? m_flexerStates[(size_t) index] : nullptr;
}

UserWaveStateModel* PluginState::getUserWave (int index)
{
    return juce::isPositiveAndBelow (index, userWaves.getNumSlots()) ? userWaves.getElementPointer (index) : nullptr;
}

std::shared_ptr<const IntBasedStateStringConverter> PluginState::makePitchModeConverter()
{
    auto& catalogue = texts();
    if (! catalogue.isLoaded())
        catalogue.initialise (TextSource{}, false);

    return std::make_shared<const EnumStateStringConverter<PitchFlexerMode>> (
        std::vector<std::pair<PitchFlexerMode, juce::String>>{
            { PitchFlexerMode::Wsola, catalogue.kestrelonPitchModeMenuEntryWsola.value },
            { PitchFlexerMode::PsolaVocals, catalogue.kestrelonPitchModeMenuEntryPsolaVocals.value },
            { PitchFlexerMode::PsolaDrums, catalogue.kestrelonPitchModeMenuEntryPsolaDrums.value },
            { PitchFlexerMode::Cyclic, catalogue.kestrelonPitchModeMenuEntryCyclic.value } });
}

const TypeDescriptor& PluginState::getStaticDescriptor()
{
    static const auto descriptor = []
    {
        using Self = PluginState;
        ClassDescriptorBuilder<Self, ComplexStateModelDescriptor<Self>> builder (getTypeName());
        builder.inheriting (PluginStateBase::buildDescriptor())
            .withMember ("time", &Self::time)
            .withMember ("crush", &Self::crush)
            .withMember ("filter", &Self::filter)
            .withMember ("pan", &Self::pan)
            .withMember ("reverb", &Self::reverb)
            .withMember ("volume", &Self::volume)
            .withMember ("delay", &Self::delay)
            .withMember ("width", &Self::width)
            .withMember ("noise", &Self::noise)
            .withMember ("drive", &Self::drive)
            .withMember ("dynamics", &Self::dynamics)
            .withMember ("liquid", &Self::liquid)
            .withMember ("oscilloscope", &Self::oscilloscope)
            .withMember ("shift", &Self::shift)
            .withMember ("limiter", &Self::limiter)
            .withMember ("pitch", &Self::pitch)
            .withMember ("moduleSlots", &Self::moduleSlots)
            .withMember ("userWaves", &Self::userWaves)
            .withMember ("waveSettings", &Self::waveSettings)
            .withFlag (TransientFlag)
            .withMember ("showFilteredSidechain", &Self::showFilteredSidechain)
            .withFlag (TransientFlag)
            .withMember ("midi", &Self::midi)
            .withMember ("midiTriggeringActive", &Self::midiTriggeringActive)
            .withFlag (TransientFlag)
            .withMember ("fireWavesViaMidi", &Self::fireWavesViaMidi)
            .withMember ("triggerSmoothing", &Self::triggerSmoothing)
            .withMember ("triggerIndicator", &Self::triggerIndicator)
            .withFlag (TransientFlag)
            .withMember ("audioTriggering", &Self::audioTriggering)
            .withMember ("mainVolume", &Self::mainVolume)
            .withFlag (TransientFlag)
            .withMember ("masterMix", &Self::masterMix)
            .withMember ("selectedSection", &Self::selectedSection)
            .withFlag (NoDirtyFlag)
            .withMember ("inputMonitoring", &Self::inputMonitoring)
            .withFlag (TransientFlag)
            .withMember ("useConstantBaseLatency", &Self::useConstantBaseLatency)
            .withMember ("bypassed", &Self::bypassed)
            .withMember ("autoSuspendLevel", &Self::autoSuspendLevel)
            .withFlag (TransientFlag)
            .withCurrentVersion (juce::String (headDocumentVersion));

        // Older documents are decoded as they stand until the upgrade steps of the state migration are registered
        // here, from the newest to the oldest.
        for (int version = headDocumentVersion - 1; version >= oldestDocumentVersion; --version)
            builder.translatorVt (
                juce::String (version),
                [] (ValueTreeAccessor&) {},
                juce::String (version + 1));

        return TypeDescriptorBuilder::build (std::move (builder));
    }();
    return *descriptor;
}

std::vector<std::pair<juce::String, juce::String>> getKnownDocumentVersions()
{
    std::vector<std::pair<juce::String, juce::String>> versions;
    versions.reserve ((size_t) (headDocumentVersion - oldestDocumentVersion + 1));
    for (int version = oldestDocumentVersion; version <= headDocumentVersion; ++version)
        versions.emplace_back (juce::String (version), juce::String());
    return versions;
}
