#pragma once

#include <gtest/gtest.h>

#include "model/AllFlexerStates.h"
#include "model/FlexerLookups.h"
#include "model/LfoLengthLabels.h"
#include "state/ValueTreeCodec.h"

// Helpers shared by the module state tests: the sixteen module states as the plug-in state builds them, encoding,
// decoding and readable views of encoded elements.
namespace ModuleStateTest
{
/** One child element as a test table states it: element type, "id" and "value" (void for composites). */
struct Child
{
    juce::String type;
    juce::String id;
    juce::var value;
};

inline juce::ValueTree encode (StateModel& model)
{
    ValueTreeTranscoderSettings settings;
    ValueTreeEncoder encoder (settings);
    // The descriptor expects the address of the most derived object.
    return encoder.encode (dynamic_cast<void*> (&model), model.getTypeDescriptor());
}

template <typename T>
juce::ValueTree encodeObject (T& object)
{
    ValueTreeTranscoderSettings settings;
    ValueTreeEncoder encoder (settings);
    return encoder.encode (object);
}

/** Decodes `tree` into `model` (through the descriptor of its concrete class) and returns the decoder's
    messages. */
inline juce::StringArray decodeInto (const juce::ValueTree& tree, StateModel& model)
{
    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder decoder (settings);
    decoder.decode (tree.createCopy(), model.getTypeDescriptor(), dynamic_cast<void*> (&model));
    return settings.getMessages();
}

inline juce::MemoryBlock toBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

/** Compares a value as the encoder writes it: floats by their single-precision value, the rest as juce::var. */
inline bool sameValue (const juce::var& actual, const juce::var& expected)
{
    if (expected.isDouble())
        return (actual.isDouble() || actual.isInt()) && (float)(double)actual == (float)(double)expected;
    if (expected.isVoid())
        return actual.isVoid();
    return actual == expected && actual.isBool() == expected.isBool();
}

/** Expects the element's children to be exactly the given ones, in order. */
inline void expectChildren (const juce::ValueTree& element, const std::vector<Child>& expected)
{
    ASSERT_EQ (element.getNumChildren(), (int)expected.size()) << element.toXmlString();
    for (int i = 0; i < element.getNumChildren(); ++i)
    {
        const auto child = element.getChild (i);
        const auto& want = expected[(size_t)i];
        EXPECT_EQ (child.getType().toString(), want.type) << "child " << i << " (" << want.id << ")";
        EXPECT_EQ (child.getProperty ("id").toString(), want.id) << "child " << i;
        EXPECT_TRUE (sameValue (child.getProperty ("value"), want.value))
            << want.id << ": " << child.getProperty ("value").toString() << " instead of " << want.value.toString();
    }
}

/** The common module members as a new module state encodes them (before "linkLfosInSections" and "bands"). */
inline std::vector<Child> commonModuleChildren()
{
    return { { "bool", "VISIBLE", false },
             { "bool", "on", false },
             { "BandSplitState", "split", {} },
             { "int", "selectedWaveGroup", 0 },
             { "string", "loadedPerFlexerPresetHash", "" },
             { "string", "perFlexerPresetName", "" },
             { "bool", "dirty", false },
             { "enumeration", "linkLfosInSections", {} },
             { "enumeration", "bands", {} } };
}

/** Encodes, decodes into a fresh state of the same kind and encodes again: the two encodings must be the same
    bytes, and the decode must report nothing. */
template <typename Make>
void expectStableRoundTrip (Make make)
{
    auto first = make();
    const auto tree = encode (*first);
    auto second = make();
    const auto messages = decodeInto (tree, *second);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (toBytes (tree), toBytes (encode (*second))) << tree.toXmlString();
}
} // namespace ModuleStateTest

namespace ModuleStateTest
{
/** The sixteen module states built in module id order with one owner list, as the plug-in state builds them. */
struct SixteenModuleStates
{
    FlexerStateBase::OwnerList list;
    TimeFlexerState time{ &list };
    CrushFlexerState crush{ &list };
    FilterFlexerState filter{ &list };
    PanFlexerState pan{ &list };
    ReverbFlexerState reverb{ &list };
    VolumeFlexerState volume{ &list };
    DelayFlexerState delay{ &list };
    WidthFlexerState width{ &list };
    NoiseFlexerState noise{ &list };
    DriveFlexerState drive{ &list };
    DynamicsFlexerState dynamics{ &list };
    LiquidFlexerState liquid{ &list };
    OscilloscopeFlexerState oscilloscope{ &list };
    ShiftFlexerState shift{ &list };
    LimiterFlexerState limiter{ &list };
    PitchFlexerState pitch{ &list };
};

/** A module state of kind S built without an owner. */
template <typename S>
std::unique_ptr<S> makeModule()
{
    return std::make_unique<S> (nullptr);
}
} // namespace ModuleStateTest

namespace ModuleStateTest
{
inline juce::ValueTree child (const juce::ValueTree& element, const juce::String& id)
{
    return element.getChildWithProperty ("id", id);
}

/** The encoded band elements of a module state element. */
inline juce::ValueTree bandOf (const juce::ValueTree& moduleElement, int band)
{
    return child (moduleElement, "bands").getChild (band);
}

/** The text a float leaf shows for a value. */
inline juce::String textOf (const FloatState& leaf, float value)
{
    return leaf.getConverter().toText (value);
}
} // namespace ModuleStateTest
