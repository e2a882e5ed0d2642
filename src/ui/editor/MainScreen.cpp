#include "ui/editor/MainScreen.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "core/ProductFactoryBase.h"
#include "document/FxpFile.h"
#include "engine/ProductFactory.h"
#include "engine/SystemInformationService.h"
#include "library/PresetManager.h"
#include "model/PluginStateBase.h"
#include "tables/PreferenceKeys.h"
#include "tables/ProductIdentity.h"
#include "ui/editor/AudioEditorBase.h"
#include "ui/editor/MainMenu.h"
#include "ui/editor/MainMenuBuilder.h"
#include "ui/editor/Splash.h"
#include "ui/editor/WelcomeScreen.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/EditorKeyRouter.h"
#include "ui/kit/RegionClickControl.h"
#include "ui/kit/TipView.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/elements/SvgElementColourSpace.h"
#include "ui/kit/elements/TextElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/PopupCloseClickAbsorber.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/BaseStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

namespace MainScreenDetail
{
/** A plain layer over the editor that takes no clicks itself but lets its children take them. */
BxComponent* makeLayer (const ServiceProvider& provider, juce::Rectangle<int> bounds)
{
    auto* layer = new BxComponent (provider);
    layer->setBounds (bounds);
    layer->setInterceptsMouseClicks (false, true);
    return layer;
}

/** The address with the product's request parameters ("product", "version", "system") added. */
juce::URL withRequestParameters (const ServiceProvider& provider, juce::URL url)
{
    if (auto* factory = dynamic_cast<ProductFactory*> (provider.findService<ProductFactoryBase> (ServiceDomain::shared)))
        for (const auto& [key, value] : factory->getWebLinkParameters())
            url = url.withParameter (key, value);
    return url;
}
} // namespace MainScreenDetail

juce::URL MainScreen::getMakerHomePage()
{
    return juce::URL (JucePlugin_ManufacturerWebsite);
}

MainScreen::MainScreen (AudioEditorBase* editor)
    : ImagePanel (editor->getServiceProvider())
    , m_editor (editor)
{
    using namespace MainScreenDetail;
    const auto& provider = getServiceProvider();
    m_productFactory = provider.findService<ProductFactoryBase> (ServiceDomain::shared);
    m_preferences = provider.findService<Preferences> (ServiceDomain::shared);
    m_eventFactory = provider.findService<EventFactory> (ServiceDomain::editor);
    m_dialogs = provider.findService<Dialogs> (ServiceDomain::editor);
    m_mainMenuBuilder = provider.findService<MainMenuBuilder> (ServiceDomain::editor);
    if (auto* setup = provider.findService<MainScreenSetupProvider> (ServiceDomain::editor))
        m_setup = setup->getSetup();

    const auto base = editor->getBaseSize();
    setSize (base.x, base.y);
    provider.addExternalService<MainScreen> (ServiceDomain::editor, this);
    setVisible (true);
    editor->addChildComponent (this, -1);

    // The editor's keys go where the user put the focus, whatever the host's window does with the system focus.
    m_keyRouter = std::make_unique<EditorKeyRouter> (*editor);

    // The absorber covers the editor only while a popup is open.
    m_absorber = new PopupCloseClickAbsorber (provider);
    m_absorber->setAlwaysOnTop (true);
    m_absorber->setBounds (0, 0, 0, 0);
    editor->addChildComponent (m_absorber, -1);
    provider.addExternalService<PopupCloseClickAbsorber> (ServiceDomain::editor, m_absorber);

    m_contentLayer = makeLayer (provider, getLocalBounds());
    m_contentLayer->setVisible (true);
    editor->addChildComponent (m_contentLayer, -1);
    m_contentLayer->setAlwaysOnTop (true);

    // A notice of the library's is told until the user has seen it: a host may build an editor that it never shows.
    if (auto* presets = provider.findService<PresetManager> (ServiceDomain::shared); presets != nullptr && m_dialogs)
        m_dialogs->onMessageSeen = [presets] (const juce::String& text) { presets->messageSeen (text); };
    if (m_dialogs != nullptr)
        m_dialogs->initialize (*m_contentLayer);

    m_welcomeScreen = new WelcomeScreen (provider);
    m_welcomeScreen->setBounds (getLocalBounds());
    editor->addChildComponent (m_welcomeScreen, -1);
    m_welcomeScreen->setAlwaysOnTop (true);
    m_welcomeScreen->toFront (true);

    // The text check of a catalogue being edited: its report opens over the editor.
    const auto report = checkTexts (m_preferences != nullptr ? m_preferences->getValue (PreferenceKeys::textsFilePath())
                                                              : juce::String());
    if (! report.isEmpty() && m_dialogs != nullptr)
        m_dialogs->createDialog<MultiMessageDialog> (800, 400, "Text Errors", juce::StringArray{ "OK", "Copy errors" }, report)
            ->open (
                [report] (const int& index)
                {
                    if (index == 1)
                        juce::SystemClipboard::copyTextToClipboard (joinForClipboard (report));
                });

    m_contentLayer->toFront (false);

    juce::Component* layer = this;
    if (m_setup.useOverlayLayer)
    {
        m_overlayLayer = makeLayer (provider, { 0, 0, getWidth(), getHeight() });
        m_overlayLayer->setVisible (true);
        editor->addChildComponent (m_overlayLayer, -1);
        layer = m_overlayLayer;
    }

    m_mainMenu = std::make_unique<MainMenu> (provider, layer);
    if (m_setup.noTipView == 0)
        buildTipView (*layer);
    buildLogos (*layer);

    if (m_mainMenuBuilder != nullptr)
        m_mainMenuBuilder->addSectionBuilder (MainMenuBuilder::help,
                                              [this] (CallbackPopupMenu& menu) { addHelpEntries (menu); });
}

