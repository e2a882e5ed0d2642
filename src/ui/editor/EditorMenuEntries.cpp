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
#include "engine/KestrelonFilePathProvider.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/editor/WaveExchangeFile.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "wave/FlexerFavoriteWaveHandler.h"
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

void EditorMenuEntries::addTo (AudioEditorBase& editor, MainMenuBuilder& builder, std::unique_ptr<juce::FileChooser>& chooser)
{
    const juce::Component::SafePointer<AudioEditorBase> safe (&editor);
    auto* chooserSlot = &chooser;
    builder.addSectionBuilder (MainMenuBuilder::preset,
                               [safe, chooserSlot] (CallbackPopupMenu& menu)
                               {
                                   if (safe != nullptr)
                                       addWaveEntries (*safe, menu, *chooserSlot);
                               });
    builder.addSectionBuilder (MainMenuBuilder::noiseAndReverbFiles,
                               [safe] (CallbackPopupMenu& menu)
                               {
                                   if (safe != nullptr)
                                       addCustomFolders (*safe, menu);
                               });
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

void EditorMenuEntries::addCustomFolders (AudioEditorBase& editor, CallbackPopupMenu& menu)
{
    const juce::Component::SafePointer<AudioEditorBase> safe (&editor);
    const auto open = [safe] (bool noise)
    {
        if (safe == nullptr)
            return;
        const auto& provider = safe->getServiceProvider();
        if (auto* context = provider.findService<KestrelonContext> (ServiceDomain::shared))
            showOpenFolderDialog (provider, noise ? context->getNoiseDialog() : context->getReverbDialog());
    };
    menu.addItem ([open] { open (true); }, texts().kestrelonCustomNoiseMainMenuEntry.value);
    menu.addItem ([open] { open (false); }, texts().kestrelonCustomReverbMainMenuEntry.value);
}

namespace EditorMenuEntriesDetail
{
juce::String textOf (const Text* text)
{
    return text != nullptr ? text->value : juce::String();
}

juce::File folderOf (const KestrelonContext::DialogSettings& settings)
{
    if (settings.provider == nullptr)
        return {};
    const auto path = settings.provider->getSettings().userFolder;
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace EditorMenuEntriesDetail

void EditorMenuEntries::showOpenFolderDialog (const ServiceProvider& provider, const KestrelonContext::DialogSettings& settings)
{
    using namespace EditorMenuEntriesDetail;
    auto* dialogs = provider.findService<Dialogs> (ServiceDomain::editor);
    if (dialogs == nullptr)
        return;
    const auto folder = folderOf (settings);
    const auto text = textOf (settings.text) + "\n\nPath: \"" + folder.getFullPathName() + "\"";
    const auto* services = &provider;
    dialogs
        ->createDialog<ConfirmDialog> (
            700, textOf (settings.title), text, juce::String(), juce::StringArray{ "Cancel", textOf (settings.confirmButtonText) })
        ->open (
            [services, settings, folder] (const int& answer)
            {
                if (answer == 1)
                    openUserFolder (*services, settings, folder);
            });
}

bool EditorMenuEntries::openUserFolder (const ServiceProvider& provider,
                                        const KestrelonContext::DialogSettings& settings,
                                        const juce::File& folder)
{
    using namespace EditorMenuEntriesDetail;
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
    {
        const auto created = folder.getFullPathName().isEmpty() ? juce::Result::fail ("no folder") : folder.createDirectory();
        if (created.failed())
        {
            if (auto* dialogs = provider.findService<Dialogs> (ServiceDomain::editor))
                dialogs
                    ->createDialog<MessageDialog> (700,
                                                   textOf (settings.cannotCreateFolderErrorTitle),
                                                   textOf (settings.cannotCreateFolderErrorText)
                                                       .replace ("{folder}", folder.getFullPathName()),
                                                   juce::String(),
                                                   juce::StringArray{ "OK" })
                    ->open();
            return false;
        }
    }

    const auto marker = folder.getChildFile ("PLACE YOUR " + settings.caption + " HERE.txt");
    if (! marker.exists())
    {
        juce::FileOutputStream out (marker, 16384);
        if (out.openedOk())
        {
            const auto lines = juce::StringArray::fromLines (textOf (settings.text));
            out.writeText (lines.joinIntoString ("\r\n"), false, false, nullptr);
        }
    }
    marker.revealToUser();
    return true;
}

void EditorMenuEntries::addWaveEntries (AudioEditorBase& editor,
                                        CallbackPopupMenu& menu,
                                        std::unique_ptr<juce::FileChooser>& chooser)
{
    const juce::Component::SafePointer<AudioEditorBase> safe (&editor);
    auto* chooserSlot = &chooser;
    const auto favouritesOf = [] (AudioEditorBase& e) -> FlexerFavoriteWaveHandler*
    {
        auto* context = e.getServiceProvider().findService<KestrelonContext> (ServiceDomain::shared);
        return context != nullptr ? &context->getFavoriteWaves() : nullptr;
    };
    const auto postMessage = [] (AudioEditorBase& e, const juce::String& text)
    {
        if (auto* events = e.getServiceProvider().findService<EventFactory> (ServiceDomain::editor))
            events->post (StringEvent (EventIds::errorText, text), nullptr);
    };

    menu.addItem (
        [safe, chooserSlot, favouritesOf]
        {
            if (safe == nullptr)
                return;
            auto* dialogs = safe->getServiceProvider().findService<Dialogs> (ServiceDomain::editor);
            if (dialogs == nullptr)
                return;
            dialogs
                ->createDialog<ConfirmDialog> (416,
                                               texts().kestrelonImportWavesFileConfirmDialogTitle.value,
                                               texts().kestrelonImportWavesFileConfirmDialogQuestion.value,
                                               juce::String(),
                                               juce::StringArray{ "Yes", "No" })
                ->open (
                    [safe, chooserSlot, favouritesOf] (const int& answer)
                    {
                        if (answer != 0 || safe == nullptr)
                            return;
                        *chooserSlot = std::make_unique<juce::FileChooser> (
                            texts().kestrelonImportWavesFileDialogTitle.value, juce::File(), "*.json", true);
                        (*chooserSlot)
                            ->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                           [safe, chooserSlot, favouritesOf] (const juce::FileChooser& done)
                                           {
                                               if (safe == nullptr)
                                                   return;
                                               const auto file = done.getResult();
                                               if (file.getFullPathName().isNotEmpty())
                                                   if (auto* favourites = favouritesOf (*safe);
                                                       favourites != nullptr
                                                       && ! WaveExchangeFile::importFrom (*favourites, file))
                                                       if (auto* d = safe->getServiceProvider().findService<Dialogs> (
                                                               ServiceDomain::editor))
                                                           d->createDialog<MessageDialog> (416,
                                                                                           "Error",
                                                                                           texts().kestrelonImportWavesFileError.value,
                                                                                           juce::String(),
                                                                                           juce::StringArray{ "OK" })
                                                               ->open();
                                               chooserSlot->reset();
                                           });
                    });
        },
        texts().kestrelonMenuEntryImportWaves.value);

    menu.addItem (
        [safe, chooserSlot, favouritesOf, postMessage]
        {
            if (safe == nullptr)
                return;
            *chooserSlot = std::make_unique<juce::FileChooser> (
                texts().kestrelonExportWavesFileDialogTitle.value, juce::File(), "*.json", true);
            (*chooserSlot)
                ->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting,
                               [safe, chooserSlot, favouritesOf, postMessage] (const juce::FileChooser& done)
                               {
                                   if (safe == nullptr)
                                       return;
                                   const auto file = done.getResult();
                                   if (file.getFullPathName().isNotEmpty())
                                       if (auto* favourites = favouritesOf (*safe))
                                           if (WaveExchangeFile::exportTo (*favourites, file).failed())
                                               postMessage (*safe,
                                                            TextManager::format (texts().kestrelonExportWavesFileError,
                                                                                 { { "path", file.getFullPathName() } }));
                                   chooserSlot->reset();
                               });
        },
        texts().kestrelonMenuEntryExportWaves.value);
}
