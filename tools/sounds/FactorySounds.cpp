#include "FactorySounds.h"

#include "dsp/FftPffft.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace FactorySoundsDetail
{
using Signal = std::vector<float>;
constexpr double pi = juce::MathConstants<double>::pi;
/** How far under the figure the cuts aim (dB), how far under it a response counts as evened out before the
    rounds' last cuts (dB: the 16-bit file's dither and a long tail's fade come after them), and the most rounds. */
constexpr double evenOutMargin = 1.0;
constexpr double evenOutAllowance = 0.6;
constexpr int evenOutRounds = 24;

/** xorshift64*: the one source of randomness, seeded per sound and channel. */
struct Random
{
    explicit Random (juce::uint64 seed)
        : state (seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull)
    {
        if (state == 0)
            state = 1;
        for (int i = 0; i < 4; ++i)
            next();
    }

    juce::uint64 next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }

    /** Uniform in [0, 1). */
    double uniform() { return static_cast<double> (next() >> 11) * (1.0 / 9007199254740992.0); }
    double range (double low, double high) { return low + (high - low) * uniform(); }
    double sign() { return (next() & 1u) != 0 ? 1.0 : -1.0; }

    double gauss()
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }
        double u, v, q;
        do
        {
            u = 2.0 * uniform() - 1.0;
            v = 2.0 * uniform() - 1.0;
            q = u * u + v * v;
        } while (q >= 1.0 || q == 0.0);
        const auto m = std::sqrt (-2.0 * std::log (q) / q);
        spare = v * m;
        hasSpare = true;
        return u * m;
    }

    juce::uint64 state;
    double spare = 0.0;
    bool hasSpare = false;
};

/** A second-order section (the usual cookbook shapes), run in double precision. */
struct Biquad
{
    static Biquad make (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        Biquad f;
        f.b0 = b0 / a0;
        f.b1 = b1 / a0;
        f.b2 = b2 / a0;
        f.a1 = a1 / a0;
        f.a2 = a2 / a0;
        return f;
    }

    static double omega (double fs, double f) { return 2.0 * pi * juce::jlimit (1.0, 0.49 * fs, f) / fs; }

    static Biquad lowPass (double fs, double f, double q = 0.7071)
    {
        const auto w = omega (fs, f), c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        return make ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    static Biquad highPass (double fs, double f, double q = 0.7071)
    {
        const auto w = omega (fs, f), c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        return make ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    /** Band-pass with 0 dB at the centre. */
    static Biquad bandPass (double fs, double f, double q)
    {
        const auto w = omega (fs, f), c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        return make (alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
    }

    double process (double x)
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
};

void apply (Signal& s, Biquad f)
{
    for (auto& x : s)
        x = static_cast<float> (f.process (x));
}

Signal lowPassed (Signal s, double fs, double f, double q = 0.7071)
{
    apply (s, Biquad::lowPass (fs, f, q));
    return s;
}

Signal highPassed (Signal s, double fs, double f, double q = 0.7071)
{
    apply (s, Biquad::highPass (fs, f, q));
    return s;
}

Signal bandPassed (Signal s, double fs, double f, double q)
{
    apply (s, Biquad::bandPass (fs, f, q));
    return s;
}

Signal white (Random& r, int n)
{
    Signal s ((size_t) n);
    for (auto& x : s)
        x = static_cast<float> (r.gauss());
    return s;
}

/** -3 dB per octave (a sum of one-pole stages spread over the band). */
Signal pink (Random& r, int n)
{
    Signal s ((size_t) n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto& x : s)
    {
        const auto w = r.gauss();
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        x = static_cast<float> (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
        b6 = w * 0.115926;
    }
    return s;
}

/** -6 dB per octave: leaky integrated white noise. */
Signal brown (Random& r, int n)
{
    Signal s ((size_t) n);
    double z = 0;
    for (auto& x : s)
    {
        z = 0.998 * z + 0.05 * r.gauss();
        x = static_cast<float> (z);
    }
    return s;
}

Signal differentiated (Signal s)
{
    float previous = 0.0f;
    for (auto& x : s)
    {
        const auto d = x - previous;
        previous = x;
        x = d;
    }
    return s;
}

Signal silence (int n)
{
    return Signal ((size_t) n, 0.0f);
}

void addInto (Signal& to, const Signal& from, double gain = 1.0)
{
    for (size_t i = 0; i < to.size() && i < from.size(); ++i)
        to[i] += static_cast<float> (gain * from[i]);
}

Signal scaled (Signal s, double gain)
{
    for (auto& x : s)
        x = static_cast<float> (x * gain);
    return s;
}

double rms (const Signal& s)
{
    double sum = 0;
    for (auto x : s)
        sum += (double) x * x;
    return s.empty() ? 0.0 : std::sqrt (sum / (double) s.size());
}

/** Scales to unit RMS, so that layers are mixed by their gains. */
Signal unit (Signal s)
{
    const auto level = rms (s);
    return level > 0 ? scaled (std::move (s), 1.0 / level) : s;
}

/** Sparse decaying bursts: `rate` per second, each a click of random height that decays over `decay` seconds,
    coloured by a band-pass around `colour` Hz. */
Signal crackle (Random& r, int n, double fs, double rate, double decay, double colour, double q = 0.8)
{
    Signal s ((size_t) n, 0.0f);
    const auto probability = rate / fs;
    const auto fall = std::exp (-1.0 / (decay * fs));
    double envelope = 0;
    for (auto& x : s)
    {
        if (r.uniform() < probability)
            envelope = std::pow (r.uniform(), 2.0) * r.sign() + envelope * 0.3;
        x = static_cast<float> (envelope * r.gauss());
        envelope *= fall;
    }
    return bandPassed (s, fs, colour, q);
}

/** Velvet noise: random signs at random places, `density` per second. */
Signal velvet (Random& r, int n, double fs, double density)
{
    Signal s ((size_t) n, 0.0f);
    const auto spacing = fs / density;
    for (double t = r.uniform() * spacing; t < n; t += spacing)
    {
        const auto at = (size_t) juce::jmin ((double) n - 1, t + r.uniform() * spacing * 0.9);
        s[at] = static_cast<float> (r.sign());
    }
    return s;
}

/** Partials at the given frequencies and amplitudes, each with a random phase and a slow random drift. */
Signal
partials (Random& r, int n, double fs, const std::vector<std::pair<double, double>>& frequencies, double drift = 0.0)
{
    Signal s ((size_t) n, 0.0f);
    for (const auto& [frequency, amplitude] : frequencies)
    {
        if (frequency >= 0.45 * fs)
            continue;
        double phase = r.uniform() * 2.0 * pi;
        const auto driftRate = r.range (0.05, 0.3);
        const auto driftPhase = r.uniform() * 2.0 * pi;
        for (int i = 0; i < n; ++i)
        {
            // Without a drift the frequency stays as it is (1 + 0 x sin is exactly 1).
            const auto f = drift == 0.0
                               ? frequency
                               : frequency * (1.0 + drift * std::sin (2.0 * pi * driftRate * i / fs + driftPhase));
            phase += 2.0 * pi * f / fs;
            s[(size_t) i] += static_cast<float> (amplitude * std::sin (phase));
        }
    }
    return s;
}

/** Harmonics 1..count of a fundamental, falling by `tilt` per harmonic number (1/k^tilt). */
std::vector<std::pair<double, double>> harmonics (double fundamental, int count, double tilt, bool oddOnly = false)
{
    std::vector<std::pair<double, double>> result;
    for (int k = 1; k <= count; ++k)
        if (! oddOnly || k % 2 == 1)
            result.push_back ({ fundamental * k, 1.0 / std::pow ((double) k, tilt) });
    return result;
}

/** Multiplies by 1 - depth/2 + depth/2 sin(...) at a rate. */
void tremolo (Signal& s, double fs, double rate, double depth, double phase = 0.0)
{
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= static_cast<float> (1.0 - depth * 0.5 * (1.0 - std::sin (2.0 * pi * rate * (double) i / fs + phase)));
}

/** A slow random level: smoothed noise between 1 - depth and 1. */
void flicker (Signal& s, Random& r, double fs, double rate, double depth)
{
    auto control = lowPassed (white (r, (int) s.size()), fs, rate);
    const auto level = rms (control);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const auto c = level > 0 ? juce::jlimit (-1.0, 1.0, 0.5 * control[i] / level) : 0.0;
        s[i] *= static_cast<float> (1.0 - depth * 0.5 * (1.0 + c));
    }
}

/** A band-pass whose centre moves exponentially from `from` to `to` Hz over the signal. */
Signal sweptBandPass (const Signal& in, double fs, double from, double to, double q)
{
    Signal out (in.size());
    Biquad f;
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (i % 32 == 0)
        {
            const auto t = (double) i / (double) juce::jmax<size_t> (1, in.size() - 1);
            const auto keep1 = f.z1, keep2 = f.z2;
            f = Biquad::bandPass (fs, from * std::pow (to / from, t), q);
            f.z1 = keep1;
            f.z2 = keep2;
        }
        out[i] = static_cast<float> (f.process (in[i]));
    }
    return out;
}

/** A feed-forward comb: x + g x[n - d]. */
Signal combed (const Signal& in, int delay, double feedback)
{
    Signal out (in);
    for (size_t i = (size_t) delay; i < out.size(); ++i)
        out[i] += static_cast<float> (feedback * out[i - (size_t) delay]);
    return out;
}

/** Percussive envelope: attack then exponential decay (time constant in seconds). */
void percussive (Signal& s, double fs, double attack, double decay)
{
    for (size_t i = 0; i < s.size(); ++i)
    {
        const auto t = (double) i / fs;
        const auto rise = attack > 0 ? juce::jmin (1.0, t / attack) : 1.0;
        s[i] *= static_cast<float> (rise * std::exp (-juce::jmax (0.0, t - attack) / decay));
    }
}

/** A sine whose frequency glides exponentially from `from` to `to` over `glide` seconds. */
Signal glidingSine (int n, double fs, double from, double to, double glide)
{
    Signal s ((size_t) n);
    double phase = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto t = juce::jmin (1.0, i / (glide * fs));
        phase += 2.0 * pi * from * std::pow (to / from, t) / fs;
        s[(size_t) i] = static_cast<float> (std::sin (phase));
    }
    return s;
}

/** A glottal buzz (band-limited pulse train) at a pitch that may glide, through three formants that move from one
    vowel to another: a voice-like sound. */
Signal voice (Random& r,
              int n,
              double fs,
              double pitchFrom,
              double pitchTo,
              std::array<double, 3> formantsFrom,
              std::array<double, 3> formantsTo)
{
    Signal buzz ((size_t) n);
    double phase = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto t = (double) i / juce::jmax (1, n - 1);
        const auto f0 = pitchFrom * std::pow (pitchTo / pitchFrom, t) * (1.0 + 0.01 * r.gauss());
        phase += f0 / fs;
        phase -= std::floor (phase);
        buzz[(size_t) i] = static_cast<float> (phase < 0.1 ? std::sin (pi * phase / 0.1) : 0.0);
    }
    Signal out ((size_t) n, 0.0f);
    for (int k = 0; k < 3; ++k)
    {
        Biquad f;
        for (int i = 0; i < n; ++i)
        {
            if (i % 32 == 0)
            {
                const auto t = (double) i / juce::jmax (1, n - 1);
                const auto keep1 = f.z1, keep2 = f.z2;
                f = Biquad::bandPass (fs,
                                      formantsFrom[(size_t) k]
                                          + t * (formantsTo[(size_t) k] - formantsFrom[(size_t) k]),
                                      8.0);
                f.z1 = keep1;
                f.z2 = keep2;
            }
            out[(size_t) i] += static_cast<float> (f.process (buzz[(size_t) i]) / (1.0 + k));
        }
    }
    return out;
}

