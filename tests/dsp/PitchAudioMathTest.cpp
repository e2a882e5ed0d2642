#include <gtest/gtest.h>

#include "dsp/FilterAudioMath.h"
#include "dsp/PitchAudioMath.h"
#include "dsp/WaveAudioMath.h"

TEST (PitchAudioMath, NoteTableIsEqualTemperedFromNoteZero)
{
    const PitchAudioMath pitch;
    EXPECT_FLOAT_EQ (pitch.getNoteFrequency (0), 8.175798915643707f);
    EXPECT_NEAR (pitch.getNoteFrequency (69), 440.0f, 1e-3f);      // A4
    EXPECT_NEAR (pitch.getNoteFrequency (16), 20.6017223f, 1e-5f); // the lowest frequency of the filter laws
    EXPECT_NEAR (pitch.getNoteFrequency (127), 12543.854f, 1e-2f);
    EXPECT_EQ (pitch.getNoteFrequency (-5), pitch.getNoteFrequency (0));
    EXPECT_EQ (pitch.getNoteFrequency (500), pitch.getNoteFrequency (127));
}

TEST (PerRateServices, FollowTheSampleRate)
{
    FilterAudioMath filter (44100.0);
    WaveAudioMath wave (44100.0);
    EXPECT_DOUBLE_EQ (filter.getW0(), 20.60172230705437 * 3.141592653589793 / 44100.0);
    EXPECT_DOUBLE_EQ (wave.getTableStep(), 8192.0 / 44100.0);

    filter.sampleRateChanged (96000.0);
    wave.sampleRateChanged (96000.0);
    EXPECT_DOUBLE_EQ (filter.getHalfW0(), 0.5 * 20.60172230705437 * 3.141592653589793 / 96000.0);
    EXPECT_DOUBLE_EQ (wave.getTableStep(), 8192.0 / 96000.0);
}
