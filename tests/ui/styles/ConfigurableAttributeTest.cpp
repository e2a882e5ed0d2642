#include "ui/styles/ConfigurableAttribute.h"

#include <gtest/gtest.h>

namespace
{
struct ProbeElement
{
    static ConfigurableClass& initConfigurableClass();
};
KESTRELON_DEFINE_CONFIGURABLE_CLASS (ProbeElement)

struct OtherProbeElement
{
    static ConfigurableClass& initConfigurableClass();
};
KESTRELON_DEFINE_CONFIGURABLE_CLASS (OtherProbeElement)
} // namespace

TEST (ConfigurableAttribute, KeysArePooledAndCarryTheClassName)
{
    const auto first = makeAttributeKey ("LabelElement", "NORMAL");
    const auto second = makeAttributeKey (juce::Identifier ("LabelElement"), juce::Identifier ("NORMAL"));
    EXPECT_EQ (first.toString(), "LabelElement#NORMAL");
    EXPECT_EQ (first.getCharPointer().getAddress(), second.getCharPointer().getAddress());
    EXPECT_NE (makeAttributeKey ("SvgElement", "NORMAL"), first);
}

TEST (ConfigurableAttribute, KindsFixTheirOptionalFlagAndRegisterInTheirClass)
{
    // Declarations live as long as the records they register in, as in the product.
    auto& probe = ProbeElement::initConfigurableClass();
    static const BoolAttribute flag{ probe, "FLAG" };
    static const FontAttribute font{ probe, "FONT" };
    static const ColourAttribute colour{ probe, "COLOUR", false };
    static const ColourAttribute colourOver{ probe, "COLOUR_OVER", true };

    struct Case
    {
        const ConfigurableAttributeBase& attribute;
        const char* key;
        AttributeType type;
        bool optional;
        const ConfigurableClass& owner;
    };
    const Case cases[] = {
        { flag, "ProbeElement#FLAG", AttributeType::Bool, true, probe },
        { font, "ProbeElement#FONT", AttributeType::Font, false, probe },
        { colour, "ProbeElement#COLOUR", AttributeType::Colour, false, probe },
        { colourOver, "ProbeElement#COLOUR_OVER", AttributeType::Colour, true, probe },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (c.attribute.key().toString(), c.key);
        EXPECT_EQ (c.attribute.type(), c.type);
        EXPECT_EQ (c.attribute.optional(), c.optional);
        const auto registered = c.owner.attributes.find (c.attribute.key());
        ASSERT_NE (registered, c.owner.attributes.end());
        EXPECT_EQ (registered->second, &c.attribute);
    }
    EXPECT_EQ (static_cast<int> (AttributeType::LayerColour), 11);
    EXPECT_EQ (static_cast<int> (AttributeType::Corners), 10);
}

TEST (ConfigurableAttribute, SecondDeclarationUnderAKeyIsNotRegisteredAndCopiesRegisterNothing)
{
    auto& other = OtherProbeElement::initConfigurableClass();
    static const IntAttribute first{ other, "SIZE", false };
    static const IntAttribute second{ other, "SIZE", true };
    EXPECT_EQ (other.attributes.at (first.key()), &first);

    const auto copy = second;
    EXPECT_EQ (copy.key(), second.key());
    EXPECT_TRUE (copy.optional());
    EXPECT_EQ (other.attributes.at (first.key()), &first);
    EXPECT_EQ (other.attributes.size(), 1u);
}

TEST (ConfigurableAttribute, BaseIsEmptyAndMergingKeepsOwnDeclarationsFirst)
{
    EXPECT_EQ (Base::initConfigurableClass().name.toString(), "Base");
    EXPECT_TRUE (Base::initConfigurableClass().attributes.empty());

    ConfigurableClass parent{ "ParentProbe" };
    ConfigurableClass child{ "ChildProbe" };
    const ColourAttribute back{ parent, "BACK", true };
    const CornersAttribute corners{ parent, "CORNERS", true };
    const ColourAttribute overlay{ child, "OVERLAY", false };

    ConfigurableClass effectiveParent{ "unset" };
    ConfigurableClass::mergeWithBase (effectiveParent, parent, Base::initConfigurableClass());
    ConfigurableClass effectiveChild{ "unset" };
    ConfigurableClass::mergeWithBase (effectiveChild, child, effectiveParent);

    EXPECT_EQ (effectiveChild.name.toString(), "ChildProbe");
    EXPECT_EQ (effectiveChild.attributes.size(), 3u);
    EXPECT_EQ (effectiveChild.attributes.at (back.key()), &back);
    EXPECT_EQ (effectiveChild.attributes.at (corners.key()), &corners);
    EXPECT_EQ (effectiveChild.attributes.at (overlay.key()), &overlay);
}
