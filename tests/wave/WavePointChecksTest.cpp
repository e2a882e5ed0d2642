#include "wave/WavePointChecks.h"

#include <gtest/gtest.h>

#include <limits>

TEST (WavePointChecks, SoundPointsPassUnchanged)
{
    std::vector<WavePoint> points{ { 0, -1.0f, 1 }, { 0, 1.0f, 3 }, { 4096, 0.5f, 2 }, { 8192, -1.0f, 3 } };
    const auto before = points;
    EXPECT_TRUE (WavePointChecks::repair (points).isEmpty());
    EXPECT_EQ (points, before);
}

TEST (WavePointChecks, RepairsEachKindOfFaultWithAMessage)
{
    struct Case
    {
        WavePoint in;
        WavePoint out;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { { -5, 0.0f, 1 }, { 0, 0.0f, 1 } },  { { 9000, 0.0f, 1 }, { 8192, 0.0f, 1 } },
        { { 10, 1.5f, 1 }, { 10, 1.0f, 1 } }, { { 10, -7.0f, 1 }, { 10, -1.0f, 1 } },
        { { 10, nan, 1 }, { 10, 0.0f, 1 } },  { { 10, 0.0f, 0 }, { 10, 0.0f, 1 } },
        { { 10, 0.0f, 4 }, { 10, 0.0f, 3 } },
    };

    for (const auto& c : cases)
    {
        std::vector<WavePoint> points{ c.in };
        EXPECT_EQ (WavePointChecks::repair (points).size(), 1) << c.in.x << " " << c.in.y << " " << c.in.factor;
        EXPECT_EQ (points.front(), c.out) << c.in.x << " " << c.in.y << " " << c.in.factor;
    }
}

TEST (WavePointChecks, KeepsAtMostTheLimitAndReportsDisorder)
{
    std::vector<WavePoint> many ((size_t)WavePointChecks::maxPoints + 20, WavePoint{ 100, 0.0f, 1 });
    many.front().x = 7;
    EXPECT_EQ (WavePointChecks::repair (many).size(), 1);
    EXPECT_EQ (many.size(), (size_t)WavePointChecks::maxPoints);
    EXPECT_EQ (many.front().x, 7); // the first ones are kept

    std::vector<WavePoint> unordered{ { 100, 0.0f, 1 }, { 50, 0.0f, 1 } };
    const auto messages = WavePointChecks::repair (unordered);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("order"));
}
