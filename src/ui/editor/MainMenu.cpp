#include "ui/editor/MainMenu.h"

#include "core/Preferences.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/MainMenuBuilder.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/ControlLayout.h"
#include "ui/kit/MouseStateHandler.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/elements/SvgElementColourSpace.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/BaseStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

MainMenu::MainMenu (const ServiceProvider& provider, juce::Component* layer)
    : ServiceProviderCarrier (provider)
    , EventResponder (provider, ServiceDomain::editor)
{
    if (auto* setup = provider.findService<MainScreenSetupProvider> (ServiceDomain::editor))
        m_setup = setup->getSetup();

    const auto iconPoint = m_setup.menuIconMode == 1 ? juce::Point<int> (17, 3) : m_setup.menuIconPosition;
    auto layout = std::make_unique<LambdaControlLayout> (
        [iconPoint] (LambdaControlLayout& l)
        {
            auto* control = l.getControl();
            for (auto* part : control->getParts())
                part->setBounds (control->getLocalBounds());
            const auto size = l.getPartPreferredSizeOr (PartKeys::FRONT3, { 0, 0 });
            l.setPartBounds (PartKeys::FRONT3, { iconPoint.x, iconPoint.y, size.width, size.height });
        },
        [] (const LambdaControlLayout& l) -> std::optional<ElementSize>
        {
            std::optional<ElementSize> size;
            for (auto* part : l.getControl()->getParts())
                if (const auto preferred = part->getPreferredSize())
                    size = ElementSize{ std::max (size ? size->width : 0, preferred->width),
                                        std::max (size ? size->height : 0, preferred->height) };
            return size;
        });

    auto* button = new ClickControl (provider);
    button->setLayout (std::move (layout));
    button->setOnClick ([this] { openMenu(); });
    button->m_clickOnMouseDown = true;
    button->setTip (texts().mainMenuButton.value);

    if (m_setup.menuButtonLook == 1 || ! m_setup.menuButtonSetup)
    {
        button->addPart (PartKeys::BACK,
                         new BackgroundElement (provider, StyleWrapper (&BaseStyles::createRoundedButtonBackground)));
        // The face has no colour variant in its name: it takes the style's colours with its own transparency.
        auto* face = new SvgElement (provider,
                                     UiResources::find ("button_main_menu.svg"),
                                     StyleWrapper (&BaseStyles::createButtonIcon));
        setSvgElementColourSpace (*face, Svg::IndexedColourSpace::SINGLE_JOIN_ALPHA());
        button->addPart (PartKeys::FRONT, face);
    }
    else
    {
        m_setup.menuButtonSetup (*button);
    }
    button->addPart (PartKeys::FRONT3,
                     new SvgElement (provider,
                                     UiResources::find ("main_menu_update_marker.svg"),
                                     StyleWrapper (&BaseStyles::createUpdateMarker)));
    m_button = button;
    // Without its picture the button keeps the top bar's button size, so that it can still be found and hit.
    if (const auto size = button->getPreferredSize(); ! size.has_value() || size->width <= 0 || size->height <= 0)
        button->setSize (30, 30);
    else
        button->setSize (size->width, size->height);
    button->setTopLeftPosition (m_setup.menuButtonPosition);
    if (layer != nullptr)
        layer->addAndMakeVisible (button);

    refreshUpdateMarker();
    if (auto* dispatcher = getDispatcher())
        dispatcher->addResponder (this, EventIds::updateCheckFinished);
}

MainMenu::~MainMenu()
{
    detachFromDispatcher();
}

juce::String MainMenu::getUpdateMessage() const
{
    auto* preferences = getServiceProvider().findService<Preferences> (ServiceDomain::shared);
    return preferences != nullptr ? preferences->getValue (PreferenceKeys::lastUpdateCheckMessage()) : juce::String();
}

void MainMenu::refreshUpdateMarker()
{
    if (auto* marker = m_button != nullptr ? m_button->findPart (PartKeys::FRONT3) : nullptr)
        marker->setVisible (getUpdateMessage().isNotEmpty());
}

void MainMenu::respond (const Event& event)
{
    if (event.id != EventIds::updateCheckFinished)
        return;
    refreshUpdateMarker();
    const auto message = getUpdateMessage();
    if (message.isEmpty())
        return;
    if (auto* dialogs = getServiceProvider().findService<Dialogs> (ServiceDomain::editor))
        dialogs
            ->createDialog<MessageDialog> (
                400, "New Update", message, "Hint: This message will not be shown again", juce::StringArray{ "OK" })
            ->open();
}

void MainMenu::buildMenu (CallbackPopupMenu& menu) const
{
    auto* builder = getServiceProvider().findService<MainMenuBuilder> (ServiceDomain::editor);
    if (builder == nullptr)
        return;
    for (int section = 0; section < MainMenuBuilder::numSections; ++section)
    {
        const auto& builders = builder->getSectionBuilders (section);
        if (builders.empty())
            continue;
        const auto& title = MainMenuBuilder::getSectionTitle (section);
        if (title.isNotEmpty())
            menu.getBuilder().addSectionHeader (title);
        for (const auto& build : builders)
            if (build)
                build (menu);
        menu.getBuilder().addSpacer (3);
    }
}

void MainMenu::openMenu()
{
    auto* lookAndFeel = getServiceProvider().findService<BxLookAndFeel> (ServiceDomain::editor);
    CallbackPopupMenu menu (getServiceProvider(), lookAndFeel);
    buildMenu (menu);
    const juce::Component::SafePointer<ClickControl> button (m_button);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (m_button).withMousePosition(),
                        {},
                        [button]
                        {
                            // The absorber took the pointer's events meanwhile: the hover look follows the pointer.
                            if (button != nullptr)
                                if (auto* handler = button->getMouseStateHandler())
                                    handler->repairHover();
                        });
}
