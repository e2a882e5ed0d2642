#include "library/browser/PresetBrowserControl.h"

#include "document/PluginStateTransmitter.h"
#include "library/DatabaseController.h"
#include "library/browser/FlexerTags.h"
#include "library/browser/PresetLine.h"
#include "library/browser/PresetPackFilterControl.h"
#include "library/browser/PresetSearchControl.h"
#include "library/browser/PresetTableView.h"
#include "library/filter/DatabaseColumnFilters.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "ui/kit/ImagePanel.h"
#include "ui/kit/TipClient.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

PresetBrowserLayout PresetBrowserLayout::fromSetup (const LibraryViewSetup& setup)
{
    // The set-up record lists the browser's size and its list pane's width in its third group.
    return { setup.third[0], setup.third[1], setup.third[3], setup.categories };
}

PresetBrowserControl::PresetBrowserControl (const ServiceProvider& serviceProvider,
                                            PresetViewState& viewState,
                                            bool createChildren)
    : BxComponent (serviceProvider)
    , m_controller (*serviceProvider.getService<DatabaseController> (ServiceDomain::shared))
    , m_dialogs (*serviceProvider.getService<Dialogs> (ServiceDomain::editor))
    , m_layout (PresetBrowserLayout::fromSetup (
          serviceProvider.getService<LibraryViewSetupProvider> (ServiceDomain::editor)->getSetup()))
    , m_viewState (viewState)
    , m_filter (viewState.getPresetFilter())
{
    // A click on a part that takes no keyboard focus (a row, the header, the pack column, the empty list) gives the
    // focus to the nearest ancestor that takes it, or else to that ancestor's first field: without this that is the
    // pane's search field, which would lose its hint to every such click and take the keys typed next.
    setWantsKeyboardFocus (true);
    if (createChildren)
        createUi();
}

PresetBrowserControl::~PresetBrowserControl()
{
    while (! m_listeners.empty())
        m_listeners.pop_back();
    // A write's answer that comes while the children go (its guard still sees this control, whose own part of the
    // component goes last) finds no list to update rather than a list already deleted.
    m_tableView = nullptr;
    deleteOwnedChildren();
}

int PresetBrowserControl::maxNameLength (const ServiceProvider& serviceProvider)
{
    const auto* transmitter = serviceProvider.findService<PluginStateTransmitter> (ServiceDomain::shared);
    return transmitter != nullptr ? transmitter->getMaxNameLength() : PluginStateTransmitter::defaultMaxNameLength;
}

void PresetBrowserControl::createUi()
{
    createTitle();
    createPackFilter();
    createLikedFilterButton();
    createSearchControl();
    createTableHeader();
    createTableView();
    m_closeButton = createCloseButton();
    createExtraFilterControl();
}

void PresetBrowserControl::createTitle()
{
    auto* title = new LabelElement (getServiceProvider(), LabelText ("PRESETS"), StyleWrapper (&LibraryBaseStyles::createPresetBrowserTitle));
    const auto width = (int) std::ceil (title->getFont().getStringWidthFloat ("PRESETS")) + 4;
    title->setBounds (18, 17, width, juce::jmax (20, (int) std::ceil (title->getFont().getHeight())));
    addAndMakeVisible (title);
}

void PresetBrowserControl::createPackFilter()
{
    m_packFilter = new PresetPackFilterControl (getServiceProvider(), m_filter, m_layout.pictures);
    m_packFilter->setBounds (0,
                             55,
                             juce::jmax (0, m_layout.width - m_layout.paneWidth - 3),
                             juce::jmax (0, m_layout.height - 55));
    addAndMakeVisible (m_packFilter);
}

void PresetBrowserControl::createLikedFilterButton()
{
    const auto& sp = getServiceProvider();
    m_likedButton = new FlipControl (sp, ValueAdapterCarrier (m_filter.m_likedOnly));
    m_likedButton->addPart (PartKeys::FRONT,
                            new SvgElement (sp,
                                            UiResources::find ("icon_favorite_preset_search.8a.svg"),
                                            StyleWrapper (&LibraryBaseStyles::createLikedFilterIcon)));
    m_likedButton->setTip (texts().libraryLikedFilterButton.value);
    sizeToPartsOr (*m_likedButton, { 26, 26 });
    m_likedButton->setTopLeftPosition (m_layout.width - m_layout.paneWidth + 3, 65);
    addAndMakeVisible (m_likedButton);
}

void PresetBrowserControl::createSearchControl()
{
    m_search = new PresetSearchControl (getServiceProvider(), m_filter, maxNameLength());
    m_search->setBounds (m_layout.width - m_layout.paneWidth + 31, 65, 234, 26);
    addAndMakeVisible (m_search);
}

