#include "ui/factory/ProductUiFactory.h"

#include "core/Preferences.h"
#include "core/ProductFactoryBase.h"
#include "engine/ProductFactory.h"
#include "model/PluginStateBase.h"
#include "tables/PreferenceKeys.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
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
    setup.helpAction = [this] { openHelpDialog(); };
    setup.productLogoSvg = &Resources::logo_kestrelon_1_svg;
    setup.productLinkTitle = texts().dialogVisitWebsiteTitleKestrelon.value;
    setup.productLinkUrl = juce::URL (JucePlugin_ManufacturerWebsite);
    setup.makerLogoSvg = &Resources::logo_brellinox_1_svg;
    return setup;
}

LibraryViewSetup ProductUiFactory::makeLibraryViewSetup()
{
    LibraryViewSetup setup;
    using namespace Resources;
    setup.categories = {
        { "Rhythmic", &lib_category_rhythmic_png, &lib_category_rhythmic_large_png },
        { "Motion", &lib_category_motion_png, &lib_category_motion_large_png },
        { "Sidechain", &lib_category_sidechain_png, &lib_category_sidechain_large_png },
        { "Color", &lib_category_color_png, &lib_category_color_large_png },
        { "Pitch & Time", &lib_category_pitch_n_time_png, &lib_category_pitch_n_time_large_png },
        { "Mixing", &lib_category_mixing_png, &lib_category_mixing_large_png },
        { "Sound Design", &lib_category_sound_design_png, &lib_category_sound_design_large_png },
        // The factory library's own categories.
        { "Rhythm", &lib_category_rhythm_png, &lib_category_rhythm_large_png },
        { "Time", &lib_category_time_png, &lib_category_time_large_png },
        { "Lo-Fi", &lib_category_lofi_png, &lib_category_lofi_large_png },
        { "Space", &lib_category_space_png, &lib_category_space_large_png },
    };
    return setup;
}

void ProductUiFactory::openHelpDialog()
{
    auto* dialogs = dynamic_cast<Dialogs*> (m_dialogs);
    if (dialogs == nullptr)
        return;
    dialogs
        ->createDialog<MultiMessageDialog> (616,
                                            400,
                                            texts().helpDialogTitleKestrelon.value,
                                            juce::StringArray{ "OK" },
                                            juce::StringArray{ texts().helpDialogTextKestrelon.value })
        ->open ([] (const int&) {});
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

    // The editor attaches OpenGL rendering at start only when this flag is set.
    if (auto* openGl = provider.findService<OpenGlHandler> (ServiceDomain::editor))
        openGl->m_openGlEnabled = true;
}

void ProductFactory::createUiServices()
{
    createProductUiServices (*this);
}
