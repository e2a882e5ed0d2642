#include "Gallery.h"

#include "core/EventFactory.h"
#include "library/LibraryDataFiles.h"
#include "model/LfoEnums.h"
#include "model/PluginState.h"
#include "ui/editor/LibraryDownloadCheck.h"
#include "ui/factory/SetupProviders.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/EditPackDialog.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/modules/MidiSetupDialog.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

// The dialogs page: each of the editor's dialogs opened through the product's dialog service on the editor's
// dialog layer, pictured over the editor as the user sees it, then dismissed.

namespace DialogsPage
{
/** Pictures the editor with the dialog just opened on top, then closes that dialog (its overlay). */
GalleryPicture take (GallerySession& session, const juce::String& name)
{
    GallerySession::runPostedCalls();
    GalleryPicture picture{ name, Gallery::snapshot (session.getEditor()) };
    auto& layer = session.getDialogLayer();
    if (const int count = layer.getNumChildComponents(); count > 0)
        delete layer.getChildComponent (count - 1);
    GallerySession::runPostedCalls();
    return picture;
}

/** A pack picture stored under its hash in a scratch data folder, as the library stores one. */
juce::String storePackPicture (const juce::File& folder)
{
    juce::Image picture (juce::Image::RGB, EditPackDialog::imageWidth, EditPackDialog::imageHeight, true);
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2f5c),
                                                 0.0f,
                                                 0.0f,
                                                 juce::Colour (0xffec7811),
                                                 156.0f,
                                                 100.0f,
                                                 false));
        g.fillAll();
    }
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    const auto hash = LibraryDataFiles::contentHash (png.getMemoryBlock());
    const juce::File stored (LibraryDataFiles::presetDataFilePath (folder.getFullPathName(), hash));
    stored.getParentDirectory().createDirectory();
    stored.replaceWithData (png.getData(), png.getDataSize());
    return hash;
}