void PresetBrowserControl::createTableHeader()
{
    const auto& sp = getServiceProvider();
    const auto m = juce::jmin (m_layout.width, m_layout.paneWidth);
    const juce::Rectangle<int> area (m_layout.width - m, 0, m, 110);
    m_headerPicture = new ImagePanel (sp);
    m_headerPicture->setImage (UiResources::find ("empty.png"), true);
    m_headerPicture->setBounds (area);
    // The header lies behind the liked toggle, the search field and the module filter: it takes no clicks.
    m_headerPicture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (m_headerPicture);
    m_headerShadow = new ImagePanel (sp);
    m_headerShadow->setImage (UiResources::find ("lib_category_shadow_large.svg"), false);
    m_headerShadow->setBounds (area);
    m_headerShadow->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (m_headerShadow);

    m_titleLabel = new LabelElement (sp, LabelText(), StyleWrapper (&LibraryBaseStyles::createTableHeaderTitle));
    m_headerShadow->addAndMakeVisible (m_titleLabel);
    m_countLabel = new LabelElement (sp, LabelText(), StyleWrapper (&LibraryBaseStyles::createTableHeaderInfo));
    m_headerShadow->addAndMakeVisible (m_countLabel);

    const auto update = [this, area]
    {
        if (m_filter.m_packImage != nullptr)
        {
            m_headerPicture->setImage (*m_filter.m_packImage, true);
            m_headerPicture->setBounds (area);
            m_headerPicture->repaint();
        }
        m_titleLabel->setText (LabelText (m_filter.m_packCaption.getValue()));
        const auto font = m_titleLabel->getFont();
        m_titleLabel->setBounds (33,
                                 30,
                                 (int) std::ceil (font.getStringWidthFloat (m_filter.m_packCaption.getValue())) + 4,
                                 (int) std::ceil (font.getHeight()) + 4);
        m_titleLabel->repaint();
        m_countLabel->setBounds (m_titleLabel->getRight(),
                                 m_titleLabel->getY(),
                                 m_headerPicture->getWidth() - m_titleLabel->getRight(),
                                 m_titleLabel->getHeight());
    };
    m_listeners.push_back (m_filter.m_packCaption.createSimpleListener (update));
    update();
    // The header is the backdrop of the liked toggle, the search field and the module filter made before it.
    m_headerShadow->toBack();
    m_headerPicture->toBack();
}

void PresetBrowserControl::placeTableView (PresetTableView* view)
{
    m_tableView = view;
    const auto n = juce::jmin (m_layout.width, m_layout.paneWidth - 3);
    addAndMakeVisible (view);
    view->setBounds (m_layout.width - n, 110, n, juce::jmax (0, m_layout.height - 110));
}

void PresetBrowserControl::createTableView()
{
    placeTableView (new PresetTableView (getServiceProvider(),
                                         m_viewState.getPresets(),
                                         m_viewState.getCurrentPresetHash(),
                                         *this,
                                         *m_countLabel,
                                         true));
}

ClickControl* PresetBrowserControl::createCloseButton()
{
    const auto& sp = getServiceProvider();
    auto* button = new ClickControl (sp);
    button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createBrowserCloseButtonBackground)));
    button->addPart (PartKeys::FRONT,
                     new SvgElement (sp,
                                     UiResources::find ("icon_close_preset_browser.1a.svg"),
                                     StyleWrapper (&LibraryBaseStyles::createBrowserCloseButtonIcon)));
    sizeToPartsOr (*button, { 30, 30 });
    button->setTopLeftPosition (m_layout.width - 45, 11);
    addAndMakeVisible (button);
    return button;
}

void PresetBrowserControl::fillContextMenu (CallbackPopupMenu& menu, Preset& preset)
{
    const bool own = preset.author.isEmpty();
    // A sync or a search may refill the rows while the menu or a dialog is open: the actions keep the preset the
    // user chose, never the row that showed it.
    menu.addItem ([this, chosen = preset]() mutable { showRenameDialog (chosen); }, "Rename", own);
    menu.addItem ([this, chosen = preset] { deletePreset (chosen); }, "Delete", own);
}

void PresetBrowserControl::showRenameDialog (Preset& preset)
{
    if (preset.author.isNotEmpty())
        return;
    auto* dialog = m_dialogs.createDialog<InputDialog> (texts().libraryRenamePresetDialogTitle.value,
                                                        texts().libraryRenamePresetDialogText.value,
                                                        juce::String(),
                                                        juce::StringArray{ "Cancel", "Rename" },
                                                        preset.name);
    dialog->m_maxLength = maxNameLength();
    dialog->m_allowedCharacters = InputCharacters::name;
    const juce::Component::SafePointer<PresetBrowserControl> self (this);
    dialog->open (
        [self, hash = preset.hash] (const std::tuple<int, juce::String>& result)
        {
            const auto& [index, text] = result;
            if (self == nullptr || index != 1)
                return;
            // The row must still be the user's own when the write runs; the list shows the new name only once it is
            // written (a library held elsewhere takes it a moment later).
            self->m_controller.setPresetName (
                hash,
                text,
                [self, hash] (bool written)
                {
                    if (self == nullptr || ! written || self->m_tableView == nullptr)
                        return;
                    // The name the library holds now: a preset no longer the user's own was left as it was.
                    const Database::ShortWaits shortWaits (self->m_controller.getDatabase());
                    const auto stored = findPresetByHash (self->m_controller.getPresets(), hash);
                    for (auto* row : self->m_tableView->getRows())
                        if (row->getPreset().hash == hash && stored.hash == hash)
                        {
                            auto shown = row->getPreset();
                            shown.name = stored.name;
                            row->setPreset (shown);
                        }
                });
        });
}