/** Places `part` into `into` from sample `at`. */
void place (Signal& into, const Signal& part, int at, double gain = 1.0)
{
    for (size_t i = 0; i < part.size() && at + (int) i < (int) into.size(); ++i)
        if (at + (int) i >= 0)
            into[(size_t) at + i] += static_cast<float> (gain * part[i]);
}

//==============================================================================
// Noise samples.

/** What a noise recipe is given: the rate, the length, one random source per channel and one that draws the same
    values in every channel (for what must not cancel when the channels are summed: tones and their phases). */
struct NoiseContext
{
    double fs;
    int n;
    Random* random;
    Random* shared;
};

using ChannelRecipe = std::function<Signal (NoiseContext&)>;

struct NoiseRecipe
{
    ChannelRecipe make;
    double seconds = 3.0;
    bool loop = true;
    int channels = 2;
};

/** The playable name of a library file: the file name without its order number, its trailing code and its
    extension ("00 90s Hat 1 WID0002.wav" gives "90s Hat 1"). */
juce::String nameOf (const juce::String& path)
{
    auto tokens = juce::StringArray::fromTokens (
        path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false),
        " ",
        {});
    if (tokens.size() >= 3)
    {
        tokens.remove (0);
        tokens.remove (tokens.size() - 1);
    }
    return tokens.joinIntoString (" ");
}

double sampleRateOf (const juce::String& path)
{
    return path.upToLastOccurrenceOf (".", false, false).endsWith (" 48k") ? 48000.0 : 44100.0;
}

Signal hat (NoiseContext& c, double decay, double brightness, bool metallic)
{
    auto& r = *c.random;
    auto s = highPassed (white (r, c.n), c.fs, 6000.0 * brightness);
    if (metallic)
    {
        // Six square-ish partials at inharmonic ratios, as the classic metallic hat.
        std::vector<std::pair<double, double>> p;
        for (double ratio : { 2.0, 3.0, 4.16, 5.43, 6.79, 8.21 })
            p.push_back ({ 205.3 * ratio * brightness, 0.6 });
        auto metal = highPassed (partials (r, c.n, c.fs, p), c.fs, 7000.0);
        addInto (s, unit (metal), 0.7);
    }
    percussive (s, c.fs, 0.0005, decay);
    return s;
}

Signal cymbal (NoiseContext& c, double decay, double brightness, double centre)
{
    auto& r = *c.random;
    std::vector<std::pair<double, double>> p;
    for (int k = 0; k < 24; ++k)
        p.push_back ({ centre * r.range (0.5, 3.5), r.range (0.2, 1.0) });
    auto s = unit (highPassed (partials (r, c.n, c.fs, p, 0.002), c.fs, 2500.0));
    addInto (s, unit (highPassed (white (r, c.n), c.fs, 4000.0 * brightness)), 0.9);
    percussive (s, c.fs, 0.002, decay);
    return s;
}

Signal drumTone (NoiseContext& c, double from, double to, double decay, double noise, double noiseColour)
{
    auto& r = *c.random;
    auto tone = glidingSine (c.n, c.fs, from, to, 0.04);
    percussive (tone, c.fs, 0.001, decay);
    auto rattle = bandPassed (white (r, c.n), c.fs, noiseColour, 0.9);
    percussive (rattle, c.fs, 0.001, decay * 0.7);
    auto s = unit (tone);
    addInto (s, unit (rattle), noise);
    return s;
}

Signal clap (NoiseContext& c, int bursts, double spacing, double colour, double tail)
{
    auto& r = *c.random;
    auto s = silence (c.n);
    for (int b = 0; b < bursts; ++b)
    {
        auto burst = bandPassed (white (r, (int) (0.03 * c.fs)), c.fs, colour, 1.2);
        percussive (burst, c.fs, 0.0005, 0.006);
        place (s, burst, (int) ((b * spacing + r.range (0.0, 0.002)) * c.fs));
    }
    auto reverb = bandPassed (white (r, c.n), c.fs, colour, 0.8);
    percussive (reverb, c.fs, bursts * spacing, tail);
    addInto (s, reverb, 0.4);
    return s;
}

Signal shaken (NoiseContext& c, double length, double colour, double jingle)
{
    auto& r = *c.random;
    auto s = highPassed (white (r, c.n), c.fs, colour);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const auto t = (double) i / c.fs;
        const auto envelope = t < length ? std::sin (pi * t / length) : 0.0;
        s[i] *= static_cast<float> (envelope * envelope);
    }
    if (jingle > 0)
    {
        auto bells = partials (r, c.n, c.fs, { { 5200, 1 }, { 7100, 0.8 }, { 9300, 0.6 }, { 11800, 0.4 } });
        percussive (bells, c.fs, 0.002, length);
        addInto (s, unit (bells), jingle);
    }
    return s;
}

Signal riser (NoiseContext& c, Signal noise, double from, double to, double q, bool up)
{
    auto s = sweptBandPass (noise, c.fs, from, to, q);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const auto t = (double) i / (double) s.size();
        s[i] *= static_cast<float> (up ? t * t : (1.0 - t) * (1.0 - t));
    }
    return s;
}

Signal drone (NoiseContext& c, std::vector<std::pair<double, double>> spectrum, double drift, double air)
{
    auto& r = *c.random;
    auto s = unit (partials (r, c.n, c.fs, spectrum, drift));
    if (air > 0)
        addInto (s, unit (lowPassed (pink (r, c.n), c.fs, 3000.0)), air);
    return s;
}

/** A hum's harmonics have the same phases in both channels (one source, as a hum is), so it keeps its level when
    the channels are summed; only its hiss differs between them. */
Signal hum (NoiseContext& c, double fundamental, int count, double tilt, bool oddOnly, double hiss)
{
    auto s = unit (partials (*c.shared, c.n, c.fs, harmonics (fundamental, count, tilt, oddOnly)));
    if (hiss > 0)
        addInto (s, unit (highPassed (white (*c.random, c.n), c.fs, 3000.0)), hiss);
    return s;
}

Signal vinyl (NoiseContext& c, double crackles, double hissLevel, double colour)
{
    auto& r = *c.random;
    auto s = unit (crackle (r, c.n, c.fs, crackles, 0.0004, colour, 0.6));
    addInto (s, unit (bandPassed (pink (r, c.n), c.fs, 4000.0, 0.5)), hissLevel);
    return s;
}

Signal tapeHiss (NoiseContext& c, double lowPass, double highPass)
{
    auto& r = *c.random;
    return lowPassed (highPassed (white (r, c.n), c.fs, highPass), c.fs, lowPass);
}

Signal rain (NoiseContext& c, double drops, double body)
{
    auto& r = *c.random;
    auto s = unit (crackle (r, c.n, c.fs, drops, 0.002, 3500.0, 0.7));
    addInto (s, unit (lowPassed (pink (r, c.n), c.fs, 6000.0)), body);
    return s;
}

Signal wind (NoiseContext& c, double centre, double gusts)
{
    auto& r = *c.random;
    auto noise = pink (r, c.n);
    auto control = lowPassed (white (r, c.n), c.fs, gusts);
    const auto level = rms (control);
    Signal s (noise.size());
    Biquad f;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const auto m = level > 0 ? juce::jlimit (-2.0, 2.0, control[i] / level) : 0.0;
        if (i % 32 == 0)
        {
            const auto keep1 = f.z1, keep2 = f.z2;
            f = Biquad::bandPass (c.fs, centre * std::pow (2.0, 0.7 * m), 3.0);
            f.z1 = keep1;
            f.z2 = keep2;
        }
        s[i] = static_cast<float> (f.process (noise[i]) * (1.2 + 0.5 * m));
    }
    return s;
}

Signal morse (NoiseContext& c, double tone)
{
    auto& r = *c.random;
    // ".-. .- -.. .. ---": dots and dashes of 60 ms units.
    const char* pattern = "10111010001011100011101010001010001110111011100000";
    auto beeps = partials (r, c.n, c.fs, { { tone, 1.0 } });
    const auto unitLength = 0.06 * c.fs;
    const auto length = (int) std::strlen (pattern);
    for (size_t i = 0; i < beeps.size(); ++i)
        beeps[i] *= pattern[(size_t) ((int) ((double) i / unitLength) % length)] == '1' ? 1.0f : 0.0f;
    auto s = unit (lowPassed (beeps, c.fs, 3000.0));
    addInto (s, unit (bandPassed (white (r, c.n), c.fs, 1800.0, 0.5)), 0.6);
    return s;
}

