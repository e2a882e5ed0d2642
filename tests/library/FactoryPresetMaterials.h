#pragma once

#include "core/JuceHeaders.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

/** The material the factory presets are auditioned on, sixteen seconds of each at any sample rate: a mix, sustained
    tones that let a feedback or a long response build up, a voice, a bass line (loud and at an ordinary level), drums
    with sharp transients (loud and 30 dB down) and very wide stereo. Every kind is made from its definition and
    scaled to its stated peak. */
namespace FactoryPresetMaterials
{
constexpr double seconds = 16.0;

enum class Material
{
    loop,          ///< drums over a pad at 120 BPM, peaking at -2.9 dBFS
    pad,           ///< the pad alone, held, -6 dBFS
    sine,          ///< a 440 Hz sine held, -6 dBFS
    bass,          ///< a plucked mono bass line at 100 BPM, -3 dBFS
    quietBass,     ///< the same bass line at an ordinary level (RMS about -23 dBFS), -11 dBFS
    lowTone,       ///< a 110 Hz sine held, -6 dBFS
    vowel,         ///< a sung vowel gliding in pitch and formants, -6 dBFS
    drums,         ///< drums with sharp attacks at 120 BPM, -3 dBFS
    quietDrums,    ///< the same drums 30 dB down
    wide,          ///< a pad and hats whose side outweighs their mid, -3 dBFS
    lead,          ///< a bright saw lead with vibrato, -3 dBFS
    softLead,      ///< the same lead at -6 dBFS
    dense,         ///< a dense, limited mix loop with a low crest factor, -3 dBFS
    softDense,     ///< the same loop at -6 dBFS
    stepped,       ///< the dense loop with its saws' full sample steps (not low-passed), -3 dBFS
    stepped60,     ///< the same loop played at 60 BPM
    stepped174,    ///< the same loop played at 174 BPM
    mastered,      ///< a mastered full mix (drums, pad, bass and lead through a limiter), -1 dBFS, crest 7.6 dB
    steppedMaster, ///< the full-step dense loop at a master's peak, -1 dBFS
    strum,         ///< a bright strummed guitar, -3 dBFS
    softStrum,     ///< the same strums at -6 dBFS
    subKick,       ///< a kick with a long sub tail, -3 dBFS
    softSubKick    ///< the same kick at -6 dBFS
};

constexpr Material allMaterials[] = { Material::loop,      Material::pad,         Material::sine,
                                      Material::bass,      Material::lowTone,     Material::vowel,
                                      Material::drums,     Material::quietDrums,  Material::wide,
                                      Material::lead,      Material::softLead,    Material::dense,
                                      Material::softDense, Material::strum,       Material::softStrum,
                                      Material::subKick,   Material::softSubKick, Material::quietBass };

/** Material that shows what a preset adds to a peak: a dense loop whose saws step from sample to sample as they are
    drawn, at three tempos and again at a master's -1 dBFS peak, and a mastered mix whose limiter holds its peaks at
    -1 dBFS. */
constexpr Material peakMaterials[] = {
    Material::stepped, Material::stepped60, Material::stepped174, Material::mastered, Material::steppedMaster
};

/** Material peaking at a master's -1 dBFS, which may come out at 0 dBFS. */
inline bool peaksAsAMaster (Material material)
{
    return material == Material::mastered || material == Material::steppedMaster;
}

inline const char* nameOf (Material material)
{
    switch (material)
    {
        case Material::loop:
            return "loop";
        case Material::pad:
            return "pad";
        case Material::sine:
            return "sine";
        case Material::bass:
            return "bass";
        case Material::lowTone:
            return "low tone";
        case Material::vowel:
            return "vowel";
        case Material::drums:
            return "drums";
        case Material::quietDrums:
            return "quiet drums";
        case Material::wide:
            return "wide";
        case Material::lead:
            return "lead -3";
        case Material::softLead:
            return "lead -6";
        case Material::dense:
            return "dense loop -3";
        case Material::softDense:
            return "dense loop -6";
        case Material::stepped:
            return "full-step dense -3";
        case Material::stepped60:
            return "full-step dense -3 at 60 BPM";
        case Material::stepped174:
            return "full-step dense -3 at 174 BPM";
        case Material::mastered:
            return "mastered mix -1";
        case Material::steppedMaster:
            return "full-step dense -1";
        case Material::strum:
            return "strum -3";
        case Material::softStrum:
            return "strum -6";
        case Material::subKick:
            return "sub kick -3";
        case Material::softSubKick:
            return "sub kick -6";
        case Material::quietBass:
            return "bass -11";
    }
    return "";
}

/** The tempo the host plays while the material sounds. */
inline double tempoOf (Material material)
{
    if (material == Material::stepped60)
        return 60.0;
    if (material == Material::stepped174)
        return 174.0;
    return material == Material::bass || material == Material::quietBass ? 100.0 : 120.0;
}

inline int lengthAt (double rate)
{
    return (int) std::lround (seconds * rate);
}

namespace Detail
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** The largest magnitude of each sample's stretch up to the next one, either channel, as a converter plays the
    signal between its samples: the sample and seven points between it and the next, read through a windowed sinc of
    32 zero crossings either side (Blackman-Harris). What a read between samples, a filter or a resampler gives back of
    a signal whose peaks lie between its samples. (In FactoryPresetMaterials.cpp, compiled with optimisation: the
    render tests measure every take they play with it.) */
std::vector<double> truePeaksOf (const juce::AudioBuffer<float>& buffer);

/** The signal's peak between its samples as well as on them (dBFS). */
inline double truePeakOf (const juce::AudioBuffer<float>& buffer)
{
    const auto peaks = truePeaksOf (buffer);
    return juce::Decibels::gainToDecibels (*std::max_element (peaks.begin(), peaks.end()), -200.0);
}

/** One bar at 100 BPM repeated, in sixteenths: thumb slaps on E1 and A1, popped octaves and muted ghost notes
    between them, each note stopping the one before (over 3 ms). A slap is a string struck against the frets: its
    upper partials (each from a phase of its own) start several times louder than the body's and die within tens of
    milliseconds, over a fret click; a pop is brighter still and rings higher; a ghost note is a short, dull thud. */
juce::AudioBuffer<float> slapBass (double rate, float peak);

/** The mastered mix's summed material `hot` times as loud into a look-ahead limiter (1.5 ms ahead, 80 ms release)
    whose gain never lets the signal over full scale between its samples either (`peaks`: the sum's `truePeaksOf`), as
    a master's true-peak limiter holds it. (FactoryPresetMaterials.cpp: the master is made with a dozen of them.) */
juce::AudioBuffer<float>
limited (const juce::AudioBuffer<float>& sum, const std::vector<double>& peaks, double hot, double rate);

/** The crest factor of an ordinary modern master (dB): true peaks at -1 dBFS over an RMS of -8.6 dBFS. */
constexpr double masterCrest = 7.6;

} // namespace Detail

/** The material at a sample rate, made once per process (FactoryPresetMaterials.cpp, compiled with optimisation:
    every process that plays the factory presets makes the material its cases play first). */
const juce::AudioBuffer<float>& materialAt (Material material, double rate);

using Detail::truePeakOf;
} // namespace FactoryPresetMaterials
