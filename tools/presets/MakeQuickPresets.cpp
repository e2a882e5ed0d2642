// Developer tool: writes the quick-preset banks that the plug-in embeds (resources/presets/*.fxb).
//
//   kestrelon_quick_presets FOLDER
//
// Each bank is a complete state written by the plug-in's own document writer (the instance's transmitter) behind
// the preset file header, exactly as the plug-in saves its preset files. Every bank starts from a fresh instance's
// state; the modules it serves are made visible and on, and the purpose of the bank is set up on them:
//   DefaultFlexers.fxb                 every module with its initial settings ("Init" of every module), the Reverb
//                                      with the built-in hall (its output lane at a quarter) in place of its silent
//                                      "Off" response, and the Noise with white noise in place of its silent "Off"
//   quick_preset_time.fxb              Time: a tempo-synced one-bar stutter pattern
//   quick_preset_reverb_send.fxb       Reverb: fully wet, the built-in hall in every band, for an effect send
//   quick_preset_volume_sidechain.fxb  Volume: a quarter-note duck restarted by audio triggers from the sidechain
//   quick_preset_volume_trim.fxb       Volume: a plain gain stage, flat at unity in every band
// Run it after a change of the state format or of a bank's design, then rebuild (the build embeds the banks).

#include "../ToolUsage.h"
#include "ToolProductFactory.h"
#include "document/FxpFile.h"
#include "document/PluginStateTransmitter.h"
#include "document/PresetBankFile.h"
#include "engine/AudioProcessor.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/ProductFactory.h"
#include "model/NoiseFlexerState.h"
#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"
#include "model/TimeFlexerState.h"
#include "model/VolumeFlexerState.h"
#include "tables/FilePathProviderIds.h"
#include "wave/FactoryWaveResources.h"
#include "wave/WaveStateModel.h"
#include "wave/WaveStateModelCache.h"

#include <cstdio>
#include <functional>
#include <map>

namespace
{
void showModule (PluginState& state, FlexerId id)
{
    state.getFlexerState (id)->visible.set (true);
    state.getFlexerState (id)->on.set (true);
}

std::vector<WavePoint> factoryWave (const BinaryObject& resource)
{
    return WaveStateModelCache::getInstance().getWave (resource)->getPointValues();
}

template <typename Band>
void forEachBand (FlexerStateBase& module, const std::function<void (Band&)>& edit)
{
    for (int band = 0; band < 3; ++band)
        edit (*static_cast<Band*> (module.getBandState (static_cast<Defs::Band> (band))));
}

void setUpDefaults (PluginState& state)
{
    for (int id = 0; id < numFlexerIds; ++id)
        showModule (state, static_cast<FlexerId> (id));
    // A fresh band's response is "Off", which leaves nothing to hear: a Reverb added from its tile plays the
    // built-in hall. Every response plays at unit energy, a power gain of 1 on broadband sound, so the send lane
    // flat at its top and the output lane flat at 0.7 (-3 dB) put the wet sound at about the level of its input.
    forEachBand<ReverbFlexerBandState> (state.reverb,
                                        [] (ReverbFlexerBandState& band)
                                        {
                                            band.impulseResponseFile.set (
                                                ImpulseResponseSourceFunction::standardHallName);
                                            band.send.lfo.wave.setPointValues ({ { 0, 1.0f, WavePoint::soft } });
                                            band.volume.lfo.wave.setPointValues ({ { 0, 0.4f, WavePoint::soft } });
                                        });
    // Likewise a fresh Noise band plays "Off": from its tile it plays the generated white noise, at the band's own
    // level (about -39 dBFS RMS), well under any material it is added to.
    forEachBand<NoiseFlexerBandState> (state.noise,
                                       [] (NoiseFlexerBandState& band)
                                       { band.file.set (FilePathProviderIds::noiseWhiteEntry); });
}

void setUpTime (PluginState& state)
{
    showModule (state, TimeFlexerId);
    forEachBand<TimeFlexerBandState> (state.time,
                                      [] (TimeFlexerBandState& band)
                                      {
                                          auto& lfo = band.time.lfo;
                                          lfo.timingMode.set (LfoTimingMode::Beat);
                                          lfo.length.set (Defs::LfoLength::oneBar);
                                          lfo.wave.setPointValues (factoryWave (FactoryWaveResources::time_stutter_8));
                                      });
}

void setUpReverbSend (PluginState& state)
{
    showModule (state, ReverbFlexerId);
    forEachBand<ReverbFlexerBandState> (
        state.reverb,
        [] (ReverbFlexerBandState& band)
        {
            band.mix.set (1.0f);
            band.impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName);
            for (auto* section : { &band.send, &band.volume })
                section->lfo.wave.setPointValues (factoryWave (FactoryWaveResources::flat_top));
        });
}