std::map<juce::String, NoiseRecipe> noiseRecipes()
{
    using C = NoiseContext;
    std::map<juce::String, NoiseRecipe> m;
    const auto loop = [&] (const char* name, ChannelRecipe make) { m[name] = { std::move (make), 3.0, true, 2 }; };
    const auto shot = [&] (const char* name, double seconds, ChannelRecipe make, int channels = 2) {
        m[name] = { std::move (make), seconds, false, channels };
    };

    // Colours.
    loop ("Pink Noise", [] (C& c) { return pink (*c.random, c.n); });
    loop ("Brown Noise", [] (C& c) { return highPassed (brown (*c.random, c.n), c.fs, 20.0); });
    loop ("Blue Noise", [] (C& c) { return differentiated (pink (*c.random, c.n)); });
    loop ("Violet Noise", [] (C& c) { return differentiated (white (*c.random, c.n)); });
    loop ("Grey Noise",
          [] (C& c)
          {
              // Equal loudness: more energy at the ends of the range, where the ear is less sensitive.
              auto s = unit (highPassed (brown (*c.random, c.n), c.fs, 20.0));
              addInto (s, unit (pink (*c.random, c.n)), 0.6);
              addInto (s, unit (highPassed (white (*c.random, c.n), c.fs, 8000.0)), 0.5);
              return s;
          });
    loop ("Velvet Noise", [] (C& c) { return velvet (*c.random, c.n, c.fs, 2000.0); });
    // Filtered.
    loop ("Air Band", [] (C& c) { return highPassed (white (*c.random, c.n), c.fs, 9000.0, 0.9); });
    loop ("Low Rumble", [] (C& c) { return highPassed (lowPassed (brown (*c.random, c.n), c.fs, 120.0), c.fs, 25.0); });
    loop ("Mid Hiss", [] (C& c) { return bandPassed (white (*c.random, c.n), c.fs, 2000.0, 0.7); });
    loop ("Telephone",
          [] (C& c) { return lowPassed (highPassed (white (*c.random, c.n), c.fs, 300.0, 1.0), c.fs, 3400.0, 1.0); });
    loop ("Narrow Band 1", [] (C& c) { return bandPassed (white (*c.random, c.n), c.fs, 1000.0, 25.0); });
    loop ("Narrow Band 2", [] (C& c) { return bandPassed (white (*c.random, c.n), c.fs, 3500.0, 25.0); });
    loop ("Comb Noise", [] (C& c) { return combed (white (*c.random, c.n), (int) (c.fs / 220.0), 0.9); });
    loop ("Formant Noise",
          [] (C& c)
          {
              auto w = white (*c.random, c.n);
              auto s = bandPassed (w, c.fs, 700.0, 6.0);
              addInto (s, bandPassed (w, c.fs, 1200.0, 6.0), 0.7);
              addInto (s, bandPassed (w, c.fs, 2600.0, 6.0), 0.4);
              return s;
          });
    // Digital.
    loop ("Bit Noise",
          [] (C& c)
          {
              auto s = white (*c.random, c.n);
              for (auto& x : s)
                  x = std::round (x * 1.5f) / 1.5f;
              return s;
          });
    loop ("Sample Hold",
          [] (C& c)
          {
              auto s = white (*c.random, c.n);
              for (size_t i = 1; i < s.size(); ++i)
                  if (i % 40 != 0)
                      s[i] = s[i - 1];
              return s;
          });
    loop ("Crackle", [] (C& c) { return crackle (*c.random, c.n, c.fs, 60.0, 0.0006, 3000.0); });
    loop ("Dust", [] (C& c) { return crackle (*c.random, c.n, c.fs, 25.0, 0.0008, 5000.0); });
    loop ("Glitch Noise",
          [] (C& c)
          {
              auto& r = *c.random;
              auto s = silence (c.n);
              for (int at = 0; at < c.n;)
              {
                  const auto length = (int) (r.range (0.02, 0.12) * c.fs);
                  Signal part;
                  switch ((int) (r.uniform() * 3))
                  {
                      case 0:
                          part = white (r, length);
                          break;
                      case 1:
                          part = partials (r, length, c.fs, { { r.range (200, 4000), 1.0 } });
                          break;
                      default:
                          part = silence (length);
                          break;
                  }
                  place (s, part, at);
                  at += length;
              }
              return s;
          });
    loop ("Static",
          [] (C& c)
          {
              auto s = bandPassed (white (*c.random, c.n), c.fs, 3000.0, 0.4);
              flicker (s, *c.random, c.fs, 30.0, 0.8);
              return s;
          });
    // Vinyl.
    loop ("Vinyl Crackle 1", [] (C& c) { return vinyl (c, 25.0, 0.3, 2500.0); });
    loop ("Vinyl Crackle 2", [] (C& c) { return vinyl (c, 60.0, 0.2, 3500.0); });
    loop ("Vinyl Crackle 3", [] (C& c) { return vinyl (c, 120.0, 0.4, 1800.0); });
    loop ("Vinyl Hiss", [] (C& c) { return vinyl (c, 5.0, 2.0, 5000.0); });
    loop ("Run Out Groove",
          [] (C& c)
          {
              // One revolution at 33 1/3 rpm is 1.8 s; a 3.6 s loop holds two.
              auto s = vinyl (c, 8.0, 0.5, 2500.0);
              for (double t = 0.2; t < c.n / c.fs; t += 1.8)
              {
                  auto thump = lowPassed (white (*c.random, (int) (0.05 * c.fs)), c.fs, 300.0);
                  percussive (thump, c.fs, 0.001, 0.01);
                  place (s, unit (thump), (int) (t * c.fs), 3.0);
              }
              return s;
          });
    loop ("Dusty Shellac", [] (C& c) { return bandPassed (vinyl (c, 150.0, 1.0, 2000.0), c.fs, 1500.0, 0.5); });
    loop ("Needle Drop",
          [] (C& c)
          {
              auto s = vinyl (c, 30.0, 0.4, 2500.0);
              auto thump = lowPassed (white (*c.random, (int) (0.2 * c.fs)), c.fs, 150.0);
              percussive (thump, c.fs, 0.002, 0.05);
              place (s, unit (thump), (int) (0.1 * c.fs), 4.0);
              return s;
          });
    loop ("Warped Record",
          [] (C& c)
          {
              auto s = vinyl (c, 40.0, 0.8, 2500.0);
              tremolo (s, c.fs, 1.0 / 1.8, 0.6);
              return s;
          });
    // Tape.
    loop ("Tape Hiss 1", [] (C& c) { return tapeHiss (c, 12000.0, 800.0); });
    loop ("Tape Hiss 2", [] (C& c) { return tapeHiss (c, 9000.0, 400.0); });
    loop ("Cassette Hiss", [] (C& c) { return tapeHiss (c, 7000.0, 1200.0); });
    loop ("Reel Motor",
          [] (C& c)
          {
              auto s = hum (c, 50.0, 8, 1.2, false, 0.3);
              tremolo (s, c.fs, 5.0, 0.3);
              return s;
          });
    loop ("Tape Flutter",
          [] (C& c)
          {
              auto s = tapeHiss (c, 10000.0, 600.0);
              tremolo (s, c.fs, 7.0, 0.5);
              return s;
          });
    loop ("Dropouts",
          [] (C& c)
          {
              auto s = tapeHiss (c, 10000.0, 600.0);
              auto gaps = lowPassed (white (*c.random, c.n), c.fs, 4.0);
              const auto level = rms (gaps);
              for (size_t i = 0; i < s.size(); ++i)
                  s[i] *= gaps[i] > 0.8 * level ? 0.05f : 1.0f;
              return s;
          });
    loop ("Head Hum", [] (C& c) { return hum (c, 60.0, 10, 1.0, true, 0.4); });
    loop ("Rewind",
          [] (C& c)
          {
              auto s = sweptBandPass (white (*c.random, c.n), c.fs, 400.0, 3000.0, 4.0);
              tremolo (s, c.fs, 12.0, 0.5);
              return s;
          });
    // Field.
    loop ("Light Rain", [] (C& c) { return rain (c, 300.0, 0.4); });
    loop ("Heavy Rain", [] (C& c) { return rain (c, 2000.0, 1.2); });
    loop ("Wind", [] (C& c) { return wind (c, 500.0, 0.7); });
    loop ("Ocean Waves",
          [] (C& c)
          {
              auto s = lowPassed (pink (*c.random, c.n), c.fs, 2500.0);
              tremolo (s, c.fs, 1.0 / 3.0, 0.85);
              return s;
          });
    loop ("Forest Night",
          [] (C& c)
          {
              // The insects sing in the middle, in both channels alike; the air around them is wide but not wholly
              // apart, so that a mono sum keeps the level.
              auto chirps = partials (*c.shared, c.n, c.fs, { { 4500.0, 1.0 }, { 4620.0, 0.6 } });
              tremolo (chirps, c.fs, 30.0, 1.0);
              tremolo (chirps, c.fs, 1.0, 1.0, c.shared->uniform() * 6.0);
              auto s = unit (chirps);
              auto air = unit (lowPassed (pink (*c.random, c.n), c.fs, 1200.0));
              addInto (air, unit (lowPassed (pink (*c.shared, c.n), c.fs, 1200.0)));
              addInto (s, unit (air), 0.8);
              return s;
          });
    loop ("City Street",
          [] (C& c)
          {
              auto s = unit (lowPassed (brown (*c.random, c.n), c.fs, 800.0));
              auto traffic = bandPassed (pink (*c.random, c.n), c.fs, 600.0, 0.5);
              flicker (traffic, *c.random, c.fs, 0.5, 0.7);
              addInto (s, unit (traffic), 0.8);
              return s;
          });
    loop ("Crowd Murmur",
          [] (C& c)
          {
              auto s = silence (c.n);
              for (int talker = 0; talker < 8; ++talker)
              {
                  auto& r = *c.random;
                  auto v = voice (r,
                                  c.n,
                                  c.fs,
                                  r.range (100, 220),
                                  r.range (100, 220),
                                  { r.range (400, 800), r.range (900, 1800), 2500 },
                                  { r.range (300, 800), r.range (900, 2200), 2600 });
                  flicker (v, r, c.fs, 4.0, 1.0);
                  addInto (s, unit (v), 0.5);
              }
              return lowPassed (s, c.fs, 3000.0);
          });
    loop ("Fireplace",
          [] (C& c)
          {
              auto s = unit (crackle (*c.random, c.n, c.fs, 20.0, 0.001, 2000.0));
              addInto (s, unit (lowPassed (brown (*c.random, c.n), c.fs, 300.0)), 0.6);
              return s;
          });
    loop ("Creek",
          [] (C& c)
          {
              auto& r = *c.random;
              auto s = unit (bandPassed (pink (r, c.n), c.fs, 1500.0, 0.6));
              for (int k = 0; k < (int) (60 * c.n / c.fs); ++k)
              {
                  auto bubble =
                      glidingSine ((int) (0.03 * c.fs), c.fs, r.range (500, 1500), r.range (1500, 3000), 0.03);
                  percussive (bubble, c.fs, 0.002, 0.01);
                  place (s, bubble, (int) (r.uniform() * c.n), 1.5);
              }
              return s;
          });
    loop ("Distant Thunder",
          [] (C& c)
          {
              auto s = lowPassed (brown (*c.random, c.n), c.fs, 200.0);
              flicker (s, *c.random, c.fs, 1.0, 0.9);
              return highPassed (s, c.fs, 25.0);
          });
    // Machines.
    loop ("Air Conditioner",
          [] (C& c)
          {
              auto s = unit (lowPassed (pink (*c.random, c.n), c.fs, 2000.0));
              addInto (s, hum (c, 120.0, 3, 1.5, false, 0.0), 0.2);
              return s;
          });
    loop ("Fridge Hum", [] (C& c) { return hum (c, 100.0, 6, 1.0, false, 0.05); });
    loop ("Desk Fan",
          [] (C& c)
          {
              auto s = lowPassed (pink (*c.random, c.n), c.fs, 4000.0);
              tremolo (s, c.fs, 24.0, 0.4);
              return s;
          });
    loop ("Server Room",
          [] (C& c)
          {
              auto s = unit (pink (*c.random, c.n));
              addInto (s, unit (partials (*c.random, c.n, c.fs, { { 5000.0, 1.0 }, { 7300.0, 0.5 } })), 0.15);
              return s;
          });
    loop ("Engine Idle",
          [] (C& c)
          {
              auto s = unit (lowPassed (partials (*c.random, c.n, c.fs, harmonics (30.0, 30, 0.8), 0.01), c.fs, 400.0));
              tremolo (s, c.fs, 15.0, 0.4);
              addInto (s, unit (lowPassed (brown (*c.random, c.n), c.fs, 300.0)), 0.4);
              return s;
          });
    loop ("Train Interior",
          [] (C& c)
          {
              auto s = unit (lowPassed (brown (*c.random, c.n), c.fs, 600.0));
              for (double t = 0.1; t < c.n / c.fs; t += 0.75)
                  for (double gap : { 0.0, 0.12 })
                  {
                      auto clack = bandPassed (white (*c.random, (int) (0.08 * c.fs)), c.fs, 900.0, 1.0);
                      percussive (clack, c.fs, 0.001, 0.015);
                      place (s, unit (clack), (int) ((t + gap) * c.fs), 1.5);
                  }
              return s;
          });
    loop ("Airplane Cabin",
          [] (C& c) { return highPassed (lowPassed (pink (*c.random, c.n), c.fs, 1200.0), c.fs, 60.0); });
    loop ("Printer",
          [] (C& c)
          {
              auto s = bandPassed (white (*c.random, c.n), c.fs, 1200.0, 2.0);
              tremolo (s, c.fs, 8.0, 1.0);
              tremolo (s, c.fs, 1.0 / 1.5, 0.9);
              return s;
          });
    // Drones.
    loop ("Dark Drone",
          [] (C& c) { return lowPassed (drone (c, harmonics (55.0, 16, 1.0), 0.003, 0.1), c.fs, 800.0); });
    loop ("Bright Drone", [] (C& c) { return drone (c, harmonics (220.0, 20, 0.8), 0.003, 0.1); });
    loop (
        "Choir Pad",
        [] (C& c)
        {
            auto s = silence (c.n);
            for (double pitch : { 196.0, 246.9, 293.7 })
                addInto (
                    s,
                    unit (voice (*c.random, c.n, c.fs, pitch, pitch * 1.003, { 650, 1080, 2650 }, { 600, 1040, 2700 })),
                    0.5);
            return s;
        });
    loop ("Organ Drone",
          [] (C& c)
          {
              std::vector<std::pair<double, double>> drawbars;
              for (double ratio : { 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0 })
                  drawbars.push_back ({ 130.8 * ratio, 0.6 });
              return drone (c, drawbars, 0.0005, 0.0);
          });
    loop ("String Drone",
          [] (C& c)
          {
              auto spectrum = harmonics (110.0, 30, 1.0);
              auto detuned = harmonics (110.0 * 1.004, 30, 1.0);
              spectrum.insert (spectrum.end(), detuned.begin(), detuned.end());
              return lowPassed (drone (c, spectrum, 0.002, 0.05), c.fs, 4000.0);
          });
    loop ("Metal Drone",
          [] (C& c)
          {
              std::vector<std::pair<double, double>> modes;
              for (double ratio : { 1.0, 2.76, 5.40, 8.93, 13.34, 18.64 })
                  modes.push_back ({ 180.0 * ratio, 1.0 / ratio });
              return drone (c, modes, 0.004, 0.05);
          });
    loop ("Glass Drone",
          [] (C& c)
          {
              std::vector<std::pair<double, double>> modes;
              for (double ratio : { 1.0, 2.32, 4.25, 6.63 })
                  modes.push_back ({ 880.0 * ratio, 1.0 / ratio });
              return drone (c, modes, 0.002, 0.02);
          });
    loop ("Sub Drone", [] (C& c) { return drone (c, { { 41.2, 1.0 }, { 82.4, 0.3 } }, 0.002, 0.0); });
    // Hum.
    loop ("Mains Hum 50Hz", [] (C& c) { return hum (c, 50.0, 12, 1.2, false, 0.02); });
    loop ("Mains Hum 60Hz", [] (C& c) { return hum (c, 60.0, 12, 1.2, false, 0.02); });
    loop ("Amp Buzz",
          [] (C& c)
          {
              auto s = hum (c, 60.0, 40, 0.7, false, 0.05);
              for (auto& x : s)
                  x = std::tanh (2.0f * x);
              return s;
          });
    loop ("Ground Loop", [] (C& c) { return hum (c, 50.0, 25, 1.0, true, 0.05); });
    loop ("Transformer Hum", [] (C& c) { return hum (c, 100.0, 6, 1.6, false, 0.0); });
    loop ("Neon Buzz",
          [] (C& c)
          {
              auto s = hum (c, 120.0, 40, 0.6, false, 0.3);
              flicker (s, *c.random, c.fs, 8.0, 0.3);
              return s;
          });
    // Radio.
    loop ("AM Static",
          [] (C& c)
          {
              auto s = lowPassed (white (*c.random, c.n), c.fs, 5000.0);
              flicker (s, *c.random, c.fs, 20.0, 0.7);
              return s;
          });
    loop ("Between Stations",
          [] (C& c)
          {
              auto s = unit (bandPassed (white (*c.random, c.n), c.fs, 2000.0, 0.5));
              addInto (s, unit (glidingSine (c.n, c.fs, 3000.0, 1200.0, c.n / c.fs)), 0.3);
              return s;
          });
    loop ("Shortwave",
          [] (C& c)
          {
              auto s = unit (bandPassed (white (*c.random, c.n), c.fs, 1500.0, 0.6));
              auto whistle = glidingSine (c.n, c.fs, 800.0, 1600.0, c.n / c.fs);
              tremolo (whistle, c.fs, 0.7, 0.8);
              addInto (s, unit (whistle), 0.4);
              flicker (s, *c.random, c.fs, 3.0, 0.6);
              return s;
          });
    loop ("Radio Tuning",
          [] (C& c)
          {
              auto s = unit (bandPassed (white (*c.random, c.n), c.fs, 2500.0, 0.5));
              addInto (s, unit (glidingSine (c.n, c.fs, 400.0, 4000.0, c.n / c.fs)), 0.5);
              return s;
          });
    loop ("Morse Noise", [] (C& c) { return morse (c, 700.0); });
    loop ("Interference",
          [] (C& c)
          {
              auto s = hum (c, 217.0, 20, 0.5, false, 0.3);
              tremolo (s, c.fs, 8.0, 1.0);
              return s;
          });
    // Sweeps: one-shots that rise or fall over four seconds.
    shot ("White Riser", 4.0, [] (C& c) { return riser (c, white (*c.random, c.n), 200.0, 12000.0, 2.0, true); });
    shot ("Pink Riser", 4.0, [] (C& c) { return riser (c, pink (*c.random, c.n), 150.0, 8000.0, 2.0, true); });
    shot ("Downlifter", 4.0, [] (C& c) { return riser (c, white (*c.random, c.n), 10000.0, 150.0, 2.0, false); });
    shot ("Swoosh Up", 1.5, [] (C& c) { return riser (c, white (*c.random, c.n), 500.0, 9000.0, 1.5, true); });
    shot ("Swoosh Down", 1.5, [] (C& c) { return riser (c, white (*c.random, c.n), 9000.0, 500.0, 1.5, false); });
    shot ("Filter Sweep", 4.0, [] (C& c) { return sweptBandPass (white (*c.random, c.n), c.fs, 100.0, 10000.0, 6.0); });

    // Percussion one-shots (the Noise module plays them as loops: each ends in silence).
    shot ("90s Hat 1", 0.3, [] (C& c) { return hat (c, 0.04, 1.0, true); });
    shot ("90s Hat 2", 0.3, [] (C& c) { return hat (c, 0.06, 0.9, true); });
    shot ("90s Hat 3", 0.5, [] (C& c) { return hat (c, 0.12, 1.1, true); });
    shot ("90s Hat 4", 0.5, [] (C& c) { return hat (c, 0.09, 0.8, true); });
    shot ("80s Hat", 0.4, [] (C& c) { return hat (c, 0.05, 0.7, true); });
    shot ("90s Ride", 2.5, [] (C& c) { return cymbal (c, 0.8, 1.0, 2600.0); });
    shot ("90s Crash", 2.5, [] (C& c) { return cymbal (c, 0.7, 0.8, 1800.0); });
    shot ("80s Crash", 2.5, [] (C& c) { return cymbal (c, 0.6, 0.6, 1500.0); });
    shot ("Acoustic Hat 1", 0.3, [] (C& c) { return hat (c, 0.05, 0.9, false); });
    shot ("Acoustic Hat 2", 0.4, [] (C& c) { return hat (c, 0.08, 0.8, false); });
    shot ("Acoustic Hat 3", 0.6, [] (C& c) { return hat (c, 0.15, 0.85, false); });
    shot ("Bright Hat", 0.3, [] (C& c) { return hat (c, 0.05, 1.4, false); });
    shot ("Metallic Hat 1", 0.4, [] (C& c) { return hat (c, 0.07, 1.2, true); });
    shot ("Metallic Hat 2", 0.4, [] (C& c) { return hat (c, 0.1, 1.0, true); });
    shot ("Acoustic Ride 1", 2.5, [] (C& c) { return cymbal (c, 0.9, 0.9, 3000.0); });
    shot ("Acoustic Ride 2", 2.5, [] (C& c) { return cymbal (c, 1.1, 0.8, 2800.0); });
    shot ("Acoustic Ride 3", 2.5, [] (C& c) { return cymbal (c, 0.8, 1.0, 3300.0); });
    shot ("Acoustic Ride 4", 2.5, [] (C& c) { return cymbal (c, 1.2, 0.7, 2500.0); });
    shot ("Electronic Ride", 2.0, [] (C& c) { return cymbal (c, 0.6, 1.2, 4000.0); });
    shot ("Acoustic Crash 1", 3.0, [] (C& c) { return cymbal (c, 0.9, 0.8, 2000.0); });
    shot ("Acoustic Crash 2", 3.0, [] (C& c) { return cymbal (c, 1.0, 0.7, 1700.0); });
    shot ("Acoustic Crash 3", 3.0, [] (C& c) { return cymbal (c, 0.8, 0.9, 2200.0); });
    shot ("Electronic Crash 1", 2.5, [] (C& c) { return cymbal (c, 0.7, 1.1, 3000.0); });
    shot ("Electronic Crash 2", 2.5, [] (C& c) { return cymbal (c, 0.6, 1.3, 3500.0); });
    shot ("Clap 1", 0.6, [] (C& c) { return clap (c, 4, 0.011, 1200.0, 0.08); });
    shot ("Clap 2", 0.6, [] (C& c) { return clap (c, 3, 0.013, 1000.0, 0.1); });
    shot ("Clap 3", 0.6, [] (C& c) { return clap (c, 5, 0.009, 1500.0, 0.06); });
    shot ("Clap 4", 0.8, [] (C& c) { return clap (c, 4, 0.015, 900.0, 0.15); });
    shot ("Snare 1", 0.5, [] (C& c) { return drumTone (c, 240.0, 180.0, 0.08, 1.2, 4000.0); });
    shot ("Snare 2", 0.5, [] (C& c) { return drumTone (c, 260.0, 200.0, 0.1, 1.5, 5000.0); });
    shot ("Snare 3", 0.5, [] (C& c) { return drumTone (c, 220.0, 170.0, 0.07, 1.0, 3500.0); });
    shot ("Snare 4", 0.6, [] (C& c) { return drumTone (c, 280.0, 190.0, 0.12, 1.8, 6000.0); });
    shot ("Tambourine 1", 0.4, [] (C& c) { return shaken (c, 0.25, 6000.0, 1.0); });
    shot ("Tambourine 2", 0.5, [] (C& c) { return shaken (c, 0.35, 5000.0, 1.2); });
    shot ("Shaker 1", 0.3, [] (C& c) { return shaken (c, 0.12, 5000.0, 0.0); });
    shot ("Shaker 2", 0.3, [] (C& c) { return shaken (c, 0.18, 4000.0, 0.0); });
    shot ("Maracas 1", 0.3, [] (C& c) { return shaken (c, 0.08, 3500.0, 0.0); });
    shot ("Maracas 2", 0.3, [] (C& c) { return shaken (c, 0.1, 3000.0, 0.0); });
    shot ("Conga 1", 0.6, [] (C& c) { return drumTone (c, 330.0, 220.0, 0.15, 0.15, 1500.0); });
    shot ("Conga 2", 0.6, [] (C& c) { return drumTone (c, 280.0, 190.0, 0.18, 0.15, 1200.0); });
    shot ("Bongo", 0.4, [] (C& c) { return drumTone (c, 520.0, 400.0, 0.08, 0.2, 2500.0); });
    return m;
}

