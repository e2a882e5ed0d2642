#include "ui/factory/ProductUiFactory.h"

#include "core/Preferences.h"
#include "core/ProductFactoryBase.h"
#include "engine/ProductFactory.h"
#include "model/PluginStateBase.h"
#include "tables/PreferenceKeys.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleConstants.h"
#include "ui/texts/Texts.h"

ProductUiFactory::ProductUiFactory (const ServiceProvider& provider)
    : UiFactory (provider)
    , m_productFactory (provider.findService<ProductFactoryBase> (ServiceDomain::shared))
    , m_lookAndFeel (provider.findService<BxLookAndFeel> (ServiceDomain::editor))
    , m_dialogs (provider.findService<Service> (ServiceDomain::editor, juce::Identifier ("Dialogs")))
    , m_preferences (provider.findService<Preferences> (ServiceDomain::shared))
    , m_pluginState (provider.findService<PluginStateBase> (ServiceDomain::editor))
    , m_ownedColours (Colours::createForColourMode (
          m_preferences != nullptr ? m_preferences->getValue (PreferenceKeys::colourMode()) : juce::String()))
    , m_firstLookAndFeel (provider)
    , m_secondLookAndFeel (provider)
    , m_thirdLookAndFeel (provider)
    , m_colours (m_ownedColours.get())
{
}

ProductUiFactory::~ProductUiFactory()
{
    auto& desktop = juce::Desktop::getInstance();
    for (auto* lookAndFeel : { &m_thirdLookAndFeel, &m_secondLookAndFeel, &m_firstLookAndFeel })
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* root = desktop.getComponent (i))
                detachLookAndFeel (*lookAndFeel, *root);
}

void ProductUiFactory::detachLookAndFeel (juce::LookAndFeel& lookAndFeel, juce::Component& root)
{
    if (&root.getLookAndFeel() == &lookAndFeel)
        root.setLookAndFeel (nullptr);
    for (auto* child : root.getChildren())
        detachLookAndFeel (lookAndFeel, *child);
}

void ProductUiFactory::applyLookAndFeel()
{
    if (m_lookAndFeel != nullptr)
        m_lookAndFeel->setAccentColour (StyleConstants::accentColour());
}

MainScreenSetup ProductUiFactory::makeMainScreenSetup()
{
    MainScreenSetup setup;
    setup.helpCallback = [this] { openHelpDialog(); };
    setup.productLogo = &UiResources::find ("logo_kestrelon.1.svg");
    setup.visitWebsiteTitle = texts().dialogVisitWebsiteTitleKestrelon.value;
    setup.visitWebsiteAddress = juce::URL (JucePlugin_ManufacturerWebsite);
    setup.makerLogo = &UiResources::find ("logo_brellinox.1.svg");
    return setup;
}

LibraryViewSetup ProductUiFactory::makeLibraryViewSetup()
{
    LibraryViewSetup setup;
    const std::pair<const char*, const char*> categories[] = {
        { "Rhythmic", "rhythmic" },         { "Motion", "motion" },
        { "Sidechain", "sidechain" },       { "Color", "color" },
        { "Pitch & Time", "pitch_n_time" }, { "Mixing", "mixing" },
        { "Sound Design", "sound_design" },
    };
    for (const auto& [name, file] : categories)
        setup.categories.push_back ({ name,
                                      &UiResources::find ("lib_category_" + juce::String (file) + ".png"),
                                      &UiResources::find ("lib_category_" + juce::String (file) + "_large.png") });
    return setup;
}

void ProductUiFactory::openHelpDialog()
{
    // The help dialog is a kit dialog opened through the editor's "Dialogs" service; until that service exists the
    // callback has nothing to open.
    if (m_dialogs == nullptr)
        juce::Logger::writeToLog ("Help: " + texts().helpDialogTitleKestrelon.value);
}

void createProductUiServices (const ServiceProvider& provider)
{
    provider.addService<StylesBase> (ServiceDomain::editor, std::make_unique<ProductStyles> (provider));

    auto factory = std::make_unique<ProductUiFactory> (provider);
    provider.addService<MainScreenSetupProvider> (
        ServiceDomain::editor,
        std::make_unique<MainScreenSetupProvider> (factory->makeMainScreenSetup()));
    provider.addService<LibraryViewSetupProvider> (
        ServiceDomain::editor,
        std::make_unique<LibraryViewSetupProvider> (ProductUiFactory::makeLibraryViewSetup()));
    provider.addService<UiFactory> (ServiceDomain::editor, std::move (factory));
}

void ProductFactory::createUiServices()
{
    createProductUiServices (*this);
}
