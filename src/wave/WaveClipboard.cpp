#include "wave/WaveClipboard.h"

#include "tables/WaveIdentifiers.h"
#include "wave/FileModificationTime.h"
#include "wave/WaveJson.h"

WaveClipboard::WaveClipboard()
    : WaveClipboard (getDefaultFile())
{
}

WaveClipboard::WaveClipboard (juce::File file)
    : m_file (std::move (file))
{
}

juce::File WaveClipboard::getDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (WaveIdentifiers::getWaveClipboardPath());
}

bool WaveClipboard::storeWave (const WaveStateModel& wave)
{
    StateUpdateContext context;
    m_wave.getCurrentModifier()->assign (wave, context);
    m_wave.getWaveModifier().setSelection (nullptr, {});
    m_hasWave = true;

    // The folder may not exist yet on a fresh account; a write into a missing folder fails.
    const auto written = m_file.getParentDirectory().createDirectory().wasOk() && wave.writeJsonFile (m_file);

    m_lastSeenModificationTime = getFileModificationTimeMs (m_file);
    m_unwritten = ! written;
    return written;
}

bool WaveClipboard::refresh()
{
    if (m_file.getFullPathName().isEmpty() || !m_file.existsAsFile())
    {
        if (m_unwritten)
            return m_hasWave;
        m_hasWave = false;
        m_lastSeenModificationTime = 0;
        return false;
    }

    const auto modificationTime = getFileModificationTimeMs (m_file);

    if (modificationTime > m_lastSeenModificationTime)
    {
        m_lastSeenModificationTime = modificationTime;
        m_unwritten = false;

        // The file is shared with every instance and any program: it is read with the size cap and parsed behind
        // the nesting bound, and a refused file means an empty clipboard (it is never deleted).
        juce::StringArray messages;
        std::unique_ptr<WaveStateModel> wave;

        if (const auto text = WaveJson::readFileText (m_file, &messages))
            wave = WaveStateModel::fromJsonText (*text, &messages);

        if (wave != nullptr)
        {
            StateUpdateContext context;
            m_wave.getCurrentModifier()->assign (*wave, context);
            m_hasWave = true;
        }
        else
        {
            juce::Logger::writeToLog ("Wave clipboard " + m_file.getFullPathName()
                                      + " not read: " + messages.joinIntoString ("; "));
            m_hasWave = false;
        }
    }

    return m_hasWave;
}
