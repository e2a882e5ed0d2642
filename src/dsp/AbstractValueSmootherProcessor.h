#pragma once

#include "core/Service.h"
#include "dsp/ValueSmoother.h"

/** The parameter smoothers of the plug-in, as nodes find them (service
    "AbstractValueSmootherProcessor", audio domain). */
class AbstractValueSmootherProcessor : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractValueSmootherProcessor)

    /** Creates a smoother writing to port and following state. Message thread. */
    virtual ValueSmoother*
    addValue (const float& state, MonoPort& port, const ValueSmoother::Parameters& parameters) = 0;

    /** Steps the smoothers that need it. Audio thread: no allocation, no lock. */
    virtual void process (int numSamples) noexcept = 0;

    /** Makes every smoother jump to its target at the next process call. */
    virtual void resetAll() noexcept = 0;
};
