#include "library/browser/PresetPackFilterControl.h"

#include "library/DatabaseController.h"
#include "library/database/DatabaseRows.h"
#include "library/filter/PresetFilter.h"
#include "tables/SharedConstants.h"
#include "ui/factory/SetupProviders.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/LibraryBaseStyles.h"
#include "ui/texts/Texts.h"

namespace PresetPackFilterControlDetail
{
const BinaryObject& emptyPicture()
{
    return UiResources::find ("empty.png");
}

juce::Image imageOf (const BinaryObject& resource)
{
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}

/** A button of one pack: a right-click opens the pack's menu instead of selecting the pack. */
class PackButton final : public SetControl
{
public:
    PackButton (const ServiceProvider& serviceProvider,
                IntState<100>& selected,
                int value,
                PresetPackFilterControl& owner,
                const juce::String& packName)
        : SetControl (serviceProvider, ValueAdapterCarrier (selected), {}, value)
        , m_owner (owner)
        , m_packName (packName)
    {
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (! event.mods.isPopupMenu())
        {
            SetControl::mouseDown (event);
            return;
        }
        m_owner.openPackMenu (*this, m_packName);
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (! event.mods.isPopupMenu())
            SetControl::mouseUp (event);
    }

private:
    PresetPackFilterControl& m_owner;
    juce::String m_packName;
};

/** A picture button's own size: the picture's, else 45 x 45. */
void sizeToPicture (SetControl& button, const BinaryObject& picture)
{
    const auto image = imageOf (picture);
    if (image.isValid() && image.getWidth() > 1)
        button.setSize (image.getWidth() / 2, image.getHeight() / 2);
    else
        button.setSize (45, 45);
}
} // namespace PresetPackFilterControlDetail

PresetPackFilterControl::PresetPackFilterControl (const ServiceProvider& serviceProvider,
                                                  PresetFilter& filter,
                                                  const std::vector<LibraryCategory>& pictures)
    : BxComponent (serviceProvider)
    , m_controller (*serviceProvider.getService<DatabaseController> (ServiceDomain::shared))
    , m_filter (filter)
{
    const auto& empty = PresetPackFilterControlDetail::emptyPicture();
    m_pictures[""] = { &empty, &empty };
    m_pictures[SharedConstants::showcasePackName] = { &UiResources::find ("lib_showcase.png"),
                                                      &UiResources::find ("lib_showcase_large.png") };
    m_pictures[texts().libraryAllPresetsPack.value] = { &UiResources::find ("lib_all.png"), &UiResources::find ("lib_all_large.png") };
    m_pictures[texts().libraryMyPresetsPack.value] = { &UiResources::find ("lib_user.png"), &UiResources::find ("lib_user_large.png") };
    for (const auto& entry : pictures)
        if (m_pictures.find (entry.name) == m_pictures.end())
            m_pictures[entry.name] = { entry.smallImage != nullptr ? entry.smallImage : &empty,
                                       entry.largeImage != nullptr ? entry.largeImage : &empty };

    m_listeners.push_back (filter.m_packFilter.createSimpleListener (
        [this] (StateUpdateContext context)
        {
            if (context.getKind() == 5)
                createPackButtons();
        }));
}

PresetPackFilterControl::~PresetPackFilterControl()
{
    stopTimer();
    m_listeners.clear();
    deleteOwnedChildren();
}

std::vector<PresetPackFilterControl::FixedEntry> PresetPackFilterControl::getFixedEntries() const
{
    return { { PackFilter::NORMAL, texts().libraryShowcasePresetsPack.value, texts().libraryShowcasePresetsPackTeaser.value },
             { PackFilter::ALL, texts().libraryAllPresetsPack.value, texts().libraryAllPresetsPackTeaser.value },
             { PackFilter::USER, texts().libraryMyPresetsPack.value, texts().libraryMyPresetsPackTeaser.value } };
}