//==============================================================================
// Impulse responses.

/** The parameters of one synthesised space. Times in seconds, frequencies in hertz. */
struct Space
{
    double length = 2.0;
    double rt60 = 1.5;
    double lowRatio = 1.2;  ///< RT60 of the lows (below 300 Hz) against the mids
    double highRatio = 0.5; ///< RT60 of the highs (above 3 kHz) against the mids
    double preDelay = 0.01;
    int earlyCount = 14;
    double earlyEnd = 0.06;
    double buildUp = 0.04;
    double density = 0.0; ///< 0: a smooth tail; otherwise impulses per second (a grainy tail)
    bool pink = false;    ///< a smooth tail of pink noise (-3 dB per octave) rather than white
    double highCut = 16000.0;
    double lowCut = 40.0;
    double width = 1.0; ///< 1: fully decorrelated ears; 0: the same in both
    double gate = 0.0;  ///< above 0: the tail holds its level until then and stops
    bool reverse = false;
    double combHz = 0.0, combFeedback = 0.0;
    std::vector<double> modes; ///< metallic resonances
    double modeQ = 60.0, modeMix = 0.0;
    double springHz = 0.0; ///< chirping repeats of a spring tank
    int taps = 0;          ///< discrete echoes
    double tapSpacing = 0.1, tapDecay = 0.6;
    double sweepFrom = 0.0, sweepTo = 0.0, sweepQ = 3.0;
    double tailLevel = 1.0;                               ///< the diffuse tail beside taps and special sounds
    std::function<Signal (Random&, int, double)> special; ///< a sound of its own placed at the start
};

