#include "ModuleStateTestSupport.h"
#include "engine/NoiseFlexerNoiseDefinition.h"

using namespace ModuleStateTest;

TEST (NoiseFlexerState, NewBandEncodesItsDefaultsWithoutTheNoiseDefinition)
{
    auto state = makeModule<NoiseFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "NoiseState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 },
                      { "string", "file", "1 NOISE/1 Basic/0 Off 0.generated" },
                      { "bool", "isMono", true },
                      { "SectionEnvState", "volume", {} },
                      { "SectionEnvState", "pitch", {} },
                      { "float", "gain", (double) 0.8f },
                      { "bool", "solo", false },
                      { "float", "hpCutoff", (double) 0.254f },
                      { "float", "lpCutoff", 1.0 } });
}

TEST (NoiseFlexerState, VolumeFollowerHoldsLongerAndResetsToIt)
{
    NoiseFlexerBandState band;
    EXPECT_EQ (band.volume.envelopeFollower.hold.getValue(), 0.2f);
    EXPECT_EQ (band.volume.envelopeFollower.hold.getDefaultValue(), 0.2f);
    EXPECT_EQ (band.pitch.envelopeFollower.hold.getValue(), 0.0f);
    EXPECT_EQ (band.file.getProviderId(), "NoiseFilePathProviderId");
    EXPECT_EQ (band.noiseDefinition.getValue(), nullptr);
}

TEST (NoiseFlexerState, ValueTexts)
{
    NoiseFlexerBandState band;
    EXPECT_EQ (band.gain.getValueText(), "0.00dB");
    EXPECT_EQ (band.hpCutoff.getValueText(), "120Hz");
    EXPECT_EQ (band.lpCutoff.getValueText(), "21.1kHz");
    EXPECT_EQ (textOf (band.gain, 0.0f), "-48.0dB");
    EXPECT_EQ (textOf (band.gain, 0.75f), "-3.00dB");
    EXPECT_EQ (textOf (band.gain, 1.0f), "12.0dB");
    EXPECT_EQ (textOf (band.hpCutoff, 0.0f), "20.6Hz");
    EXPECT_EQ (textOf (band.hpCutoff, 1.0f), "21.1kHz");
    EXPECT_EQ (textOf (band.hpCutoff, 0.7f), "2.64kHz");

    // The low-pass never reads below the high-pass.
    band.hpCutoff.set (0.5f);
    EXPECT_EQ (textOf (band.lpCutoff, 0.3f), "659Hz");
    EXPECT_EQ (textOf (band.lpCutoff, 0.9f), "10.5kHz");
    band.hpCutoff.set (0.0f);
    EXPECT_NE (textOf (band.lpCutoff, 0.3f), "659Hz");
}

TEST (NoiseFlexerState, FileTextsAreKeptVerbatimAndDefinitionsAreNeverDecoded)
{
    auto source = makeModule<NoiseFlexerState>();
    source->bands[Defs::Band::mid].file.set ("../../outside/of/library.wav");

    auto target = makeModule<NoiseFlexerState>();
    auto definition = std::make_shared<const NoiseFlexerNoiseDefinition>();
    target->bands[Defs::Band::mid].noiseDefinition.set (definition);

    EXPECT_TRUE (decodeInto (encode (*source), *target).isEmpty());
    EXPECT_EQ (target->bands[Defs::Band::mid].file.getValue(), "../../outside/of/library.wav");
    EXPECT_EQ (target->bands[Defs::Band::mid].noiseDefinition.getValue(), definition);

    auto withoutFile = encode (*source);
    auto band = bandOf (withoutFile, 0);
    band.removeChild (child (band, "file"), nullptr);
    auto other = makeModule<NoiseFlexerState>();
    const auto messages = decodeInto (withoutFile, *other);
    EXPECT_EQ (messages.size(), 1);
    EXPECT_EQ (other->bands[Defs::Band::low].file.getValue(), "1 NOISE/1 Basic/0 Off 0.generated");
}

TEST (NoiseFlexerState, DefinitionsMoveByPointerAndAlwaysBroadcast)
{
    NoiseFlexerBandState band;
    int broadcasts = 0;
    StateUpdateContext last;
    auto listener = band.noiseDefinition.createFunctionListener (
        [&] (StateUpdateContext context)
        {
            ++broadcasts;
            last = context;
        });

    auto definition = std::make_shared<const NoiseFlexerNoiseDefinition>();
    band.noiseDefinition.set (definition);
    band.noiseDefinition.set (definition);
    EXPECT_EQ (broadcasts, 2);
    EXPECT_TRUE (last.isNoDirty());

    std::unique_ptr<StateModel> clone (band.clone());
    auto* copy = dynamic_cast<NoiseFlexerBandState*> (clone.get());
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->noiseDefinition.getValue(), definition);
}

TEST (NoiseFlexerState, StoredPathsResolveOnlyInsideTheLibraryFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("noises");
    NoiseFlexerBandState band;
    EXPECT_TRUE (band.file.resolveInside (folder).has_value());
    band.file.set ("/etc/passwd");
    EXPECT_FALSE (band.file.resolveInside (folder).has_value());
    EXPECT_EQ (band.file.getValue(), "/etc/passwd");
}

TEST (NoiseFlexerState, TheRecordingModifierPassesOnlyNewDefinitionsOnAsHandOversThatMarkNothingDirty)
{
    // Stands in for an edit road: records what reaches it and applies it, as the user-edit dispatcher does.
    struct Receiver final : StateModelModificationReceiver
    {
        void receive (StateUpdateContext,
                      StateModelModifier&,
                      std::shared_ptr<StateModelModification>,
                      std::shared_ptr<StateModelModification>) override
        {
        }

        void receiveSimple (StateUpdateContext context,
                            StateModelModifier& modifier,
                            const SimpleModificationValue& value) override
        {
            contexts.push_back (context.word);
            modifier.getModel().getDirectModifier()->setValue (value, context);
        }

        void receiveNotify (StateUpdateContext, StateModelModifier&) override {}
        ZoneContext* getZoneContext() override { return &LocalZoneContext::getInstance(); }

        std::vector<std::uint32_t> contexts;
    };

    NoiseFlexerBandState band;
    band.noiseDefinition.setDefaultChangeKind (StateUpdateContext::userEdit);
    auto receiver = std::make_shared<Receiver>();
    band.noiseDefinition.installModifier (
        band.noiseDefinition.createModificationModifier ({ receiver, nullptr, false, true }));

    const auto definition = std::make_shared<const NoiseFlexerNoiseDefinition>();
    const auto forced = StateUpdateContext::make (StateUpdateContext::forced).withFlags (0x010000u);
    struct Case
    {
        const char* name;
        std::shared_ptr<const NoiseFlexerNoiseDefinition> value;
        StateUpdateContext context;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        // A load's forced change goes on as a user-zone change that applies even to an older document.
        { "forced", definition, forced, { 0x010000u | 0x040000u | 0x020000u | 0x0600u | 3u } },
        { "the object already held", definition, forced, {} },
        { "kind 0 takes the default kind", nullptr, StateUpdateContext(), { 0x020000u | 3u } },
        { "nothing again", nullptr, StateUpdateContext(), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        receiver->contexts.clear();
        band.noiseDefinition.set (c.value, c.context);
        EXPECT_EQ (receiver->contexts, c.expected);
        EXPECT_EQ (band.noiseDefinition.getValue(), c.value);
    }
    band.noiseDefinition.installModifier (nullptr);
}
