#include "wave/WaveStateModel.h"

#include "state/StateModelModification.h"
#include "state/ValueTreeCodec.h"
#include "state/ZoneContext.h"

#include <gtest/gtest.h>

namespace
{
using Points = WaveStateModel::Points;

Points makePoints (std::initializer_list<WavePoint> values)
{
    Points points;
    for (const auto& v : values)
        points.push_back (std::make_shared<WavePoint> (v));
    return points;
}

std::vector<WavePoint> valuesOf (const WaveStateModel& wave)
{
    return wave.getPointValues();
}

/** Counts the broadcasts of a wave and keeps their contexts. */
struct Recorder : StateModel::Broadcaster::Listener
{
    explicit Recorder (WaveStateModel& w)
        : wave (w)
    {
        wave.attach (this);
    }
    void stateChanged (StateUpdateContext context, StateModel&) override { contexts.push_back (context); }

    WaveStateModel& wave;
    std::vector<StateUpdateContext> contexts;
};
} // namespace

TEST (WaveStateModel, ANewWaveHasNoPointsAndNoSelection)
{
    WaveStateModel wave;
    EXPECT_TRUE (wave.getPoints().empty());
    EXPECT_EQ (wave.getData()->selection, nullptr);
    EXPECT_EQ (wave.getLogLimit(), 100);
    EXPECT_EQ (wave.getId(), -1);
    EXPECT_EQ (wave.getCurrentModifier(), wave.getDirectModifier());
}

TEST (WaveStateModel, SetPointsSortsStablyKeepsTheSelectionAndDoesNotNotify)
{
    WaveStateModel wave;
    Recorder recorder (wave);
    WaveSelectionData selection;
    selection.factors = { 2 };
    wave.getWaveModifier().setSelection (&selection, {});
    const auto selectionRecord = wave.getData()->selection;

    wave.setPoints (makePoints ({ { 100, 0.5f, 1 }, { 0, 0.0f, 1 }, { 100, -0.5f, 1 } }));
    EXPECT_EQ (valuesOf (wave), (std::vector<WavePoint>{ { 0, 0.0f, 1 }, { 100, 0.5f, 1 }, { 100, -0.5f, 1 } }));
    EXPECT_EQ (wave.getData()->selection, selectionRecord);

    wave.setData (std::make_shared<const WaveStateModel::Data> (wave.getPoints(), nullptr));
    EXPECT_EQ (wave.getData()->selection, nullptr);
    EXPECT_TRUE (recorder.contexts.empty());
}

TEST (WaveStateModel, AClonesChangesStayItsOwn)
{
    WaveStateModel wave;
    wave.setPoints (makePoints ({ { 0, 0.0f, 1 }, { 4096, 1.0f, 3 } }));
    std::unique_ptr<WaveStateModel> clone (static_cast<WaveStateModel*> (wave.clone()));

    EXPECT_EQ (clone->getData(), wave.getData());
    EXPECT_EQ (clone->getPoints()[1].get(), wave.getPoints()[1].get());

    const auto* before = wave.getPoints()[1].get();
    clone->getWaveModifier().replacePoint (clone->getPoints()[1].get(), { 4096, -1.0f, 3 }, {});
    EXPECT_EQ (wave.getPoints()[1].get(), before);
    EXPECT_EQ (wave.getPoints()[1]->y, 1.0f);
    EXPECT_EQ (clone->getPoints()[1]->y, -1.0f);
}

TEST (DirectWaveStateModelModifier, ReplacePointMakesANewPointOnlyWhenTheValueChanges)
{
    WaveStateModel wave;
    wave.setPoints (makePoints ({ { 0, 0.0f, 1 }, { 100, 0.5f, 1 }, { 200, 0.0f, 1 } }));
    Recorder recorder (wave);
    auto& modifier = wave.getWaveModifier();
    const auto oldRecord = wave.getData();
    const auto* middle = wave.getPoints()[1].get();

    EXPECT_EQ (modifier.replacePoint (middle, { 100, 0.5f, 1 }, StateUpdateContext::make (5)), middle);
    EXPECT_TRUE (recorder.contexts.empty());
    EXPECT_EQ (wave.getData(), oldRecord);

    const auto* changed = modifier.replacePoint (middle, { 100, 0.5f, 3 }, {});
    EXPECT_NE (changed, middle);
    EXPECT_EQ (wave.getPoints()[1].get(), changed);
    EXPECT_EQ (middle->factor, 1); // the old point is untouched and alive in the old record
    ASSERT_EQ (recorder.contexts.size(), 1u);
    EXPECT_EQ (recorder.contexts[0].getKind(), 1);

    // Moving past a neighbour puts the point at its new place.
    const auto* moved = modifier.replacePoint (changed, { 300, 0.5f, 3 }, StateUpdateContext::make (3));
    EXPECT_EQ (wave.getPoints().back().get(), moved);
    EXPECT_EQ (recorder.contexts.back().getKind(), 3);
}

