#include "wave/WaveJson.h"
#include "wave/FactoryWaveLibraries.h"
#include "wave/WaveStateModel.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
std::vector<WavePoint> readOrFail (const juce::String& text)
{
    auto points = WaveJson::fromJsonText (text);
    EXPECT_TRUE (points.has_value()) << text;
    return points.value_or (std::vector<WavePoint>{});
}

juce::String waveText (const juce::String& waveSize, const juce::String& points, const juce::String& version = "1")
{
    return "{\"version\": " + version + ", \"waveSize\": " + waveSize + ", \"points\": [" + points + "]}";
}

juce::String point (const juce::String& x, const juce::String& y, const juce::String& f)
{
    return "{\"x\": " + x + ", \"y\": " + y + ", \"f\": " + f + "}";
}
} // namespace

TEST (WaveJson, WritesTheFileByteExactWithCrLfLines)
{
    const std::vector<WavePoint> points{ { 0, 0.5f, 1 }, { 4096, -1.0f, 3 } };
    const juce::String expected = "{\r\n"
                                  "  \"version\": 1,\r\n"
                                  "  \"waveSize\": 8192,\r\n"
                                  "  \"points\": [\r\n"
                                  "    {\r\n"
                                  "      \"x\": 0,\r\n"
                                  "      \"y\": 0.5,\r\n"
                                  "      \"f\": 1\r\n"
                                  "    },\r\n"
                                  "    {\r\n"
                                  "      \"x\": 4096,\r\n"
                                  "      \"y\": -1.0,\r\n"
                                  "      \"f\": 3\r\n"
                                  "    }\r\n"
                                  "  ]\r\n"
                                  "}";

    juce::TemporaryFile temporary (".json");
    ASSERT_TRUE (WaveJson::writeJsonFile (points, temporary.getFile()));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (temporary.getFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);
    EXPECT_EQ (bytes.getSize(), (size_t) expected.getNumBytesAsUTF8()); // no byte-order mark

    EXPECT_EQ (readOrFail (bytes.toString()), points);
}

TEST (WaveJson, EmptyWaveRoundTripsAsAWaveWithoutPoints)
{
    const auto text = WaveJson::toJsonText ({});
    EXPECT_TRUE (text.contains ("\"points\": []"));

    const auto points = WaveJson::fromJsonText (text);
    ASSERT_TRUE (points.has_value());
    EXPECT_TRUE (points->empty());
}

TEST (WaveJson, RejectsDocumentsThatAreNotWaves)
{
    const juce::String rejected[] = {
        "not json at all",
        "[1, 2, 3]",
        waveText ("8192", point ("0", "0", "1"), "1.0"),
        waveText ("8192", point ("0", "0", "1"), "2"),
        "{\"waveSize\": 8192, \"points\": []}",
        waveText ("0", ""),
        waveText ("65537", ""),
        waveText ("100.0", ""),
        "{\"version\": 1, \"waveSize\": 8192}",
        "{\"version\": 1, \"waveSize\": 8192, \"points\": {}}",
    };

    for (const auto& text : rejected)
    {
        juce::StringArray messages;
        EXPECT_FALSE (WaveJson::fromJsonText (text, &messages).has_value()) << text;
        EXPECT_FALSE (messages.isEmpty()) << text;
    }
}

TEST (WaveJson, RescalesPositionsToTheModelsSteps)
{
    struct Case
    {
        const char* waveSize;
        const char* x;
        int expected;
    };

    const Case cases[] = {
        { "100", "50", 4096 },  { "100", "33", 2703 }, // 2703.36 truncated
        { "100", "100", 8192 }, { "65536", "65535", 8191 }, { "65536", "65536", 8192 },
        { "1", "1", 8192 },     { "8192", "8192", 8192 },
    };

    for (const auto& c : cases)
    {
        const auto points = readOrFail (waveText (c.waveSize, point (c.x, "0", "1")));
        ASSERT_EQ (points.size(), 1u) << c.waveSize << " " << c.x;
        EXPECT_EQ (points[0].x, c.expected) << c.waveSize << " " << c.x;
    }

    EXPECT_TRUE (readOrFail (waveText ("100", point ("101", "0", "1"))).empty());
}

