#include "wave/FactoryWaveLibraries.h"
#include "wave/FactoryWaveResources.h"
#include "wave/WaveJson.h"
#include "wave/WaveStateModel.h"

#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace WaveTestSupport;

namespace
{
using Library = std::vector<FactoryWaveCategoryConfig>;

std::vector<std::pair<std::pair<int, int>, Library>> allSections()
{
    std::vector<std::pair<std::pair<int, int>, Library>> sections;

    for (int module = 0; module < FactoryWaveModules::numModules; ++module)
        for (int section = 0; section < FactoryWaveModules::find (module)->numSections; ++section)
            sections.push_back ({ { module, section }, FactoryWaveModules::createLibrary (module, section) });

    return sections;
}

const FactoryWaveEntryConfig& entry (const Library& library, const juce::String& category, int index)
{
    for (const auto& c : library)
        if (c.name == category)
            return c.entries[(size_t)index];

    ADD_FAILURE() << "no category " << category;
    static const FactoryWaveEntryConfig none;
    return none;
}

bool equalLibraries (const Library& a, const Library& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t c = 0; c < a.size(); ++c)
    {
        if (a[c].name != b[c].name)
            return false;

        for (size_t e = 0; e < FactoryWaveCategoryConfig::numEntries; ++e)
            if (a[c].entries[e].resource != b[c].entries[e].resource || a[c].entries[e].text != b[c].entries[e].text)
                return false;
    }

    return true;
}
} // namespace

TEST (FactoryWaveLibraries, HaveTheCatalogueCountsOfSectionsCategoriesEntriesAndWaves)
{
    const std::map<std::pair<int, int>, size_t> categories{
        { { timeModule, 0 }, 9 }, { { crush, 0 }, 6 },  { { crush, 1 }, 6 },   { { filter, 0 }, 6 },
        { { filter, 1 }, 6 },     { { pan, 0 }, 5 },    { { reverb, 0 }, 6 },  { { reverb, 1 }, 6 },
        { { volume, 0 }, 5 },     { { delay, 0 }, 2 },  { { delay, 1 }, 2 },   { { delay, 2 }, 1 },
        { { width, 0 }, 6 },      { { noise, 0 }, 6 },  { { noise, 1 }, 7 },   { { drive, 0 }, 8 },
        { { dynamics, 0 }, 0 },   { { liquid, 0 }, 6 }, { { liquid, 1 }, 6 },  { { oscilloscope, 0 }, 0 },
        { { shift, 0 }, 5 },      { { shift, 1 }, 5 },  { { limiter, 0 }, 0 }, { { pitch, 0 }, 8 },
        { { pitch, 1 }, 6 },
    };

    size_t numCategories = 0, numEntries = 0;
    std::set<const BinaryObject*> resources;
    const auto sections = allSections();
    EXPECT_EQ (sections.size(), 25u);

    for (const auto& [id, library] : sections)
    {
        EXPECT_EQ (library.size(), categories.at (id)) << id.first << "/" << id.second;
        numCategories += library.size();

        for (const auto& category : library)
        {
            EXPECT_FALSE (category.name.isEmpty());

            for (const auto& e : category.entries)
            {
                ASSERT_NE (e.resource, nullptr) << category.name;
                resources.insert (e.resource);
                ++numEntries;
            }
        }
    }

    EXPECT_EQ (numCategories, 123u);
    EXPECT_EQ (numEntries, 1107u);
    EXPECT_EQ (resources.size(), 590u);

    // Every wave file of the resources folder is offered by some library, and nothing else is.
    std::set<juce::String> offered, shipped;
    for (const auto* resource : resources)
        offered.insert (resource->name);

    for (const auto& file :
         juce::RangedDirectoryIterator (juce::File (KESTRELON_SOURCE_DIR).getChildFile ("resources/waves"),
                                        false,
                                        "*.wave"))
        shipped.insert (file.getFile().getFileName());

    EXPECT_EQ (offered, shipped);
}

