#pragma once

#include "core/Service.h"

/** Where the band chain's oscilloscope taps write: the shared trace columns of the oscilloscope. Registered in the
    audio domain by the oscilloscope's processor; the taps write nothing while it is absent.

    Layers: 0 band input, 1 band output, 2 sidechain. The implementation decides whether a write lands (editor open,
    display not frozen). Audio thread: no allocation, no lock. */
class AbstractOscilloscopeProcessor : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractOscilloscopeProcessor)
    ~AbstractOscilloscopeProcessor() override = default;

    /** Writes numSamples samples of a stereo pair into a trace layer. */
    virtual void writePair (int layer, const float* left, const float* right, int numSamples) noexcept = 0;
};