TEST (DirectWaveStateModelModifier, InsertAndAddPlacePointsAmongEqualPositions)
{
    WaveStateModel wave;
    wave.setPoints (makePoints ({ { 0, 0.0f, 1 }, { 100, 0.1f, 1 }, { 100, 0.2f, 1 } }));
    auto& modifier = wave.getWaveModifier();

    const auto* second = wave.getPoints()[2].get();
    const auto* inserted = modifier.insertPoint (second, { 100, 0.9f, 2 }, {});
    EXPECT_EQ (wave.getPoints()[2].get(), inserted);
    EXPECT_EQ (wave.getPoints()[3].get(), second);

    const auto* added = modifier.addPoint (100, -0.9f, 3, {});
    EXPECT_EQ (wave.getPoints()[4].get(), added);

    const auto* appended = modifier.insertPoint (nullptr, { 50, 0.0f, 1 }, {});
    EXPECT_EQ (wave.getPoints()[1].get(), appended); // appended, then sorted into place
}

TEST (DirectWaveStateModelModifier, ReplacePointsDeleteSortAndClearNotifyAsDocumented)
{
    WaveStateModel wave;
    Recorder recorder (wave);
    auto& modifier = wave.getWaveModifier();

    modifier.sortPoints ([] (const WavePoint& a, const WavePoint& b) { return a.x < b.x; }, {});
    modifier.clear ({});
    EXPECT_TRUE (recorder.contexts.empty()); // nothing to sort or clear

    wave.setPoints (makePoints ({ { 0, 0.0f, 1 }, { 10, 0.5f, 1 } }));
    const std::vector<const WavePoint*> both{ wave.getPoints()[0].get(), wave.getPoints()[1].get() };
    const auto same = modifier.replacePoints (both, { *both[0], *both[1] }, {});
    EXPECT_EQ (same, both);
    EXPECT_EQ (recorder.contexts.size(), 1u); // notifies even without a change

    const auto result = modifier.replacePoints (both, { *both[0], { 10, -0.5f, 2 } }, {});
    EXPECT_EQ (result[0], both[0]);
    EXPECT_NE (result[1], both[1]);
    EXPECT_EQ (wave.getPoints()[1].get(), result[1]);

    modifier.deletePoint (wave.getPoints()[0].get(), {});
    modifier.deletePoint (wave.getPoints()[0].get(), {});
    EXPECT_TRUE (wave.getPoints().empty());
    EXPECT_EQ (recorder.contexts.size(), 4u);

    // A selection alone is cleared too; setting a selection never notifies.
    WaveSelectionData selection;
    modifier.setSelection (&selection, {});
    EXPECT_EQ (recorder.contexts.size(), 4u);
    modifier.clear ({});
    EXPECT_EQ (wave.getData()->selection, nullptr);
    EXPECT_EQ (recorder.contexts.size(), 5u);
}

TEST (DirectWaveStateModelModifier, SortPointsUsesTheGivenOrderWithoutResortingByPosition)
{
    WaveStateModel wave;
    wave.setPoints (makePoints ({ { 100, 0.1f, 1 }, { 100, 0.2f, 1 }, { 100, 0.3f, 1 } }));
    wave.getWaveModifier().sortPoints ([] (const WavePoint& a, const WavePoint& b) { return a.y > b.y; }, {});
    EXPECT_EQ (valuesOf (wave), (std::vector<WavePoint>{ { 100, 0.3f, 1 }, { 100, 0.2f, 1 }, { 100, 0.1f, 1 } }));
}

TEST (DirectWaveStateModelModifier, SetValueInstallsARecordAndPassesTheContextAsGiven)
{
    WaveStateModel wave;
    Recorder recorder (wave);
    auto record = std::make_shared<WaveStateModel::Data> (makePoints ({ { 5, 0.5f, 2 } }), nullptr);

    wave.getDirectModifier()->setValue (SimpleModificationValue (std::shared_ptr<void> (record)), {});
    EXPECT_EQ (wave.getData().get(), record.get());
    ASSERT_EQ (recorder.contexts.size(), 1u);
    EXPECT_EQ (recorder.contexts[0].getKind(), 0);

    // Assign shares the source's record and notifies with the default kind.
    WaveStateModel source;
    source.setPoints (makePoints ({ { 1, 0.0f, 1 } }));
    StateUpdateContext context;
    wave.getCurrentModifier()->assign (source, context);
    EXPECT_EQ (wave.getData(), source.getData());
    EXPECT_EQ (recorder.contexts.back().getKind(), 1);
}

