#include "wave/WavePointChecks.h"

#include <cmath>

namespace WavePointChecks
{
juce::StringArray repair (std::vector<WavePoint>& points)
{
    juce::StringArray messages;

    if (points.size() > (size_t)maxPoints)
    {
        messages.add ("Wave has " + juce::String ((int)points.size()) + " points; only the first "
                      + juce::String (maxPoints) + " were kept");
        points.resize ((size_t)maxPoints);
    }

    int positions = 0, values = 0, factors = 0;
    bool ordered = true;

    for (size_t i = 0; i < points.size(); ++i)
    {
        auto& p = points[i];

        if (p.x < 0 || p.x > WavePoint::waveSize)
        {
            p.x = juce::jlimit (0, WavePoint::waveSize, p.x);
            ++positions;
        }

        if (std::isnan (p.y) || p.y < -1.0f || p.y > 1.0f)
        {
            p.y = std::isnan (p.y) ? 0.0f : juce::jlimit (-1.0f, 1.0f, p.y);
            ++values;
        }

        if (p.factor < WavePoint::soft || p.factor > WavePoint::hard)
        {
            p.factor = juce::jlimit (WavePoint::soft, WavePoint::hard, p.factor);
            ++factors;
        }

        if (i > 0 && p.x < points[i - 1].x)
            ordered = false;
    }

    if (positions > 0)
        messages.add (juce::String (positions) + " wave point positions were outside 0 to 8192 and were clamped");

    if (values > 0)
        messages.add (juce::String (values) + " wave point values were outside -1 to 1 and were clamped");

    if (factors > 0)
        messages.add (juce::String (factors) + " wave point corner types were outside 1 to 3 and were clamped");

    if (!ordered)
        messages.add ("Wave points were not in order and were sorted");

    return messages;
}
} // namespace WavePointChecks
