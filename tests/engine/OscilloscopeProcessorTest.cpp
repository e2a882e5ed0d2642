#include "engine/OscilloscopeProcessor.h"
#include "engine/AudioMath.h"
#include "engine/AudioProcessor.h"
#include "engine/SharedObjects.h"

#include <gtest/gtest.h>

namespace
{
/** An oscilloscope processor at 48 kHz over five traces, with its own "editorOpen" flag. */
struct ScopeRig
{
    ScopeRig()
    {
        auto math = std::make_unique<AudioMath> (services);
        math->setSampleRate (512, 48000.0);
        services.addService<AudioMath> (ServiceDomain::shared, std::move (math));
        processor = std::make_unique<OscilloscopeProcessor> (&root, editorOpen);
        for (int t = 0; t < 5; ++t)
            processor->addLayer (shared.traces[(size_t) t]);
        for (auto& trace : shared.traces)
            trace.m_clear = false;
        signal.setConstant (0.75f);
        modulation.setConstant (0.25f);
    }

    /** One block into the band-input layer and the modulation layer, sweeping 1 Hz from phase 0. */
    void feed()
    {
        processor->followSweep (1.0, 0.0, false);
        processor->writeLayer (0, signal, 480);
        processor->writeOscilloscopeLayer4 (modulation, 480);
    }

    ServiceProvider services;
    AudioNode root{ services };
    BoolState editorOpen{ false };
    SharedObjects shared;
    std::unique_ptr<OscilloscopeProcessor> processor;
    StereoPort signal;
    MonoPort modulation;
};
} // namespace

TEST (OscilloscopeProcessor, WritesOnlyWhileAnEditorIsOpenAndTheDisplayIsNotFrozen)
{
    ScopeRig rig;
    rig.feed();
    EXPECT_EQ (rig.shared.traces[0].m_writeHead.load(), 0);

    rig.editorOpen.set (true);
    EXPECT_TRUE (rig.shared.traces[0].m_clear.load()); // an opening editor starts from empty traces
    rig.feed();
    EXPECT_GT (rig.shared.traces[0].m_writeHead.load(), 0);
    EXPECT_FLOAT_EQ (rig.shared.traces[0].m_left[1].max.load(), 0.75f); // a constant port, expanded
    EXPECT_FLOAT_EQ (rig.shared.traces[0].m_right[1].max.load(), 0.75f);
    EXPECT_FLOAT_EQ (rig.shared.traces[4].m_left[1].max.load(), 0.25f);
    EXPECT_FLOAT_EQ (rig.shared.traces[0].m_frequency.load(), 1.0f);

    // Frozen: nothing is written, and an editor that opens again clears nothing.
    rig.processor->m_frozen = true;
    const auto head = rig.shared.traces[0].m_writeHead.load();
    rig.signal.setConstant (-0.5f);
    rig.feed();
    EXPECT_EQ (rig.shared.traces[0].m_writeHead.load(), head);
    rig.editorOpen.set (false);
    rig.editorOpen.set (true);
    EXPECT_FALSE (rig.shared.traces[0].m_clear.load());
    rig.processor->requestResync();
    EXPECT_FALSE (rig.shared.traces[0].m_clear.load());

    rig.processor->m_frozen = false;
    rig.processor->requestResync();
    EXPECT_TRUE (rig.shared.traces[0].m_clear.load());
    EXPECT_TRUE (rig.processor->getLayer (0)->m_resync);
}

TEST (OscilloscopeProcessor, TheProductBuildsItOnTheFiveWavePanelTraces)
{
    AudioProcessor product;
    auto* scope = product.getServiceProvider().findService<OscilloscopeProcessor> (ServiceDomain::audio);
    ASSERT_NE (scope, nullptr);
    auto& shared = *product.getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);
    ASSERT_EQ (scope->getNumLayers(), 5);
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ (&scope->getLayer (t)->getTrace(), &shared.traces[(size_t) t]);
    EXPECT_EQ (scope->getLayer (5), nullptr);
}
