#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "engine/NoiseFlexerNoiseDefinition.h"
#include "model/NoiseFlexerState.h"
#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/FlexerScreen.h"
#include "ui/kit/menus/FlipControl.h"

#include <gtest/gtest.h>

namespace ModuleTileSoundTestDetail
{
/** The editor as a host opens it, the module screen's tile of a module clicked: the module joins the chain with the
    tile's quick preset. Blocks of silence run while the message loop takes the preset in, until `ready` says so. */
struct TileClicked
{
    TileClicked (FlexerId id, const std::function<bool (PluginState&)>& ready)
    {
        instance.processor->setPlayHead (&transport);
        editor.reset (instance.processor->createEditorIfNeeded());
        auto* shell = dynamic_cast<AudioEditor*> (editor.get());
        if (shell == nullptr
            || ! TestSupport::runMessageLoopUntil ([shell] { return shell->getModuleScreen() != nullptr; }))
            return;
        auto* screen = dynamic_cast<FlexerScreen*> (shell->getModuleScreen());
        auto* tile = screen != nullptr ? screen->getTile (id) : nullptr;
        if (tile == nullptr)
            return;
        tile->addButton->click ({});
        for (int attempt = 0; attempt < 3000 && ! loaded; ++attempt)
        {
            silence();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            loaded = instance.audio().getFlexerState (id)->visible.getValue() && ready (instance.audio());
        }
        for (int block = 0; block < 8; ++block)
            silence();
    }

    ~TileClicked()
    {
        editor.reset();
        instance.processor->setPlayHead (nullptr);
    }

    void silence()
    {
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
    }

    /** Runs `seconds` of a signal (sample index to value, both channels) and returns the output's RMS, energy (sum of
        squares of both channels) and peak from `from` seconds on, with the input's RMS over the same stretch. */
    struct Levels
    {
        double input = 0.0, output = 0.0, energy = 0.0, peak = 0.0;
    };
    Levels run (const std::function<double (int)>& signal, double seconds, double from)
    {
        double in = 0.0, out = 0.0, peak = 0.0;
        int counted = 0;
        const int total = (int) (seconds * 48000.0), start = (int) (from * 48000.0);
        for (int done = 0; done < total; done += 512)
        {
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, (float) signal (done + i));
            juce::AudioBuffer<float> input (buffer);
            instance.processor->processBlock (buffer, midi);
            if (done < start)
                continue;
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                {
                    in += (double) input.getSample (c, i) * input.getSample (c, i);
                    out += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
                    peak = std::max (peak, (double) std::abs (buffer.getSample (c, i)));
                }
            counted += 2 * 512;
        }
        return { std::sqrt (in / counted), std::sqrt (out / counted), out, peak };
    }

    ProductTestInstance instance;
    TestPlayHead transport;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer{ 2, 512 };
    bool loaded = false;
};

double decibels (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

/** A sustained pad: a minor chord of detuned sawtooth-like partials, about -12 dBFS RMS. */
double pad (int i)
{
    double value = 0.0;
    const double t = i / 48000.0;
    for (const double f : { 220.0, 261.6, 329.6, 440.0 })
        for (int k = 1; k <= 6; ++k)
            for (const double detune : { 0.998, 1.002 })
                value += 0.025 / k * std::sin (juce::MathConstants<double>::twoPi * f * k * detune * t);
    return value;
}

/** Steady noise with the spectrum of music: pink (-3 dB per octave), about -15 dBFS RMS. */
struct PinkNoise
{
    double operator() (int)
    {
        const double w = random.nextDouble() * 2.0 - 1.0;
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        return 0.05 * (b0 + b1 + b2 + w * 0.1848);
    }
    juce::Random random{ 11 };
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
};
} // namespace ModuleTileSoundTestDetail

using namespace ModuleTileSoundTestDetail;

TEST (ModuleTileSound, AReverbAddedFromItsTilePlaysAResponse)
{
    // An impulse played through the Reverb added from its tile rings on as a reverb does.
    TileClicked added (ReverbFlexerId,
                       [] (PluginState& s) { return s.reverb.getBand (Defs::Band::mid)->impulseResponse.hasValue(); });
    ASSERT_TRUE (added.loaded) << "the module is in the chain with a response";

    // An impulse, then a quarter of a second: the reverberated sound from 50 ms on.
    const auto levels = added.run ([] (int i) { return i == 0 ? 1.0 : 0.0; }, 0.25, 0.05);
    EXPECT_GT (std::sqrt (levels.energy), 0.05) << "the impulse rings on";
}

TEST (ModuleTileSound, AReverbAddedFromItsTileSoundsAtTheLevelOfItsInput)
{
    // Its wet sound alone (the band's mix turned fully wet), once the tail has built up: within 3 dB of the input on
    // a sustained pad and on steady pink noise.
    TileClicked added (ReverbFlexerId,
                       [] (PluginState& s) { return s.reverb.getBand (Defs::Band::mid)->impulseResponse.hasValue(); });
    ASSERT_TRUE (added.loaded);
    for (auto* state : { &added.instance.message(), &added.instance.audio() })
        for (int band = 0; band < 3; ++band)
            state->reverb.getBand ((Defs::Band) band)->mix.set (1.0f);

    const auto onPad = added.run (&pad, 4.0, 2.5);
    added.run ([] (int) { return 0.0; }, 5.0, 5.0);
    const auto onNoise = added.run (PinkNoise{}, 4.0, 2.5);
    const auto onSine =
        added.run ([] (int i) { return 0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0); },
                   4.0,
                   2.5);
    std::cout << "wet against input: pad " << decibels (onPad.output / onPad.input) << " dB, pink noise "
              << decibels (onNoise.output / onNoise.input) << " dB, 440 Hz sine "
              << decibels (onSine.output / onSine.input) << " dB; peaks " << decibels (onPad.peak) << ", "
              << decibels (onNoise.peak) << ", " << decibels (onSine.peak) << " dBFS" << std::endl;
    EXPECT_NEAR (decibels (onPad.output / onPad.input), 0.0, 3.0) << "pad";
    EXPECT_NEAR (decibels (onNoise.output / onNoise.input), 0.0, 3.0) << "pink noise";
}

TEST (ModuleTileSound, ANoiseAddedFromItsTileMakesSoundThatLeavesRoomForTheMaterial)
{
    // The Noise added from its tile, the transport playing: on silence it adds a noise that is heard (above -45 dBFS
    // RMS, far above a 16-bit floor), whose peaks stay below 0.28, so that material peaking at -2.9 dBFS does not pass
    // full scale.
    TileClicked added (NoiseFlexerId,
                       [] (PluginState& s)
                       {
                           const auto definition = s.noise.getBand (Defs::Band::mid)->noiseDefinition.getValue();
                           return definition != nullptr
                                  && (! definition->isGenerated()
                                      || definition->getGeneratedKind() != NoiseFlexerNoiseDefinition::generatedOff);
                       });
    ASSERT_TRUE (added.loaded) << "the module is in the chain with a noise to play";

    const auto onSilence = added.run ([] (int) { return 0.0; }, 2.0, 0.5);
    std::cout << "noise on silence: " << decibels (onSilence.output) << " dBFS RMS, peak " << decibels (onSilence.peak)
              << " dBFS" << std::endl;
    EXPECT_GT (decibels (onSilence.output), -45.0);
    EXPECT_LT (onSilence.peak, 0.28);
    const auto onSine =
        added.run ([] (int i) { return 0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0); },
                   2.0,
                   0.5);
    EXPECT_LT (onSine.peak, 1.0) << "a -6 dBFS sine with the noise stays below full scale";
}
