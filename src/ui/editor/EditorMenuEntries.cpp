#include "ui/editor/EditorMenuEntries.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "engine/KestrelonContext.h"
#include "engine/QuickPresetLoader.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditorBase.h"
#include "ui/editor/MainMenuBuilder.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/texts/Texts.h"

namespace EditorMenuEntriesDetail
{
PluginState* stateOf (const AudioEditorBase& editor)
{
    return dynamic_cast<PluginState*> (editor.getServiceProvider().findService<PluginStateBase> (ServiceDomain::editor));
}

Preferences* preferencesOf (const AudioEditorBase& editor)
{
    return editor.getServiceProvider().findService<Preferences> (ServiceDomain::shared);
}

void toggle (BoolState& state)
{
    state.set (! state.getValue(), StateUpdateContext::make (StateUpdateContext::userEdit));
}
} // namespace EditorMenuEntriesDetail

void EditorMenuEntries::addTo (AudioEditorBase& editor, MainMenuBuilder& builder)
{
    const juce::Component::SafePointer<AudioEditorBase> safe (&editor);
    builder.addSectionBuilder (MainMenuBuilder::preset,
                               [safe] (CallbackPopupMenu& menu)
                               {
                                   if (safe != nullptr)
                                       addResetMenu (*safe, menu);
                               });
    builder.addSectionBuilder (MainMenuBuilder::settings,
                               [safe] (CallbackPopupMenu& menu)
                               {
                                   if (safe != nullptr)
                                       addSettings (*safe, menu);
                               });
}

void EditorMenuEntries::addSettings (AudioEditorBase& editor, CallbackPopupMenu& menu)
{
    using namespace EditorMenuEntriesDetail;
    auto* preferences = preferencesOf (editor);
    auto* state = stateOf (editor);
    if (preferences == nullptr || state == nullptr)
        return;
    const juce::Component::SafePointer<AudioEditorBase> safe (&editor);

    const bool highContrast = preferences->getValue (PreferenceKeys::colourMode()) == "highContrast";
    menu.addItem (
        [safe]
        {
            if (safe == nullptr)
                return;
            auto* prefs = preferencesOf (*safe);
            const bool wasHigh = prefs->getValue (PreferenceKeys::colourMode()) == "highContrast";
            prefs->setValue (PreferenceKeys::colourMode(), wasHigh ? "default" : "highContrast");
            if (auto* events = safe->getServiceProvider().findService<EventFactory> (ServiceDomain::editor))
                events->post (StringEvent (EventIds::errorText,
                                           texts().kestrelonColourModeDialogTitle.value + "\n"
                                               + texts().kestrelonColourModeDialogMessage.value),
                              nullptr);
        },
        "High Contrast",
        true,
        highContrast);

    menu.addItem (
        [safe]
        {
            if (safe != nullptr)
                if (auto* s = stateOf (*safe))
                    toggle (s->triggerSmoothing);
        },
        texts().mainMenuTriggerSmoothingUpTo6msLatency.value,
        true,
        state->triggerSmoothing.getValue());
    menu.getBuilder().addTextBlock (texts().mainMenuTriggerSmoothingUpTo6msLatencyHint.value, juce::Colours::transparentBlack);

    menu.addItem (
        [safe]
        {
            if (safe == nullptr)
                return;
            auto* s = stateOf (*safe);
            if (s == nullptr)
                return;
            toggle (s->useConstantBaseLatency);
            preferencesOf (*safe)->setValue (PreferenceKeys::useConstantBaseLatency(),
                                             s->useConstantBaseLatency.getValue() ? "Y" : "N");
        },
        texts().mainMenuAlways16SamplesKestrelon.value,
        true,
        state->useConstantBaseLatency.getValue());
    menu.getBuilder().addTextBlock (texts().mainMenuAlways16SamplesHintKestrelon.value, juce::Colours::transparentBlack);
}

void EditorMenuEntries::addResetMenu (AudioEditorBase& editor, CallbackPopupMenu& menu)
{
    using namespace EditorMenuEntriesDetail;
    auto* state = stateOf (editor);
    auto* context = editor.getServiceProvider().findService<KestrelonContext> (ServiceDomain::shared);
    if (state == nullptr || context == nullptr)
        return;
    const auto id = (FlexerId) state->selectedSection.getValue().flexerId;
    auto* module = state->getFlexerState (id);
    if (module == nullptr || ! module->visible.getValue())
        return;
    const auto& presets = context->getQuickPresets();
    if ((size_t) id >= presets.size())
        return;

    menu.getBuilder().beginSubMenu ("Reset " + getFlexerConfig (id).productName);
    for (const auto& preset : presets[(size_t) id])
        menu.addItem ([preset] { QuickPresetLoader::loadQuickPresetDocument (preset, false, true); }, preset.name);
    menu.getBuilder().endSubMenu();
}
