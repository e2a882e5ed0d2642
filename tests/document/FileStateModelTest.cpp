#include "DocumentTestState.h"

#include <gtest/gtest.h>

namespace
{
/** A provider with a folder and three files (indices 0 to 2). */
struct ThreeFiles
{
    MultiSourceFilePathProvider provider{ "NoiseProvider" };

    explicit ThreeFiles (int files = 3)
    {
        auto& folder = provider.addEntry (provider.getRoot(), true, false, "Basic", "1 NOISE/1 Basic");
        for (int i = 0; i < files; ++i)
            provider.addEntry (folder,
                               false,
                               true,
                               "Noise " + juce::String (i),
                               "1 NOISE/1 Basic/" + juce::String (i) + ".wav");
    }
};
} // namespace

TEST (FileState, StepsFollowTheProvidersIndexedEntries)
{
    ThreeFiles files;
    FileStateModel model ("1 NOISE/1 Basic/1.wav", "NoiseProvider");
    model.setProvider (&files.provider);

    EXPECT_EQ (model.getTypeFlags(), 0x800000u);
    EXPECT_EQ (model.getNumChoices(), 4);
    EXPECT_EQ (model.getValueIndex(), 2);
    EXPECT_EQ (model.getValueText(), "Noise 1");
    EXPECT_EQ (model.getDefaultIndex(), 1);
    EXPECT_FLOAT_EQ (model.getValueNormalised(), 2.0f / 3.0f);

    struct Case
    {
        int step;
        const char* path;
    };
    for (const auto& c : { Case{ 0, "" },
                           Case{ 3, "1 NOISE/1 Basic/2.wav" },
                           Case{ 4, "" },
                           Case{ -2, "" },
                           Case{ 1, "1 NOISE/1 Basic/0.wav" } })
    {
        SCOPED_TRACE (c.step);
        model.setValueIndex (c.step, {});
        EXPECT_EQ (model.getValue(), c.path);
    }

    model.set ("1 NOISE/1 Basic"); // a folder is no step
    EXPECT_EQ (model.getValueIndex(), 0);
    EXPECT_EQ (model.getValueText(), "");
    model.set ("elsewhere.wav");
    EXPECT_EQ (model.getValueIndex(), 0);
}

TEST (FileState, NormalisedValuesRoundToTheNearestStep)
{
    ThreeFiles files (2); // three steps: none, file 0, file 1
    FileStateModel model ("", "NoiseProvider");
    model.setProvider (&files.provider);

    struct Case
    {
        float normalised;
        int step;
    };
    for (const auto& c :
         { Case{ 0.0f, 0 }, Case{ 0.5f, 1 }, Case{ 0.74f, 1 }, Case{ 0.75f, 2 }, Case{ 1.0f, 2 }, Case{ 7.0f, 2 } })
    {
        SCOPED_TRACE (c.normalised);
        model.setValueNormalised ({}, c.normalised);
        EXPECT_EQ (model.getValueIndex(), c.step);
    }

    model.setValueIndex (2, {});
    EXPECT_EQ (model.getNextIndex(), 0);
    model.setValueIndex (0, {});
    EXPECT_EQ (model.getPreviousIndex(), 2);
    EXPECT_EQ (model.getValue(), "");
}

TEST (FileState, EmptyOrMissingProviderOffersOnlyNoFile)
{
    MultiSourceFilePathProvider empty ("NoiseProvider");
    FileStateModel model ("kept.wav", "NoiseProvider");
    for (auto* provider : { (FilePathProvider*) nullptr, (FilePathProvider*) &empty })
    {
        model.setProvider (provider);
        EXPECT_EQ (model.getNumChoices(), 1);
        EXPECT_FLOAT_EQ (model.getValueNormalised(), 0.0f);
        EXPECT_FLOAT_EQ (model.getDefaultNormalised(), 0.0f);
        EXPECT_EQ (model.getDefaultIndex(), 1);
        EXPECT_EQ (model.getValue(), "kept.wav");
    }
    model.setValueNormalised ({}, 0.9f);
    EXPECT_EQ (model.getValue(), "");
}

TEST (FileState, ListenerHearsChangesButNotAnUnchangedPath)
{
    ThreeFiles files;
    FileStateModel model ("", "NoiseProvider");
    model.setProvider (&files.provider);
    std::vector<int> kinds;
    auto listener =
        model.createValueAdapterListener (true,
                                          [&kinds] (ValueAdapter& adapter, StateUpdateContext context)
                                          {
                                              EXPECT_EQ (&adapter.getStateModel(), &adapter.getStateModel());
                                              kinds.push_back (context.getKind());
                                          });
    model.setValueIndex (1, {});
    model.setValueIndex (1, {});
    model.setValueIndex (1, StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (kinds, (std::vector<int>{ 1, 1, 5 }));

    listener.reset();
    model.setValueIndex (2, {});
    EXPECT_EQ (kinds.size(), 3u);
}

TEST (FileState, CloneIsAPlainTextLeafWithTheSamePath)
{
    FileStateModel model (":custom/a b.wav", "NoiseProvider");
    std::unique_ptr<StateModel> copy (model.clone());
    EXPECT_EQ (dynamic_cast<FileStateModel*> (copy.get()), nullptr);
    auto* leaf = dynamic_cast<SimpleStateModel<juce::String>*> (copy.get());
    ASSERT_NE (leaf, nullptr);
    EXPECT_EQ (leaf->getValue(), ":custom/a b.wav");
}
