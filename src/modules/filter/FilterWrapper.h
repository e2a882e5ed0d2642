#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Chamberlin12Db.h"
#include "dsp/CombFilter.h"
#include "dsp/Phaser.h"
#include "dsp/ResonantOnePole.h"
#include "dsp/SamplerateListener.h"
#include "modules/filter/FilterWrapperParameters.h"
#include "modules/filter/Korg.h"
#include "state/AbstractBroadcaster.h"

#include <memory>

class AudioMath;

/** The filter engine of one band of the Filter and Liquid modules. It owns one object of each filter model (a
    resonant one-pole, three state-variable stages, two warm stages, a phaser and a comb filter) and, once per chunk,
    runs the model (or the cascade of two objects of one model) that the linked filter-type state names over the
    band's stereo signal in place.

    Built and destroyed on the thread that builds the module processors, while no chunk runs; the comb filter
    follows sample-rate changes of "AudioMath" (host prepare). `process` runs on the audio thread, reads the type
    once and allocates nothing. */
class FilterWrapper : public AudioNode
{
public:
    /** Needs the "AudioMath" and "FilterAudioMath" services. */
    FilterWrapper (const AudioNode* parent, const FilterWrapperParameters& parameters);
    ~FilterWrapper();

    /** Runs the block kernel that the kernel selector names on `count` control values: 0 the standard kernel,
        2 and 4 the stream kernels; any other selector leaves the band as it is. The selector is 0 from
        construction on. Audio thread. */
    void process (int count) noexcept;

    /** The standard block kernel: one filter step per sample and control value (count 0..512). Types outside
        1..30 leave the buffer unchanged. Audio thread. */
    void processMode0 (int count) noexcept;

    /** The stream kernels: the band's block holds two (processMode2) or four (processMode4) stream samples per
        channel for each of `count` control values, frame j owning stream samples 2j, 2j + 1 (or 4j .. 4j + 3);
        the models run once per stream sample with coefficients tuned to the stream's rate. A count above 256
        (128) would not fit the block and leaves it unchanged; types outside 1..30 leave it unchanged too.
        `FilterStreamAdapter` cuts longer streams into calls. Audio thread. */
    void processMode2 (int count) noexcept;
    void processMode4 (int count) noexcept;

    /** Clears the working state of every model (filter memories, phaser chains, comb lines and damping values,
        warm stages re-armed); coefficients and the second warm stage's resonance scale stay. Audio thread. */
    void reset() noexcept;

    int getKernelSelector() const noexcept { return m_kernelSelector; }

    /** For the clean 24 dB low-pass, high-pass, band-pass and notch types (4, 9, 13, 17): the cascade that
        `processMode0` runs, as a run of `Chamberlin12Db::runCascadesTogether` on the band's own signal, and its
        response; for the clean peak 24 dB (20) the band-pass cascade that it adds twice to the input. False for any
        other type. */
    bool cleanCascadeOf (int type, Chamberlin12Db::CascadeRun& run, Chamberlin12Db::Response& response) noexcept;

    /** For the clean single-stage types: low-pass, high-pass, band-pass, notch and peak 12 dB (2, 7, 11, 15, 19), the
        stage that `processMode0` runs, as a run of `Chamberlin12Db::runStagesTogether` on the band's own signal,
        and its response. False for any other type. */
    bool cleanStageOf (int type, Chamberlin12Db::CascadeRun& run, Chamberlin12Db::Response& response) noexcept;

    /** For the clean 6 dB low-pass and high-pass types (1, 6): the filter that `processMode0` runs, as a run of
        `ResonantOnePole::runTogether` on the band's own signal, and whether it is the high-pass. False for any
        other type. */
    bool onePoleOf (int type, ResonantOnePole::BandRun& run, bool& highPass) noexcept;

    /** For the warm types: low-pass, high-pass, band-pass and notch 12 dB (3, 8, 12, 16) and their 24 dB cascades (5,
        10, 14, 18), the stage or cascade that `processMode0` runs, as a run of `Korg::runTogether` on the band's own
        signal (the cascade's second stage given its resonance scale, as `processMode0` gives it), and its response.
        False for any other type. */
    bool warmStageOf (int type, Korg<double>::BandRun& run, Korg<double>::Response& response) noexcept;

    /** The constant 0.2 resonance port that the second state-variable stage reads: built once per process,
        never written afterwards. */
    static const MonoPort& getSecondStageResonance() noexcept;

    ResonantOnePole& getResonantOnePole() noexcept { return *m_resonantOnePole; }
    Chamberlin12Db& getChamberlin (int index) noexcept;
    Korg<double>& getKorg (int index) noexcept { return index == 0 ? *m_korg1 : *m_korg2; }
    Phaser& getPhaser() noexcept { return *m_phaser; }
    CombFilter& getCombFilter() noexcept { return *m_combFilter; }

private:
    /** Forwards "AudioMath"'s rate changes to the comb filter; destroying it detaches it. */
    class CombRateListener final : public AbstractBroadcaster<SamplerateListener>::Listener
    {
    public:
        CombRateListener (CombFilter& comb, const AudioMath& audioMath) noexcept;
        void sampleRateChanged (double sampleRate) override;

    private:
        CombFilter& m_comb;
        const AudioMath& m_audioMath;
    };

    /** Clean peak 24 dB: x + 2 BP2 (BP1 (x)), over `count` samples of one update each (factor 1) or a stream of
        factor samples per control value. */
    void runPeakCascade (int count, int factor = 1) noexcept;

    /** The stream kernel of `factor` 2 or 4. */
    void processStream (int count, int factor) noexcept;

    FilterWrapperParameters m_parameters;
    AudioMath* m_audioMath;
    std::unique_ptr<ResonantOnePole> m_resonantOnePole;
    std::unique_ptr<Chamberlin12Db> m_chamberlin1;
    std::unique_ptr<Chamberlin12Db> m_chamberlin2;
    std::unique_ptr<Chamberlin12Db> m_chamberlin3;
    std::unique_ptr<Korg<double>> m_korg1;
    std::unique_ptr<Korg<double>> m_korg2;
    std::unique_ptr<Phaser> m_phaser;
    std::unique_ptr<CombFilter> m_combFilter;
    std::unique_ptr<CombRateListener> m_combRateListener;
    int m_kernelSelector = 0;
};