TEST (WaveJson, SkipsPointsThatFailTheirChecks)
{
    struct Case
    {
        const char* x;
        const char* y;
        const char* f;
        bool taken;
        float y32;
    };

    const Case cases[] = {
        { "100", "0.25", "2", true, 0.25f },
        { "100", "1", "1", true, 1.0f },            // an integer y is a number
        { "100", "-1.00000001", "1", true, -1.0f }, // rounds to the float -1
        { "100", "-1.0000001", "1", false, 0.0f },  // rounds below -1
        { "100", "1.001", "1", false, 0.0f },
        { "100.0", "0", "1", false, 0.0f }, // x written with a fraction
        { "-1", "0", "1", false, 0.0f },
        { "100", "\"0.5\"", "1", false, 0.0f }, // y as text
        { "100", "0", "0", false, 0.0f },
        { "100", "0", "4", false, 0.0f },
        { "100", "0", "2.0", false, 0.0f },
        { "4294967296", "0", "1", false, 0.0f }, // a 64-bit integer is no position
    };

    for (const auto& c : cases)
    {
        juce::StringArray messages;
        const auto points = WaveJson::fromJsonText (waveText ("8192", point (c.x, c.y, c.f)), &messages);
        ASSERT_TRUE (points.has_value()) << c.x << " " << c.y << " " << c.f;
        EXPECT_EQ (points->size(), c.taken ? 1u : 0u) << c.x << " " << c.y << " " << c.f;
        EXPECT_EQ (messages.isEmpty(), c.taken) << c.x << " " << c.y << " " << c.f;

        if (c.taken && ! points->empty())
        {
            EXPECT_EQ (points->front().y, c.y32);
        }
    }

    // A bad element does not cost the good ones around it.
    const auto mixed = readOrFail (
        waveText ("8192", point ("1", "0", "1") + ", 17, " + point ("2", "0", "9") + ", " + point ("3", "0.5", "3")));
    EXPECT_EQ (mixed, (std::vector<WavePoint>{ { 1, 0.0f, 1 }, { 3, 0.5f, 3 } }));
}

TEST (WaveJson, ExaminesOnlyTheFirstFiveHundredElements)
{
    juce::StringArray valid, invalid;

    for (int i = 0; i < 600; ++i)
    {
        valid.add (point (juce::String (i), "0", "1"));
        invalid.add (point (juce::String (i), "2", "1"));
    }

    EXPECT_EQ (readOrFail (waveText ("8192", valid.joinIntoString (","))).size(), 500u);

    // The first 500 are all bad: the valid ones behind them are never looked at.
    juce::StringArray badThenGood;

    for (int i = 0; i < 500; ++i)
        badThenGood.add (invalid[i]);

    for (int i = 0; i < 50; ++i)
        badThenGood.add (valid[i]);

    EXPECT_TRUE (readOrFail (waveText ("8192", badThenGood.joinIntoString (","))).empty());
}

TEST (WaveJson, OrdersPointsByPositionKeepingFileOrderForEqualPositions)
{
    const auto points = readOrFail (
        waveText ("8192", point ("100", "0.5", "1") + "," + point ("0", "0", "1") + "," + point ("100", "-0.5", "2")));

    const std::vector<WavePoint> expected{ { 0, 0.0f, 1 }, { 100, 0.5f, 1 }, { 100, -0.5f, 2 } };
    EXPECT_EQ (points, expected);
}

TEST (WaveJson, IgnoresUnknownKeysAndKeyOrder)
{
    const auto points = readOrFail (
        "{\"points\": [{\"f\": 2, \"extra\": true, \"y\": 0.5, \"x\": 7}], \"comment\": \"hi\", \"waveSize\": 8192, "
        "\"version\": 1}");
    EXPECT_EQ (points, (std::vector<WavePoint>{ { 7, 0.5f, 2 } }));
}

