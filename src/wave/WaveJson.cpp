#include "wave/WaveJson.h"

#include "core/BoundedInput.h"
#include "tables/WaveIdentifiers.h"

#include <algorithm>
#include <cstring>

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

/** A point from its three members as the JSON parser read them, or nothing when it is skipped. */
std::optional<WavePoint> readPointMembers (
    const juce::var& x, const juce::var& y, const juce::var& f, int waveSize, int index, juce::StringArray* messages)
{
    const auto skipped = [&] (const juce::String& why) -> std::optional<WavePoint>
    {
        note (messages, "Point " + juce::String (index + 1) + " skipped: " + why);
        return std::nullopt;
    };

    if (! isInteger (x) || (int) x < 0 || (int) x > waveSize)
        return skipped ("x is not an integer from 0 to " + juce::String (waveSize));

    if (! isNumber (y))
        return skipped ("y is not a number");

    const auto value = (float) (double) y;

    if (! (std::abs (value) <= 1.0f))
        return skipped ("y is outside -1 to 1");

    if (! isInteger (f) || (int) f < WavePoint::soft || (int) f > WavePoint::hard)
        return skipped ("f is not an integer from 1 to 3");

    auto position = (int) x;

    if (waveSize != WavePoint::waveSize)
    {
        // Below 2^32: x never exceeds waveSize and waveSize never exceeds 65536.
        const auto scaled = (juce::uint32) position * (juce::uint32) WavePoint::waveSize / (juce::uint32) waveSize;
        position = (int) std::min (scaled, (juce::uint32) WavePoint::waveSize);
    }

    return WavePoint{ position, value, (int) f };
}

std::optional<WavePoint> readPoint (const juce::var& element, int waveSize, int index, juce::StringArray* messages)
{
    if (! element.isObject())
    {
        note (messages, "Point " + juce::String (index + 1) + " skipped: not an object");
        return std::nullopt;
    }

    return readPointMembers (element[Keys::x], element[Keys::y], element[Keys::factor], waveSize, index, messages);
}

/** Reads wave text laid out as the writer lays it out (the embedded factory waves, every file this program wrote)
    straight into points, without building the JSON objects: the members in the writer's order, each once, ASCII
    white space, numbers as JUCE's parser reads them, every point usable, nothing after the object. Anything else
    gives nothing, and the text then goes the general way (parser, then fromJson), which reads it and tells what it
    skips or refuses; whatever this reads, that way reads to the same points without a message. */
class PlainWaveReader
{
public:
    PlainWaveReader (const char* text, size_t size)
        : m_at (text)
        , m_end (text + size)
    {
    }

    std::optional<std::vector<WavePoint>> read()
    {
        juce::var version, waveSizeValue;

        if (! symbol ('{') || ! member (Keys::version) || ! number (version) || ! symbol (',')
            || ! member (Keys::waveSize) || ! number (waveSizeValue) || ! symbol (',') || ! member (Keys::points)
            || ! symbol ('['))
            return std::nullopt;

        if (! isInteger (version) || (int) version != formatVersion || ! isInteger (waveSizeValue)
            || (int) waveSizeValue < 1 || (int) waveSizeValue > largestWaveSize)
            return std::nullopt;

        const auto waveSize = (int) waveSizeValue;
        std::vector<WavePoint> points;
        skipSpace();

        if (m_at < m_end && *m_at == ']')
            ++m_at;
        else
        {
            for (;;)
            {
                juce::var x, y, f;

                if ((int) points.size() >= WaveJson::maxPoints || ! symbol ('{') || ! member (Keys::x) || ! number (x)
                    || ! symbol (',') || ! member (Keys::y) || ! number (y) || ! symbol (',') || ! member (Keys::factor)
                    || ! number (f) || ! symbol ('}'))
                    return std::nullopt;

                const auto point = readPointMembers (x, y, f, waveSize, (int) points.size(), nullptr);

                if (! point)
                    return std::nullopt;

                points.push_back (*point);
                skipSpace();

                if (m_at < m_end && *m_at == ',')
                {
                    ++m_at;
                    continue;
                }

                if (! symbol (']'))
                    return std::nullopt;

                break;
            }
        }

        if (! symbol ('}'))
            return std::nullopt;

        skipSpace();

        if (m_at != m_end)
            return std::nullopt;

        std::stable_sort (points.begin(),
                          points.end(),
                          [] (const WavePoint& a, const WavePoint& b) { return a.x < b.x; });
        return points;
    }

private:
    static bool isDigit (char c) { return c >= '0' && c <= '9'; }

    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool symbol (char c)
    {
        skipSpace();

        if (m_at >= m_end || *m_at != c)
            return false;

        ++m_at;
        return true;
    }

