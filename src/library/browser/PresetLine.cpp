#include "library/browser/PresetLine.h"

#include "library/DatabaseController.h"
#include "state/IntBasedState.h"
#include "library/browser/FlexerTags.h"
#include "library/browser/PresetBrowserControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/texts/Texts.h"

void sizeToPartsOr (CompositeControl& control, ElementSize fallback)
{
    const auto size = control.getPreferredSize();
    if (size.has_value() && size->width > 0 && size->height > 0)
        control.setSize (size->width, size->height);
    else
        control.setSize (fallback.width, fallback.height);
}

PresetLine::PresetLine (const ServiceProvider& serviceProvider,
                        PresetBrowserControl& browser,
                        std::unique_ptr<ControlLayout> layout)
    : CompositeControl (serviceProvider, {})
    , m_browser (browser)
{
    setLayout (std::move (layout));
}

PresetLine::~PresetLine()
{
    masterReference.clear();
}

void PresetLine::createUi()
{
    const auto& sp = getServiceProvider();
    addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createPresetLineBackground)));
    createExtraParts();

    m_likeState = std::make_unique<BoolState> (false);
    m_likeToggle = new FlipControl (sp, ValueAdapterCarrier (*m_likeState));
    m_likeToggle->addPart (PartKeys::FRONT,
                           new SvgElement (sp,
                                           UiResources::find ("icon_favorite_preset.1a.svg"),
                                           StyleWrapper (&LibraryBaseStyles::createPresetLineLikeIcon)));
    m_likeToggle->setTip (texts().presetLike.value);
    m_likeToggle->setOnClick ([this] { likeClicked(); });
    addPart (PresetLineParts::LIKE, m_likeToggle);

    m_menuButton = new ClickControl (sp);
    m_menuButton->m_clickOnMouseDown = true;
    m_menuButton->addPart (PartKeys::FRONT,
                           new SvgElement (sp,
                                           UiResources::find ("button_three_dots.1a.svg"),
                                           StyleWrapper (&LibraryBaseStyles::createPresetLineMenuIcon)));
    m_menuButton->setTip (texts().presetMenu.value);
    m_menuButton->setOnClick ([this] { openContextMenu(); });
    addPart (PresetLineParts::MENU, m_menuButton);

    m_nameLabel = new LabelElement (sp, LabelText(), StyleWrapper (&LibraryBaseStyles::createPresetLineName));
    addPart (PresetLineParts::NAME, m_nameLabel);

    for (auto* part : getParts())
        part->addMouseListener (&m_hoverDelegate, false);
    updateControlState();
    updateExtraParts();
    updateButtons();
}

void PresetLine::layoutPresetLine (LambdaControlLayout& layout)
{
    const auto area = layout.getControlArea();
    const auto s = juce::jmax (area.getHeight(), 0);
    layout.setPartBounds (PartKeys::BACK, area);
    layout.setPartBounds (PresetLineParts::LIKE, { area.getX(), area.getY(), s, area.getHeight() });
    layout.setPartBounds (PresetLineParts::MENU, { 227, area.getY(), s, area.getHeight() });
    const auto nameX = area.getX() + s + 5;
    layout.setPartBounds (PresetLineParts::NAME, { nameX, 6, 227 - nameX - 4, 13 });
}

void PresetLine::mouseUp (const juce::MouseEvent& event)
{
    // A right click opens nothing: the row only follows the mouse.
    CompositeControl::mouseUp (event);
}

void PresetLine::mouseDoubleClick (const juce::MouseEvent&)
{
    auto& viewState = m_browser.getViewState();
    if (viewState.loadPresetCallback)
        viewState.loadPresetCallback (m_preset.hash, viewState.getPresetFilter().m_packFilter.getValue());
}

bool PresetLine::isOn() const
{
    return m_preset.hash.isNotEmpty() && m_preset.hash == m_browser.getViewState().getCurrentPresetHash().getValue();
}

void PresetLine::controlStateChanged()
{
    CompositeControl::controlStateChanged();
    updateButtons();
}

void PresetLine::refresh()
{
    const auto copy = m_preset;
    setPreset (copy);
}

