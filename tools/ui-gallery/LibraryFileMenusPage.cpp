#include "Gallery.h"

#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "ui/editor/AudioEditor.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/ModuleFlexerUis.h"

// The Noise and the Reverb editor with their file menu open over the editor, on a new library: the library's sound
// files in their columns, the ones not yet downloaded greyed with the text that explains them.

namespace LibraryFileMenusPage
{
std::vector<GalleryPicture> render (GallerySession& session)
{
    auto* editor = dynamic_cast<AudioEditor*> (&session.getEditor());
    auto* state = dynamic_cast<PluginState*> (session.getProvider().findService<PluginStateBase> (ServiceDomain::message));
    if (editor == nullptr || state == nullptr)
        return {};
    Gallery::ensureDisplay();

    std::vector<GalleryPicture> pictures;
    for (const auto& [id, name] : { std::pair{ NoiseFlexerId, "file_menu_noise" }, std::pair{ ReverbFlexerId, "file_menu_reverb" } })
    {
        for (int other = 0; other < numFlexerIds; ++other)
        {
            state->getFlexerState (static_cast<FlexerId> (other))->visible.set (other == id);
            state->getFlexerState (static_cast<FlexerId> (other))->on.set (other == id);
        }
        state->selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        editor->timerCallback();
        GallerySession::runPostedCalls();
        auto* ui = dynamic_cast<FileMenuFlexerUi*> (editor->getFlexerUi());
        auto* menu = ui != nullptr && ui->getFileMenuUpdater() != nullptr ? ui->getFileMenuUpdater()->getControl() : nullptr;
        if (menu == nullptr)
            continue;
        if (menu->m_beforeOpen)
            menu->m_beforeOpen();
        auto popup = menu->createPopupMenu();
        auto options = menu->createPopupOptions().withParentComponent (editor);
        popup.showMenuAsync (options);
        GallerySession::runPostedCalls();
        pictures.push_back ({ name, Gallery::snapshot (*editor) });
        juce::PopupMenu::dismissAllActiveMenus();
        GallerySession::runPostedCalls();
    }
    return pictures;
}
} // namespace LibraryFileMenusPage

KESTRELON_GALLERY_PAGE_IN ("editor", libraryFileMenus, LibraryFileMenusPage::render);
