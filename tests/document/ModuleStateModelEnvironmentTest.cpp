#include "DocumentTestState.h"

#include <gtest/gtest.h>

namespace
{
/** Records the order in which an environment is applied, with each model's id and file provider at that moment. */
struct Recorder final : StateModelEnvironment
{
    struct Visit
    {
        juce::String name;
        int id;
        bool hadProvider;
    };

    void apply (StateModel& model, const juce::String& name, Context&) override
    {
        auto* file = dynamic_cast<FileStateModel*> (&model);
        visits.push_back ({ name, model.getId(), file != nullptr && file->getProvider() != nullptr });
    }

    std::vector<Visit> visits;
};
} // namespace

TEST (ModuleEnvironments, BindingNumbersInPreOrderThenAttachesProvidersThenRunsChainedEnvironments)
{
    FilePathManager manager;
    MultiSourceFilePathProvider noise ("NoiseProvider");
    manager.addProvider (noise);
    FilePathManagerEnvironment filePaths (manager);
    ModuleStateModelEnvironmentFactory factory (&filePaths);

    TestPluginState first, second;
    auto environment = factory.create ("PresetManager");
    auto recorder = std::make_unique<Recorder>();
    auto* log = recorder.get();
    environment->addOwnedEnvironment (std::move (recorder));
    visitStateModelEnvironments (*environment, first);

    EXPECT_EQ (environment->getTreeTargetProvider()->getName(), "PresetManager");
    ASSERT_FALSE (log->visits.empty());
    EXPECT_EQ (log->visits[0].id, 0);
    EXPECT_EQ (log->visits[1].name, "metaData");
    EXPECT_EQ (log->visits[2].name, "version"); // members follow their parent
    for (size_t i = 0; i < log->visits.size(); ++i)
        EXPECT_EQ (log->visits[i].id, (int) i);
    EXPECT_EQ (log->visits.back().name, "file");
    EXPECT_TRUE (log->visits.back().hadProvider);
    EXPECT_EQ (first.file.getProvider(), &noise);

    // A second tree of the same shape gets the same ids.
    auto other = factory.create ("ui");
    visitStateModelEnvironments (*other, second);
    EXPECT_EQ (second.file.getId(), first.file.getId());
    EXPECT_EQ (second.metaData.programName.getId(), first.metaData.programName.getId());
    EXPECT_EQ (first.gain.getDefaultChangeKind(), StateUpdateContext::noEnvironment);
}

TEST (ModuleEnvironments, ReplacedProviderReachesOnlyLaterVisits)
{
    FilePathManager manager;
    MultiSourceFilePathProvider oldProvider ("NoiseProvider"), newProvider ("NoiseProvider");
    manager.addProvider (oldProvider);
    FilePathManagerEnvironment filePaths (manager);
    ModuleStateModelEnvironmentFactory factory (&filePaths);

    TestPluginState earlier, later;
    auto first = factory.create ("Default");
    visitStateModelEnvironments (*first, earlier);
    manager.addProvider (newProvider);
    auto second = factory.create ("Default");
    visitStateModelEnvironments (*second, later);

    EXPECT_EQ (earlier.file.getProvider(), &oldProvider);
    EXPECT_EQ (later.file.getProvider(), &newProvider);
}
