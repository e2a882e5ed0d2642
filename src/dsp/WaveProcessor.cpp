#include "dsp/WaveProcessor.h"

WaveProcessor::WaveProcessor (const ServiceProvider& services)
    : AudioNode (services)
{
}
