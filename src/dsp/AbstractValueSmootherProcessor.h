#pragma once

#include "core/Deletable.h"
#include "core/Service.h"
#include "dsp/ValueSmoother.h"

#include <memory>

/** The parameter smoothers of the plug-in, as nodes find them (service
    "AbstractValueSmootherProcessor", audio domain). */
class AbstractValueSmootherProcessor : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractValueSmootherProcessor)

    /** Creates a smoother writing to port and following state. Message thread. */
    virtual ValueSmoother*
    addValue (const float& state, MonoPort& port, const ValueSmoother::Parameters& parameters) = 0;

    /** Puts a smoother into the active set (once), so that the next process call steps it. A registered value's
        change listener calls it where the value changes (the audio thread, for the audio-side state). Audio thread:
        no allocation, no lock. */
    virtual void activate (ValueSmoother* smoother) noexcept = 0;

    /** Keeps an object that belongs to a registered value (its change listener) alive as long as the smoothers.
        Message thread. */
    virtual void keepWithSmoothers (std::unique_ptr<Deletable> owned) = 0;

    /** Steps the smoothers that need it. Audio thread: no allocation, no lock. */
    virtual void process (int numSamples) noexcept = 0;

    /** Makes every smoother jump to its target at the next process call. */
    virtual void resetAll() noexcept = 0;
};
