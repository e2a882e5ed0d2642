#include "Gallery.h"
#include "ModuleEditorPages.h"

#include "engine/AudioProcessor.h"
#include "engine/ProcessingOrder.h"
#include "model/PluginState.h"
#include "ui/editor/AudioEditor.h"
#include "ui/kit/TimerSlaves.h"

// The picture at the top of the README: the whole editor as a host shows it, with a short chain (Filter, Reverb,
// Width, Drive) and the Filter's editor open on its drawn cutoff wave. `scripts/readme-picture` copies it into docs/.

namespace ReadmePage
{
std::vector<GalleryPicture> render (GallerySession& session)
{
    auto* editor = dynamic_cast<AudioEditor*> (&session.getEditor());
    auto* state =
        dynamic_cast<PluginState*> (session.getProvider().findService<PluginStateBase> (ServiceDomain::editor));
    if (editor == nullptr || state == nullptr)
        return {};

    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    for (const auto id : { FilterFlexerId, ReverbFlexerId, WidthFlexerId, DriveFlexerId })
    {
        auto* module = state->getFlexerState (id);
        module->on.set (true, edit);
        module->visible.set (true, edit);
    }
    state->selectedSection.set (ProcessingOrder::getMainSection (FilterFlexerId), edit);
    ModuleEditorPages::loadFactoryWaves (*state, FilterFlexerId);

    // Two seconds of a struck chord through the plug-in, so that the spectrum behind the wave shows the sound.
    if (auto* processor = dynamic_cast<::AudioProcessor*> (session.getEditor().getAudioProcessor()))
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        processor->prepareToPlay (rate, block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < (int) (2.0 * rate); start += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto t = (double) (start + i) / rate;
                const auto envelope = 0.1 + 0.9 * std::exp (-std::fmod (t, 0.25) * 12.0);
                auto value = 0.0;
                for (const auto f : { 110.0, 220.0, 330.0, 554.0, 1320.0, 3100.0 })
                    value += 0.08 * std::sin (juce::MathConstants<double>::twoPi * f * t);
                buffer.setSample (0, i, (float) (envelope * value));
                buffer.setSample (1, i, (float) (envelope * value));
            }
            processor->processBlock (buffer, midi);
        }
    }

    editor->timerCallback();
    GallerySession::runPostedCalls();
    if (auto* screen = editor->getModuleScreen())
        screen->setVisible (false);
    editor->timerCallback();
    GallerySession::runPostedCalls();
    if (auto* timers = editor->getServiceProvider().findService<TimerSlaves> (ServiceDomain::editor))
        timers->tickAll();
    return { { "editor", Gallery::snapshot (*editor) } };
}
} // namespace ReadmePage

KESTRELON_GALLERY_PAGE (readme, ReadmePage::render);