PresetPackFilterControl::PackPictures& PresetPackFilterControl::picturesFor (const juce::String& name)
{
    auto found = m_pictures.find (name);
    if (found == m_pictures.end())
    {
        const auto& empty = PresetPackFilterControlDetail::emptyPicture();
        found = m_pictures.emplace (name, PackPictures{ &empty, &empty }).first;
    }
    return found->second;
}

SetControl* PresetPackFilterControl::makeButton (const juce::String& packName)
{
    // The numbering restarts with every build (see createPackButtons): the values stay within the selected
    // button state's 100 steps however many syncs rebuild the column.
    auto* button =
        packName.isEmpty()
            ? new SetControl (getServiceProvider(), ValueAdapterCarrier (m_selectedButton), {}, m_buttonCounter++)
            : new PresetPackFilterControlDetail::PackButton (getServiceProvider(),
                                                             m_selectedButton,
                                                             m_buttonCounter++,
                                                             *this,
                                                             packName);
    m_buttons.push_back (button);
    return button;
}

std::unique_ptr<CallbackPopupMenu> PresetPackFilterControl::createPackMenu (const juce::String& packName) const
{
    if (! m_packMenuEntries)
        return {};
    const auto& sp = getServiceProvider();
    auto menu = std::make_unique<CallbackPopupMenu> (sp, sp.findService<BxLookAndFeel> (ServiceDomain::editor));
    m_packMenuEntries (*menu, packName);
    if (menu->getNumItems() == 0)
        return {};
    menu->getBuilder().addBottomMarker();
    return menu;
}

void PresetPackFilterControl::openPackMenu (juce::Component& button, const juce::String& packName)
{
    if (auto menu = createPackMenu (packName))
        menu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button), {}, {});
}

bool PresetPackFilterControl::isRetryPending() const
{
    return isTimerRunning();
}

void PresetPackFilterControl::timerCallback()
{
    stopTimer();
    createPackButtons();
}