TEST (FactoryWaveLibraries, EveryResourceIsAValidWave)
{
    std::set<const BinaryObject*> checked;

    for (const auto& [id, library] : allSections())
        for (const auto& category : library)
            for (const auto& e : category.entries)
            {
                if (!checked.insert (e.resource).second)
                    continue;

                ASSERT_NE (e.resource->data, nullptr) << e.resource->name;
                ASSERT_GT (e.resource->size, 0) << e.resource->name;
                EXPECT_TRUE (e.resource->name.endsWith (".wave"));

                juce::StringArray messages;
                const auto points =
                    WaveJson::fromJsonText (juce::String::fromUTF8 (e.resource->data, e.resource->size), &messages);
                ASSERT_TRUE (points.has_value()) << e.resource->name;
                EXPECT_TRUE (messages.isEmpty()) << e.resource->name << ": " << messages.joinIntoString ("; ");
                EXPECT_GE (points->size(), 2u) << e.resource->name;
                EXPECT_LE (points->size(), (size_t)WaveJson::maxPoints) << e.resource->name;
                EXPECT_EQ (points->front().x, 0) << e.resource->name;
                EXPECT_EQ (points->back().x, WavePoint::waveSize) << e.resource->name;
            }
}

TEST (FactoryWaveLibraries, EveryResourceLoadsThroughTheStoredWaveRoadAndNoTwoAreEqual)
{
    std::set<const BinaryObject*> resources;
    for (const auto& [id, library] : allSections())
        for (const auto& category : library)
            for (const auto& e : category.entries)
                resources.insert (e.resource);

    std::map<juce::String, juce::String> shapes;
    for (const auto* resource : resources)
    {
        SCOPED_TRACE (resource->name);
        const auto expected = WaveJson::fromJsonText (juce::String::fromUTF8 (resource->data, resource->size));
        ASSERT_TRUE (expected.has_value());

        // The road every reader of a stored wave takes gives the factory wave its points.
        WaveStateModel loaded;
        auto stream = resource->createStream();
        WaveStateModel::loadCompressed (loaded, *stream);
        EXPECT_EQ (loaded.getPointValues(), *expected);

        juce::String shape;
        for (const auto& p : *expected)
            shape << p.x << ':' << juce::String (p.y, 6) << ':' << p.factor << ' ';
        const auto [existing, added] = shapes.emplace (shape, resource->name);
        EXPECT_TRUE (added) << "equal to " << existing->second;

        // Only the flat reference waves are constant.
        if (! resource->name.startsWith ("flat_"))
            EXPECT_TRUE (std::any_of (expected->begin(),
                                      expected->end(),
                                      [&] (const WavePoint& p) { return p.y != expected->front().y; }));
    }
    EXPECT_EQ (resources.size(), 590u);
}

TEST (FactoryWaveLibraries, FlatReferenceWavesHoldTheirLevel)
{
    const std::pair<const BinaryObject*, float> flats[] = {
        { &FactoryWaveResources::flat_bottom, -1.0f },
        { &FactoryWaveResources::flat_center, 0.0f },
        { &FactoryWaveResources::flat_top, 1.0f },
    };

    for (const auto& [resource, level] : flats)
    {
        const auto points = WaveJson::fromJsonText (juce::String::fromUTF8 (resource->data, resource->size));
        ASSERT_TRUE (points.has_value());

        for (const auto& p : *points)
            EXPECT_EQ (p.y, level) << resource->name;
    }
}