MainScreen::~MainScreen()
{
    m_fileChooser.reset();
    m_mainMenu.reset();
    m_keyRouter.reset();
}

juce::Component* MainScreen::getTopBarLayer() noexcept
{
    return m_overlayLayer != nullptr ? static_cast<juce::Component*> (m_overlayLayer) : this;
}

void MainScreen::setImage (const BinaryObject& resource, bool halfSize)
{
    ImagePanel::setImage (resource, halfSize);
    // The picture keeps the main screen's size: the layers above are laid out on it.
    if (m_editor != nullptr)
        setSize (m_editor->getBaseSize().x, m_editor->getBaseSize().y);
    setOpaque (true);
}

void MainScreen::paint (juce::Graphics& g)
{
    // Opaque: the picture, over the editor's darkest colour where the picture leaves anything uncovered.
    g.fillAll (juce::Colour (0xff1e1e22));
    ImagePanel::paint (g);
}

void MainScreen::buildTipView (juce::Component& layer)
{
    const auto& provider = getServiceProvider();
    auto* tip = new TipView (provider);
    tip->setStyle (StyleWrapper (&BaseStyles::createTipView));
    tip->addPart (PartKeys::BACK_ELEMENT,
                  new BackgroundElement (provider, StyleWrapper (&BaseStyles::createTransparentBackground)));
    auto* text = new TextElement (provider, StyleWrapper (&BaseStyles::createScreenText));
    // A tip may stress words with "[word|e]": they are drawn in the tip's bold emphasis.
    text->setKindStyle ("e", StyleWrapper (&BaseStyles::createScreenTextKinds).resolve (provider));
    tip->addPart (PartKeys::TEXT_ELEMENT, text);
    tip->addPart (PartKeys::LEFT_GRADIENT_ELEMENT,
                  new GradientElement (provider, GradientElement::toLeft(), StyleWrapper (&BaseStyles::createFadeGradient)));
    tip->addPart (PartKeys::RIGHT_GRADIENT_ELEMENT,
                  new GradientElement (provider, GradientElement::toRight(), StyleWrapper (&BaseStyles::createFadeGradient)));
    tip->setBounds (m_setup.tipViewBounds);
    layer.addAndMakeVisible (tip);
    m_tipView = tip;
}

