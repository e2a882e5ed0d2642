#pragma once

#include "LibraryTestSupport.h"

#include "library/PresetViewState.h"
#include "library/database/DatabaseRows.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "library/filter/PresetFilter.h"

#include <gtest/gtest.h>

/** The preset filter as the preset manager builds it, with the module-tag filter, over an in-memory library. */
struct PresetFilterFixture
{
    PresetFilterFixture()
    {
        filter.setCustomColumnFilter (handler.createFilter (&filter));
        filter.initFollowingStates();
        meta.createTable ("presets", tableOf<Preset>());
        meta.createTable ("pack_positions", tableOf<PresetPackPosition>());
    }

    /** The module-tag filter that the preset filter shares. */
    KestrelonCustomPresetColumnFilter* tags() const
    {
        return dynamic_cast<KestrelonCustomPresetColumnFilter*> (filter.getCustomColumnFilter());
    }

    void addPreset (const Preset& preset)
    {
        juce::StringArray values;
        for (const auto* column : tableOf<Preset>().getRowColumns())
            values.add (column->toSql (preset));
        ASSERT_TRUE (meta.execute ("INSERT INTO presets VALUES (" + values.joinIntoString (", ") + ");").succeeded());
    }

    void addPosition (const juce::String& hash, const juce::String& pack, int position)
    {
        ASSERT_TRUE (meta.execute ("INSERT INTO pack_positions VALUES ('" + hash + "', '" + pack + "', "
                                   + juce::String (position) + ");")
                         .succeeded());
    }

    /** 400 presets where every kind occurs: in one pack or several (or one twice), the user's own, another author's
        outside any pack (legacy), too new, liked or not; names from only 60, so that many share a name. */
    void addMixedLibrary()
    {
        juce::Random random (47);
        const char* const authors[] = { "", "Me", "Someone", "Other" };
        for (int i = 0; i < 400; ++i)
        {
            const auto hash = juce::String::toHexString (i).paddedLeft ('0', 32);
            addPreset ({ hash,
                         "Preset " + juce::String (random.nextInt (60)),
                         authors[random.nextInt (4)],
                         random.nextBool(),
                         70 + random.nextInt (6),
                         random.nextBool() ? "drive" : "filter" });
            for (int p = random.nextInt (4) - 1; p > 0; --p)
                addPosition (hash,
                             "Cat " + juce::String (random.nextInt (3)) + "@Pack " + juce::String (random.nextInt (5)),
                             random.nextInt (9));
        }
    }

    juce::StringArray listed()
    {
        juce::StringArray hashes;
        auto rows = RowsCollector<Preset>::collect (presets, filter, 0, 100);
        EXPECT_TRUE (rows.hasValue()) << (rows.isError() ? rows.getError().message : juce::String());
        if (rows.hasValue())
            for (const auto& row : rows.getValue())
                hashes.add (row.hash);
        const auto count = DatabaseSingleValueCollector<int>::count (presets, filter);
        EXPECT_TRUE (count.hasValue());
        if (count.hasValue())
            EXPECT_EQ (count.getValue(), hashes.size()) << "the count agrees with the list";
        return hashes;
    }

    ServiceProvider services;
    KestrelonCustomPresetColumnHandler handler{ services };
    SimpleStateModel<juce::String> userName{ "Me" };
    PresetFilter filter{ "Showcase", false, userName };
    Database database{ {}, {}, true };
    DatabaseMetaView meta{ database };
    DatabaseTableView<Preset> presets{ database };
};
