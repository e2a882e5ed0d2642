#include "Gallery.h"

#include "engine/ProcessingOrder.h"
#include "model/BandSplitState.h"
#include "model/PluginState.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/FlexerButton.h"
#include "ui/editor/FlexerLine.h"
#include "ui/editor/FlexerScreen.h"
#include "ui/kit/TipClient.h"
#include "ui/kit/menus/FlipControl.h"

// The module chain on screen: the module screen with an empty and a full chain, the module line with 1, 11, 12 and
// 13 modules (the last with one button dragged half a slot).

namespace ChainPages
{

void setChain (PluginState& state, int count)
{
    const auto ids = ProcessingOrder::getStandardIds();
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* module = state.getFlexerState (ids[i]);
        module->on.set ((int) i < count, edit);
        module->visible.set ((int) i < count, edit);
    }
    if (count > 0)
        state.selectedSection.set (ProcessingOrder::getMainSection (ids[0]), edit);
}

std::vector<GalleryPicture> render (GallerySession& session)
{
    auto* editor = dynamic_cast<AudioEditor*> (&session.getEditor());
    auto* state = dynamic_cast<PluginState*> (session.getProvider().findService<PluginStateBase> (ServiceDomain::editor));
    if (editor == nullptr || state == nullptr)
        return {};
    auto* screen = dynamic_cast<FlexerScreen*> (editor->getModuleScreen());
    auto* line = dynamic_cast<FlexerLine*> (editor->getModuleLine());
    if (screen == nullptr || line == nullptr)
        return {};

    std::vector<GalleryPicture> pictures;
    const auto settle = [&]
    {
        editor->timerCallback();
        GallerySession::runPostedCalls();
    };

    setChain (*state, 0);
    settle();
    screen->setVisible (true);
    pictures.push_back ({ "module_screen_empty", Gallery::snapshot (*editor) });

    // The mouse over the Pan tile: its teaser and the plus in place of the icon, its tip in the tip strip.
    if (auto* tile = screen->getTile (PanFlexerId))
    {
        auto& button = *tile->addButton;
        button.mouseEnter (Gallery::mouseEvent (button, { 60, 60 }, { 60, 60 }));
        if (auto* tip = button.getTipClient())
            tip->mouseEnter (Gallery::mouseEvent (button, { 60, 60 }, { 60, 60 }));
        // The processor's own timer delivers the tip to the strip, whose task shows it.
        const auto until = juce::Time::getMillisecondCounter() + 400;
        while (juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        settle();
        pictures.push_back ({ "module_screen_hover", Gallery::snapshot (*editor) });
        button.mouseExit (Gallery::mouseEvent (button, { -5, -5 }, { 60, 60 }));
    }

    setChain (*state, 13);
    settle();
    screen->setVisible (true);
    pictures.push_back ({ "module_screen_full", Gallery::snapshot (*editor) });
    screen->setVisible (false);

    for (const int count : { 1, 11, 12, 13 })
    {
        setChain (*state, count);
        settle();
        screen->setVisible (false);
        if (count == 13)
        {
            // The second button dragged half a slot to the right, not yet past its neighbour's middle.
            if (auto* button = line->getVisibleList().size() > 1 ? line->getButton (line->getVisibleList()[1]) : nullptr)
            {
                const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
                button->mouseDown (Gallery::mouseEvent (*button, { 10, 20 }, { 10, 20 }, mods));
                button->mouseDrag (Gallery::mouseEvent (*button, { 10 + button->getWidth() / 2 - 4, 20 }, { 10, 20 }, mods));
                pictures.push_back ({ "module_line_13_dragging", Gallery::snapshot (*editor).getClippedImage ({ 0, 0, 1040, 140 }) });
                button->mouseUp (Gallery::mouseEvent (*button, { 10 + button->getWidth() / 2 - 4, 20 }, { 10, 20 }, {}));
                continue;
            }
        }
        pictures.push_back ({ "module_line_" + juce::String (count), Gallery::snapshot (*editor).getClippedImage ({ 0, 0, 1040, 140 }) });
    }

    setChain (*state, 0);
    settle();

    // The crossover editor over a 600-pixel spectrum: no splits, both splits at 24 dB, 12 and 6 dB, crowded.
    struct Crossover
    {
        const char* name;
        float low, high;
        CrossoverFilterSlope lowSlope, highSlope;
        Defs::Band selected;
    };
    for (const auto& c : { Crossover{ "crossover_default", 0.0f, 1.0f, (CrossoverFilterSlope) 2, (CrossoverFilterSlope) 2, Defs::Band::mid },
                           Crossover{ "crossover_24_24", 0.2f, 0.9f, (CrossoverFilterSlope) 2, (CrossoverFilterSlope) 2, Defs::Band::mid },
                           Crossover{ "crossover_12_6", 0.3f, 0.6f, (CrossoverFilterSlope) 1, (CrossoverFilterSlope) 0, Defs::Band::low },
                           Crossover{ "crossover_crowded", 0.96f, 0.97f, (CrossoverFilterSlope) 2, (CrossoverFilterSlope) 2, Defs::Band::high } })
    {
        BandSplitState split;
        split.lowFrequencyParameter.set (c.low);
        split.highFrequencyParameter.set (c.high);
        split.lowSlope.set (c.lowSlope);
        split.highSlope.set (c.highSlope);
        split.selectedBand.set (c.selected);
        BandsplitControl crossover (session.getProvider(), split);
        crossover.setBounds (0, 0, 600, 120);
        pictures.push_back ({ c.name, Gallery::snapshotOn (crossover, juce::Colour (0xff232323), 8) });
    }
    return pictures;
}
} // namespace ChainPages

KESTRELON_GALLERY_PAGE_IN ("editor", chainScreens, ChainPages::render);