/** One ear's diffuse tail: noise split into three bands, each decaying with its own time. */
Signal tail (Random& r, const Space& s, int n, double fs)
{
    Signal noise = s.density > 0 ? velvet (r, n, fs, s.density) : (s.pink ? pink (r, n) : white (r, n));
    if (s.density > 0)
        noise = scaled (noise, std::sqrt (fs / s.density)); // the same energy as the smooth tail
    const auto lowCoefficient = 1.0 - std::exp (-2.0 * pi * 300.0 / fs);
    const auto highCoefficient = 1.0 - std::exp (-2.0 * pi * 3000.0 / fs);
    const auto rate = [&] (double rt) { return -std::log (1000.0) / (juce::jmax (0.02, rt) * fs); };
    const auto lowRate = rate (s.rt60 * s.lowRatio), midRate = rate (s.rt60), highRate = rate (s.rt60 * s.highRatio);
    const auto onset = (int) (s.preDelay * fs);
    Signal out ((size_t) n, 0.0f);
    double low = 0, belowHigh = 0;
    for (int i = onset; i < n; ++i)
    {
        const auto x = (double) noise[(size_t) (i - onset)];
        low += lowCoefficient * (x - low);
        belowHigh += highCoefficient * (x - belowHigh);
        const auto mid = belowHigh - low, high = x - belowHigh;
        const auto k = (double) (i - onset);
        auto value = low * std::exp (lowRate * k) + mid * std::exp (midRate * k) + high * std::exp (highRate * k);
        if (s.gate > 0)
            value = x * (k < s.gate * fs ? 1.0 : std::exp (-(k - s.gate * fs) / (0.012 * fs)));
        const auto t = k / fs;
        if (s.buildUp > 0)
            value *= 1.0 - std::exp (-t / (s.buildUp / 3.0));
        out[(size_t) i] = static_cast<float> (value);
    }
    return out;
}

Signal early (Random& r, const Space& s, int n, double fs)
{
    Signal out ((size_t) n, 0.0f);
    for (int k = 0; k < s.earlyCount; ++k)
    {
        const auto t = s.preDelay * 0.5 + r.uniform() * s.earlyEnd;
        const auto at = (int) (t * fs);
        if (at >= n)
            continue;
        out[(size_t) at] +=
            static_cast<float> (r.sign() * r.range (0.5, 1.0) * 3.0 * std::exp (-t / (0.5 * s.earlyEnd + 0.01)));
    }
    return out;
}

/** An ear of a space: tail, early reflections, taps, colour and the space's own character. */
Signal ear (Random& r, const Space& s, int n, double fs)
{
    auto out = scaled (tail (r, s, n, fs), s.tailLevel);
    addInto (out, early (r, s, n, fs));
    for (int k = 0; k < s.taps; ++k)
    {
        const auto at = (int) ((s.preDelay + (k + 1) * s.tapSpacing * r.range (0.97, 1.03)) * fs);
        if (at < n)
        {
            auto tap = lowPassed (velvet (r, (int) (0.01 * fs), fs, 2000.0), fs, 6000.0 / (1.0 + 0.3 * k));
            place (out, tap, at, 12.0 * std::pow (s.tapDecay, k));
        }
    }
    if (s.special)
        addInto (out, s.special (r, n, fs));
    if (s.springHz > 0)
    {
        // A tank's repeats, each smeared into a chirp by a chain of all-passes.
        Signal train ((size_t) n, 0.0f);
        for (int k = 0; k * fs / s.springHz < n; ++k)
            train[(size_t) (k * fs / s.springHz)] =
                static_cast<float> (8.0 * std::pow (0.75, k) * (k % 2 == 0 ? 1 : -1));
        for (int stage = 0; stage < 60; ++stage)
        {
            double z = 0;
            const double a = -0.75;
            for (auto& x : train)
            {
                const auto y = a * x + z;
                z = x - a * y;
                x = static_cast<float> (y);
            }
        }
        addInto (out, train);
    }
    if (! s.modes.empty())
    {
        Signal ring ((size_t) n, 0.0f);
        for (auto mode : s.modes)
            addInto (ring, bandPassed (out, fs, mode * r.range (0.995, 1.005), s.modeQ));
        out = scaled (out, 1.0 - s.modeMix);
        addInto (out, unit (ring), s.modeMix * rms (out) / juce::jmax (1.0e-9, 1.0 - s.modeMix));
    }
    if (s.combHz > 0)
        out = combed (out, (int) (fs / s.combHz), s.combFeedback);
    if (s.sweepFrom > 0)
        out = sweptBandPass (out, fs, s.sweepFrom, s.sweepTo, s.sweepQ);
    if (s.reverse)
    {
        // The tail swells towards its end and stops.
        const auto end = (int) (s.length * fs);
        for (int i = 0; i < n; ++i)
        {
            const auto t = (double) i / juce::jmax (1, end);
            out[(size_t) i] = i < end ? static_cast<float> (r.gauss() * std::pow (t, 3.0)) : 0.0f;
        }
        out = lowPassed (out, fs, 9000.0);
    }
    out = lowPassed (highPassed (out, fs, s.lowCut), fs, s.highCut);
    // The last 50 ms fade out.
    const auto fade = juce::jmin (n, (int) (0.05 * fs));
    for (int i = 0; i < fade; ++i)
        out[(size_t) (n - 1 - i)] *= static_cast<float> ((double) i / fade);
    return out;
}