std::vector<GalleryPicture> render (GallerySession& session)
{
    auto& dialogs = session.getDialogs();
    const auto& provider = session.getProvider();
    std::vector<GalleryPicture> pictures;

    // The prompt the main screen's logo opens, with the product's own title and address.
    const auto* setup = provider.findService<MainScreenSetupProvider> (ServiceDomain::editor);
    if (setup != nullptr)
        dialogs.confirmOpenWebsite (setup->getSetup().productLinkTitle, setup->getSetup().productLinkUrl);
    pictures.push_back (take (session, "website_prompt"));

    dialogs.showMessage ("Preset Saved",
                         "The preset [Slow Swells|e] was saved in your library.",
                         "It is in the category Motion.",
                         juce::StringArray ("OK"));
    pictures.push_back (take (session, "message"));

    // A user message as the product posts one: a title line, then messages separated by blank lines.
    postStringEvent (*provider.getService<EventFactory> (ServiceDomain::editor),
                     "Loading Failed\nThe preset file \"Night Drive.kst\" is damaged and was not loaded."
                     "\n\nYour current settings are unchanged.");
    GallerySession::runUntil ([&session] { return session.getDialogLayer().getNumChildComponents() > 0; });
    pictures.push_back (take (session, "user_messages"));

    // The library's notice of a file kept aside, as a start posts it: a title line of its own, then the path whole.
    postStringEvent (*provider.getService<EventFactory> (ServiceDomain::editor),
                     TextManager::format (texts().libraryKeptAside,
                                          { { "file",
                                              "/home/musician/.config/Brellinox/Kestrelon 3/"
                                              "presets-20261216-224100.db" } }));
    GallerySession::runUntil ([&session] { return session.getDialogLayer().getNumChildComponents() > 0; });
    pictures.push_back (take (session, "library_kept_aside"));
    // The same notice for a home folder whose name has blanks and is wider than the dialog: the name breaks inside.
    postStringEvent (*provider.getService<EventFactory> (ServiceDomain::editor),
                     TextManager::format (texts().libraryKeptAside,
                                          { { "file",
                                              "/home/A Home Folder Whose Name Has Blanks And Is Far Wider Than The "
                                              "Dialog For Mixing Sessions/.config/Brellinox/Kestrelon 3/"
                                              "presets-20261216-224100.db" } }));
    GallerySession::runUntil ([&session] { return session.getDialogLayer().getNumChildComponents() > 0; });
    pictures.push_back (take (session, "library_kept_aside_long_folder"));
    // The longest of its notices: own presets carried, some still listed in the kept file only, and the rows of others
    // lost with their files still beside the library.
    const juce::String folder ("/home/musician/.config/Brellinox/Kestrelon 3");
    const auto kept = folder + "/presets-20261216-224100.db";
    postStringEvent (
        *provider.getService<EventFactory> (ServiceDomain::editor),
        TextManager::format (texts().libraryKeptAsidePartlyCarried,
                             { { "file", kept }, { "carried", "45" }, { "left", "1" } })
            + " " + TextManager::format (texts().libraryKeptAsideUnread, { { "unread", "59" }, { "folder", folder } }));
    GallerySession::runUntil ([&session] { return session.getDialogLayer().getNumChildComponents() > 0; });
    pictures.push_back (take (session, "library_kept_aside_rows_lost"));

    // A write that waits for a library held elsewhere: by a holder the product cannot name, and by another instance's
    // sync.
    for (const auto& [text, name] : { std::pair (texts().libraryWriteWaiting.value, "library_in_use"),
                                      std::pair (texts().libraryWriteWaitingSync.value, "library_in_use_sync") })
    {
        postStringEvent (*provider.getService<EventFactory> (ServiceDomain::editor), text);
        GallerySession::runUntil ([&session] { return session.getDialogLayer().getNumChildComponents() > 0; });
        pictures.push_back (take (session, name));
    }

    // The first open asks about the sound files and tells of an update: one dialog at a time, the update after.
    dialogs
        .createDialog<ConfirmDialog> (416,
                                      texts().downloadFilesDialogTitle.value,
                                      texts().downloadFilesDialogQuestionKestrelon.value,
                                      texts().downloadFilesDialogHintKestrelon.value,
                                      juce::StringArray{ texts().downloadFilesDialogButtonCancel.value,
                                                         texts().downloadFilesDialogButtonDownload.value })
        ->open ([] (const int&) {});
    dialogs
        .createDialog<MessageDialog> (400,
                                      "New Update",
                                      "Kestrelon 3.1 is out.",
                                      "Hint: This message will not be shown again",
                                      juce::StringArray{ "OK" })
        ->open();
    pictures.push_back (take (session, "first_open"));
    GallerySession::runUntil ([&session] { return session.getDialogLayer().getNumChildComponents() > 0; });
    pictures.push_back (take (session, "first_open_then"));

    // "Later" to the sound files' question: what plays meanwhile (the gallery's own preferences take the refusal).
    LibraryDownloadCheck::answer (provider, 0);
    GallerySession::runUntil ([&session] { return session.getDialogLayer().getNumChildComponents() > 0; });
    pictures.push_back (take (session, "download_postponed"));

    // The download announced, then the service out of reach: the report (one line, longer than a title line) takes
    // the announcement's place and shows whole.
    auto* started =
        dialogs.createDialog<MessageDialog> (416,
                                             texts().downloadFilesConfirmedTitle.value,
                                             texts().downloadFilesConfirmedMessageKestrelon.value,
                                             texts().downloadFilesConfirmedHintKestrelon.value,
                                             juce::StringArray{ texts().downloadFilesConfirmedButton.value });
    started->open();
    dialogs.closeOnNextMessage (*started);
    const juce::Component::SafePointer<juce::Component> announcement (started->getOverlay());
    postStringEvent (*provider.getService<EventFactory> (ServiceDomain::editor),
                     texts().errorInternetNoConnection.value);
    GallerySession::runUntil ([&announcement] { return announcement == nullptr; });
    pictures.push_back (take (session, "download_failed"));

    if (setup != nullptr && setup->getSetup().helpAction)
        setup->getSetup().helpAction();
    pictures.push_back (take (session, "help"));

    juce::ValueTree report ("Report");
    for (const auto& [title, entries] :
         std::vector<std::pair<juce::String, std::vector<std::pair<juce::String, juce::String>>>>{
             { "Plug-in", { { "Version", "3.0.0" }, { "Format", "VST3" }, { "Rate", "48000 Hz" } } },
             { "System", { { "Platform", juce::SystemStats::getOperatingSystemName() }, { "Cores", "8" } } } })
    {
        juce::ValueTree section ("Section");
        section.setProperty ("SectionTitle", title, nullptr);
        for (const auto& [key, value] : entries)
            section.setProperty (juce::Identifier (key), value, nullptr);
        report.appendChild (section, nullptr);
    }
    dialogs
        .createDialog<SystemInformationDialog> (500,
                                                400,
                                                "System Information",
                                                juce::StringArray ("OK", "Copy"),
                                                report)
        ->open();
    pictures.push_back (take (session, "system_information"));

    dialogs.createDialog<SetPresetNameDialog> ("Slow Swells", "Save Preset")->open ([] (const auto&) {});
    pictures.push_back (take (session, "preset_name"));

    dialogs
        .createDialog<InputDialog> ("Rename Pack",
                                    "Enter the pack's new name.",
                                    "At most 40 characters.",
                                    juce::StringArray ("Cancel", "OK"),
                                    "Warm Pads")
        ->open ([] (const auto&) {});
    pictures.push_back (take (session, "input"));

    if (auto* state = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::editor)))
    {
        // A Filter in the chain whose middle band runs on notes, and notes switching waves: the dialog names both.
        // The session's state is put back afterwards, and the document never reads as changed, for the pages that
        // follow.
        const StateUpdateContext edit (StateUpdateContext::noDirtyBit);
        auto& filter = state->filter;
        auto* band = filter.getBandState (Defs::Band::mid);
        auto* lfo = band != nullptr && ! band->getSections().empty() ? &band->getSections().front()->lfo : nullptr;
        const auto was = std::make_tuple (filter.on.getValue(),
                                          filter.visible.getValue(),
                                          lfo != nullptr ? lfo->timingMode.getValue() : LfoTimingMode{},
                                          state->fireWavesViaMidi.getValue());
        filter.on.set (true, edit);
        filter.visible.set (true, edit);
        if (lfo != nullptr)
            lfo->timingMode.set (LfoTimingMode::Note, edit);
        state->fireWavesViaMidi.set (true, edit);
        if (auto* midi = MidiSetupDialogKestrelon::create (provider))
        {
            midi->open();
            pictures.push_back (take (session, "midi_setup"));
        }
        state->fireWavesViaMidi.set (std::get<3> (was), edit);
        if (lfo != nullptr)
            lfo->timingMode.set (std::get<2> (was), edit);
        filter.visible.set (std::get<1> (was), edit);
        filter.on.set (std::get<0> (was), edit);
    }

    const juce::TemporaryFile data ("gallery-packs");
    data.getFile().createDirectory();
    const auto hash = storePackPicture (data.getFile());
    EditPackDialog::createForPack (dialogs,
                                   PackInfo{ "Warm Pads", "Slow swells and soft pads for late nights.", hash },
                                   data.getFile().getFullPathName())
        ->open ({});
    pictures.push_back (take (session, "pack_profile"));
    data.getFile().deleteRecursively();
    return pictures;
}
} // namespace DialogsPage

KESTRELON_GALLERY_PAGE (dialogs, DialogsPage::render);
