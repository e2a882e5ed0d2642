#pragma once

#include "document/migration/StateMigration.h"
#include "state/ValueTreeAccessor.h"
#include "tables/StateIdentifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

/** Hand-made documents of old versions for the upgrade tests, and the upgrade through the developer tool's entry. */
namespace MigrationDocuments
{
inline juce::ValueTree floatLeaf (const juce::String& id, float value)
{
    return makeIdValueTree (StateIdentifiers::floatType, id, static_cast<double> (value));
}
inline juce::ValueTree intLeaf (const juce::String& id, int value)
{
    return makeIdValueTree (StateIdentifiers::intType, id, value);
}
inline juce::ValueTree boolLeaf (const juce::String& id, bool value)
{
    return makeIdValueTree (StateIdentifiers::boolType, id, value);
}
inline juce::ValueTree stringLeaf (const juce::String& id, const juce::String& value)
{
    return makeIdValueTree (StateIdentifiers::stringType, id, value);
}

inline juce::ValueTree
element (const juce::Identifier& type, const juce::String& id, const std::vector<juce::ValueTree>& children = {})
{
    juce::ValueTree tree (type);
    if (id.isNotEmpty())
        tree.setProperty (StateIdentifiers::id, id, nullptr);
    for (const auto& child : children)
        tree.appendChild (child, nullptr);
    return tree;
}

/** A list ("enumeration") of items without "id". */
inline juce::ValueTree list (const juce::String& id, const std::vector<juce::ValueTree>& items)
{
    return element (StateIdentifiers::enumerationType, id, items);
}

inline juce::ValueTree intList (const juce::String& id, const std::vector<int>& values)
{
    std::vector<juce::ValueTree> items;
    for (auto v : values)
        items.push_back (intLeaf ({}, v));
    return list (id, items);
}

/** A section holding an LFO whose wave has points at the given y values. */
inline juce::ValueTree section (const juce::String& type, const juce::String& id, const std::vector<float>& ys = {})
{
    std::vector<juce::ValueTree> points;
    for (size_t i = 0; i < ys.size(); ++i)
        points.push_back (makePointTree ((int) i * 100, 3, ys[i]));
    auto selected =
        element ("SelectedWaveId", "selectedWaveButton", { intLeaf ("group", 2), intLeaf ("localIndex", 4) });
    auto lfo =
        element ("LfoState", "lfo", { element ("WaveStateModel", "wave", { list ("points", points) }), selected });
    return element (type, id, { lfo });
}

/** A module element whose "bands" holds the given bands. */
inline juce::ValueTree module (const juce::String& type,
                               const juce::String& key,
                               const std::vector<juce::ValueTree>& bands,
                               const std::vector<juce::ValueTree>& head = {})
{
    auto tree = element (type, key, head);
    tree.appendChild (list ("bands", bands), nullptr);
    return tree;
}

inline juce::ValueTree document (const juce::String& version, const std::vector<juce::ValueTree>& children)
{
    auto tree = element (StateIdentifiers::pluginState, {}, children);
    tree.setProperty (StateIdentifiers::version, version, nullptr);
    return tree;
}

/** Runs the chain on `tree` up to `target` through the developer tool's entry point. */
inline void upgradeTo (juce::ValueTree& tree, const juce::String& target)
{
    juce::String error;
    ASSERT_TRUE (StateMigration::upgrade (tree, target, error)) << error;
    ASSERT_EQ (tree.getProperty (StateIdentifiers::version).toString(), target);
}

/** The child path below `tree`: names are ids, "#n" takes the child at position n. */
inline juce::ValueTree at (juce::ValueTree tree, std::initializer_list<const char*> path)
{
    for (const juce::String step : path)
        tree = step.startsWith ("#") ? tree.getChild (step.substring (1).getIntValue())
                                     : tree.getChildWithProperty (StateIdentifiers::id, step);
    return tree;
}

inline juce::var valueAt (const juce::ValueTree& tree, std::initializer_list<const char*> path)
{
    return at (tree, path).getProperty (StateIdentifiers::value);
}

/** The "id"s of the element's children in order, joined by blanks. */
inline juce::String childIds (const juce::ValueTree& tree)
{
    juce::StringArray ids;
    for (const auto& child : tree)
        ids.add (child[StateIdentifiers::id].toString());
    return ids.joinIntoString (" ");
}

/** The y values of the points in a section's LFO wave. */
inline std::vector<float> waveYs (const juce::ValueTree& section)
{
    std::vector<float> ys;
    auto points = at (section, { "lfo", "wave", "points" });
    for (const auto& point : points)
        ys.push_back ((float) (double) point.getChildWithProperty (StateIdentifiers::id, "y")[StateIdentifiers::value]);
    return ys;
}
} // namespace MigrationDocuments

namespace MigrationDocuments
{
/** A legacy program record of the latest layout (int32 13, then the chunk) with distinct values: parameter N holds a
    value in 0..1 that differs from its neighbours, every wave and user wave has a few points, links alternate. */
inline juce::MemoryBlock legacyRecord (const char* name = "Bass")
{
    juce::MemoryBlock record (104540, true);
    auto* bytes = static_cast<juce::uint8*> (record.getData());
    const auto putInt = [bytes] (size_t at, juce::int32 v) { std::memcpy (bytes + at, &v, 4); };
    const auto putFloat = [bytes] (size_t at, float v) { std::memcpy (bytes + at, &v, 4); };
    putInt (0, 13);
    putInt (4, 13);
    std::memcpy (bytes + 8, name, std::strlen (name));
    for (int n = 0; n < 7800; ++n)
        putFloat (32 + 4 * (size_t) n, (float) ((n * 37) % 101) / 100.0f);
    for (int w = 0; w < 39; ++w)
        for (int p = 0; p < 1 + w % 3; ++p)
        {
            const auto at = 31232 + 1600 * (size_t) w + 16 * (size_t) p;
            putInt (at, 1000 * p + w);
            putFloat (at + 4, -1.0f + 0.5f * (float) p);
            putInt (at + 8, 3);
        }
    for (int u = 0; u < 9; ++u)
    {
        const auto at = 93632 + 1204 * (size_t) u;
        putInt (at, 100 * u);
        putFloat (at + 4, 0.25f);
        putInt (at + 8, 2);
        putInt (at + 1200, u == 0 ? -1 : u);
    }
    for (int i = 0; i < 69; ++i)
        bytes[104468 + i] = (juce::uint8) (i % 2);
    return record;
}
} // namespace MigrationDocuments
