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

bool WaveClipboard::storeWave (const std::vector<WavePoint>& points)
{
    m_points = points;
    m_hasWave = true;

    // The folder may not exist yet on a fresh account; a write into a missing folder fails.
    const auto written =
        m_file.getParentDirectory().createDirectory().wasOk() && WaveJson::writeJsonFile (m_points, m_file);

    m_lastSeenModificationTime = getFileModificationTimeMs (m_file);
    return written;
}

bool WaveClipboard::refresh()
{
    if (m_file.getFullPathName().isEmpty() || !m_file.existsAsFile())
    {
        m_hasWave = false;
        m_lastSeenModificationTime = 0;
        return false;
    }

    const auto modificationTime = getFileModificationTimeMs (m_file);

    if (modificationTime > m_lastSeenModificationTime)
    {
        m_lastSeenModificationTime = modificationTime;

        if (auto points = WaveJson::fromJsonText (m_file.loadFileAsString()))
        {
            m_points = std::move (*points);
            m_hasWave = true;
        }
        else
        {
            m_hasWave = false;
        }
    }

    return m_hasWave;
}