TEST (WaveJson, WriteFailureLeavesNoFileAndReportsFalse)
{
    const auto folder = juce::File::createTempFile ("missing-folder");
    const auto file = folder.getChildFile ("inside").getChildFile ("Wave.json");
    EXPECT_FALSE (WaveJson::writeJsonFile ({ { 0, 0.0f, 1 } }, file));
    EXPECT_FALSE (file.exists());
}

// The text bounds never refuse a wave the format can hold: 500 points at their widest (five-digit positions, y with
// every digit a double prints) stay far below the cap, while deep or oversized texts are refused with a reason.
TEST (WaveJson, TextBoundsKeepEveryRealWaveAndRefuseDeepOrOversizedTexts)
{
    std::vector<WavePoint> widest;
    for (int i = 0; i < WaveJson::maxPoints; ++i)
        widest.push_back ({ 8192 - i, -0.123456789f * (float) (i % 7 + 1) / 7.0f, 1 + i % 3 });
    const auto text = WaveJson::toJsonText (widest);
    EXPECT_LT ((juce::int64) text.getNumBytesAsUTF8() * 4, WaveJson::maxTextBytes);
    ASSERT_TRUE (WaveJson::fromJsonText (text).has_value());

    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason;
    };
    const Case refused[] = {
        { "200,000 brackets", juce::String::repeatedString ("[", 200000), "nests deeper" },
        { "a wave nested inside 17 arrays",
          juce::String::repeatedString ("[", 17) + text + juce::String::repeatedString ("]", 17),
          "nests deeper" },
        { "a wave padded past the cap",
          text + juce::String::repeatedString (" ", (int) WaveJson::maxTextBytes),
          "larger than" },
    };
    for (const auto& c : refused)
    {
        juce::StringArray messages;
        EXPECT_FALSE (WaveJson::fromJsonText (c.text, &messages).has_value()) << c.name;
        EXPECT_EQ (WaveStateModel::fromJsonText (c.text), nullptr) << c.name;
        EXPECT_TRUE (messages.joinIntoString ("\n").contains (c.reason))
            << c.name << ": " << messages.joinIntoString ("\n");
    }
}

