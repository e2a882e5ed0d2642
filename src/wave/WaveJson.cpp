#include "wave/WaveJson.h"

#include "core/BoundedInput.h"
#include "tables/WaveIdentifiers.h"

#include <algorithm>

namespace
{
namespace Keys = WaveIdentifiers::Json;

constexpr int formatVersion = 1;
constexpr int largestWaveSize = 65536;
// The object, its points array and a point: anything a little deeper is still refused long before it matters.
constexpr int waveJsonMaxDepth = 16;

// JSON integers that fit 32 bits arrive as int; larger ones as int64 and numbers written
// with a fraction or an exponent as double. Only the first counts as an integer here.
bool isInteger (const juce::var& v)
{
    return v.isInt();
}

bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

void note (juce::StringArray* messages, const juce::String& text)
{
    if (messages != nullptr)
        messages->add (text);
}

std::optional<WavePoint> readPoint (const juce::var& element, int waveSize, int index, juce::StringArray* messages)
{
    const auto skipped = [&] (const juce::String& why) -> std::optional<WavePoint>
    {
        note (messages, "Point " + juce::String (index + 1) + " skipped: " + why);
        return std::nullopt;
    };

    if (!element.isObject())
        return skipped ("not an object");

    const auto& x = element[Keys::x];

    if (!isInteger (x) || (int)x < 0 || (int)x > waveSize)
        return skipped ("x is not an integer from 0 to " + juce::String (waveSize));

    const auto& y = element[Keys::y];

    if (!isNumber (y))
        return skipped ("y is not a number");

    const auto value = (float)(double)y;

    if (!(std::abs (value) <= 1.0f))
        return skipped ("y is outside -1 to 1");

    const auto& f = element[Keys::factor];

    if (!isInteger (f) || (int)f < WavePoint::soft || (int)f > WavePoint::hard)
        return skipped ("f is not an integer from 1 to 3");

    auto position = (int)x;

    if (waveSize != WavePoint::waveSize)
    {
        // Below 2^32: x never exceeds waveSize and waveSize never exceeds 65536.
        const auto scaled = (juce::uint32)position * (juce::uint32)WavePoint::waveSize / (juce::uint32)waveSize;
        position = (int)std::min (scaled, (juce::uint32)WavePoint::waveSize);
    }

    return WavePoint{ position, value, (int)f };
}
} // namespace

namespace WaveJson
{
juce::var toJson (const std::vector<WavePoint>& points)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int)points.size());

    for (const auto& point : points)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty (Keys::x, point.x);
        object->setProperty (Keys::y, (double)point.y);
        object->setProperty (Keys::factor, point.factor);
        list.add (juce::var (object));
    }

    auto* wave = new juce::DynamicObject();
    wave->setProperty (Keys::version, formatVersion);
    wave->setProperty (Keys::waveSize, WavePoint::waveSize);
    wave->setProperty (Keys::points, list);
    return juce::var (wave);
}

juce::String toJsonText (const std::vector<WavePoint>& points)
{
    return juce::JSON::toString (toJson (points), false);
}

bool writeJsonFile (const std::vector<WavePoint>& points, const juce::File& file)
{
    return file.replaceWithText (toJsonText (points), false, false, "\r\n");
}

std::optional<std::vector<WavePoint>> fromJson (const juce::var& json, juce::StringArray* messages)
{
    const auto rejected = [messages] (const juce::String& why) -> std::optional<std::vector<WavePoint>>
    {
        note (messages, "Not a wave: " + why);
        return std::nullopt;
    };

    if (!json.isObject())
        return rejected ("the content is not a JSON object");

    const auto& version = json[Keys::version];

    if (!isInteger (version) || (int)version != formatVersion)
        return rejected ("\"version\" is not 1");

    const auto& waveSizeValue = json[Keys::waveSize];

    if (!isInteger (waveSizeValue) || (int)waveSizeValue < 1 || (int)waveSizeValue > largestWaveSize)
        return rejected ("\"waveSize\" is not an integer from 1 to 65536");

    const auto* elements = json[Keys::points].getArray();

    if (elements == nullptr)
        return rejected ("\"points\" is not an array");

    const auto waveSize = (int)waveSizeValue;
    const auto examined = std::min (elements->size(), maxPoints);

    if (elements->size() > maxPoints)
        note (messages,
              "Only the first " + juce::String (maxPoints) + " of " + juce::String (elements->size())
                  + " points were read");

    std::vector<WavePoint> points;
    points.reserve ((size_t)examined);

    for (int i = 0; i < examined; ++i)
        if (auto point = readPoint (elements->getReference (i), waveSize, i, messages))
            points.push_back (*point);

    std::stable_sort (points.begin(), points.end(), [] (const WavePoint& a, const WavePoint& b) { return a.x < b.x; });
    return points;
}

bool parseText (const juce::String& text, juce::var& json, juce::StringArray* messages)
{
    json = juce::var();

    if ((juce::int64) text.getNumBytesAsUTF8() > maxTextBytes)
    {
        note (messages, "Not a wave: the text is larger than " + juce::String (maxTextBytes) + " bytes");
        return false;
    }

    // A wave nests three deep; the parser recurses per level, so a deep text must never reach it.
    const auto parsed = BoundedInput::parseJson (text, json, waveJsonMaxDepth);

    if (parsed.failed())
    {
        note (messages, "Not a wave: " + parsed.getErrorMessage());
        return false;
    }

    return true;
}

std::optional<juce::String> readFileText (const juce::File& file, juce::StringArray* messages)
{
    juce::String text;
    const auto outcome = BoundedInput::readTextFile (file, maxTextBytes, text);

    if (outcome != BoundedInput::ReadOutcome::ok)
    {
        note (messages, BoundedInput::describe (outcome, file));
        return std::nullopt;
    }

    return text;
}

std::optional<std::vector<WavePoint>> fromJsonText (const juce::String& text, juce::StringArray* messages)
{
    juce::var json;

    if (! parseText (text, json, messages))
        return std::nullopt;

    return fromJson (json, messages);
}
} // namespace WaveJson
