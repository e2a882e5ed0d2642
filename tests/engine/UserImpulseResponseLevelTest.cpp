#include "document/FxpFile.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "engine/AllPorts.h"
#include "engine/KestrelonContext.h"
#include "engine/KestrelonFilePathProvider.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <cmath>

// A user's own impulse response plays at the level the Reverb's "normalizeUserImpulseResponses" asks for, whichever
// road set it: a host's restore of a project, a preset file the editor opens, the switch changed in the live state.
// On, the response plays at unit energy (taken as at 44.1 kHz), as the library's do; off, at the file's own level.
namespace UserImpulseResponseLevelDetail
{
constexpr double rate = 48000.0;
/** The sum of squares of the file's louder (left) channel: 16 times unit energy, 12 dB above it. */
constexpr double fileEnergy = 16.0;
constexpr float impulse = 0.5f;

/** Half a second of decaying noise, 48 kHz stereo float, the left channel at `fileEnergy`, the right at half. */
void writeLoudResponse (const juce::File& file)
{
    const int length = (int) (0.5 * rate);
    juce::AudioBuffer<float> response (2, length);
    juce::Random random (31);
    for (int channel = 0; channel < 2; ++channel)
    {
        double energy = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const auto value = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) i / (0.1f * (float) rate));
            response.setSample (channel, i, value);
            energy += (double) value * value;
        }
        response.applyGain (channel, 0, length, (float) std::sqrt (fileEnergy / (channel == 0 ? 1.0 : 2.0) / energy));
    }
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (response, 0, length));
}

/** A lane held at `level` (0..1). */
void holdSection (FlexerSectionState& section, float level)
{
    section.lfo.wave.setPointValues ({ { 0, 2.0f * level - 1.0f, WavePoint::hard } });
}

/** The document the product saves with the Reverb alone and fully wet, its send and level open, every band playing
    the user's file, and the switch as given. */
juce::MemoryBlock documentWith (bool normalise)
{
    ProductTestInstance source ({}, rate);
    auto& state = source.message();
    ProductTestInstance::showOnly (state, ReverbFlexerId);
    for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        auto& reverb = *state.reverb.getBand (band);
        reverb.impulseResponseFile.set (":custom/Loud.wav");
        reverb.mix.set (1.0f);
        holdSection (*reverb.getSection (0), 1.0f);
        holdSection (*reverb.getSection (1), 1.0f);
    }
    state.reverb.normalizeUserImpulseResponses.set (normalise);
    juce::MemoryBlock saved;
    source.processor->getStateInformation (saved);
    return saved;
}

/** One block of silence through the instance. */
void playSilence (ProductTestInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processor->processBlock (buffer, midi);
}

/** The energy the response plays at: an impulse through the instance once its responses are prepared and on the
    audio side (with its pre-delay ring), the left channel's output energy over the impulse's and the lanes' own. */
double playedEnergy (ProductTestInstance& instance)
{
    auto& context = *instance.processor->getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared);
    const auto ready = TestSupport::runMessageLoopUntil (
        [&]
        {
            playSilence (instance);
            const auto& audio = *instance.audio().reverb.getBand (Defs::Band::mid);
            const auto& response = audio.impulseResponse.getValue();
            return ! context.isPreparingFiles() && response != nullptr && audio.delayBuffer.hasValue()
                   && response == instance.message().reverb.getBand (Defs::Band::mid)->impulseResponse.getValue();
        });
    EXPECT_TRUE (ready) << "the response did not reach the audio side";
    // From silence, as a host starts playing.
    instance.processor->reset();
    for (int block = 0; block < 8; ++block)
        playSilence (instance);
    double energy = 0.0;
    for (int block = 0; block < 2 * (int) rate / 512; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        if (block == 0)
        {
            buffer.setSample (0, 0, impulse);
            buffer.setSample (1, 0, impulse);
        }
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    }
    // The Send and Volume lanes' factors as the band plays them.
    auto* ports = static_cast<AllPorts*> (
        instance.processor->getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
    const auto& lanes = ports->getModulePorts (ReverbFlexerId)->band (1);
    const double lane = lanes.sections[0]->lane[0] * lanes.sections[1]->lane[0];
    EXPECT_GT (lane, 0.1);
    return energy / (impulse * impulse * lane * lane);
}

double decibels (double energy)
{
    return 10.0 * std::log10 (energy);
}

/** Unit energy as at 44.1 kHz, as a 48 kHz response holds it. */
const double unitEnergy = 44100.0 / rate;
/** The file's own level: its samples scaled by 44.1 kHz over its rate, as every response is. */
const double ownEnergy = fileEnergy * (44100.0 / rate) * (44100.0 / rate);
} // namespace UserImpulseResponseLevelDetail

TEST (UserImpulseResponseLevel, TheNormalisationSwitchActsOnEveryRoadThatSetsIt)
{
    using namespace UserImpulseResponseLevelDetail;
    const TestSupport::ScratchHome home{ "kestrelon-user-response" };
    const juce::File folder (KestrelonFilePathProvider::reverbSettings (true).userFolder);
    ASSERT_TRUE (folder.isAChildOf (home.folder));
    ASSERT_TRUE (folder.createDirectory());
    writeLoudResponse (folder.getChildFile ("Loud.wav"));
    const auto on = documentWith (true), off = documentWith (false);

    ProductTestInstance instance ({}, rate);
    TestPlayHead transport;
    instance.processor->setPlayHead (&transport);
    const juce::ScopeGuard detach{ [&] { instance.processor->setPlayHead (nullptr); } };
    playSilence (instance);
    const auto expectPlayed = [&] (const char* road, bool normalised)
    {
        const auto played = decibels (playedEnergy (instance));
        const auto expected = decibels (normalised ? unitEnergy : ownEnergy);
        std::printf ("%s: the user's response plays at %+.2f dB of unit energy (expected %+.2f dB)\n",
                     road,
                     played - decibels (unitEnergy),
                     expected - decibels (unitEnergy));
        EXPECT_NEAR (played, expected, 0.25) << road;
    };

    // A host restores one project, then another that differs only in the switch, and back.
    for (const auto normalise : { true, false, true })
    {
        instance.processor->setStateInformation ((normalise ? on : off).getData(),
                                                 (int) (normalise ? on : off).getSize());
        expectPlayed (normalise ? "host restore, normalised" : "host restore, not normalised", normalise);
    }

    // The editor opens preset files of the same two states.
    const TestSupport::ScratchFolder files ("kestrelon-user-response-fxp");
    for (const auto normalise : { false, true })
    {
        const auto& document = normalise ? on : off;
        auto fxp = FxpFile::makeHeader ((juce::uint32) document.getSize());
        fxp.append (document.getData(), document.getSize());
        const auto file = files.folder.getChildFile (normalise ? "on.fxp" : "off.fxp");
        ASSERT_TRUE (file.replaceWithData (fxp.getData(), fxp.getSize()));
        ASSERT_TRUE (FxpFile::load (instance.processor->getServiceProvider(), file).loaded);
        expectPlayed (normalise ? "preset file, normalised" : "preset file, not normalised", normalise);
    }

    // The switch itself, changed in the live state.
    instance.message().reverb.normalizeUserImpulseResponses.set (false);
    expectPlayed ("switched off", false);
    instance.message().reverb.normalizeUserImpulseResponses.set (true);
    expectPlayed ("switched on", true);
}