/** A space described by its folder and name. */
std::optional<Space> spaceOf (const juce::String& path)
{
    const auto folder = path.upToFirstOccurrenceOf ("/", false, false);
    const auto section = path.fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("/", false, false);
    const auto name = nameOf (path);
    const auto number = name.getTrailingIntValue();
    const auto variant = [&] (double base, double step) { return base + step * juce::jmax (0, number - 1); };
    Space s;

    const auto is = [&] (const char* word) { return name.containsIgnoreCase (word); };
    const auto sweep = [&s] (double from, double to, double q)
    {
        s.sweepFrom = from;
        s.sweepTo = to;
        s.sweepQ = q;
    };
    const auto comb = [&s] (double hz, double feedback)
    {
        s.combHz = hz;
        s.combFeedback = feedback;
    };
    const auto taps = [&s] (int count, double spacing)
    {
        s.taps = count;
        s.tapSpacing = spacing;
    };

    if (folder == "01 HALL")
    {
        s.length = 4.5;
        s.rt60 = 2.4;
        s.preDelay = 0.02;
        s.earlyEnd = 0.09;
        s.buildUp = 0.06;
        if (is ("Standard"))
            s.rt60 = variant (2.2, 0.4);
        if (is ("Smooth"))
        {
            s.rt60 = variant (2.0, 0.5);
            s.earlyCount = 4;
            s.buildUp = 0.12;
            s.highRatio = 0.45;
        }
        if (is ("Body"))
            s.lowRatio = 1.6;
        if (is ("Character"))
            s.density = variant (900.0, 600.0);
        if (is ("Direct"))
        {
            s.preDelay = 0.002;
            s.earlyCount = 24;
            s.rt60 = variant (1.8, 0.4);
        }
        if (is ("Heavy"))
        {
            s.rt60 = 3.2;
            s.lowRatio = 1.5;
            s.highRatio = 0.35;
        }
        if (is ("Slap"))
            taps (2, 0.09);
        if (is ("Thin"))
        {
            s.lowCut = 300.0;
            s.rt60 = 1.8;
        }
        if (is ("Non-Linear"))
        {
            s.gate = variant (0.35, 0.15);
            s.length = s.gate + 0.3;
            s.buildUp = 0.01;
        }
    }
    else if (folder == "02 EPIC")
    {
        s.length = 7.0;
        s.rt60 = 5.0;
        s.preDelay = 0.04;
        s.earlyEnd = 0.15;
        s.buildUp = 0.2;
        s.highRatio = 0.6;
        if (is ("Just Epic"))
            s.rt60 = 5.5;
        if (is ("Verb Factory"))
            s.density = 1500.0;
        if (is ("Halls Of Light"))
        {
            s.highRatio = 0.9;
            s.lowCut = 200.0;
        }
        if (is ("Rarefied Air"))
        {
            s.highRatio = 1.0;
            s.lowCut = 500.0;
            s.rt60 = 4.0;
        }
        if (is ("Smoke Tunnel"))
        {
            s.highCut = 3000.0;
            comb (90.0, 0.4);
        }
        if (is ("Cavern"))
        {
            s.lowRatio = 1.8;
            s.highCut = 5000.0;
            taps (3, 0.25);
        }
        if (is ("Colossal Comb"))
            comb (60.0, 0.7);
        if (is ("Infinity Comb"))
        {
            comb (140.0, 0.8);
            s.rt60 = 6.0;
        }
        if (is ("Bass Warehouse"))
        {
            s.lowRatio = 2.0;
            s.highCut = 4000.0;
        }
        if (is ("Big Time"))
            taps (4, 0.3);
        if (is ("Boomtown"))
        {
            s.lowRatio = 2.2;
            s.modes = { 55.0, 82.0, 110.0 };
            s.modeQ = 20.0;
            s.modeMix = 0.4;
        }
        if (is ("Metal") || is ("Steel"))
        {
            s.modes = { 420.0, 1130.0, 2210.0, 3650.0, 5470.0 };
            s.modeMix = is ("Forever") ? 0.7 : 0.5;
            s.modeQ = 80.0;
        }
        if (is ("Digital Spectre"))
        {
            s.density = 600.0;
            s.highRatio = 1.0;
        }
        if (is ("Resonator"))
        {
            s.modes = { 220.0, 440.0, 660.0, 880.0, 1320.0 };
            s.modeQ = 120.0;
            s.modeMix = 0.8;
        }
        if (is ("Wall Of Sound"))
            s.buildUp = 1.0;
        if (is ("Fade From Black") || is ("Decelerator"))
        {
            s.reverse = true;
            s.length = is ("Decelerator") ? 3.0 : 4.0;
        }
        if (is ("Stereo Slider"))
            s.width = 1.0;
        if (is ("Vortex"))
            sweep (200.0, 4000.0, 3.0);
        if (is ("Pure White") || is ("Pure Pink"))
        {
            s.rt60 = 8.0;
            s.lowRatio = s.highRatio = 1.0;
            s.earlyCount = 0;
            s.buildUp = 0.0;
            s.preDelay = 0.0;
            s.pink = is ("Pink");
        }
    }
    else if (folder == "03 SPECIAL")
    {
        s.length = 2.5;
        s.rt60 = 1.2;
        s.tailLevel = 0.5;
        const auto at = [] (double seconds, double fs) { return (int) (seconds * fs); };
        if (section.contains ("Weird Spaces"))
        {
            s.tailLevel = 1.0;
            if (is ("Basket Ball"))
                s.special = [at] (Random& r, int n, double fs)
                {
                    Signal out ((size_t) n, 0.0f);
                    double t = 0.05, gap = 0.35;
                    for (int k = 0; k < 10 && t < 2.0; ++k, t += gap, gap *= 0.75)
                    {
                        auto bounce = glidingSine ((int) (0.12 * fs), fs, 180.0, 120.0, 0.1);
                        percussive (bounce, fs, 0.001, 0.03);
                        place (out, bounce, at (t, fs), 3.0 * std::pow (0.8, k) * r.range (0.9, 1.0));
                    }
                    return out;
                };
            if (is ("Bucket"))
            {
                s.rt60 = 0.6;
                s.modes = { 610.0, 1450.0, 2330.0, 3720.0 };
                s.modeQ = 40.0;
                s.modeMix = 0.7;
            }
            if (is ("Clapback"))
                s.special = [at] (Random& r, int n, double fs)
                {
                    Signal out ((size_t) n, 0.0f);
                    for (double t : { 0.15, 0.3 })
                    {
                        auto burst = bandPassed (white (r, (int) (0.05 * fs)), fs, 1200.0, 1.2);
                        percussive (burst, fs, 0.001, 0.01);
                        place (out, burst, at (t, fs), 2.0);
                    }
                    return out;
                };
            if (is ("Metal Magic"))
            {
                s.rt60 = 2.5;
                s.modes = { 523.0, 1410.0, 2670.0, 4010.0 };
                s.modeQ = 150.0;
                s.modeMix = 0.85;
            }
            if (is ("Rez It"))
                comb (330.0, 0.85);
            if (is ("Slackbap"))
            {
                taps (6, 0.11);
                s.tapDecay = 0.7;
                s.highCut = 5000.0;
            }
        }
        else if (section.contains ("Weird Sounds"))
        {
            using Formants = std::array<double, 3>;
            const auto sayings =
                [at] (std::vector<std::tuple<double, double, double, double, Formants, Formants>> parts)
            {
                return [at, parts] (Random& r, int n, double fs)
                {
                    Signal out ((size_t) n, 0.0f);
                    for (const auto& [start, seconds, pitchFrom, pitchTo, from, to] : parts)
                    {
                        auto v = voice (r, (int) (seconds * fs), fs, pitchFrom, pitchTo, from, to);
                        for (size_t i = 0; i < v.size(); ++i)
                            v[i] *= static_cast<float> (std::sin (pi * (double) i / (double) v.size()));
                        place (out, unit (v), at (start, fs), 0.5);
                    }
                    return out;
                };
            };
            const Formants a{ 800, 1200, 2500 }, i{ 300, 2300, 3000 }, o{ 450, 800, 2600 }, u{ 320, 800, 2400 };
            if (is ("AyAyAy"))
                s.special = sayings (
                    { { 0.0, 0.3, 180, 200, a, i }, { 0.35, 0.3, 190, 210, a, i }, { 0.7, 0.5, 200, 160, a, i } });
            if (is ("Evil Laughter"))
            {
                std::vector<std::tuple<double, double, double, double, Formants, Formants>> ha;
                for (int k = 0; k < 6; ++k)
                    ha.push_back ({ 0.2 * k, 0.14, 140.0 - 8.0 * k, 120.0 - 8.0 * k, a, a });
                s.special = sayings (ha);
            }
            if (is ("Quack"))
                s.special = sayings ({ { 0.0, 0.25, 260, 220, Formants{ 1000, 1500, 2800 }, a },
                                       { 0.35, 0.25, 250, 210, Formants{ 1000, 1500, 2800 }, a } });
            if (is ("Robot Says Yo"))
                s.special = sayings ({ { 0.0, 0.6, 110, 110, i, o } });
            if (is ("Little Whoop"))
                s.special = [] (Random&, int n, double fs)
                {
                    auto v = glidingSine (juce::jmin (n, (int) (0.35 * fs)), fs, 400.0, 1600.0, 0.3);
                    percussive (v, fs, 0.05, 0.15);
                    v.resize ((size_t) n, 0.0f);
                    return scaled (v, 3.0);
                };
            if (is ("Pssst"))
                s.special = [] (Random& r, int n, double fs)
                {
                    auto v = bandPassed (white (r, juce::jmin (n, (int) (0.7 * fs))), fs, 6000.0, 1.0);
                    for (size_t k = 0; k < v.size(); ++k)
                        v[k] *= static_cast<float> (std::sin (pi * (double) k / (double) v.size()));
                    v.resize ((size_t) n, 0.0f);
                    return scaled (v, 2.0);
                };
            if (is ("Zapback"))
                s.special = [at] (Random&, int n, double fs)
                {
                    Signal out ((size_t) n, 0.0f);
                    for (int k = 0; k < 4; ++k)
                    {
                        auto zap = glidingSine ((int) (0.25 * fs), fs, 3000.0, 100.0, 0.25);
                        percussive (zap, fs, 0.001, 0.08);
                        place (out, zap, at (0.3 * k, fs), 3.0 * std::pow (0.6, k));
                    }
                    return out;
                };
            (void) u;
        }
        else // Sweeps
        {
            s.tailLevel = 1.0;
            s.rt60 = 2.0;
            s.length = 3.5;
            if (is ("Falling Stars"))
                s.special = [at] (Random& r, int n, double fs)
                {
                    Signal out ((size_t) n, 0.0f);
                    for (int k = 0; k < 12; ++k)
                    {
                        auto ping = glidingSine ((int) (0.3 * fs),
                                                 fs,
                                                 6000.0 * std::pow (0.85, k),
                                                 5000.0 * std::pow (0.85, k),
                                                 0.3);
                        percussive (ping, fs, 0.001, 0.08);
                        place (out, ping, at (0.2 * k + r.range (0.0, 0.05), fs), 1.5);
                    }
                    return out;
                };
            if (is ("Rez Hiss"))
                sweep (2000.0, 2100.0, 8.0);
            if (is ("Rez It Down"))
                sweep (5000.0, 200.0, 8.0);
            if (is ("Rez It Up"))
                sweep (200.0, 5000.0, 8.0);
            if (is ("Swell Time"))
                s.buildUp = 1.5;
            if (is ("Takeoff"))
            {
                s.buildUp = 2.0;
                sweep (300.0, 8000.0, 2.0);
            }
        }
    }
    else if (folder == "04 MECHANICAL")
    {
        s.preDelay = 0.002;
        s.earlyCount = 0;
        s.buildUp = 0.005;
        if (section.contains ("Metallic"))
        {
            s.length = 2.5;
            s.rt60 = 1.6;
            s.modes = { 310.0 + 40.0 * (name.hashCode() & 7), 870.0, 1650.0, 2680.0, 3990.0 };
            s.modeQ = 90.0;
            s.modeMix = 0.6;
            if (is ("Air Duct"))
                comb (180.0, 0.6);
            if (is ("Glass"))
                s.modes = { 1200.0, 2780.0, 5100.0, 7960.0 };
            if (is ("Distant Foundry"))
            {
                s.preDelay = 0.08;
                s.highCut = 4000.0;
                s.rt60 = 2.5;
            }
            if (is ("Discordant") || is ("Robot"))
                s.modeMix = 0.8;
            if (is ("Bang On The Pipes") || is ("Hit Factory"))
                taps (4, 0.16);
            if (is ("Brass Chamber"))
            {
                s.modes = { 233.0, 466.0, 699.0, 932.0, 1165.0 };
                s.modeQ = 50.0;
            }
        }
        else if (section.contains ("Spring"))
        {
            s.length = 2.5;
            s.rt60 = 1.8;
            s.springHz = is ("Direct") ? 40.0 : 28.0;
            s.highCut = 5000.0;
            s.lowCut = 120.0;
            s.tailLevel = 0.6;
            if (is ("Dark"))
                s.highCut = variant (3000.0, -600.0);
            if (is ("Comb"))
                comb (250.0, 0.5);
            if (is ("Scooped"))
                s.lowCut = 500.0;
            if (is ("Thin"))
            {
                s.lowCut = variant (400.0, 200.0);
                s.rt60 = 1.4;
            }
        }
        else // Plate
        {
            s.length = 3.0;
            s.rt60 = is ("Standard") ? variant (1.6, 0.5) : 2.0;
            s.highRatio = 0.8;
            s.lowRatio = 0.9;
            s.highCut = 14000.0;
            if (is ("Realistic"))
                s.density = 4000.0;
            if (is ("Character"))
                s.density = 1200.0;
            if (is ("Heavy"))
            {
                s.rt60 = 3.0;
                s.lowRatio = 1.3;
            }
            if (is ("Thin"))
                s.lowCut = 400.0;
        }
    }
    else if (folder == "05 ROOM")
    {
        s.length = 1.4;
        s.rt60 = 0.7;
        s.preDelay = 0.004;
        s.earlyEnd = 0.03;
        s.buildUp = 0.015;
        s.earlyCount = 20;
        if (is ("Standard Room"))
            s.rt60 = variant (0.6, 0.2);
        if (is ("Diffuse"))
        {
            s.earlyCount = 4;
            s.buildUp = 0.03;
        }
        if (is ("Thin"))
            s.lowCut = variant (300.0, 200.0);
        if (is ("Character"))
            s.density = variant (800.0, 500.0);
        if (is ("Direct"))
        {
            s.preDelay = 0.0;
            s.earlyCount = 30;
            s.rt60 = variant (0.5, 0.15);
        }
        if (is ("Scooped"))
            s.lowCut = 500.0;
        if (is ("Slap"))
            taps (2, 0.06);
        if (section.contains ("Small"))
        {
            s.length = 0.9;
            s.rt60 = 0.4;
            s.earlyEnd = 0.015;
            if (is ("Heavy"))
            {
                s.rt60 = variant (0.5, 0.15);
                s.lowRatio = 1.6;
            }
            if (is ("Reverse"))
            {
                s.reverse = true;
                s.length = 0.5;
            }
            if (is ("Gated"))
            {
                s.gate = 0.18;
                s.length = 0.4;
            }
        }
    }
    else if (folder == "06 NON-LINEAR")
    {
        s.preDelay = 0.004;
        s.buildUp = 0.005;
        if (section.contains ("Gated"))
        {
            s.gate = 0.3;
            s.length = 0.7;
            if (is ("Standard"))
                s.gate = variant (0.25, 0.1);
            if (is ("Character"))
                s.density = variant (700.0, 500.0);
            if (is ("Short"))
                s.gate = 0.15;
            if (is ("Thin"))
                s.lowCut = variant (400.0, 200.0);
            if (is ("80s Snare"))
            {
                s.gate = 0.35;
                s.highRatio = 1.0;
                s.highCut = 12000.0;
            }
            s.length = s.gate + 0.25;
        }
        else // Slap
        {
            s.length = 1.2;
            s.rt60 = 0.5;
            taps (3, 0.09);
            s.tailLevel = 0.4;
            if (is ("Audible Echoes"))
                taps (5, 0.18);
            if (is ("Back Slapper") || is ("Slap Backer"))
                taps (1, 0.11);
            if (is ("Buzzed"))
                comb (120.0, 0.6);
            if (is ("Delays Likely"))
            {
                taps (4, 0.25);
                s.length = 1.6;
            }
            if (is ("Lo-Fi"))
                s.highCut = 3500.0;
            if (is ("Ricochet"))
            {
                taps (8, 0.05);
                s.tapDecay = 0.8;
            }
            if (is ("Rushing Taps"))
            {
                taps (12, 0.03);
                s.tapDecay = 0.85;
            }
            if (is ("Sand Blast"))
                s.density = 3000.0;
            if (is ("Slap Fight"))
                taps (2, 0.07);
            if (is ("Stereo Punch"))
                s.taps = 2;
            if (is ("Tap Slap") || is ("Taps And Tails"))
            {
                taps (4, 0.12);
                s.tailLevel = is ("Tails") ? 1.0 : 0.4;
            }
        }
    }
    else
        return std::nullopt;
    s.length = juce::jmax (s.length, s.preDelay + 0.1);
    return s;
}

//==============================================================================
/** Scales a noise to the loudness target, softly limiting the peaks that would pass the ceiling. */
void levelNoise (juce::AudioBuffer<float>& audio, double fs)
{
    for (int pass = 0; pass < 16; ++pass)
    {
        const auto loudness = FactorySounds::shortTermLoudnessDb (audio, fs);
        if (! std::isfinite (loudness))
            return;
        audio.applyGain (
            static_cast<float> (juce::Decibels::decibelsToGain (FactorySounds::noiseLoudnessDb - loudness)));
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto x = audio.getSample (c, i);
                constexpr auto knee = 0.7f * FactorySounds::peakCeiling;
                if (std::abs (x) > knee)
                {
                    const auto over = (std::abs (x) - knee) / (FactorySounds::peakCeiling - knee);
                    audio.setSample (c,
                                     i,
                                     std::copysign (knee + (FactorySounds::peakCeiling - knee) * std::tanh (over), x));
                }
            }
    }
}

