#pragma once

#include "LibraryTestSupport.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "library/sync/DownloadHandler.h"
#include "sounds/FactorySounds.h"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <unistd.h>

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

/** Makes `folder` the home whose library holds the sound files the factory presets play, marked downloaded. */
inline void installSoundsInto (const juce::File& folder)
{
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
}

/** Where this build of the test executable keeps the installed sounds' home it made first (beside itself: a cold
    build starts without one), named by the executable's size and time, so that a rebuild never reuses what an
    earlier build made. */
inline juce::File sharedSoundHomeOfThisBuild()
{
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return executable.getParentDirectory()
        .getChildFile (executable.getFileName() + "-shared")
        .getChildFile ("sound-home-" + juce::String::toHexString (executable.getSize()) + "-"
                       + juce::String::toHexString (executable.getLastModificationTime().toMilliseconds()));
}

/** The home whose library holds the sound files (see installSoundsInto), this process's own copy: its tests may
    change it without reaching any other process's. Making it loads every factory preset and renders every sound
    they name (about 5.6 s), so the first process of this build to need it makes it once, under a lock the others
    wait on, and keeps a copy (written whole under another name, then renamed) that every later process copies. */
inline const juce::File& withSounds()
{
    static const auto home = []
    {
        const auto folder = scratch().getChildFile ("with");
        const auto shared = sharedSoundHomeOfThisBuild();
        const auto keeper = shared.getParentDirectory();
        if (! keeper.createDirectory())
        {
            installSoundsInto (folder);
            return folder;
        }
        const auto lockFile = keeper.getChildFile ("lock");
        const int descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        const bool locked = descriptor >= 0 && ::flock (descriptor, LOCK_EX) == 0;
        if (locked && shared.isDirectory() && shared.copyDirectoryTo (folder))
        {
            ::close (descriptor);
            return folder;
        }
        folder.deleteRecursively();
        installSoundsInto (folder);
        if (locked)
        {
            // Only this build's copy is kept: an earlier build's goes.
            for (const auto& earlier : keeper.findChildFiles (juce::File::findDirectories, false, "sound-home-*"))
                earlier.deleteRecursively();
            const auto making = keeper.getChildFile ("making");
            making.deleteRecursively();
            if (folder.copyDirectoryTo (making) && ! making.moveFileTo (shared))
                making.deleteRecursively();
        }
        if (descriptor >= 0)
            ::close (descriptor);
        return folder;
    }();
    return home;
}
} // namespace FactorySoundHomes
