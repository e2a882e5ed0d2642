#pragma once

#include "model/FlexerId.h"
#include "state/IntBasedState.h"
#include "state/SimpleStateModel.h"

#include <set>

/** What the preset list shows: every preset (ALL), the user's own (USER), one pack by name (NORMAL) or every pack
    of a category "name@..." (CATEGORY). Two values are equal when their kinds are, and for NORMAL and CATEGORY their
    names too. A plain value; any thread. */
struct PackFilter
{
    enum Kind : std::int32_t
    {
        ALL = 0,
        USER = 1,
        NORMAL = 2,
        CATEGORY = 3
    };

    Kind kind = ALL;
    juce::String name;

    bool operator== (const PackFilter& other) const
    {
        return kind == other.kind && (kind < NORMAL || name == other.name);
    }

    /** "ALL", "USER", "NORMAL", "CATEGORY" in kind order. */
    static const juce::StringArray& getKindNames();
    /** The kind of that name, or ALL for any other text. */
    static Kind kindFromName (const juce::String& name);
};

/** The preset browser's two-valued selection state. */
enum class PresetSelectionFilter : int
{
    OFF = 0,
    ON = 1
};

template <>
struct EnumValueCount<PresetSelectionFilter>
{
    static constexpr int value = 2;
};

/** A set of module ids (the module tags of the preset browser). */
using FlexerIdSet = std::set<FlexerId>;

/** "PackFilter": an element without value (the model is not saved). */
template <>
const TypeDescriptor& SimpleStateModel<PackFilter>::getStaticDescriptor();
/** An element without name or value. */
template <>
const TypeDescriptor& SimpleStateModel<FlexerIdSet>::getStaticDescriptor();
