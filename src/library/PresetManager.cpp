#include "library/PresetManager.h"

#include "core/Preferences.h"
#include "document/PluginStateMetaData.h"
#include "library/database/InternalFormat.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "tables/PreferenceKeys.h"

namespace PresetManagerDetail
{
juce::String readPreference (const ServiceProvider& services, const PreferenceKey& key)
{
    auto* preferences = services.findService<Preferences> (ServiceDomain::shared);
    return preferences != nullptr ? preferences->getValue (key) : juce::String();
}
} // namespace PresetManagerDetail

PresetManager::PresetManager (const ServiceProvider& services, const Settings& settings)
    : ServiceProviderCarrier (services)
    , m_pendingPresetHash (settings.defaultPresetHash)
    , m_initializer (services, settings.databaseFile)
    , m_controller (std::make_unique<DatabaseController> (m_initializer.getDatabase()))
    , m_userName (PresetManagerDetail::readPreference (services, PreferenceKeys::username()))
    , m_currentPresetHash (settings.defaultPresetHash)
    , m_presetFilter (settings.showcasePack,
                      PresetManagerDetail::readPreference (services, PreferenceKeys::showLegacyPresets()) == "Yes",
                      m_userName)
    , m_presetViewState (m_initializer.getDatabase(), m_currentPresetHash, m_presetFilter)
{
    services.addExternalService (ServiceDomain::shared, m_controller.get());
    if (auto* handler = services.findService<CustomPresetColumnHandler> (ServiceDomain::shared))
        m_presetFilter.setCustomColumnFilter (handler->createFilter (&m_presetFilter));
    m_presetFilter.initFollowingStates();
}

PresetManager::~PresetManager()
{
    while (! m_listeners.empty())
        m_listeners.pop_back();
}

juce::String PresetManager::makeProgramTag (const juce::String& hash, const PackFilter& packFilter)
{
    const auto& names = PackFilter::getKindNames();
    const auto kind = juce::jlimit (0, names.size() - 1, static_cast<int> (packFilter.kind));
    return Internal::format ("{:}|{:}|{:}|{:}", juce::String(), hash, names[kind], packFilter.name);
}

void PresetManager::prepareForMetaData (PluginStateMetaData& metaData)
{
    m_metaData = &metaData;
    m_listeners.push_back (
        metaData.createFunctionListener ([this] (StateUpdateContext context) { documentLoaded (context); }));
    m_listeners.push_back (metaData.pluginStateDirty.createFunctionListener ([this] { dirtyFlagChanged(); }));
}

void PresetManager::setCurrentPreset (const juce::String& hash, const PackFilter& packFilter)
{
    jassert (m_metaData != nullptr);
    if (m_metaData != nullptr)
        m_metaData->programTag.set (makeProgramTag (hash, packFilter));
    m_currentPresetHash.set (hash);
}

void PresetManager::documentLoaded (StateUpdateContext context)
{
    if (context.getKind() != StateUpdateContext::forced || m_metaData == nullptr)
        return;

    const auto tag = m_metaData->programTag.getValue();
    if (tag.isEmpty())
    {
        if (m_metaData->requester.getValue() == LoadingRequester::Default && m_pendingPresetHash.isNotEmpty())
        {
            const auto pending = std::exchange (m_pendingPresetHash, juce::String());
            m_metaData->programTag.set (makeProgramTag (pending, PackFilter{}));
        }
        return;
    }

    juce::StringArray fields;
    for (int start = 0;;)
    {
        const int bar = tag.indexOfChar (start, '|');
        fields.add (tag.substring (start, bar < 0 ? tag.length() : bar));
        if (bar < 0)
            break;
        start = bar + 1;
    }
    bool changed = false;
    PackFilter packFilter;
    juce::String hash;
    if (fields.size() == 4)
    {
        changed = tag.startsWithChar ('*');
        hash = fields[1];
        packFilter.kind = PackFilter::kindFromName (fields[2]);
        packFilter.name = fields[3];
    }

    if (hash.isEmpty() || findPresetByHash (m_controller->getPresets(), hash).hash.isEmpty())
        return;

    m_metaData->pluginStateDirty.set (changed, context);
    m_presetFilter.m_packFilter.set (packFilter, context);
    m_currentPresetHash.set (hash, context);
}

void PresetManager::dirtyFlagChanged()
{
    if (m_metaData == nullptr)
        return;
    const bool dirty = m_metaData->pluginStateDirty.getValue();
    const auto tag = m_metaData->programTag.getValue();
    if (dirty == tag.startsWithChar ('*'))
        return;
    m_metaData->programTag.set (dirty ? "*" + tag : tag.substring (1));
}