    /** A member's name (without escapes) and its colon. */
    bool member (const char* name)
    {
        if (! symbol ('"'))
            return false;

        const auto length = std::strlen (name);

        if ((size_t) (m_end - m_at) < length + 1 || std::memcmp (m_at, name, length) != 0 || m_at[length] != '"')
            return false;

        m_at += length + 1;
        return symbol (':');
    }

    /** A number as JUCE's parser reads it: digits alone as an integer (short enough never to reach 32 bits), with a
        fraction or an exponent as its double reader reads them, a minus sign right before it. */
    bool number (juce::var& value)
    {
        skipSpace();
        const auto negative = m_at < m_end && *m_at == '-';
        const auto* start = m_at + (negative ? 1 : 0);
        auto* digitsEnd = start;

        while (digitsEnd < m_end && isDigit (*digitsEnd))
            ++digitsEnd;

        const auto digits = digitsEnd - start;

        if (digits < 1 || digits > 9 || digitsEnd >= m_end)
            return false;

        if (*digitsEnd != '.' && *digitsEnd != 'e' && *digitsEnd != 'E')
        {
            int whole = 0;

            for (const auto* c = start; c < digitsEnd; ++c)
                whole = whole * 10 + (*c - '0');

            value = negative ? -whole : whole;
            m_at = digitsEnd;
            return true;
        }

        // The fraction's digits, then at most a short exponent, and the end is within the text: the double reader
        // stops at the first character that is none of these.
        auto* numberEnd = digitsEnd;

        while (numberEnd < m_end && (isDigit (*numberEnd) || *numberEnd == '.'))
            ++numberEnd;

        if (numberEnd < m_end && (*numberEnd == 'e' || *numberEnd == 'E'))
        {
            ++numberEnd;

            if (numberEnd < m_end && (*numberEnd == '+' || *numberEnd == '-'))
                ++numberEnd;

            const auto* exponent = numberEnd;

            while (numberEnd < m_end && isDigit (*numberEnd))
                ++numberEnd;

            if (numberEnd - exponent > 3)
                return false;
        }

        if (numberEnd >= m_end
            || (*numberEnd != ',' && *numberEnd != '}' && *numberEnd != ' ' && *numberEnd != '\r' && *numberEnd != '\n'
                && *numberEnd != '\t'))
            return false;

        juce::CharPointer_UTF8 reading (start);
        const auto read = juce::CharacterFunctions::readDoubleValue (reading);
        const auto* readEnd = reading.getAddress();

        if (readEnd <= start || readEnd > numberEnd)
            return false;

        value = negative ? -read : read;
        m_at = readEnd;
        return true;
    }

    const char* m_at;
    const char* m_end;
};
} // namespace

namespace WaveJson
{
juce::var toJson (const std::vector<WavePoint>& points)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) points.size());

    for (const auto& point : points)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty (Keys::x, point.x);
        object->setProperty (Keys::y, (double) point.y);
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

    if (! json.isObject())
        return rejected ("the content is not a JSON object");

    const auto& version = json[Keys::version];

    if (! isInteger (version) || (int) version != formatVersion)
        return rejected ("\"version\" is not 1");

    const auto& waveSizeValue = json[Keys::waveSize];

    if (! isInteger (waveSizeValue) || (int) waveSizeValue < 1 || (int) waveSizeValue > largestWaveSize)
        return rejected ("\"waveSize\" is not an integer from 1 to 65536");

    const auto* elements = json[Keys::points].getArray();

    if (elements == nullptr)
        return rejected ("\"points\" is not an array");

    const auto waveSize = (int) waveSizeValue;
    const auto examined = std::min (elements->size(), maxPoints);

    if (elements->size() > maxPoints)
        note (messages,
              "Only the first " + juce::String (maxPoints) + " of " + juce::String (elements->size())
                  + " points were read");

    std::vector<WavePoint> points;
    points.reserve ((size_t) examined);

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
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    if ((juce::int64) size <= maxTextBytes)
        if (auto points = PlainWaveReader (bytes, size).read())
            return points;

    juce::var json;

    if (! parseText (text, json, messages))
        return std::nullopt;

    return fromJson (json, messages);
}
} // namespace WaveJson
