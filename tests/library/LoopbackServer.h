#pragma once

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

/** The library service's loopback stand-in (tests/library/loopback_server.py) on a free port of 127.0.0.1, started
    with the object and stopped with it. What it answers is the scenario (a JSON object, rewritten by `setScenario`
    and read again by the server for every request); what it received is its log, one decoded request per entry. */
class LoopbackServer
{
public:
    explicit LoopbackServer (const juce::var& scenario = juce::var (new juce::DynamicObject()))
    {
        setScenario (scenario);
        const auto ready = m_folder.folder.getChildFile ("port");
        juce::StringArray command{ "python3", KESTRELON_LOOPBACK_SERVER,   "--config", configFile().getFullPathName(),
                                   "--log",   logFile().getFullPathName(), "--ready",  ready.getFullPathName() };
        if (! m_process.start (command, 0))
            ADD_FAILURE() << "the loopback server did not start";
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        while (! ready.existsAsFile() && juce::Time::getMillisecondCounter() < end && m_process.isRunning())
            juce::Thread::sleep (10);
        m_port = ready.loadFileAsString().getIntValue();
        if (m_port <= 0)
            ADD_FAILURE() << "the loopback server gave no port";
    }

    ~LoopbackServer() { stop(); }

    void stop()
    {
        if (m_process.isRunning())
            m_process.kill();
        m_process.waitForProcessToFinish (5000);
    }

    bool isRunning() { return m_process.isRunning(); }

    void setScenario (const juce::var& scenario)
    {
        const auto temporary = m_folder.folder.getChildFile ("scenario.tmp");
        temporary.replaceWithText (juce::JSON::toString (scenario));
        temporary.moveFileTo (configFile());
    }

    juce::String origin() const { return "http://127.0.0.1:" + juce::String (m_port); }
    juce::String endpoint() const { return origin() + "/connect_2022/v1.py"; }
    const juce::File& folder() const noexcept { return m_folder.folder; }

    /** Every request received so far, in order. */
    std::vector<juce::var> log() const
    {
        std::vector<juce::var> entries;
        juce::StringArray lines;
        lines.addLines (logFile().loadFileAsString());
        for (const auto& line : lines)
            if (line.isNotEmpty())
                entries.push_back (juce::JSON::parse (line));
        return entries;
    }

    /** The decoded requests of one action, in order. */
    std::vector<juce::var> requests (const juce::String& action) const
    {
        std::vector<juce::var> found;
        for (const auto& entry : log())
            if (entry["request"]["action"].toString() == action)
                found.push_back (entry);
        return found;
    }

private:
    juce::File configFile() const { return m_folder.folder.getChildFile ("scenario.json"); }
    juce::File logFile() const { return m_folder.folder.getChildFile ("log.jsonl"); }

    TestSupport::ScratchFolder m_folder{ "kestrelon-loopback" };
    juce::ChildProcess m_process;
    int m_port = 0;
};
