#pragma once

#include "core/JuceHeaders.h"
#include "wave/WaveStateModel.h"

/** The wave clipboard of one plug-in instance, shared with every other instance of the user
    through one wave file ("Brellinox/WaveClipboard.json" in the user application data folder).

    A copy stores the wave here and writes the file; a paste first refreshes, which reads the
    file only when it is newer than what this instance last wrote or read. So a copy in one
    instance reaches every other instance at its next paste, and no instance reads back its
    own write. No file locks: the file is always replaced whole. Message thread.
*/
class WaveClipboard
{
public:
    /** A clipboard on the user's shared clipboard file. */
    WaveClipboard();

    /** A clipboard on the given file (tests and tools). */
    explicit WaveClipboard (juce::File file);

    /** The copy command: takes the wave's content (without its selection) and writes the wave
        to the clipboard file, creating the file's folder when needed. False when the file could
        not be written; the wave is then still on this instance's clipboard.
    */
    bool storeWave (const WaveStateModel& wave);

    /** Before a paste: re-reads the file when it is newer than last seen. True when the
        clipboard holds a wave; false when there is no file, a folder in its place, or a file
        that is not a wave (a bad file is not read again until it changes). A copy whose file
        could not be written stays on this instance's clipboard until another instance's newer
        file replaces it.
    */
    bool refresh();

    bool hasWave() const noexcept { return m_hasWave; }

    /** The clipboard wave as this instance knows it (check hasWave first). */
    const WaveStateModel& getWave() const noexcept { return m_wave; }

    const juce::File& getFile() const noexcept { return m_file; }

    /** The file's modification time (ms) when this instance last wrote or read it; 0 at first. */
    juce::int64 getLastSeenModificationTime() const noexcept { return m_lastSeenModificationTime; }

    /** The user's shared clipboard file. */
    static juce::File getDefaultFile();

private:
    juce::File m_file;
    juce::int64 m_lastSeenModificationTime = 0;
    bool m_hasWave = false;
    /** The last copy could not be written: it lives only here. */
    bool m_unwritten = false;
    WaveStateModel m_wave;

    JUCE_DECLARE_NON_COPYABLE (WaveClipboard)
};