// Texts laid out as the writer lays them out are read without building their JSON objects; whatever the text, the
// points and the messages must be those of the parser's reading (parseText, then fromJson). The cases are the forms
// a number, a space, a member or the end may take, each near the writer's layout, and every embedded factory wave.
TEST (WaveJson, TheWritersLayoutReadsAsTheParserReadsEveryText)
{
    const auto layout = [] (const juce::String& y, const juce::String& x = "4096", const juce::String& f = "2")
    { return waveText ("8192", point ("0", "0.25", "1") + ", " + point (x, y, f)); };

    const juce::String texts[] = {
        layout ("0.300048828125"),
        layout ("-1.0"),
        layout ("1"),
        layout ("-1"),
        layout ("-0"),
        layout ("5E-1"),
        layout ("1e-3"),
        layout ("0.1e+1"),
        layout ("-2.5e-1"),
        layout ("1."),
        layout ("0.99999999999999999999999"),
        layout ("1.00000001"),
        layout ("1.0001"),
        layout ("- 0.5"),
        layout ("0.5", "007"),
        layout ("0.5", "-0"),
        layout ("0.5", "8192"),
        layout ("0.5", "8193"),
        layout ("0.5", "4096.0"),
        layout ("0.5", "4e3"),
        layout ("0.5", "2147483647"),
        layout ("0.5", "2147483648"),
        layout ("0.5", "99999999999999999999"),
        layout ("0.5", "4096", "3"),
        layout ("0.5", "4096", "4"),
        layout ("0.5", "4096", "2.0"),
        layout ("0.5e123456789012"),
        layout ("0.5.5"),
        layout ("0.5x"),
        waveText ("100", point ("33", "0.5", "1") + "," + point ("100", "1", "3")),
        waveText ("65536", point ("65536", "0.5", "1")),
        waveText ("8192", point ("9", "0.5", "1") + "," + point ("9", "-0.5", "2") + "," + point ("1", "0", "3")),
        waveText ("8192", ""),
        waveText ("8192", " "),
        waveText ("8192", point ("0", "0", "1") + ","),
        waveText ("8192", point ("0", "0", "1"), "2"),
        waveText ("0", point ("0", "0", "1")),
        "{\"version\": 1, \"waveSize\": 8192, \"points\": [{\"x\": 1, \"y\": 0.5, \"f\": 1, \"x\": 2}]}",
        "{\"version\": 1, \"waveSize\": 8192, \"points\": [{\"x\": 1, \"f\": 1, \"y\": 0.5}]}",
        "{\"version\": 1, \"waveSize\": 8192, \"points\": [{\"x\": 1, \"y\": 0.5, \"f\": 1}], \"version\": 2}",
        "{\"version\": 1, \"waveSize\": 8192, \"points\": [{\"\\u0078\": 1, \"y\": 0.5, \"f\": 1}]}",
        "{'version': 1, 'waveSize': 8192, 'points': []}",
        waveText ("8192", point ("1", "0.5", "1")) + " trailing words",
        waveText ("8192", point ("1", "0.5", "1")) + "\r\n\t ",
        " \r\n\t" + waveText ("8192", point ("1", "0.5", "1")),
        waveText ("8192", point ("1", "0.5", "1")).replace (" ", "\v"),
        waveText ("8192", point ("1", "0.5", "1")).replace (" ", "\r\n    "),
        waveText ("8192", point ("1", "0.5", "1")).replace (" ", ""),
        waveText ("8192", point ("1", "0.5", "1")).dropLastCharacters (1),
        waveText ("8192", point ("1", "0.5", "1")).dropLastCharacters (2),
        waveText ("8192", point ("1", "0.5", "1")).replace ("0.5", "0.5 "),
        "{\"version\": 1, \"waveSize\": 8192, \"points\": [[1, 0.5, 1]]}",
        "{\"version\": 1, \"waveSize\": 8192, \"points\": [{\"x\": 1, \"y\": \"0.5\", \"f\": 1}]}",
        "{\"version\": 1, \"waveSize\": 8192, \"points\": [{\"x\": 1, \"y\": null, \"f\": 1}]}",
        "{\"version\": 1, \"waveSize\": 8192}",
        "{}",
        "",
    };

    const auto expectParsersReading = [] (const juce::String& text, const juce::String& name)
    {
        juce::StringArray quick, parsed;
        const auto read = WaveJson::fromJsonText (text, &quick);
        juce::var json;
        const auto expected = WaveJson::parseText (text, json, &parsed) ? WaveJson::fromJson (json, &parsed)
                                                                        : std::optional<std::vector<WavePoint>>{};
        EXPECT_EQ (read, expected) << name;
        EXPECT_EQ (quick, parsed) << name;
    };

    for (const auto& text : texts)
        expectParsersReading (text, text);

    // 500 points read, a 501st makes the parser's reading tell that only the first 500 were.
    std::vector<WavePoint> many;
    for (int i = 0; i <= WaveJson::maxPoints; ++i)
        many.push_back ({ i, 0.5f, 1 });
    expectParsersReading (WaveJson::toJsonText (many), "501 points");
    many.pop_back();
    expectParsersReading (WaveJson::toJsonText (many), "500 points");

    std::set<const BinaryObject*> factoryWaves;
    for (int flexerId = 0; flexerId < FactoryWaveModules::numModules; ++flexerId)
        for (int section = 0; section < FactoryWaveModules::find (flexerId)->numSections; ++section)
            for (const auto& config : FactoryWaveModules::createLibrary (flexerId, section))
                for (const auto& entry : config.entries)
                    if (entry.resource != nullptr && factoryWaves.insert (entry.resource).second)
                        expectParsersReading (juce::String::fromUTF8 (entry.resource->data, entry.resource->size),
                                              entry.resource->name);
    EXPECT_GT (factoryWaves.size(), 500u);
}
