#include "StateTestTypes.h"

#include "state/TypeDescriptorHashCreator.h"

#include <gtest/gtest.h>

namespace
{
/** The schema example: root Band with a float leaf "mix" and an array "flags" of two bool states. */
struct SchemaBand
{
    FloatState mix;
    ArrayModel<BoolState, 2> flags;
    FloatState scratch;
    IntState<4> extra;
};

enum class Variant
{
    plain,
    reordered,
    renamed,
    retyped,
    withTransient,
    withOptional
};

std::unique_ptr<TypeDescriptor> buildSchema (Variant variant, const juce::String& version = {})
{
    ClassDescriptorBuilder<SchemaBand, ClassDescriptor<SchemaBand>> builder ("Band");
    switch (variant)
    {
        case Variant::reordered:
            builder.withMember ("flags", &SchemaBand::flags).withMember ("mix", &SchemaBand::mix);
            break;
        case Variant::renamed:
            builder.withMember ("mix2", &SchemaBand::mix).withMember ("flags", &SchemaBand::flags);
            break;
        case Variant::retyped:
            builder.withMember ("mix", &SchemaBand::extra).withMember ("flags", &SchemaBand::flags);
            break;
        case Variant::plain:
        case Variant::withTransient:
        case Variant::withOptional:
            builder.withMember ("mix", &SchemaBand::mix).withMember ("flags", &SchemaBand::flags);
            break;
    }
    if (variant == Variant::withTransient)
        builder.withMember ("scratch", &SchemaBand::scratch).withFlag (TransientFlag);
    if (variant == Variant::withOptional)
        builder.withMember ("scratch", &SchemaBand::scratch).withFlag (OptionalMemberTag);
    if (version.isNotEmpty())
        builder.withCurrentVersion (version);
    return TypeDescriptorBuilder::build (builder);
}
} // namespace

TEST (TypeDescriptor, SchemaTextOfTheExampleAndItsDigest)
{
    const auto schema = buildSchema (Variant::plain);
    EXPECT_EQ (TypeDescriptorHashCreator::createSchemaText (*schema),
               "Band/-(flags:enumeration/-(bool/-),mix:float/-)");
    // MD5 of the UTF-8 bytes of that text.
    EXPECT_EQ (TypeDescriptorHashCreator::createSchemaHash (*schema), "5bf3938e45b23605d893f8d776958891");
}

TEST (TypeDescriptor, SchemaTextDependsOnNamesTypesAndVersionOnly)
{
    const auto text = [] (Variant v, const juce::String& version = {})
    { return TypeDescriptorHashCreator::createSchemaText (*buildSchema (v, version)); };

    const auto plain = text (Variant::plain);
    EXPECT_EQ (text (Variant::reordered), plain);
    EXPECT_EQ (text (Variant::withTransient), plain);
    EXPECT_EQ (text (Variant::withOptional), plain);
    EXPECT_NE (text (Variant::renamed), plain);
    EXPECT_NE (text (Variant::retyped), plain);
    EXPECT_EQ (text (Variant::plain, "74"), "Band/74(flags:enumeration/-(bool/-),mix:float/-)");
    EXPECT_NE (text (Variant::plain, "73"), text (Variant::plain, "74"));
}