void PresetPackFilterControl::createPackButtons()
{
    stopTimer();
    deleteOwnedChildren();
    m_buttons.clear();
    m_buttonFilters.clear();
    m_buttonCounter = 0;
    m_selectedButton.set (0);
    const auto& sp = getServiceProvider();

    auto* arrow = new SvgBox (sp, UiResources::find ("lib_arrow.1a.svg"), StyleWrapper (&LibraryBaseStyles::createPackFilterArrow));
    if (const auto size = arrow->getPreferredSize())
        arrow->setSize (size->width, size->height);
    arrow->setTopLeftPosition (getWidth() - arrow->getWidth(), 0);
    addAndMakeVisible (arrow);
    m_arrow = arrow;

    int x = 19;
    int bottom = 0;
    for (const auto& entry : getFixedEntries())
    {
        auto& pictures = picturesFor (entry.name);
        auto* button = makeButton();
        auto* picture = new PngBackgroundElement (sp,
                                                  PresetPackFilterControlDetail::imageOf (*pictures.small),
                                                  StyleWrapper (&LibraryBaseStyles::createPackButtonImage));
        button->addPart (PartKeys::BACK, picture);
        button->addPart (PartKeys::SHADOW,
                         new SvgElement (sp, UiResources::find ("lib_category_shadow.svg"), StyleWrapper()));
        button->addPart (PartKeys::LABEL, new LabelElement (sp, LabelText (entry.name), StyleWrapper (&LibraryBaseStyles::createPackButtonName)));
        button->addPart (PartKeys::FRONT, new FrameElement (sp, StyleWrapper (&LibraryBaseStyles::createPackButtonFrame)));
        PresetPackFilterControlDetail::sizeToPicture (*button, *pictures.small);
        button->setTopLeftPosition (x, 0);
        addAndMakeVisible (button);
        button->setTip (entry.tooltip);
        setupButton (button, { entry.kind, entry.name }, entry.name, *pictures.large, button->getY() + button->getHeight() / 2);
        x = button->getRight() + 8;
        bottom = juce::jmax (bottom, button->getBottom());
    }
    int y = bottom + 27;

    // The message thread never waits on the library: a library another holds leaves what could be read, and the
    // column is built again once it is free.
    const Database::ShortWaits shortWaits (m_controller.getPacks().getDatabase());
    const auto busy = [this] (const auto& result)
    {
        if (! result.isError() || ! result.getError().isBusy())
            return false;
        startTimer (retryMilliseconds);
        return true;
    };
    juce::StringArray categories;
    const auto everyPack = DatabaseBasicFilterFactory::noFilter();
    const auto packs = RowsCollector<PackInfo>::collect (m_controller.getPacks(), everyPack);
    busy (packs);
    if (packs.hasValue())
        for (const auto& pack : packs.getValue())
            if (pack.name.containsChar ('@'))
                categories.addIfNotAlreadyThere (pack.name.upToFirstOccurrenceOf ("@", false, false));

    for (const auto& category : categories)
    {
        auto& pictures = picturesFor (category);
        auto* button = makeButton();
        button->addPart (PartKeys::BACK,
                         new PngBackgroundElement (sp,
                                                   PresetPackFilterControlDetail::imageOf (*pictures.small),
                                                   StyleWrapper (&LibraryBaseStyles::createPackButtonImage)));
        button->addPart (PartKeys::FRONT, new FrameElement (sp, StyleWrapper (&LibraryBaseStyles::createPackButtonFrame)));
        button->setBounds (19, y, 45, 45);
        addAndMakeVisible (button);
        setupButton (button, { PackFilter::CATEGORY, category }, category, *pictures.large, button->getY() + button->getHeight() / 2);

        const auto x0 = button->getRight() + 12;
        auto* label = new LabelElement (sp, LabelText (category), StyleWrapper (&LibraryBaseStyles::createPackGroupButtonName));
        label->setBounds (x0, y, 150, 14);
        addAndMakeVisible (label);

        const DatabaseTableColumnStringFilter<PackInfo> inCategory (&PackInfo::name,
                                                                    DatabaseTableColumnFilterRelation::like(),
                                                                    [category] { return category + "@%"; });
        const auto rows = RowsCollector<PackInfo>::collect (m_controller.getPacks(), inCategory);
        if (busy (rows))
            break;
        int px = x0;
        if (rows.hasValue())
            for (const auto& row : rows.getValue())
            {
                const auto title = row.name.fromFirstOccurrenceOf ("@", false, false);
                auto* packButton = makeButton (row.name);
                packButton->addPart (PartKeys::BACK,
                                     new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createSubPackButtonBackground)));
                auto* packLabel = new LabelElement (sp, LabelText (title), StyleWrapper (&LibraryBaseStyles::createSubPackButtonName));
                packButton->addPart (PartKeys::LABEL, packLabel);
                packButton->addPart (PartKeys::FRONT, new FrameElement (sp, StyleWrapper (&LibraryBaseStyles::createPackButtonFrame)));
                // The title's own width between the label's 9-pixel borders.
                const auto width = (int) std::ceil (packLabel->getFont().getStringWidthFloat (title)) + 2 * 9 + 2;
                packButton->setBounds (px, y + 17, juce::jmax (width, 30), 25);
                addAndMakeVisible (packButton);
                packButton->setTip (row.teaser);
                setupButton (packButton, { PackFilter::NORMAL, row.name }, title, *pictures.large, y + 29);
                px = packButton->getRight() + 5;
            }
        y += 53;
    }
}

void PresetPackFilterControl::setupButton (SetControl* button,
                                           const PackFilter& filter,
                                           const juce::String& title,
                                           const BinaryObject& largePicture,
                                           int centreY)
{
    m_buttonFilters.push_back (filter);
    const auto select = [this, filter, title, picture = &largePicture, centreY]
    {
        m_filter.m_packImage = picture;
        m_filter.m_packCaption.set (title);
        m_filter.m_packFilter.set (filter);
        if (m_arrow != nullptr)
            m_arrow->setCentrePosition (m_arrow->getBounds().getCentreX(), centreY);
    };
    button->setOnClick (select);
    const auto& current = m_filter.m_packFilter.getValue();
    if (filter == current)
    {
        select();
        m_selectedButton.set (m_buttonCounter - 1);
    }
}
