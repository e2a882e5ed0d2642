#include "model/PluginState.h"

#include "core/Preferences.h"
#include "document/migration/LegacyBankState.h"
#include "document/migration/UpgradeSteps.h"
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

/** Documents of the oldest version up to the one before the head are upgraded step by step to the head. */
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
    audioTriggering.threshold.overrideDefault (0.0883883f);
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

        // Upgrade steps, newest first: each links to the entry of its target version registered just before.
        using Step = void (*) (ValueTreeAccessor&);
        const std::pair<int, Step> steps[] = {
            { 73, &translate73To74 }, { 72, &translate72To73 }, { 71, &translate71To72 }, { 70, &translate70To71 },
            { 69, &translate69To70 }, { 68, &translate68To69 }, { 67, &translate67To68 }, { 66, &translate66To67 },
            { 65, &translate65To66 }, { 64, &translate64To65 }, { 63, &translate63To64 }, { 62, &translate62To63 },
            { 61, &translate61To62 }, { 60, &translate60To61 }, { 59, &translate59To60 }, { 58, &translate58To59 },
            { 57, &translate57To58 }, { 56, &translate56To57 }, { 55, &translate55To56 }, { 54, &translate54To55 },
            { 53, &translate53To54 }, { 52, &translate52To53 }, { 51, &translate51To52 }, { 50, &translate50To51 },
            { 49, &translate49To50 }, { 48, &translate48To49 }, { 47, &translate47To48 }, { 46, &translate46To47 },
            { 45, &translate45To46 }, { 44, &translate44To45 }, { 43, &translate43To44 }, { 42, &translate42To43 },
            { 41, &translate41To42 }, { 40, &translate40To41 }, { 39, &translate39To40 }, { 38, &translate38To39 },
            { 37, &translate37To38 }, { 36, &translate36To37 }, { 35, &translate35To36 }, { 34, &translate34To35 },
            { 33, &translate33To34 }, { 32, &translate32To33 }, { 31, &translate31To32 }, { 30, &translate30To31 },
            { 29, &translate29To30 }, { 28, &translate28To29 }, { 27, &translate27To28 }, { 26, &translate26To27 },
            { 25, &translate25To26 }, { 24, &translate24To25 }, { 23, &translate23To24 }, { 22, &translate22To23 },
            { 21, &translate21To22 }, { 20, &translate20To21 }, { 19, &translate19To20 }, { 18, &translate18To19 },
            { 17, &translate17To18 }, { 16, &translate16To17 }, { 15, &translate15To16 }, { 14, &translate14To15 },
        };
        for (const auto& [from, step] : steps)
            builder.translatorVt (juce::String (from), step, juce::String (from + 1));

        // Legacy bank programs are converted into a version "14" tree and then take the same road.
        if (auto* versioned = builder.getVersioned())
            versioned->addVersion (std::make_unique<VersionedTypeDescriptor::ToValueTreeVersion<LegacyBankState>> (
                *versioned, "Legacy", versioned->findVersion ("14"), &LegacyBank::convertLegacyBank));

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
