#pragma once

#include "dsp/AbstractValueSmootherProcessor.h"
#include "dsp/AudioNode.h"
#include "dsp/SamplerateListener.h"
#include "dsp/ValueSmoother.h"

#include <memory>
#include <vector>

/** Runs the parameter smoothers of the plug-in (one service instance, stepped once per
    chunk) or of one module (stepped once per processed range). The smoothers follow the
    sample rate of the plug-in's clock (the shared "AudioMath" service) when the tree has
    one. A settled smoother
    leaves the active set and costs nothing until its parameter changes again.

    `addValue` and `sampleRateChanged` run on the message thread or in the prepare call;
    `activate` runs where the audio-side state changes (the audio thread); `process`
    and `resetAll` on the audio thread, without allocation.
*/
class ValueSmootherProcessor : public AudioNode, public AbstractValueSmootherProcessor, public SamplerateListener
{
public:
    /** The plug-in's own instance, the first node of its tree. */
    ValueSmootherProcessor (const ServiceProvider& services, double sampleRate);

    /** A module processor's instance. */
    ValueSmootherProcessor (const AudioNode* parent, double sampleRate);
    ~ValueSmootherProcessor() override;

    /** Creates a smoother writing to port and following state. The state's change
        listener must call `activate` with the returned smoother. */
    ValueSmoother* addValue (const float& state, MonoPort& port, const ValueSmoother::Parameters& parameters) override;

    /** Puts a smoother into the active set (once), so the next process call steps it. */
    void activate (ValueSmoother* smoother) noexcept override;

    void keepWithSmoothers (std::unique_ptr<Deletable> owned) override;

    /** Steps every smoother when all are pending, else the active ones; settled ones
        leave the active set (the others keep their order). */
    void process (int numSamples) noexcept override;

    /** Every smoother jumps to its target at the next process call, which runs them all. */
    void resetAll() noexcept override;

    void sampleRateChanged (double sampleRate) override;

    int getNumSmoothers() const noexcept { return static_cast<int> (m_smoothers.size()); }
    int getNumActive() const noexcept { return static_cast<int> (m_active.size()); }

private:
    /** Follows the plug-in clock's sample rate ("AudioMath") when the tree has one. */
    void followClock();

    SampleRateSource* m_clock = nullptr;
    double m_sampleRate = 44100.0;
    bool m_pendingAll = true;
    std::vector<std::unique_ptr<ValueSmoother>> m_smoothers;
    std::vector<ValueSmoother*> m_active;
    std::vector<std::unique_ptr<Deletable>> m_owned;
};