void MainScreen::placeAt (juce::Component& layer, ClickControl& control, juce::Point<int> position, int anchor, bool left)
{
    // Without its picture a button keeps the size of the top bar's buttons, so that it can still be found and hit.
    const auto size = control.getPreferredSize();
    if (size.has_value() && size->width > 0 && size->height > 0)
        control.setSize (size->width, size->height);
    else
        control.setSize (fallbackButtonSize, fallbackButtonSize);
    if (anchor == 1 && m_editor != nullptr)
    {
        const auto base = m_editor->getBaseSize();
        position = { left ? 0 : base.x - control.getWidth(), base.y - control.getHeight() };
    }
    control.setTopLeftPosition (position);
    layer.addAndMakeVisible (control);
}

void MainScreen::buildLogos (juce::Component& layer)
{
    using namespace MainScreenDetail;
    const auto& provider = getServiceProvider();
    const juce::Component::SafePointer<MainScreen> self (this);

    if (m_setup.noProductLogo == 0)
    {
        auto* logo = new ClickControl (provider);
        logo->addPart (PartKeys::FRONT,
                       new SvgElement (provider,
                                       m_setup.productLogoSvg != nullptr ? *m_setup.productLogoSvg
                                                                         : UiResources::find ("logo_kestrelon.1.svg"),
                                       StyleWrapper (&BaseStyles::createAccentIcon)));
        logo->setTip (m_setup.productLinkTitle + ".");
        logo->setOnClick (
            [self]
            {
                if (self != nullptr && self->m_dialogs != nullptr)
                    self->m_dialogs->confirmOpenWebsite (
                        self->m_setup.productLinkTitle,
                        withRequestParameters (self->getServiceProvider(), self->m_setup.productLinkUrl));
            });
        placeAt (layer, *logo, m_setup.productLogoPosition, m_setup.productLogoAnchor, true);
        m_productLogo = logo;
    }

    if (m_setup.makerLogoMode == 0 || m_setup.makerLogoLook == 0)
    {
        auto* logo = new ClickControl (provider);
        logo->setTip (texts().dialogVisitWebsiteTitleBrellinox.value + ".");
        logo->setOnClick (
            [self]
            {
                if (self != nullptr && self->m_dialogs != nullptr)
                    self->m_dialogs->confirmOpenWebsite (
                        texts().dialogVisitWebsiteTitleBrellinox.value,
                        withRequestParameters (self->getServiceProvider(), getMakerHomePage()));
            });
        if (m_setup.makerLogoLook == 1 || ! m_setup.makerLogoSetup)
            logo->addPart (PartKeys::FRONT,
                           new SvgElement (provider,
                                           m_setup.makerLogoSvg != nullptr ? *m_setup.makerLogoSvg
                                                                           : UiResources::find ("logo_brellinox.1.svg"),
                                           StyleWrapper (&BaseStyles::createPlainIcon)));
        else
            m_setup.makerLogoSetup (*logo);
        placeAt (layer, *logo, m_setup.makerLogoPosition, m_setup.makerLogoAnchor, false);
        m_makerLogo = logo;
    }
}

void MainScreen::setHelpScreen (const BinaryObject& resource)
{
    auto* splash = new Splash (getServiceProvider());
    splash->setImage (resource, false);
    m_editor->addChildComponent (splash, -1);
    splash->setAlwaysOnTop (true);
    splash->toBehind (m_contentLayer);
    m_helpScreen = splash;
    addHelpButtons();
}

