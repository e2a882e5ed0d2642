#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/FlexerScreen.h"
#include "ui/kit/menus/FlipControl.h"

#include <gtest/gtest.h>

TEST (ModuleTileSound, AReverbAddedFromItsTilePlaysAResponse)
{
    // The editor as a host opens it, the module screen's Reverb tile clicked: the module joins the chain with the
    // tile's quick preset, and an impulse played through it rings on as a reverb does.
    ProductTestInstance instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditorIfNeeded());
    auto* shell = dynamic_cast<AudioEditor*> (editor.get());
    ASSERT_NE (shell, nullptr);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([shell] { return shell->getModuleScreen() != nullptr; }));
    auto* screen = dynamic_cast<FlexerScreen*> (shell->getModuleScreen());
    ASSERT_NE (screen, nullptr);
    auto* tile = screen->getTile (ReverbFlexerId);
    ASSERT_NE (tile, nullptr);
    tile->addButton->click ({});

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    const auto silence = [&]
    {
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
    };
    auto& audio = *instance.audio().reverb.getBand (Defs::Band::mid);
    bool loaded = false;
    for (int attempt = 0; attempt < 3000 && ! loaded; ++attempt)
    {
        silence();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        loaded = instance.audio().reverb.visible.getValue() && audio.impulseResponse.hasValue();
    }
    ASSERT_TRUE (loaded) << "the module is in the chain with a response";
    for (int block = 0; block < 8; ++block)
        silence();

    // An impulse, then a quarter of a second: the reverberated sound from 50 ms on.
    double tail = 0.0;
    for (int block = 0; block < 24; ++block)
    {
        buffer.clear();
        if (block == 0)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, 0, 1.0f);
        instance.processor->processBlock (buffer, midi);
        if (block * 512 >= 2400)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    tail += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    }
    EXPECT_GT (std::sqrt (tail), 0.05) << "the impulse rings on";
}
