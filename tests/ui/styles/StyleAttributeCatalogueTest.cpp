#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/AttributeList.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
std::vector<std::string> readExpectedCatalogue()
{
    const auto file = juce::File (KESTRELON_SOURCE_DIR).getChildFile ("tests/ui/styles/style-attribute-catalogue.txt");
    std::vector<std::string> lines;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            lines.push_back (line.toStdString());
    return lines;
}

std::string describe (const ConfigurableAttributeBase& attribute)
{
    return attribute.key().toString().toStdString() + " " + std::to_string (static_cast<int> (attribute.type()))
           + (attribute.optional() ? "o" : "");
}
} // namespace

TEST (StyleAttributeCatalogue, RegistryDumpMatchesTheCatalogueTable)
{
    auto expected = readExpectedCatalogue();
    ASSERT_EQ (expected.size(), 351u);

    const auto classes = StyleAttributeCatalogue::getClasses();
    EXPECT_EQ (classes.size(), 58u);

    std::vector<std::string> dump;
    std::set<std::string> classNames;
    for (const auto* record : classes)
    {
        classNames.insert (record->name.toString().toStdString());
        for (const auto& [key, attribute] : record->attributes)
        {
            EXPECT_EQ (key, attribute->key());
            EXPECT_TRUE (key.toString().startsWith (record->name.toString() + "#")) << key.toString();
            dump.push_back (describe (*attribute));
        }
    }
    EXPECT_EQ (classNames.size(), 58u) << "every class has a record of its own";

    std::sort (dump.begin(), dump.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (dump, expected);
}

TEST (StyleAttributeCatalogue, FlagRulesHoldForEveryDeclaration)
{
    for (const auto* record : StyleAttributeCatalogue::getClasses())
        for (const auto& [key, attribute] : record->attributes)
        {
            if (attribute->type() == AttributeType::Bool)
                EXPECT_TRUE (attribute->optional()) << key.toString();
            if (attribute->type() == AttributeType::Font)
                EXPECT_FALSE (attribute->optional()) << key.toString();
        }

    const auto& layer = LayerAttributes::get();
    EXPECT_EQ (layer.COLOUR.key().toString(), "Layer#COLOUR");
    EXPECT_EQ (layer.COLOUR.type(), AttributeType::LayerColour);
    EXPECT_FALSE (layer.COLOUR.optional());
    EXPECT_TRUE (layer.FROZEN_COLOUR.optional());
    EXPECT_EQ (&LayerAttributes::getConfigurableClass(), &ConfigurableClass::getLayerClass());
    EXPECT_NE (LabelElementAttributes::get().NORMAL.key(), SvgElementAttributes::get().NORMAL.key());
}

TEST (StyleAttributeCatalogue, EffectiveRegistriesFollowTheClassTree)
{
    const auto keysOf = [] (const ConfigurableClass& record)
    {
        std::set<juce::String> keys;
        for (const auto& entry : record.attributes)
            keys.insert (entry.first.toString());
        return keys;
    };

    EXPECT_EQ (keysOf (LabelElementAttributes::getEffectiveClass()),
               keysOf (LabelElementAttributes::getConfigurableClass()));
    EXPECT_EQ (keysOf (FlexerLineAttributes::getEffectiveClass()),
               (std::set<juce::String>{ "FlexerLine#BYPASS_OVERLAY", "Box#BACK", "Box#CORNERS" }));
    EXPECT_EQ (keysOf (NoiseFlexerUiAttributes::getEffectiveClass()),
               (std::set<juce::String>{ "NoiseFlexerUi#MISSING_NOISE_HINT",
                                        "FlexerUi#BYPASS_OVERLAY",
                                        "FlexerUi#INACTIVE_OVERLAY",
                                        "Box#BACK",
                                        "Box#CORNERS" }));
    EXPECT_EQ (FlexerLineAttributes::getEffectiveClass().name.toString(), "FlexerLine");
}

TEST (StyleAttributeCatalogue, JustificationEntryWritesTheLabelJustification)
{
    const AttributeList list{ AttributeList::Entry (juce::Justification (juce::Justification::centredLeft)) };
    const auto* justification = list.get (LabelElementAttributes::get().JUSTIFICATION);
    ASSERT_NE (justification, nullptr);
    EXPECT_EQ (justification->getFlags(), juce::Justification::centredLeft);
}