void setUpVolumeSidechain (PluginState& state)
{
    showModule (state, VolumeFlexerId);
    state.volume.showSidechain.set (true);
    state.audioTriggering.useSidechain.set (true);
    forEachBand<VolumeFlexerBandState> (state.volume,
                                        [] (VolumeFlexerBandState& band)
                                        {
                                            auto& lfo = band.volume.lfo;
                                            lfo.triggerMode.set (LfoTriggerMode::OneShot);
                                            lfo.triggerSource.set (LfoTriggerSource::Audio);
                                            lfo.timingMode.set (LfoTimingMode::Beat);
                                            lfo.length.set (Defs::LfoLength::quarter);
                                            lfo.wave.setPointValues (
                                                factoryWave (FactoryWaveResources::volume_ducking_0));
                                        });
}

void setUpVolumeTrim (PluginState& state)
{
    showModule (state, VolumeFlexerId);
    forEachBand<VolumeFlexerBandState> (state.volume,
                                        [] (VolumeFlexerBandState& band)
                                        {
                                            band.volume.lfo.wave.setPointValues (
                                                factoryWave (FactoryWaveResources::flat_top));
                                            band.gain.set (0.5f); // 0 dB in the middle of -24..24 dB
                                        });
}

bool writeBank (const juce::File& folder, const char* fileName, const std::function<void (PluginState&)>& setUp)
{
    AudioProcessor processor (std::make_unique<ToolProductFactory>());
    auto& state = static_cast<PluginState&> (*processor.getReferences().messageState);
    auto* transmitter = processor.getServiceProvider().getService<PluginStateTransmitter> (ServiceDomain::shared);
    setUp (state);

    juce::MemoryBlock document;
    transmitter->writeLiveState (state, document, 0);
    if (document.isEmpty())
    {
        std::fprintf (stderr, "the plug-in wrote no document for %s\n", fileName);
        return false;
    }
    const auto bank = PresetBankFile::wrapDocument (document);
    const auto file = folder.getChildFile (fileName);
    if (const auto written = FxpFile::replaceFile (file, bank); written.failed())
    {
        std::fprintf (stderr,
                      "cannot write %s: %s\n",
                      file.getFullPathName().toRawUTF8(),
                      written.getErrorMessage().toRawUTF8());
        return false;
    }
    std::printf ("%s: %d bytes\n", fileName, (int) bank.getSize());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const char* const usage = "usage: kestrelon_quick_presets FOLDER\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    if (argc != 2 || argv[1][0] == '\0')
        return ToolUsage::print (usage, false);
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    const std::pair<const char*, std::function<void (PluginState&)>> banks[]{
        { "DefaultFlexers.fxb", setUpDefaults },
        { "quick_preset_time.fxb", setUpTime },
        { "quick_preset_reverb_send.fxb", setUpReverbSend },
        { "quick_preset_volume_sidechain.fxb", setUpVolumeSidechain },
        { "quick_preset_volume_trim.fxb", setUpVolumeTrim },
    };
    for (const auto& [name, setUp] : banks)
        if (! writeBank (folder, name, setUp))
            return 1;
    return ToolUsage::finishOutput ("kestrelon_quick_presets") ? 0 : 1;
}