TEST (TypeDescriptor, PrimitiveConversions)
{
    const auto& ints = ConcretePrimitiveTypeDescriptor<int>::getInstance();
    int i = -5;
    EXPECT_TRUE (ints.toVar (&i).isInt());
    EXPECT_EQ ((int)ints.toVar (&i), -5);
    EXPECT_EQ (ints.toString (&i), "-5");
    ints.fromString (" 12abc", &i);
    EXPECT_EQ (i, 12);
    ints.fromString ("abc", &i);
    EXPECT_EQ (i, 0);

    const auto& bools = ConcretePrimitiveTypeDescriptor<bool>::getInstance();
    bool b = true;
    EXPECT_EQ (bools.toString (&b), "t");
    struct BoolCase
    {
        const char* text;
        bool expected;
    };
    for (auto c : { BoolCase{ "yes", true },
                    BoolCase{ "1", true },
                    BoolCase{ "True", true },
                    BoolCase{ " true", false },
                    BoolCase{ "f", false },
                    BoolCase{ "", false } })
    {
        bools.fromString (c.text, &b);
        EXPECT_EQ (b, c.expected) << c.text;
    }

    const auto& floats = ConcretePrimitiveTypeDescriptor<float>::getInstance();
    float f = 0.75f;
    EXPECT_TRUE (floats.toVar (&f).isDouble());
    EXPECT_EQ (floats.getName(), "float");
    EXPECT_EQ (ConcretePrimitiveTypeDescriptor<juce::String>::getInstance().getName(), "string");
}

TEST (TypeDescriptor, EnumerationLeavesAreStoredAsInt)
{
    EXPECT_EQ (SimpleStateModel<Colour>::getStaticDescriptor().getName(), "int");
    EXPECT_EQ (SimpleStateModel<int>::getStaticDescriptor().getName(), "int");
    EXPECT_EQ (SimpleStateModel<bool>::getStaticDescriptor().getName(), "bool");
    EXPECT_EQ (ConcreteEnumTypeDescriptor<Colour>::getInstance().getName(), "int");
}

TEST (ClassDescriptor, SubclassListsBaseMembersFirstAndReachesThemAtTheirAddresses)
{
    const auto& descriptor = dynamic_cast<const ComplexTypeDescriptor&> (WideBand::getStaticDescriptor());
    EXPECT_EQ (descriptor.getName(), "WideBandState");

    const auto& members = descriptor.getMembers();
    ASSERT_EQ (members.size(), 7u);
    const char* names[] = { "mix", "colour", "steps", "section", "label", "links", "width" };
    for (size_t i = 0; i < members.size(); ++i)
    {
        EXPECT_EQ (members[i]->getName(), names[i]);
        EXPECT_EQ (members[i]->getIndex(), (int)i);
        EXPECT_EQ (members[i]->getOwner(), &descriptor);
    }

    WideBand band;
    void* object = TypeDescriptorBindingProvider<WideBand>::toDescribed (&band);
    EXPECT_EQ (members[0]->getValue (object), static_cast<SimpleStateModel<float>*> (&band.mix));
    EXPECT_EQ (members[3]->getValue (object), &band.section);
    EXPECT_EQ (members[6]->getValue (object), static_cast<SimpleStateModel<float>*> (&band.width));

    EXPECT_EQ (descriptor.findMember ("links"), members[5]);
    EXPECT_EQ (descriptor.findMember ("nothing"), nullptr);

    // The live model lists the same members through the providers.
    const auto& models = band.getMemberModels();
    ASSERT_EQ (models.size(), 7u);
    EXPECT_EQ (models[0], &band.mix);
    EXPECT_EQ (models[6], &band.width);

    // The base class's own descriptor is untouched by the subclass's build.
    EXPECT_EQ (dynamic_cast<const ComplexTypeDescriptor&> (Band::getStaticDescriptor()).getMembers().size(), 6u);
}

TEST (ClassDescriptor, EmptyTypeNameLeavesTheDescriptorUnnamed)
{
    const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<Point, ClassDescriptor<Point>> ("").withMember ("x", &Point::x));
    EXPECT_TRUE (descriptor->getName().isEmpty());
}

TEST (ClassDescriptor, TransientMemberIsListedButFlagged)
{
    const auto schema = buildSchema (Variant::withTransient);
    const auto& descriptor = dynamic_cast<const ComplexTypeDescriptor&> (*schema);
    auto* scratch = descriptor.findMember ("scratch");
    ASSERT_NE (scratch, nullptr);
    EXPECT_TRUE (scratch->isTransient());
    EXPECT_EQ (descriptor.getMembers().size(), 3u);
}
