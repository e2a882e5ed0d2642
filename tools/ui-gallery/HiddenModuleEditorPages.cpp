#include "Gallery.h"
#include "ModuleEditorPages.h"

#include "model/FlexerCatalogue.h"

namespace HiddenModuleEditorPagesDetail
{
/** The editors of the modules the product does not offer (Delay, Shift, Limiter), as a build that offered them
    would show them. */
std::vector<GalleryPicture> render (GallerySession& session)
{
    std::vector<GalleryPicture> pictures;
    for (const auto id : { DelayFlexerId, ShiftFlexerId, LimiterFlexerId })
        pictures.push_back ({ getFlexerConfig (id).name, ModuleEditorPages::renderEditor (id, session.isHighContrast()) });
    return pictures;
}
} // namespace HiddenModuleEditorPagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", hiddenModuleEditors, HiddenModuleEditorPagesDetail::render);
