#include "Gallery.h"

// The editor as a host opens it.

namespace EditorShellPage
{
std::vector<GalleryPicture> render (GallerySession& session)
{
    return { { "editor_shell", Gallery::snapshot (session.getEditor()) } };
}
} // namespace EditorShellPage

KESTRELON_GALLERY_PAGE (editor, EditorShellPage::render);
