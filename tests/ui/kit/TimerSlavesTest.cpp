#include "support/ui/KitTestEditor.h"

#include <gtest/gtest.h>

namespace
{
struct RecordingSlave : TimerSlave
{
    RecordingSlave (const ServiceProvider& sp, std::vector<juce::String>& log, juce::String name)
        : TimerSlave (sp)
        , m_log (log)
        , m_name (std::move (name))
    {
    }

    void tick() override
    {
        m_log.push_back (m_name);
        if (onTick)
            onTick();
    }

    std::function<void()> onTick;
    std::vector<juce::String>& m_log;
    juce::String m_name;
};
} // namespace

TEST (TimerSlaves, TickInRegistrationOrderAndStopWhenDestroyed)
{
    KitTestEditor editor;
    std::vector<juce::String> log;
    RecordingSlave a (editor.provider, log, "a");
    auto b = std::make_unique<RecordingSlave> (editor.provider, log, "b");
    editor.timerSlaves->tickAll();
    b.reset();
    editor.timerSlaves->tickAll();
    EXPECT_EQ (log, (std::vector<juce::String>{ "a", "b", "a" }));
}

TEST (TimerSlaves, SlavesMadeOrDestroyedInsideATickKeepTheWalkValid)
{
    KitTestEditor editor;
    std::vector<juce::String> log;
    auto first = std::make_unique<RecordingSlave> (editor.provider, log, "first");
    auto second = std::make_unique<RecordingSlave> (editor.provider, log, "second");
    auto third = std::make_unique<RecordingSlave> (editor.provider, log, "third");
    std::unique_ptr<RecordingSlave> late;

    first->onTick = [&]
    {
        second.reset();
        if (late == nullptr)
            late = std::make_unique<RecordingSlave> (editor.provider, log, "late");
    };
    editor.timerSlaves->tickAll();
    EXPECT_EQ (log, (std::vector<juce::String>{ "first", "third" })) << "the removed slave is skipped";

    log.clear();
    editor.timerSlaves->tickAll();
    EXPECT_EQ (log, (std::vector<juce::String>{ "first", "third", "late" }));
}