void PresetBrowserControl::deletePreset (const Preset& preset)
{
    // Only the user's own presets can be deleted.
    if (preset.author.isNotEmpty())
        return;
    const auto hash = preset.hash;
    const juce::Component::SafePointer<PresetBrowserControl> self (this);
    m_dialogs
        .createDialog<ConfirmDialog> (
            416,
            texts().deletePresetTitle.value,
            TextManager::format (texts().deletePresetQuestion, { { "presetName", preset.name } }),
            texts().deletePresetHint.value,
            juce::StringArray{ "Cancel", "Delete" })
        ->open (
            [self, hash] (const int& answer)
            {
                if (self == nullptr || answer != 1)
                    return;
                // The row must still be the user's own when the write runs; the list loses it once it is written.
                self->m_controller.deletePreset (hash,
                                                 [self] (bool written)
                                                 {
                                                     if (self != nullptr && written)
                                                         self->m_filter.update (1);
                                                 });
            });
}

//==============================================================================
PresetBrowserControlKestrelon::PresetBrowserControlKestrelon (const ServiceProvider& serviceProvider,
                                                              PresetViewState& viewState)
    : PresetBrowserControl (serviceProvider, viewState, false)
{
    createUi();
}

PresetBrowserControlKestrelon::~PresetBrowserControlKestrelon()
{
    while (! m_ownListeners.empty())
        m_ownListeners.pop_back();
    m_tagTip.reset();
    // The dots write into the hover text until they go.
    deleteOwnedChildren();
}

void PresetBrowserControlKestrelon::createSearchControl()
{
    PresetBrowserControl::createSearchControl();
    m_search->setSize (208, 26);
}

void PresetBrowserControlKestrelon::createTableView()
{
    auto* view = new PresetTableViewKestrelon (getServiceProvider(),
                                               m_viewState.getPresets(),
                                               m_viewState.getCurrentPresetHash(),
                                               *this,
                                               *m_countLabel,
                                               false);
    view->createUi();
    placeTableView (view);
}

void PresetBrowserControlKestrelon::createExtraFilterControl()
{
    auto* custom = dynamic_cast<KestrelonCustomPresetColumnFilter*> (m_filter.getCustomColumnFilter());
    if (custom == nullptr)
        return;
    const auto& sp = getServiceProvider();
    auto& chosen = custom->m_requiredFlexers;
    auto& denied = custom->m_excludedFlexers;
    m_tags = new SelectableFlexerTags (sp, chosen, denied, m_hoverText);
    m_tags->setStyle (StyleWrapper (&ProductStyles::createFlexerTagFilter));
    m_tags->setBounds (861, 73, FlexerTagsLayout::width, FlexerTagsLayout::height);
    addAndMakeVisible (m_tags);
    auto tip = std::make_unique<TipClient> (sp, m_tags);
    tip->setTip (texts().kestrelonPresetFlexerFilter.value);
    m_tagTip = std::move (tip);

    m_tagLabel = new LabelElement (sp, LabelText(), StyleWrapper (&ProductStyles::createModuleFilterLabel));
    m_tagLabel->setBounds (m_tags->getX(), m_tags->getY() - 13, m_tags->getWidth(), 10);
    m_tagLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (m_tagLabel);
    const auto showHover = [this]
    {
        m_tagLabel->setText (LabelText (m_hoverText.getValue()));
        m_tagLabel->repaint();
    };
    m_ownListeners.push_back (m_hoverText.createSimpleListener (showHover));
    showHover();

    m_clearTags = new ClickControl (sp);
    m_clearTags->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createSearchResetButtonBackground)));
    m_clearTags->addPart (PartKeys::FRONT,
                          new SvgElement (sp,
                                          UiResources::find ("button_reset.1a.svg"),
                                          StyleWrapper (&LibraryBaseStyles::createSearchResetButtonIcon)));
    sizeToPartsOr (*m_clearTags, { 12, 12 });
    m_clearTags->setTopLeftPosition (m_tags->getRight() + 3, m_tags->getY());
    m_clearTags->setOnClick (
        [&chosen, &denied]
        {
            chosen.set ({});
            denied.set ({});
        });
    addChildComponent (m_clearTags);
    const auto showClear = [this, &chosen, &denied]
    {
        m_clearTags->setVisible (! chosen.getValue().empty() || ! denied.getValue().empty());
        m_tags->repaint();
    };
    m_ownListeners.push_back (chosen.createSimpleListener (showClear));
    m_ownListeners.push_back (denied.createSimpleListener (showClear));
    showClear();
}
