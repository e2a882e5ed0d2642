#include "dsp/WaveProcessor.h"

WaveProcessor::WaveProcessor (const AudioNode* parent)
    : AudioNode (parent)
{
}
