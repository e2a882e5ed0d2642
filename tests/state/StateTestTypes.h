#pragma once

#include "state/ArrayModel.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "state/SimpleStateModel.h"

#include <string>
#include <vector>

// Small state classes shared by the state tests.

/** A value record (not a state model): the "Point" of the codec's worked example. */
struct Point
{
    int x = 0;
    float y = 0.0f;
    int factor = 0;

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor =
            TypeDescriptorBuilder::build (ClassDescriptorBuilder<Point, ClassDescriptor<Point>> ("Point")
                                              .withMember ("x", &Point::x)
                                              .withMember ("y", &Point::y)
                                              .withMember ("factor", &Point::factor));
        return *descriptor;
    }
};

/** The codec's worked example: a float "mix", an array "bands" of two bool states and a "point". */
struct Example
{
    FloatState mix{ 0.0f };
    ArrayModel<BoolState, 2> bands;
    Point point;

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor =
            TypeDescriptorBuilder::build (ClassDescriptorBuilder<Example, ClassDescriptor<Example>> ("Example")
                                              .withMember ("mix", &Example::mix)
                                              .withMember ("bands", &Example::bands)
                                              .withMember ("point", &Example::point));
        return *descriptor;
    }
};

enum class Colour
{
    red,
    green,
    blue
};

template <>
struct EnumValueCount<Colour>
{
    static constexpr int value = 3;
};

template <>
struct EnumNameTable<Colour>
{
    static const std::vector<std::pair<Colour, juce::String>>& get()
    {
        static const std::vector<std::pair<Colour, juce::String>> table{ { Colour::red, "Red" },
                                                                         { Colour::green, "Green" } };
        return table;
    }
};

/** A composite state model with a leaf of every kind and a nested composite. */
class Section : public ComplexStateModel
{
public:
    FloatState amount{ 0.25f };
    BoolState on{ true };

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<Section, ComplexStateModelDescriptor<Section>> ("SectionState")
                .withMember ("amount", &Section::amount)
                .withMember ("on", &Section::on));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new Section(); }
};

class Band : public ComplexStateModel
{
public:
    FloatState mix{ 1.0f };
    EnumState<Colour> colour{ Colour::green };
    IntState<5> steps{ 2 };
    Section section;
    SimpleStateModel<juce::String> label{ "band" };
    ArrayModel<BoolState, 3> links;

    static ClassDescriptorBuilder<Band, ComplexStateModelDescriptor<Band>> buildDescriptor()
    {
        ClassDescriptorBuilder<Band, ComplexStateModelDescriptor<Band>> builder ("BandState");
        builder.withMember ("mix", &Band::mix)
            .withMember ("colour", &Band::colour)
            .withMember ("steps", &Band::steps)
            .withMember ("section", &Band::section)
            .withMember ("label", &Band::label)
            .withMember ("links", &Band::links);
        return builder;
    }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (buildDescriptor());
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new Band(); }
};

/** A subclass whose schema starts from Band's members. */
class WideBand : public Band
{
public:
    FloatState width{ 0.5f };

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<WideBand, ComplexStateModelDescriptor<WideBand>> ("WideBandState")
                .inheriting (Band::buildDescriptor())
                .withMember ("width", &WideBand::width));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new WideBand(); }
};

/** Numbers a tree as the target provider does: pre-order, from 0. */
inline int numberTree (StateModel& root)
{
    struct Numbering : StateModelVisitor
    {
        int next = 0;
        bool enter (StateModel& m, const juce::String&, const AbstractMember*) override
        {
            m.setId (next++);
            return true;
        }
        void leave (StateModel&, const juce::String&, const AbstractMember*) override {}
    } numbering;

    root.setId (numbering.next++);
    root.accept (numbering);
    return numbering.next;
}

/** Records the broadcasts of a model as (kind, phase) pairs. */
struct BroadcastLog
{
    std::vector<StateUpdateContext> contexts;
    std::unique_ptr<StateModel::Broadcaster::Listener> listener;

    explicit BroadcastLog (StateModel& model)
        : listener (model.createFunctionListener ([this] (StateUpdateContext c) { contexts.push_back (c); }))
    {
    }

    size_t size() const { return contexts.size(); }
};