void MainScreen::addHelpButtons()
{
    if (m_setup.noHelpButton != 0 || m_helpButton != nullptr)
        return;
    const auto& provider = getServiceProvider();
    auto* button = new ClickControl (provider);
    button->setTip (texts().helpButton.value);
    button->m_clickOnMouseDown = true;
    const juce::Component::SafePointer<MainScreen> self (this);
    button->setOnClick (
        [self]
        {
            if (self == nullptr)
                return;
            if (self->m_setup.helpActionMode == 1)
                self->toggleHelpScreen();
            else if (self->m_setup.helpAction)
                self->m_setup.helpAction();
        });
    if (m_setup.helpButtonLook == 1 || ! m_setup.helpButtonSetup)
    {
        button->addPart (PartKeys::BACK,
                         new BackgroundElement (provider, StyleWrapper (&BaseStyles::createRoundedButtonBackground)));
        // The face has no colour variant in its name: it takes the style's colours with its own transparency.
        auto* face =
            new SvgElement (provider, UiResources::find ("help.svg"), StyleWrapper (&BaseStyles::createButtonIcon));
        setSvgElementColourSpace (*face, Svg::IndexedColourSpace::SINGLE_JOIN_ALPHA());
        button->addPart (PartKeys::FRONT, face);
    }
    else
    {
        m_setup.helpButtonSetup (*button);
    }
    placeAt (*getTopBarLayer(), *button, m_setup.helpButtonPosition, 0, true);
    m_helpButton = button;
}

void MainScreen::toggleHelpScreen()
{
    if (m_helpScreen != nullptr)
        m_helpScreen->setVisible (! m_helpScreen->isVisible());
}

void MainScreen::postMessage (const juce::String& text)
{
    if (m_eventFactory != nullptr)
        m_eventFactory->post (StringEvent (EventIds::errorText, text), nullptr);
}

//==============================================================================
void MainScreen::addHelpEntries (CallbackPopupMenu& menu)
{
    using namespace MainScreenDetail;
    const juce::Component::SafePointer<MainScreen> self (this);
    if (m_helpScreen != nullptr)
        menu.addItem (
            [self]
            {
                if (self != nullptr && self->m_helpScreen != nullptr)
                    self->m_helpScreen->setVisible (true);
            },
            "Show Help Screen");
    else if (m_setup.helpActionMode == 0 && m_setup.helpAction)
        menu.addItem (m_setup.helpAction, "Show Help");

    const auto tutorials = ProductIdentity::getTutorialsAddress();
    if (tutorials.isNotEmpty())
    {
        const auto address = withRequestParameters (getServiceProvider(), juce::URL (tutorials));
        menu.addItem ([address] { openWebLink (address.toString (true)); }, texts().mainMenuOpenWebTutorials.value);
    }

    const auto updateMessage = m_mainMenu != nullptr ? m_mainMenu->getUpdateMessage() : juce::String();
    const auto updatePage = ProductIdentity::getUpdateCheckAddress();
    if (updateMessage.isNotEmpty())
    {
        menu.addItem (
            [self, updateMessage]
            {
                if (self != nullptr && self->m_dialogs != nullptr)
                    self->m_dialogs
                        ->createDialog<MessageDialog> (400,
                                                       "New Update",
                                                       updateMessage,
                                                       "Hint: This message will not be shown again.",
                                                       juce::StringArray{ "OK" })
                        ->open();
            },
            "Update Available");
    }
    else if (updatePage.isNotEmpty())
    {
        const juce::URL address (updatePage);
        menu.addItem ([address] { openWebLink (address.toString (true)); },
                      "Check for Updates (" + ProductIdentity::getVersion() + ")");
    }

    menu.addItem (
        [self]
        {
            if (self != nullptr)
                self->showSystemInformation();
        },
        "System Information");
}

void MainScreen::showSystemInformation()
{
    auto* service = getServiceProvider().findService<SystemInformationService> (ServiceDomain::shared);
    if (m_dialogs == nullptr || service == nullptr)
        return;
    const auto base = m_editor->getBaseSize();
    m_dialogs
        ->createDialog<SystemInformationDialog> (std::min (base.x, 850) - 50,
                                                 std::min (base.y, 450) - 50,
                                                 "SYSTEM INFORMATION",
                                                 juce::StringArray{ "OK", "Copy" },
                                                 service->buildSystemInformationReport())
        ->open();
}