/** Joins the end of a loop onto its start: the sound was made `overlap` samples longer than the loop. */
Signal looped (const Signal& s, int length)
{
    const auto overlap = (int) s.size() - length;
    Signal out (s.begin(), s.begin() + length);
    for (int i = 0; i < overlap; ++i)
    {
        const auto t = (double) i / overlap;
        out[(size_t) i] = static_cast<float> (out[(size_t) i] * std::sin (0.5 * pi * t)
                                              + s[(size_t) (length + i)] * std::cos (0.5 * pi * t));
    }
    return out;
}

std::optional<FactorySounds::Sound> renderNoise (const juce::String& path)
{
    static const auto recipes = noiseRecipes();
    const auto recipe = recipes.find (nameOf (path));
    if (recipe == recipes.end())
        return std::nullopt;
    FactorySounds::Sound sound;
    sound.sampleRate = sampleRateOf (path);
    const auto length = (int) std::round (recipe->second.seconds * sound.sampleRate);
    const auto overlap = recipe->second.loop ? (int) (0.25 * sound.sampleRate) : 0;
    sound.audio.setSize (recipe->second.channels, length);
    const auto seed = FactorySounds::seedOf ("noise", path);
    for (int c = 0; c < recipe->second.channels; ++c)
    {
        Random random (seed + 7919u * (juce::uint32) c);
        Random shared (seed ^ 0xA5A5A5A5u);
        NoiseContext context{ sound.sampleRate, length + overlap, &random, &shared };
        auto signal = recipe->second.make (context);
        signal.resize ((size_t) (length + overlap), 0.0f);
        if (overlap > 0)
            signal = looped (signal, length);
        for (int i = 0; i < length; ++i)
            sound.audio.setSample (c, i, std::isfinite (signal[(size_t) i]) ? signal[(size_t) i] : 0.0f);
    }
    sound.audio.applyGain (1.0f / juce::jmax (1.0e-9f, sound.audio.getRMSLevel (0, 0, length)));
    levelNoise (sound.audio, sound.sampleRate);
    return sound;
}

/** The level of the loudest 10 ms of both channels and of the 100 ms before the last 50 ms, in dB. */
std::pair<double, double> peakAndEndLevel (const juce::AudioBuffer<float>& audio, double fs)
{
    const auto window = (int) (0.01 * fs);
    const auto power = [&] (int start, int length)
    {
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = start; i < start + length; ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
        return sum / juce::jmax (1, length * audio.getNumChannels());
    };
    double loudest = 0.0;
    for (int start = 0; start + window <= audio.getNumSamples(); start += window)
        loudest = juce::jmax (loudest, power (start, window));
    const auto end = juce::jmax (0, audio.getNumSamples() - (int) (0.05 * fs));
    const auto before = juce::jmax (0, end - (int) (0.1 * fs));
    const auto toDb = [] (double p) { return 10.0 * std::log10 (juce::jmax (p, 1.0e-30)); };
    return { toDb (loudest), toDb (power (before, end - before)) };
}

/** A space whose decay outlasts the file would stop audibly where the file ends: its last stretch (a third of it, at
    most 2.5 s) fades out along a raised cosine, so that the tail sinks below -60 dB of its loudest part before the
    end. A tail that dies away in time is left as it is. */
void fadeOutLongTail (juce::AudioBuffer<float>& audio, double fs)
{
    const auto [loudest, end] = peakAndEndLevel (audio, fs);
    if (end - loudest < -65.0)
        return;
    const auto n = audio.getNumSamples();
    const auto fade = juce::jmin ((int) (2.5 * fs), n / 3);
    for (int i = 0; i < fade; ++i)
    {
        const auto gain = std::cos (0.5 * pi * (double) (i + 1) / fade);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.setSample (c, n - fade + i, static_cast<float> (audio.getSample (c, n - fade + i) * gain * gain));
    }
}

/** Takes every single frequency of a response that stands more than `FactorySounds::frequencyExcessDb` over the mean
    power of the third of an octave around it down to that figure, in each ear, and in their sum and difference (which
    a band's width mixes into each ear). A dense tail's long-window spectrum scatters about its mean as noise does,
    its loudest frequencies standing 8 to 12 dB over their third of an octave (and a comb's or a spring's repeats far
    more): a note held there rings like a tuned pipe, and the room plays it that much louder than the band it lies in.
    Each round cuts the peaks of the whole response's spectrum and keeps the response's own span, from its first
    reflection to its end (the cut spreads a little past both, which goes); a few rounds leave it within the figure.
    Where `keepingLevels`, every third of an octave then gets back the level it was made with, and the rounds go on:
    the cuts take more from some thirds than from others, and the room would change its colour. */
void evenOut (juce::AudioBuffer<float>& audio, double fs, bool keepingLevels)
{
    const int n = audio.getNumSamples();
    int size = 32;
    while (size < 2 * n)
        size <<= 1;
    FftPffft fft (size);
    auto buffer = FftPffft::allocate (size);
    const int bins = size / 2;
    std::vector<double> sums ((size_t) bins + 1);
    const auto ceiling = std::pow (10.0, (FactorySounds::frequencyExcessDb - evenOutMargin) / 10.0);
    const auto below = std::pow (2.0, -1.0 / 6.0), above = std::pow (2.0, 1.0 / 6.0);
    // The cuts stay within the response's own span: no sound before its first reflection or after its end.
    const auto peak = audio.getMagnitude (0, n);
    int first = n, last = -1;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
            if (std::abs (audio.getSample (c, i)) > 1.0e-5f * peak)
            {
                first = juce::jmin (first, i);
                last = juce::jmax (last, i);
            }
    // Where a held tone is heard: from the third of an octave at 25 Hz to the one at 20 kHz.
    const int heardFrom = (int) std::floor (25.0 * below * size / fs);
    const int heardTo = juce::jmin (bins - 1, (int) std::ceil (20000.0 * above * size / fs));
    // The bins of the third of an octave around each bin: the same for every spectrum of this response (a response
    // takes dozens of transforms of a million points, and each reads them all).
    std::vector<std::pair<int, int>> thirds ((size_t) bins, { 0, 0 });
    for (int bin = 1; bin < bins; ++bin)
    {
        const int from = juce::jmax (1, (int) std::floor (bin * below));
        thirds[(size_t) bin] = { from, juce::jmin (bins - 1, juce::jmax (from + 2, (int) std::ceil (bin * above))) };
    }
    // Where each bin's real and imaginary parts lie in the transforms' own (unordered) layout, found by reordering
    // the positions themselves: the spectra are read and written there, which spares each transform its reordering.
    std::vector<std::pair<int, int>> places ((size_t) bins, { 0, 0 });
    {
        auto positions = FftPffft::allocate (size);
        auto ordered = FftPffft::allocate (size);
        for (int i = 0; i < size; ++i)
            positions[(size_t) i] = (float) i;
        fft.reorder (positions.get(), ordered.get(), true);
        for (int bin = 1; bin < bins; ++bin)
            places[(size_t) bin] = { (int) ordered[(size_t) (2 * bin)], (int) ordered[(size_t) (2 * bin + 1)] };
    }
    // The running sum of the powers of the spectrum in the buffer: `sums[k]` holds bins 1 to k - 1, so that a bin's
    // own power and the mean of its third of an octave are differences of two sums.
    const auto sumTheBuffer = [&]
    {
        const float* spectrum = buffer.get();
        double* sum = sums.data();
        double running = 0.0;
        sum[0] = 0.0;
        sum[1] = 0.0;
        for (int bin = 1; bin < bins; ++bin)
        {
            const auto [reAt, imAt] = places[(size_t) bin];
            const auto re = (double) spectrum[reAt], im = (double) spectrum[imAt];
            running = running + re * re + im * im;
            sum[bin + 1] = running;
        }
    };
    // The mean power of the third of an octave around a bin, once the buffer is summed.
    const auto meanAt = [&sums, &thirds] (int bin)
    {
        const auto [from, to] = thirds[(size_t) bin];
        return (sums[(size_t) to + 1] - sums[(size_t) from]) / (to - from + 1);
    };
    // The ears, then (in stereo) their sum and their difference, as their spectra are read and written: signal c below
    // the channel count is that ear, the next the sum, the last the difference.
    const int channels = audio.getNumChannels();
    const size_t signals = (size_t) channels + (channels == 2 ? 2 : 0);
    const auto signOf = [channels] (size_t signal) { return signal == (size_t) channels ? 1.0f : -1.0f; };
    const auto transformed = [&] (size_t signal)
    {
        std::fill (buffer.get() + n, buffer.get() + size, 0.0f);
        if (signal < (size_t) channels)
            std::copy_n (audio.getReadPointer ((int) signal), n, buffer.get());
        else
        {
            const float sign = signOf (signal);
            const float* left = audio.getReadPointer (0);
            const float* right = audio.getReadPointer (1);
            for (int i = 0; i < n; ++i)
                buffer[(size_t) i] = 0.5f * (left[i] + sign * right[i]);
        }
        fft.forward (buffer.get(), buffer.get());
    };
    // Writes the buffer's inverse transform, scaled and kept within the span, as the signal's new samples: the sum's
    // (or the difference's) own part changes, the other is kept.
    const auto written = [&] (size_t signal)
    {
        const auto valueAt = [&] (int i) { return i >= first && i <= last ? buffer[(size_t) i] / (float) size : 0.0f; };
        if (signal < (size_t) channels)
        {
            float* samples = audio.getWritePointer ((int) signal);
            for (int i = 0; i < n; ++i)
                samples[i] = valueAt (i);
            return;
        }
        const float sign = signOf (signal);
        float* left = audio.getWritePointer (0);
        float* right = audio.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            const auto x = valueAt (i);
            const auto other = 0.5f * (left[i] - sign * right[i]);
            left[i] = x + other;
            right[i] = sign * (x - other);
        }
    };
    // Each keeps the level of its every third of an octave as it was made: the cuts take away the peaks' energy, which
    // a smooth gain over the spectrum gives back to the frequencies around them.
    std::vector<std::vector<double>> levels;
    for (size_t signal = 0; signal < signals; ++signal)
        if (keepingLevels)
        {
            transformed (signal);
            sumTheBuffer();
            auto& level = levels.emplace_back ((size_t) bins, 0.0);
            for (int bin = 1; bin < bins; ++bin)
                level[(size_t) bin] = meanAt (bin);
        }
    // Cuts one signal's peaks (or, `restoring`, gives it back its levels); the largest power over its third of an
    // octave's mean it found where a tone is heard. A response takes dozens of transforms of a million bins, so the
    // spectrum is read in one pass: the running sum goes a little ahead of the bin whose gain is set (a third of an
    // octave reaches 12 % over its bin), so that its chain of additions overlaps the rest of the work; it reads every
    // bin before that bin's gain changes it. A bin whose gain is 1 is left as it is.
    const auto cut = [&] (size_t signal, bool restoring)
    {
        transformed (signal);
        float* spectrum = buffer.get();
        double* sum = sums.data();
        const auto* third = thirds.data();
        const auto* place = places.data();
        const double* level = restoring ? levels[signal].data() : nullptr;
        sum[0] = 0.0;
        sum[1] = 0.0;
        int summed = 1; // sum[0] to sum[summed] hold their totals
        double running = 0.0;
        double largest = 0.0;
        // Skips the division of a bin that cannot pass the largest so far (by far more than the product's rounding).
        constexpr double under = 1.0 - 1.0e-9;
        for (int bin = 1; bin < bins; ++bin)
        {
            const auto [from, to] = third[bin];
            const int needed = juce::jmin (bins, juce::jmax (to + 1, bin + bin / 8 + 16));
            while (summed < needed)
            {
                const auto [reAt, imAt] = place[summed];
                const auto re = (double) spectrum[reAt], im = (double) spectrum[imAt];
                running = running + re * re + im * im;
                sum[++summed] = running;
            }
            const auto mean = (sum[to + 1] - sum[from]) / (to - from + 1);
            const auto power = sum[bin + 1] - sum[bin];
            if (bin >= heardFrom && bin <= heardTo && mean > 0.0 && ! (power <= largest * mean * under))
                largest = juce::jmax (largest, power / mean);
            double gain = 1.0;
            if (level != nullptr)
            {
                if (mean > 0.0)
                    gain = std::sqrt (level[bin] / mean);
            }
            else if (power > ceiling * mean)
                gain = std::sqrt (ceiling * mean / power);
            const auto g = (float) gain;
            if (g != 1.0f)
            {
                const auto [reAt, imAt] = place[bin];
                spectrum[reAt] *= g;
                spectrum[imAt] *= g;
            }
        }
        fft.inverse (buffer.get(), buffer.get());
        written (signal);
        return largest;
    };
    // Each ear, then their sum and their difference, round after round until every one was found within the figure
    // before its cut (the cut of one disturbs the others, and what passes the span a little); then, `keepingLevels`,
    // each gets its levels back, and the rounds go on from there.
    const auto enough = std::pow (10.0, (FactorySounds::frequencyExcessDb - evenOutAllowance) / 10.0);
    const auto rounds = [&]
    {
        for (int round = 0; round < evenOutRounds; ++round)
        {
            double largest = 0.0;
            for (size_t signal = 0; signal < signals; ++signal)
                largest = juce::jmax (largest, cut (signal, false));
            if (largest <= enough)
                break;
        }
    };
    rounds();
    if (! keepingLevels)
        return;
    for (size_t signal = 0; signal < signals; ++signal)
        cut (signal, true);
    rounds();
}

