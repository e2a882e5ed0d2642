#include "Gallery.h"

#include "resources/BinaryObject.h"
#include "state/IntBasedState.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"

// The menus page: popup menus drawn by the product's look-and-feel inside the opened editor, with every kind of row
// the menu builder writes (markers, headers, column headers, spacers, ticks, disabled and coloured entries,
// sub-menus, text blocks) and a select control's popup opened on its current value.

namespace MenusPage
{
using P = ProductStyles;

const char plusSvg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
                       "<path d=\"M7 2h2v5h5v2H9v5H7V9H2V7h5z\" fill=\"#ffffff\"/></svg>";
const BinaryObject plusIcon{ "gallery-menu-plus.1.svg", plusSvg, (int) sizeof (plusSvg) - 1 };

/** Shows the menu inside the editor below the target, pictures the menu with its target and closes it. */
GalleryPicture showAndTake (GallerySession& session,
                            juce::PopupMenu menu,
                            juce::Component& target,
                            const juce::String& name,
                            int initiallySelected = 0)
{
    auto& editor = session.getEditor();
    auto* lookAndFeel = session.getProvider().findService<BxLookAndFeel> (ServiceDomain::editor);
    menu.setLookAndFeel (lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (&editor)
                            .withTargetComponent (&target)
                            .withMinimumWidth (target.getWidth())
                            .withInitiallySelectedItem (initiallySelected)
                            .withItemThatMustBeVisible (initiallySelected));
    GallerySession::runPostedCalls();

    auto area = editor.getLocalArea (&target, target.getLocalBounds());
    for (auto* child : editor.getChildren())
        if (child->getName() == "menu" && child->isVisible())
            area = area.getUnion (child->getBounds());
    const auto full = Gallery::snapshot (editor);
    GalleryPicture picture{ name, full.getClippedImage (area.expanded (12).getIntersection (editor.getLocalBounds())) };

    juce::PopupMenu::dismissAllActiveMenus();
    GallerySession::runPostedCalls();
    return picture;
}

juce::PopupMenu buildMarkupMenu (const ServiceProvider& sp)
{
    MenuBuilder builder (sp, StyleWrapper (&P::createMenuBuilder));
    MenuBuilder::ItemOptions withIcon;
    withIcon.icons = std::array<const BinaryObject*, 8>{ &plusIcon, &plusIcon, &plusIcon, &plusIcon,
                                                         &plusIcon, &plusIcon, &plusIcon, &plusIcon };
    builder.addTopMarker();
    builder.addSectionHeader ("Preset");
    builder.addItem ("Save", 1);
    builder.addItem ("Save As...", 2);
    builder.addItem ("Rename", 3, {}, false);
    builder.addSpacer (6);
    builder.addSectionHeader ("Library", withIcon);
    builder.addItem ("Show Favourites", 4, {}, true, true);
    builder.addItem ("New Pack", 5, withIcon);
    builder.addItem ("#=FFEC7811Update Available", 6);
    builder.beginSubMenu ("Scaling");
    builder.addItem ("100%", 7, {}, true, true);
    builder.addItem ("150%", 8);
    builder.endSubMenu();
    builder.addTextBlock ("Signed in as guest.\nSync is off.");
    return builder.takeMenu();
}

juce::PopupMenu buildColumnMenu (const ServiceProvider& sp)
{
    MenuBuilder builder (sp, StyleWrapper (&P::createMenuBuilder));
    const auto column = sp.getService<BxLookAndFeel> (ServiceDomain::editor)->getMenuStyle().columnHeaderTag;
    builder.addSectionHeader (column + "Halls");
    builder.addItem ("Large Hall", 1, {}, true, true);
    builder.addItem ("Small Hall", 2);
    builder.addItem ("Chamber", 3);
    auto menu = builder.takeMenu();
    menu.addColumnBreak();
    MenuBuilder second (sp, StyleWrapper (&P::createMenuBuilder), menu);
    second.addSectionHeader (column + "Plates");
    second.addItem ("Bright Plate", 4);
    second.addItem ("Dark Plate", 5);
    // The second builder's root is the whole menu: taking it closes the second column.
    return second.takeMenu();
}

std::vector<GalleryPicture> render (GallerySession& session)
{
    const auto& sp = session.getProvider();
    auto& editor = session.getEditor();
    std::vector<GalleryPicture> pictures;

    juce::Component anchor;
    anchor.setBounds (40, 40, 120, 24);
    editor.addAndMakeVisible (anchor);
    pictures.push_back (showAndTake (session, buildMarkupMenu (sp), anchor, "markup"));
    pictures.push_back (showAndTake (session, buildColumnMenu (sp), anchor, "columns"));
    editor.removeChildComponent (&anchor);

    // A select control of five choices on its fourth: its popup as the control opens it.
    IntState<5> value (3);
    MenuBuilder builder (sp, StyleWrapper (&P::createMenuBuilder));
    int id = 1;
    for (const auto* shape : { "Sine", "Triangle", "Square", "Saw", "Random Steps" })
        builder.addItem (shape, id++);
    SelectControl select (sp, ValueAdapterCarrier (value), nullptr, builder.takeMenu());
    select.addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createControlBackground, { false })));
    select.addPart (PartKeys::VALUE,
                    new LabelElement (sp,
                                      LabelText (select.createStringConverterFromItemValues()),
                                      StyleWrapper (&P::createMenuValue, { true })));
    select.setBounds (60, 60, 110, 24);
    editor.addAndMakeVisible (select);
    pictures.push_back (showAndTake (session, select.createPopupMenu(), select, "select", value.getValueIndex() + 1));
    editor.removeChildComponent (&select);
    return pictures;
}
} // namespace MenusPage

KESTRELON_GALLERY_PAGE (menus, MenusPage::render);