juce::StringArray MainScreen::checkTexts (const juce::String& textsFilePath)
{
    auto& catalogue = texts();
    if (! catalogue.isMarkingMissingTexts())
        return {};
    if (catalogue.verifyTexts() && catalogue.getErrors().isEmpty())
        return {};
    juce::StringArray lines (catalogue.getErrors());
    if (lines.isEmpty())
        lines.add ("Unknown error.");
    const bool fromFile = catalogue.getSource().type == TextSource::file;
    lines.insert (0, juce::String ("Text source: {0}").replace ("{0}", fromFile ? textsFilePath : juce::String ("BinaryData")));
    return lines;
}

juce::String MainScreen::joinForClipboard (const juce::StringArray& lines)
{
    return lines.joinIntoString ("\n\n");
}

//==============================================================================
std::function<void (CallbackPopupMenu&)> MainScreen::addFxpMenuEntriesToPresetMenuSection()
{
    const juce::Component::SafePointer<MainScreen> self (this);
    return [self] (CallbackPopupMenu& menu)
    {
        menu.addItem (
            [self]
            {
                if (self != nullptr)
                    self->loadFxp();
            },
            "Load FXP");
        menu.addItem (
            [self]
            {
                if (self != nullptr)
                    self->saveFxp (1);
            },
            "Save FXP");
    };
}

void MainScreen::saveFxp (int format)
{
    juce::String programName;
    if (auto* state = getServiceProvider().findService<PluginStateBase> (ServiceDomain::editor))
        programName = state->getMetaData().programName.getValue();
    const auto folder = FxpFile::getFxpDirectory (getServiceProvider());
    m_fileChooser = std::make_unique<juce::FileChooser> (texts().fxpSaveDialogTitle.value,
                                                         folder.getChildFile (FxpFile::proposedFileName (programName)),
                                                         "*.fxp",
                                                         true);
    const juce::Component::SafePointer<MainScreen> self (this);
    m_fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [self, format] (const juce::FileChooser& chooser)
                                {
                                    const auto chosen = chooser.getResult();
                                    if (self == nullptr || chosen.getFullPathName().isEmpty())
                                        return;
                                    self->writeFxpFile (chosen, format);
                                });
}

bool MainScreen::writeFxpFile (const juce::File& chosen, int format)
{
    const auto file = FxpFile::withExtension (chosen);
    FxpFile::rememberFolder (getServiceProvider(), file);
    const auto bytes = FxpFile::write (getServiceProvider(), format, juce::Time::currentTimeMillis());
    const auto result = FxpFile::replaceFile (file, bytes);
    if (result.failed())
    {
        postMessage (TextManager::format (texts().fxpSaveCannotCreateFile, { { "path", file.getFullPathName() } }));
        return false;
    }
    return true;
}

void MainScreen::loadFxp()
{
    m_fileChooser = std::make_unique<juce::FileChooser> (texts().fxpLoadDialogTitle.value,
                                                         FxpFile::getFxpDirectory (getServiceProvider()),
                                                         "*.fxp",
                                                         true);
    const juce::Component::SafePointer<MainScreen> self (this);
    m_fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [self] (const juce::FileChooser& chooser)
                                {
                                    const auto chosen = chooser.getResult();
                                    if (self == nullptr || chosen.getFullPathName().isEmpty())
                                        return;
                                    self->readFxpFile (chosen);
                                });
}

void MainScreen::readFxpFile (const juce::File& file)
{
    FxpFile::rememberFolder (getServiceProvider(), file);
    const auto outcome = FxpFile::load (getServiceProvider(), file);
    if (! outcome.readable)
        postMessage (TextManager::format (texts().fxpLoadFileNotAccessible, { { "path", file.getFullPathName() } }));
}
