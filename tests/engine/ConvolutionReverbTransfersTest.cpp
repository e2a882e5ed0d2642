#include <gtest/gtest.h>

#include "core/ServiceProvider.h"
#include "dsp/TransportInputs.h"
#include "engine/ConvolutionReverbTransfers.h"
#include "model/ReverbFlexerState.h"

TEST (ConvolutionReverbTransfers, TheReverbFollowsTheBandsTransferStates)
{
    ServiceProvider services;
    AudioNode root (services);
    TransportInputs transport;
    transport.sampleRate = 48000.0;
    StereoPort port;
    ConvolutionReverb reverb (&root, AudioClient::Ports{ &port }, ConvolutionReverb::Ports{}, transport, nullptr);

    ReverbFlexerBandState band;
    auto ring = std::make_shared<RingBuffer> (1 << 12);
    band.delayBuffer.set (ring);

    ConvolutionReverbTransfers transfers (reverb, band.impulseResponse, band.delayBuffer);
    EXPECT_EQ (reverb.getRing(), ring.get()); // applied at once
    EXPECT_EQ (reverb.getConvolution().getChannel (0).getImpulseResponse(), nullptr);

    juce::AudioBuffer<float> samples (2, 10);
    samples.clear();
    samples.setSample (0, 0, 1.0f);
    samples.setSample (1, 0, 0.5f);
    auto response =
        std::make_shared<const SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024), samples, 1.0f, 10);
    band.impulseResponse.set (response);
    EXPECT_EQ (reverb.getConvolution().getChannel (0).getImpulseResponse(), &response->getLeft());
    EXPECT_EQ (reverb.getConvolution().getChannel (1).getImpulseResponse(), &response->getRight());

    band.impulseResponse.set ({});
    band.delayBuffer.set ({});
    EXPECT_EQ (reverb.getConvolution().getChannel (0).getImpulseResponse(), nullptr);
    EXPECT_EQ (reverb.getRing(), nullptr);
}