void PresetLine::setPreset (const Preset& preset)
{
    m_preset = preset;
    if (m_nameLabel != nullptr)
    {
        m_nameLabel->setText (LabelText (m_preset.name));
        m_nameLabel->repaint();
    }
    if (m_likeState != nullptr)
        m_likeState->set (m_preset.liked);
    updateExtraParts();
    repaint();
    setTip ("By " + (m_preset.author.isEmpty() ? juce::String ("you") : m_preset.author));
    updateControlState();
    updateButtons();
}

void PresetLine::updateButtons()
{
    const bool hovered = getMouseState() != MouseState::NONE;
    if (m_likeToggle != nullptr)
        m_likeToggle->setVisible (m_preset.liked || hovered);
    if (m_menuButton != nullptr)
        m_menuButton->setVisible (m_preset.author.isEmpty() && hovered);
}

void PresetLine::likeClicked()
{
    m_preset.liked = m_likeState->getValue();
    // The heart shows the click at once; the chooser hears of it once it is written (a library held elsewhere takes
    // it a moment later), and a like that could not be written at all brings the list back to the library's marks.
    auto& browser = m_browser;
    auto later = std::make_shared<bool> (false);
    browser.getDatabaseController().setPresetLiked (
        m_preset.hash,
        m_preset.liked,
        [safe = juce::Component::SafePointer<PresetBrowserControl> (&browser), hash = m_preset.hash, later] (
            bool written)
        {
            if (safe == nullptr)
                return;
            // Landed later, the list may have been read meanwhile: it reads the library's marks again, in place.
            if (! written || *later)
                safe->getPresetFilter().update (1);
            auto& current = safe->getViewState().getCurrentPresetHash();
            if (hash == current.getValue())
                if (auto* modifier = current.getCurrentModifier())
                    modifier->notify ({});
        });
    *later = true;
}

void PresetLine::openContextMenu()
{
    const auto& sp = getServiceProvider();
    auto* lookAndFeel = sp.findService<BxLookAndFeel> (ServiceDomain::editor);
    CallbackPopupMenu menu (sp, lookAndFeel);
    addContextMenuEntries (menu);
    m_browser.fillContextMenu (menu, m_preset);
    menu.getBuilder().addBottomMarker();
    showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (m_menuButton));
}

void PresetLine::showPopupMenu (CallbackPopupMenu& menu, const juce::PopupMenu::Options& options)
{
    if (auto* handler = getMouseStateHandler())
    {
        handler->m_forcedState = MouseState::DOWN;
        handler->update();
    }
    juce::WeakReference<PresetLine> self (this);
    menu.showMenuAsync (
        options,
        [self]
        {
            juce::MessageManager::callAsync (
                [self]
                {
                    auto* line = self.get();
                    if (line == nullptr)
                        return;
                    if (auto* handler = line->getMouseStateHandler())
                    {
                        handler->m_forcedState.reset();
                        handler->repairHover();
                        handler->update();
                    }
                    line->updateControlState();
                    line->repaint();
                });
        },
        {});
}

//==============================================================================
PresetLineKestrelon::PresetLineKestrelon (const ServiceProvider& serviceProvider, PresetBrowserControl& browser)
    : PresetLine (serviceProvider, browser, std::make_unique<LambdaControlLayout> (&PresetLineKestrelon::layoutProductLine))
{
}

void PresetLineKestrelon::layoutProductLine (LambdaControlLayout& layout)
{
    layoutPresetLine (layout);
    const auto name = layout.getPartBounds (PresetLineParts::NAME).value_or (juce::Rectangle<int>());
    layout.setPartBounds (PresetLineParts::NAME, name.withWidth (185));
    const auto menu = layout.getPartBounds (PresetLineParts::MENU).value_or (juce::Rectangle<int>()).withX (name.getX() + 185 + 4);
    layout.setPartBounds (PresetLineParts::MENU, menu);
    layout.setPartBounds (PresetLineParts::TAGS,
                          { menu.getRight() + 4,
                            (menu.getHeight() - FlexerTagsLayout::height) / 2,
                            FlexerTagsLayout::width,
                            FlexerTagsLayout::height });
}

void PresetLineKestrelon::createExtraParts()
{
    m_tags = new FlexerTags (getServiceProvider());
    m_tags->setStyle (StyleWrapper (&ProductStyles::createPresetLineFlexerTags));
    addPart (PresetLineParts::TAGS, m_tags);
}

void PresetLineKestrelon::updateExtraParts()
{
    if (m_tags != nullptr)
        m_tags->setFromCustomColumn (m_preset.custom);
}