TEST (FactoryWaveLibraries, ReferenceTextsComeFromTheLanesFormatters)
{
    struct Case
    {
        int module, section;
        const char* category;
        int entry;
        const char* text;
        const BinaryObject* resource;
    };

    namespace R = FactoryWaveResources;
    const Case cases[] = {
        { filter, 0, "Basic", 0, "20.6Hz", &R::flat_bottom },
        { filter, 0, "Creative", 1, "21.1kHz", &R::flat_top },
        { filter, 1, "Edge", 0, "0%", &R::flat_bottom },
        { crush, 1, "Pump", 0, "8.82Hz", &R::flat_bottom },
        { crush, 1, "Pump", 1, "44.1kHz", &R::flat_top },
        { crush, 0, "Hit", 0, "1 Bit", &R::flat_bottom },
        { noise, 1, "Basic", 1, "+24.00st", &R::flat_top },
        { noise, 1, "Riser", 0, "Center", &R::flat_center },
        { noise, 0, "Sweep", 0, "-Inf", &R::flat_bottom },
        { liquid, 0, "Steps", 0, "659Hz", &R::flat_center },
        { liquid, 1, "Steps", 0, "50%", &R::flat_center },
        { volume, 0, "Trim", 1, "0dB", &R::flat_top },
        { width, 0, "Basic", 1, "100%", &R::flat_center },
        { timeModule, 0, "Pattern 2", 0, "No time offset", &R::flat_top },
        { pitch, 1, "Drums", 0, "Flat", &R::flat_center },
        { shift, 1, "Trim", 0, "Bottom", &R::flat_bottom },
    };

    for (const auto& c : cases)
    {
        const auto library = FactoryWaveModules::createLibrary (c.module, c.section);
        const auto& e = entry (library, c.category, c.entry);
        EXPECT_EQ (e.text, juce::String (c.text)) << c.module << " " << c.category;
        EXPECT_EQ (e.resource, c.resource) << c.module << " " << c.category;
    }
}

TEST (FactoryWaveLibraries, CaptionsAndResourcesOfSelectedEntries)
{
    namespace R = FactoryWaveResources;
    const auto drive = createDriveFactoryWaves();
    EXPECT_EQ (entry (drive, "Hit 1", 6).text, "Hit 6 (works best with LFO Length at 1/4 or 1/2)");
    EXPECT_EQ (entry (drive, "Hit 1", 7).text, "Hit 7");
    EXPECT_EQ (entry (drive, "Rhythm 2", 5).text, "Rhythm Edge 13");
    EXPECT_EQ (entry (drive, "1-Beat", 7).resource, &R::drive_1beat_0);
    EXPECT_EQ (entry (drive, "Sweep 1", 1).resource, &R::volume_rhythm_4);

    const auto timeLibrary = createTimeFactoryWaves();
    EXPECT_EQ (entry (timeLibrary, "Basic", 1).text,
               "Sine (this wave is especially useful when Time Range is set to very short timings for vinyl/tape "
               "wow/flutter and chorus/flanger effects).");
    EXPECT_EQ (entry (timeLibrary, "Pitch", 3).text, "Pitch down 1 octave");
    EXPECT_EQ (entry (timeLibrary, "Pitch", 3).resource, &R::time_pitch_down_12);

    const auto panLibrary = createPanFactoryWaves();
    EXPECT_EQ (entry (panLibrary, "Basic", 3).text, "Right to left");
    EXPECT_EQ (entry (panLibrary, "Basic", 3).resource, &R::basics_ramp_up);
    EXPECT_EQ (entry (panLibrary, "Edge", 1).text, "1/4 CLCR");

    const auto pitchLibrary = createPitchFactoryWaves (0);
    EXPECT_EQ (entry (pitchLibrary, "Basic", 5).text, "Square");
    EXPECT_EQ (entry (pitchLibrary, "Basic", 6).text, "Square");
    EXPECT_NE (entry (pitchLibrary, "Basic", 5).resource, entry (pitchLibrary, "Basic", 6).resource);
    EXPECT_EQ (entry (pitchLibrary, "Basic", 8).text, "ADSR envelope (useful if you set the LFO to 1-Shot mode)");

    // The filter's rhythmic figures are named differently in the libraries and in the files.
    EXPECT_EQ (&R::filter_plimbo_0, &R::filter_velmor_0);
    EXPECT_EQ (entry (panLibrary, "Rhythm 2", 6).resource->name, "filter_velmor_0.wave");
    EXPECT_EQ (entry (createFilterFactoryWaves (0), "Creative", 8).resource, &R::filter_velmor_4);
}

