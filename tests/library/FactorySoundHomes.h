#pragma once

#include "LibraryTestSupport.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "library/sync/DownloadHandler.h"
#include "sounds/FactorySounds.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

/** Makes `home` the user's home (and its application-data folder) while it lives. */
struct UserHome
{
    explicit UserHome (const juce::File& home)
    {
        for (const auto& [name, value] :
             { std::pair{ "HOME", home }, std::pair{ "XDG_CONFIG_HOME", home.getChildFile (".config") } })
        {
            if (const auto* previous = std::getenv (name))
                kept.push_back ({ name, std::string (previous) });
            else
                kept.push_back ({ name, std::nullopt });
            ::setenv (name, value.getFullPathName().toRawUTF8(), 1);
        }
    }

    ~UserHome()
    {
        for (const auto& [name, previous] : kept)
            if (previous.has_value())
                ::setenv (name, previous->c_str(), 1);
            else
                ::unsetenv (name);
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> kept;
};

/** Two homes of this process's own for hearing the factory presets: one whose library holds the sound files they
    play (made and marked downloaded as `kestrelon_library install-sounds` makes them), and one that has none, as a
    fresh installation before its first sync. */
namespace FactorySoundHomes
{
inline const juce::File& scratch()
{
    static const TestSupport::ScratchFolder folder ("kestrelon-sound-homes");
    return folder.folder;
}

/** The library files (impulse responses and noises) the loaded state's bands name. */
inline std::set<juce::String> filesOf (const PluginState& state)
{
    std::set<juce::String> files;
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        files.insert (state.reverb.getBand (band)->impulseResponseFile.getValue());
        files.insert (state.noise.getBand (band)->file.getValue());
    }
    return files;
}

inline const juce::File& withoutSounds()
{
    static const auto home = scratch().getChildFile ("without");
    return home;
}

inline const juce::File& withSounds()
{
    static const auto home = []
    {
        const auto folder = scratch().getChildFile ("with");
        const UserHome user (folder);
        ProductTestInstance instance;
        auto& services = instance.processor->getServiceProvider();
        auto& manager = *services.getService<PresetManager> (ServiceDomain::shared);
        auto& handler = *services.getService<DownloadHandler> (ServiceDomain::shared);
        std::set<juce::String> used;
        const auto rows = RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                                          DatabaseBasicFilterFactory::noFilter(),
                                                          0,
                                                          1000);
        for (const auto& row : rows.getValue())
            if (manager.loadPreset (row.hash, PackFilter{}))
                used.merge (filesOf (instance.message()));
        for (const auto& row : handler.rows (handler.fetchFilter()))
        {
            const auto file = handler.localFile (row);
            const auto sound = used.count (row.path) > 0 ? FactorySounds::render (row.kind, row.path) : std::nullopt;
            if (! file.has_value() || ! sound.has_value())
                continue;
            const auto bytes = FactorySounds::toWav (*sound, FactorySounds::seedOf (row.kind, row.path));
            file->getParentDirectory().createDirectory();
            if (file->replaceWithData (bytes.getData(), bytes.getSize()))
                handler.setDownloaded (row, true);
        }
        return folder;
    }();
    return home;
}
} // namespace FactorySoundHomes