std::optional<FactorySounds::Sound> renderImpulseResponse (const juce::String& path)
{
    auto space = spaceOf (path);
    if (! space.has_value())
        return std::nullopt;
    FactorySounds::Sound sound;
    sound.sampleRate = 48000.0;
    const auto n = (int) std::round (space->length * sound.sampleRate);
    sound.audio.setSize (2, n);
    const auto seed = FactorySounds::seedOf ("reverb", path);
    Random shared (seed);
    const auto common = ear (shared, *space, n, sound.sampleRate);
    for (int c = 0; c < 2; ++c)
    {
        Random random (seed + 104729u * (juce::uint32) (c + 1));
        const auto own = ear (random, *space, n, sound.sampleRate);
        for (int i = 0; i < n; ++i)
            sound.audio.setSample (
                c,
                i,
                static_cast<float> (space->width * own[(size_t) i] + (1.0 - space->width) * common[(size_t) i]));
    }
    if (path.contains ("Stereo Slider"))
        for (int i = 0; i < n; ++i)
        {
            // The tail moves from the left to the right.
            const auto t = (double) i / n;
            sound.audio.setSample (0, i, sound.audio.getSample (0, i) * static_cast<float> (std::cos (0.5 * pi * t)));
            sound.audio.setSample (1, i, sound.audio.getSample (1, i) * static_cast<float> (std::sin (0.5 * pi * t)));
        }
    // A space heard as its discrete echoes keeps their bursts as the cuts leave them: given back the energy of their
    // peaks, their bursts would stand sharper and pass the peak ceiling further under the level.
    evenOut (sound.audio, sound.sampleRate, space->taps == 0);
    if (! space->reverse && space->gate <= 0.0)
        fadeOutLongTail (sound.audio, sound.sampleRate);
    const auto e = FactorySounds::energy (sound.audio);
    if (! (e > 0.0) || ! std::isfinite (e))
        return std::nullopt;
    sound.audio.applyGain (static_cast<float> (std::sqrt (FactorySounds::impulseResponseEnergy / e)));
    const auto peak = sound.audio.getMagnitude (0, n);
    if (peak > FactorySounds::peakCeiling)
    {
        // A response whose energy sits in a few taps keeps its peak below the ceiling instead.
        sound.audio.applyGain (FactorySounds::peakCeiling / peak);
    }
    return sound;
}
} // namespace FactorySoundsDetail

std::optional<FactorySounds::Sound> FactorySounds::render (const juce::String& kind, const juce::String& path)
{
    using namespace FactorySoundsDetail;
    if (path.endsWith (".generated"))
        return std::nullopt;
    if (kind == "noise")
        return renderNoise (path);
    if (kind == "reverb")
        return renderImpulseResponse (path);
    return std::nullopt;
}

double FactorySounds::shortTermLoudnessDb (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto window = juce::jmax (1, (int) (0.4 * sampleRate));
    const auto hop = juce::jmax (1, window / 4);
    const int n = audio.getNumSamples(), channels = audio.getNumChannels();
    const auto meanOf = [channels] (double sum, int length) { return sum / juce::jmax (1, length * channels); };
    if (n < window)
    {
        // One window, as long as the sound.
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
        const auto loudest = juce::jmax (0.0, meanOf (sum, n));
        return loudest > 0.0 ? 10.0 * std::log10 (loudest) : -std::numeric_limits<double>::infinity();
    }
    // Four windows at a time, each summed in its own order: the sums are chains of additions, which run side by side.
    double loudest = 0.0;
    int start = 0;
    for (; start + 3 * hop + window <= n; start += 4 * hop)
    {
        double sums[4] = { 0.0, 0.0, 0.0, 0.0 };
        for (int c = 0; c < channels; ++c)
        {
            const float* x = audio.getReadPointer (c, start);
            for (int i = 0; i < window; ++i)
            {
                sums[0] += (double) x[i] * x[i];
                sums[1] += (double) x[i + hop] * x[i + hop];
                sums[2] += (double) x[i + 2 * hop] * x[i + 2 * hop];
                sums[3] += (double) x[i + 3 * hop] * x[i + 3 * hop];
            }
        }
        for (const auto sum : sums)
            loudest = juce::jmax (loudest, meanOf (sum, window));
    }
    for (; start + window <= n; start += hop)
    {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const float* x = audio.getReadPointer (c, start);
            for (int i = 0; i < window; ++i)
                sum += (double) x[i] * x[i];
        }
        loudest = juce::jmax (loudest, meanOf (sum, window));
    }
    return loudest > 0.0 ? 10.0 * std::log10 (loudest) : -std::numeric_limits<double>::infinity();
}

double FactorySounds::energy (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    return audio.getNumChannels() > 0 ? sum / audio.getNumChannels() : 0.0;
}

juce::MemoryBlock FactorySounds::toWav (const Sound& sound, juce::uint32 seed)
{
    const auto channels = sound.audio.getNumChannels();
    const auto frames = sound.audio.getNumSamples();
    juce::MemoryOutputStream out;
    const auto dataBytes = (juce::uint32) (frames * channels * 2);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) sound.sampleRate);
    out.writeInt ((int) sound.sampleRate * channels * 2);
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    FactorySoundsDetail::Random random (seed ^ 0x5bd1e995u);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const auto dither = random.uniform() - random.uniform();
            const auto value = std::floor (sound.audio.getSample (c, i) * 32767.0 + dither + 0.5);
            out.writeShort ((short) juce::jlimit (-32768.0, 32767.0, value));
        }
    return out.getMemoryBlock();
}

juce::uint32 FactorySounds::seedOf (const juce::String& kind, const juce::String& path)
{
    juce::uint32 hash = 2166136261u;
    for (const auto& text : { kind, path })
    {
        const auto* bytes = text.toRawUTF8();
        for (; *bytes != 0; ++bytes)
            hash = (hash ^ (juce::uint8) *bytes) * 16777619u;
        hash = (hash ^ 0x2fu) * 16777619u;
    }
    return hash;
}

bool FactorySounds::isEarlierMaking (const juce::MemoryBlock& bytes)
{
    // The impulse responses as they were made before they were evened out (see `frequencyExcessDb`).
    static const std::set<juce::String> earlier{
        "00133970b66f4c6f", "00145d1dfc741509", "02731c6ebc164083", "03638cc2952e1f72", "037918e325dfce94",
        "06394d4c380bdb6c", "08cd7cdf42c4bd01", "0fa81de15c4ae2f2", "10691bf803e644b4", "11b286c2209e08b1",
        "166b2acaa7e65d51", "19279ccf3f62e155", "19f7ab5af4883529", "1b74d798959cb5c4", "1dff1d383d7af648",
        "1e0d44b338c4d665", "1f3fcb69d0d4883b", "1f98ffd42a30dfef", "2476205602a705d9", "2839fca65e5d67d7",
        "28ccc090ec5b7c37", "30d3f572c1c2437f", "316fb6b77f0c9d99", "325cd347c985f6cb", "35409260765eb130",
        "35d682c1519bf1b8", "3656b5e545705ce5", "379fb935db6c705c", "382affcc6330bf1e", "3d28a3b2b9727691",
        "3d91249b93604bb2", "3e860d600b54532a", "4006d80037f4c76d", "411169622e2ebbbd", "43ede01a913cb174",
        "448ca285d958a444", "4868d96110c4fd79", "48df3a4270fac6e7", "48ee1e987e28272f", "4b381495d7f198c7",
        "4e15d83999c64de1", "4ee3a423dfcb61be", "505f2e2e583311ec", "51d070eceef0f220", "525a91530b54c757",
        "552fff6d5deff3e4", "571208f1f75ec084", "57ac235223b7cd55", "597899b54376ae76", "5c865c0b819895ee",
        "5cdd1f0277822018", "5d6bf48efb641d17", "5dd395b29b41c22f", "5fbdf6f9b14c650f", "62ea14d5b8a3d663",
        "631592e6a78ab789", "637158d3d2aedef6", "63e45efc4ce27894", "63f34d954fdb13dc", "644545466f604ca8",
        "66e139c1d575a56d", "676c0e0dc1714fa0", "69cbbe8c31e94c73", "69d23bfe1e210c61", "6abf60c309c325d9",
        "6ae7a2c51009e45c", "7015671f6503d89f", "710efdeaba0b5e40", "729a496bde571fa0", "73374d55b9a67cb5",
        "74eff5dd17d5711f", "754bb28103b97f8a", "76ebc608082d8d6c", "771cf2a708c69e9a", "79761cb0005c1e3b",
        "7aa88d575fddaa7c", "7b2a8e65c814ac55", "7c6bb60662e91338", "7ff4bed3c92a5408", "8119f82f1b810047",
        "84a291e476a2f8a0", "8a046b797c35dfb8", "8c2d480d2948f716", "8dd00e50b622210b", "9044e5fa6fed7e98",
        "9061dbd4c0fb9d86", "93abe78e4c134ca1", "93b4e724a2f7f80d", "94f05f4ca5e412a2", "95b8bd397e5999ff",
        "99e7c4abdcd62749", "a0a1ba19ca243557", "a11f590fd5db6e78", "a29243c78befb3f8", "a2a572c8d44d1269",
        "a7bf34b6645720b9", "a7f65dc927a3be76", "a9d1b2ddff9ff6f7", "acf605bf47edea85", "af8c259cf6b55f70",
        "b072c8624072ae00", "b4458c95b79f1147", "baca8fa57a7aae57", "c0e7360818e7a480", "c50c0d14a18a7779",
        "c7428aa8f84ba789", "cc63296bd10ae1e9", "ce138a8495c63ea9", "ce3c605b0186ee40", "cf0281f80394490d",
        "d3ee6984299d3e8d", "d440d67acbd47091", "d5ee5743b5047283", "d6ed1a5e56d8fb72", "d81df8b064772b3c",
        "d97f63c7f66656b1", "e7403ce0c21096b7", "e992f2435b682fed", "eaa368ddfdd440d1", "ec080b388d6b0c21",
        "f06cb6b484f79fda", "f5e29402574cb775", "f72b11f3b8280b9a", "f93c043758de515c", "fcd20fddc3dddb62",
        "fd27556af50c78ba",
    };
    return earlier.count (juce::SHA256 (bytes).toHexString().substring (0, 16)) > 0;
}
