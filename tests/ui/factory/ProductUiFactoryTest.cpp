#include "ui/factory/ProductUiFactory.h"
#include "core/Preferences.h"
#include "support/core/CoreMemoryPreferenceStore.h"
#include "tables/PreferenceKeys.h"
#include "ui/kit/EditorServices.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/svg/UiCache.h"

#include <gtest/gtest.h>

namespace
{
/** What the editor base constructor has registered when it asks for the UI services. */
struct EditorDomainFixture
{
    explicit EditorDomainFixture (std::optional<juce::String> colourMode = std::nullopt)
    {
        info.productIdentifier = "com.kestrelon.tests.factory";
        auto preferences =
            std::make_unique<Preferences> (provider, info, std::make_shared<CoreMemoryPreferenceStore>());
        if (colourMode.has_value())
            preferences->setValue (PreferenceKeys::colourMode(), *colourMode);
        provider.addService<Preferences> (ServiceDomain::shared, std::move (preferences));
        provider.addService<UiCache> (ServiceDomain::editor, std::make_unique<UiCache>());
        provider.addService<BxLookAndFeel> (ServiceDomain::editor, std::make_unique<BxLookAndFeel> (provider));
        StylesCache::registerIn (provider);
    }

    ~EditorDomainFixture() { provider.clearDomain (ServiceDomain::editor); }

    ServiceProvider provider;
    ProductInfo info;
};
} // namespace

TEST (ProductUiFactory, UiServicesAreRegisteredInOrderAndCompleteTheStylesCache)
{
    EditorDomainFixture editor;
    std::vector<juce::String> order;
    const auto record = [&order] (const char* name) { return [&order, name] (Service&) { order.push_back (name); }; };
    editor.provider.addServiceListener<Service> (ServiceDomain::editor, "StylesBase", record ("StylesBase"));
    editor.provider.addServiceListener<Service> (ServiceDomain::editor, "UiFactory", record ("UiFactory"));
    editor.provider.addServiceListener<Service> (ServiceDomain::editor,
                                                 "MainScreenSetupProvider",
                                                 record ("MainScreenSetupProvider"));
    editor.provider.addServiceListener<Service> (ServiceDomain::editor,
                                                 "LibraryViewSetupProvider",
                                                 record ("LibraryViewSetupProvider"));

    createProductUiServices (editor.provider);

    EXPECT_EQ (order,
               (std::vector<juce::String>{ "StylesBase",
                                           "MainScreenSetupProvider",
                                           "LibraryViewSetupProvider",
                                           "UiFactory" }));
    EXPECT_EQ (editor.provider.findService<StylesCache> (ServiceDomain::editor)->getStyles(),
               editor.provider.findService<StylesBase> (ServiceDomain::editor));
    const auto& icon = StyleWrapper (&ProductStyles::createModuleToggleIcon).resolve (editor.provider);
    EXPECT_EQ (icon.size(), 1u);

    const auto& setup = editor.provider.findService<MainScreenSetupProvider> (ServiceDomain::editor)->getSetup();
    EXPECT_EQ (setup.tipViewBounds, juce::Rectangle<int> (20, 614, 1000, 18));
    EXPECT_EQ (setup.makerLogoPosition.x, 980);
    EXPECT_EQ (setup.productLogoSvg->name, "logo_kestrelon.1.svg");
    ASSERT_TRUE (setup.helpAction);
    setup.helpAction(); // no "Dialogs" service here: nothing opens, nothing breaks
}

TEST (ProductUiFactory, TheUiServicesSwitchOpenGlRenderingOn)
{
    EditorDomainFixture editor;
    editor.provider.addService<BufferedImageHandler> (ServiceDomain::editor, std::make_unique<BufferedImageHandler>());
    editor.provider.addService<OpenGlHandler> (ServiceDomain::editor, std::make_unique<OpenGlHandler> (editor.provider));
    auto* openGl = editor.provider.findService<OpenGlHandler> (ServiceDomain::editor);
    openGl->m_openGlEnabled = false;
    createProductUiServices (editor.provider);
    EXPECT_TRUE (openGl->m_openGlEnabled);
}

TEST (ProductUiFactory, BothPalettesFollowTheExactColourMode)
{
    for (const auto& [mode, high] : std::initializer_list<std::pair<juce::String, bool>>{ { "", false },
                                                                                          { "HIGHCONTRAST", false },
                                                                                          { "HighContrast", false },
                                                                                          { "highContrast", true } })
    {
        EditorDomainFixture editor{ mode };
        createProductUiServices (editor.provider);
        auto* factory =
            dynamic_cast<ProductUiFactory*> (editor.provider.findService<UiFactory> (ServiceDomain::editor));
        ASSERT_NE (factory, nullptr);
        const auto* styles =
            dynamic_cast<const ProductStyles*> (editor.provider.findService<StylesBase> (ServiceDomain::editor));
        EXPECT_EQ (factory->getColours().highContrast, high) << mode;
        EXPECT_EQ (styles->getColours().highContrast, high) << mode;
        EXPECT_NE (&factory->getColours(), &styles->getColours()) << "two palettes, built by one rule";
    }
}

TEST (ProductUiFactory, LibraryCategoriesComeInTheirOrder)
{
    const auto setup = ProductUiFactory::makeLibraryViewSetup();
    std::vector<juce::String> names;
    for (const auto& category : setup.categories)
        names.push_back (category.name);
    EXPECT_EQ (
        names,
        (std::vector<
            juce::String>{ "Rhythmic", "Motion", "Sidechain", "Color", "Pitch & Time", "Mixing", "Sound Design", "Rhythm", "Time", "Lo-Fi", "Space" }));
    EXPECT_EQ (setup.categories[4].largeImage->name, "lib_category_pitch_n_time_large.png");
    EXPECT_EQ (setup.first, (std::array<int, 4>{ 0, 391, 7, 219 }));
}

TEST (ProductUiFactory, ApplyingTheLookAndFeelGivesTheEditorsInstanceTheAccent)
{
    EditorDomainFixture editor;
    createProductUiServices (editor.provider);
    auto* lookAndFeel = editor.provider.findService<BxLookAndFeel> (ServiceDomain::editor);
    EXPECT_EQ (lookAndFeel->getMenuStyle().tickIcons[0], nullptr);
    editor.provider.findService<UiFactory> (ServiceDomain::editor)->applyLookAndFeel();
    EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffec7811));
    ASSERT_NE (lookAndFeel->getMenuStyle().tickIcons[0], nullptr);
}

TEST (ProductUiFactory, LookAndFeelsAreDetachedBeforeTheyGo)
{
    EditorDomainFixture editor;
    createProductUiServices (editor.provider);
    auto& factory = dynamic_cast<ProductUiFactory&> (*editor.provider.findService<UiFactory> (ServiceDomain::editor));

    juce::Component root, child, other;
    root.addChildComponent (child);
    root.addChildComponent (other);
    juce::LookAndFeel_V4 otherLookAndFeel;
    child.setLookAndFeel (&factory.getFirstLookAndFeel());
    other.setLookAndFeel (&otherLookAndFeel);

    ProductUiFactory::detachLookAndFeel (factory.getFirstLookAndFeel(), root);
    EXPECT_EQ (&child.getLookAndFeel(), &root.getLookAndFeel());
    EXPECT_EQ (&other.getLookAndFeel(), &otherLookAndFeel);
    other.setLookAndFeel (nullptr);
}
