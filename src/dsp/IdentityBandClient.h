#pragma once

#include "dsp/AudioClient.h"

/** A band client that leaves its band as it is: the band chain of a module whose own band processing is not
    there. Audio thread: no allocation, no lock. */
class IdentityBandClient final : public AudioClient
{
public:
    using AudioClient::AudioClient;
    void process (int) noexcept override {}
};