TEST (WaveStateModel, DocumentLayoutAndRoundTrip)
{
    WaveStateModel wave;
    wave.setPoints (makePoints ({ { 0, -1.0f, 3 }, { 4096, 0.5f, 1 } }));

    ValueTreeTranscoderSettings settings;
    ValueTreeEncoder encoder (settings);
    const auto tree = encoder.encode (wave);

    EXPECT_EQ (tree.getType().toString(), "WaveStateModel");
    ASSERT_EQ (tree.getNumChildren(), 1);
    const auto points = tree.getChild (0);
    EXPECT_EQ (points.getType().toString(), "enumeration");
    EXPECT_EQ (points["id"].toString(), "points");
    ASSERT_EQ (points.getNumChildren(), 2);
    EXPECT_FALSE (tree.hasProperty ("version"));

    const auto first = points.getChild (0);
    EXPECT_EQ (first.getType().toString(), "Point");
    EXPECT_FALSE (first.hasProperty ("id"));
    const char* types[] = { "int", "float", "int" };
    const char* ids[] = { "x", "y", "factor" };
    ASSERT_EQ (first.getNumChildren(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (first.getChild (i).getType().toString(), types[i]);
        EXPECT_EQ (first.getChild (i)["id"].toString(), ids[i]);
    }
    EXPECT_EQ ((int)first.getChild (0)["value"], 0);
    EXPECT_EQ ((double)first.getChild (1)["value"], -1.0);
    EXPECT_EQ ((int)first.getChild (2)["value"], 3);

    WaveStateModel copy;
    ValueTreeDecoder decoder (settings);
    decoder.decode (tree, copy);
    EXPECT_EQ (valuesOf (copy), valuesOf (wave));
    EXPECT_TRUE (settings.getMessages().isEmpty());
    EXPECT_NE (copy.getPoints()[0].get(), wave.getPoints()[0].get()); // decoded points are new objects
}

TEST (WaveStateModel, DecodingSortsStablyRepairsFaultyPointsAndKeepsTheSelection)
{
    auto point = [] (int x, double y, int f)
    {
        juce::ValueTree p ("Point");
        p.appendChild (juce::ValueTree ("int", { { "id", "x" }, { "value", x } }), nullptr);
        p.appendChild (juce::ValueTree ("float", { { "id", "y" }, { "value", y } }), nullptr);
        p.appendChild (juce::ValueTree ("int", { { "id", "factor" }, { "value", f } }), nullptr);
        return p;
    };

    juce::ValueTree points ("enumeration", { { "id", "points" } });
    points.appendChild (point (100, 0.5, 1), nullptr);
    points.appendChild (point (0, 0.0, 1), nullptr);
    points.appendChild (point (100, -0.5, 1), nullptr);
    points.appendChild (point (9000, 7.0, 9), nullptr);
    juce::ValueTree tree ("WaveStateModel");
    tree.appendChild (points, nullptr);

    WaveStateModel wave;
    WaveSelectionData selection;
    wave.getWaveModifier().setSelection (&selection, {});
    const auto selectionRecord = wave.getData()->selection;

    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder decoder (settings);
    decoder.decode (tree, wave);

    EXPECT_EQ (valuesOf (wave),
               (std::vector<WavePoint>{ { 0, 0.0f, 1 }, { 100, 0.5f, 1 }, { 100, -0.5f, 1 }, { 8192, 1.0f, 3 } }));
    EXPECT_EQ (wave.getData()->selection, selectionRecord);
    EXPECT_FALSE (settings.getMessages().isEmpty()); // the repairs are reported
}

TEST (WaveStateModel, JsonThroughTheModel)
{
    auto wave = WaveStateModel::fromJsonText (
        "{\"version\": 1, \"waveSize\": 8192, \"points\": [{\"x\": 10, \"y\": 0.5, \"f\": 1}, {\"x\": 0, \"y\": 1, \"f\": 3}]}");
    ASSERT_NE (wave, nullptr);
    EXPECT_EQ (valuesOf (*wave), (std::vector<WavePoint>{ { 0, 1.0f, 3 }, { 10, 0.5f, 1 } }));
    EXPECT_EQ (WaveStateModel::fromJsonText ("{\"version\": 2}"), nullptr);

    const auto again = WaveStateModel::fromJson (wave->toJson());
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (valuesOf (*again), valuesOf (*wave));
}

TEST (WaveStateModel, CompressedWavesRoundTripAndBadStreamsChangeNothing)
{
    WaveStateModel wave;
    wave.setPoints (makePoints ({ { 0, -1.0f, 3 }, { 2048, 0.25f, 2 }, { 8192, 1.0f, 1 } }));
    const auto block = WaveStateModel::saveCompressed (wave);
    EXPECT_EQ ((unsigned char)block[0], 0x78); // a zlib header, not gzip

    WaveStateModel loaded;
    juce::MemoryInputStream in (block, false);
    WaveStateModel::loadCompressed (loaded, in);
    EXPECT_EQ (valuesOf (loaded), valuesOf (wave));

    WaveStateModel untouched;
    untouched.setPoints (makePoints ({ { 7, 0.0f, 1 } }));
    juce::MemoryInputStream junk ("not compressed at all", 21, false);
    WaveStateModel::loadCompressed (untouched, junk);
    EXPECT_EQ (valuesOf (untouched), (std::vector<WavePoint>{ { 7, 0.0f, 1 } }));
}
