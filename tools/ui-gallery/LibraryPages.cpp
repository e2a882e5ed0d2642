#include "Gallery.h"

#include "library/PresetManager.h"
#include "library/browser/FlexerTags.h"
#include "library/browser/LibraryView.h"
#include "library/browser/PresetBrowserControl.h"
#include "library/browser/PresetChooser.h"
#include "library/browser/PresetLine.h"
#include "library/browser/PresetPackFilterControl.h"
#include "library/browser/PresetTableView.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/MainScreen.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/FlipControl.h"

// The preset browser over the editor on the factory library: as it opens, with a search, with a category selected,
// with the module filter choosing and denying modules, with a row hovered; and the preset chooser in the top bar.

namespace LibraryPages
{
std::vector<GalleryPicture> render (GallerySession& session)
{
    auto* editor = dynamic_cast<AudioEditor*> (&session.getEditor());
    auto* manager = session.getProvider().findService<PresetManager> (ServiceDomain::shared);
    if (editor == nullptr || manager == nullptr || editor->getLibraryView() == nullptr)
        return {};
    auto* view = editor->getLibraryView();
    auto* browser = dynamic_cast<PresetBrowserControlKestrelon*> (view->getBrowser());
    if (browser == nullptr)
        return {};
    auto& filter = manager->getPresetFilter();
    auto* tags = dynamic_cast<KestrelonCustomPresetColumnFilter*> (filter.getCustomColumnFilter());

    std::vector<GalleryPicture> pictures;
    const auto shoot = [&] (const juce::String& name)
    {
        GallerySession::runPostedCalls();
        pictures.push_back ({ name, Gallery::snapshot (*editor) });
    };

    // The first factory preset loaded, so that the chooser names it and its row is highlighted.
    if (const auto first = manager->getPresetViewState().getPresets().getRows (1, 1); first.hasValue() && ! first.getValue().empty())
        manager->loadPreset (first.getValue().front().hash, filter.m_packFilter.getValue());
    view->setLibraryVisible (true);
    shoot ("library_factory");

    if (auto* row = browser->getTableView()->getRows()[3])
    {
        row->mouseEnter (Gallery::mouseEvent (*row, { 60, 10 }, { 60, 10 }));
        shoot ("library_row_hovered");
        row->mouseExit (Gallery::mouseEvent (*row, { -5, -5 }, { 60, 10 }));
    }

    auto* packs = browser->getPackFilter();
    const auto choose = [packs] (PackFilter::Kind kind)
    {
        for (size_t i = 0; i < packs->getButtonFilters().size(); ++i)
            if (packs->getButtonFilters()[i].kind == kind)
            {
                packs->getButtons()[i]->click ({});
                return;
            }
    };
    choose (PackFilter::ALL);
    filter.m_searchText.set ("Pump");
    shoot ("library_search");
    filter.m_searchText.set ({});

    choose (PackFilter::CATEGORY);
    shoot ("library_category");

    // A pack's menu (a right-click on its button), then its profile dialog, left with "Cancel" as it came.
    for (size_t i = 0; i < packs->getButtonFilters().size(); ++i)
    {
        const auto& pack = packs->getButtonFilters()[i];
        auto* button = packs->getButtons()[i];
        if (pack.kind != PackFilter::NORMAL || ! pack.name.containsChar ('@'))
            continue;
        if (auto menu = packs->createPackMenu (pack.name))
        {
            menu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button).withParentComponent (editor),
                                 {},
                                 {});
            shoot ("library_pack_menu");
            juce::PopupMenu::dismissAllActiveMenus();
            GallerySession::runPostedCalls();
        }
        view->editPack (pack.name);
        shoot ("library_pack_profile");
        auto& layer = session.getDialogLayer();
        if (const int count = layer.getNumChildComponents(); count > 0)
            delete layer.getChildComponent (count - 1);
        GallerySession::runPostedCalls();
        break;
    }

    if (tags != nullptr)
    {
        // All presets, Drive and Filter chosen, Reverb denied; the pointer over the Pitch dot.
        choose (PackFilter::ALL);
        tags->m_requiredFlexers.set ({ DriveFlexerId });
        tags->m_excludedFlexers.set ({ ReverbFlexerId });
        if (auto* dots = browser->getModuleFilter())
        {
            dots->mouseEnter (Gallery::mouseEvent (*dots, { 19, 6 }, { 19, 6 }));
            dots->mouseMove (Gallery::mouseEvent (*dots, { 19, 6 }, { 19, 6 }));
        }
        shoot ("library_module_filter");
        if (auto* dots = browser->getModuleFilter())
            dots->mouseExit (Gallery::mouseEvent (*dots, { -5, -5 }, { 19, 6 }));
        tags->m_requiredFlexers.set ({});
        tags->m_excludedFlexers.set ({});
    }

    view->setLibraryVisible (false);
    editor->getMainScreen()->getTopBarLayer()->setVisible (true);
    if (auto* chooser = view->getPresetChooser())
    {
        GallerySession::runPostedCalls();
        pictures.push_back ({ "chooser", Gallery::snapshot (*editor).getClippedImage ({ 300, 0, 440, 44 }) });
    }
    return pictures;
}
} // namespace LibraryPages

KESTRELON_GALLERY_PAGE_IN ("editor", libraryScreens, LibraryPages::render);