TEST (FactoryWaveLibraries, SectionsShareOrDifferAsTheirModulesSay)
{
    EXPECT_TRUE (
        equalLibraries (FactoryWaveModules::createLibrary (reverb, 0), FactoryWaveModules::createLibrary (reverb, 1)));
    EXPECT_TRUE (
        equalLibraries (FactoryWaveModules::createLibrary (shift, 0), FactoryWaveModules::createLibrary (shift, 1)));
    EXPECT_TRUE (equalLibraries (createVolumeFactoryWaves(), createVolumeFactoryWaves())); // builders keep no state

    // Filter cutoff and resonance differ only in their two reference texts.
    auto cutoff = createFilterFactoryWaves (0), resonance = createFilterFactoryWaves (1);
    EXPECT_FALSE (equalLibraries (cutoff, resonance));
    for (auto* library : { &cutoff, &resonance })
        for (auto& category : *library)
            category.entries[0].text = category.entries[1].text = {};
    EXPECT_TRUE (equalLibraries (cutoff, resonance));

    // Crush "Sweep" differs only in its seventh entry.
    const auto bits = createCrushFactoryWaves (0), resample = createCrushFactoryWaves (1);
    for (int i = 0; i < FactoryWaveCategoryConfig::numEntries; ++i)
        EXPECT_EQ (entry (bits, "Sweep", i).resource == entry (resample, "Sweep", i).resource, i != 6) << i;
    EXPECT_EQ (entry (bits, "Sweep", 6).resource, &FactoryWaveResources::crush_bits_sweep_5);
    EXPECT_EQ (entry (resample, "Sweep", 6).resource, &FactoryWaveResources::resample_edge_2);

    // Any non-zero argument gives the second library.
    EXPECT_TRUE (equalLibraries (createNoiseFactoryWaves (1), createNoiseFactoryWaves (7)));
    EXPECT_TRUE (equalLibraries (createDelayFactoryWaves (2), createDelayFactoryWaves (-3)));

    // Modules without factory waves, and sections a module does not have, have no library.
    const std::pair<int, int> without[] = { { dynamics, 0 }, { oscilloscope, 0 }, { limiter, 0 }, { volume, 1 },
                                            { delay, 3 },    { pitch, -1 },       { 16, 0 } };

    for (const auto& [module, section] : without)
        EXPECT_TRUE (FactoryWaveModules::createLibrary (module, section).empty()) << module << "/" << section;
}

TEST (FactoryWaveLibraries, DelayFillsItsCategoriesWithFlatWavesUnderEmptyTexts)
{
    namespace R = FactoryWaveResources;

    for (int section : { 0, 1 })
    {
        const auto library = createDelayFactoryWaves (section);
        ASSERT_EQ (library.size(), 2u);
        EXPECT_EQ (library[1].name, "Pattern");

        for (const auto& e : library[1].entries)
            EXPECT_TRUE (e.text.isEmpty());

        for (int i : { 1, 7, 8 })
        {
            EXPECT_EQ (entry (library, "Basic", i).resource, &R::flat_top);
            EXPECT_TRUE (entry (library, "Basic", i).text.isEmpty());
        }
    }

    EXPECT_EQ (createDelayFactoryWaves (0)[1].entries[0].resource, &R::delay_send_0);
    EXPECT_EQ (createDelayFactoryWaves (1)[1].entries[8].resource, &R::delay_volume_8);

    const auto timeLane = createDelayFactoryWaves (2);
    ASSERT_EQ (timeLane.size(), 1u);
    for (int i : { 0, 6, 7, 8 })
        EXPECT_EQ (entry (timeLane, "Basic", i).resource, &R::flat_center);
}

TEST (FactoryWaveModules, NameFlagsAndSectionsOfTheModules)
{
    int withLibraryAndOffered = 0, sections = 0;

    for (int module = 0; module < FactoryWaveModules::numModules; ++module)
    {
        const auto* info = FactoryWaveModules::find (module);
        ASSERT_NE (info, nullptr);
        sections += info->numSections;
        withLibraryAndOffered += info->hasFactoryWaves && info->offered ? 1 : 0;
    }

    EXPECT_EQ (sections, 25);
    EXPECT_EQ (withLibraryAndOffered, 11);
    EXPECT_STREQ (FactoryWaveModules::find (10)->name, "Compressor");
    EXPECT_FALSE (FactoryWaveModules::find (delay)->offered);
    EXPECT_EQ (FactoryWaveModules::find (-1), nullptr);
    EXPECT_EQ (FactoryWaveModules::find (16), nullptr);
}
