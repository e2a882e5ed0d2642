#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "model/UserWaveStateModel.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

namespace
{
FlexerLfoState& volumeLfo (PluginState& state, Defs::Band band)
{
    return state.getFlexerState (VolumeFlexerId)->getBandState (band)->getSection (0)->lfo;
}
} // namespace

// A user wave stored for the Volume lane of the high band (as the strip's user button stores it), then fired by its
// MIDI note through the host's MIDI: the audio side plays the slot's wave and names the slot as the selected button.
TEST (UserWaveMidiSwitch, ANoteOnSwitchesTheAssignedLaneToTheSlotsWave)
{
    ProductTestInstance instance;
    auto& message = instance.message();
    ProductTestInstance::showOnly (message, VolumeFlexerId);
    auto& user = message.userWaves.get (2);
    WaveStateModel stored;
    stored.setPointValues ({ { 0, 0.25f, WavePoint::soft } });
    StateUpdateContext context;
    user.waveStateModel.getWaveModifier().assign (stored, context);
    user.targetedWaveStatus.set ({ VolumeFlexerId, 0, Defs::Band::high });
    instance.run (512);

    const auto before = volumeLfo (instance.audio(), Defs::Band::high).wave.getPointValues();
    ASSERT_NE (before, stored.getPointValues());

    // With the switch off a note changes nothing.
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100), 10); // D#: the third slot
    instance.run (512, note);
    EXPECT_EQ (volumeLfo (instance.audio(), Defs::Band::high).wave.getPointValues(), before);

    message.fireWavesViaMidi.set (true);
    instance.run (512);
    instance.run (512, note);
    auto& lfo = volumeLfo (instance.audio(), Defs::Band::high);
    EXPECT_EQ (lfo.wave.getPointValues(), stored.getPointValues());
    EXPECT_EQ (lfo.selectedWaveButton.getValue(), (SelectedWaveId{ 0, 2 }));
    EXPECT_EQ (volumeLfo (instance.audio(), Defs::Band::mid).wave.getPointValues(),
               volumeLfo (message, Defs::Band::mid).wave.getPointValues())
        << "other bands keep their waves";

    // The message side (which the editor's strip follows) learns the switch from the audio side.
    instance.processor->timerCallback();
    EXPECT_EQ (volumeLfo (message, Defs::Band::high).selectedWaveButton.getValue(), (SelectedWaveId{ 0, 2 }));
    EXPECT_EQ (volumeLfo (message, Defs::Band::high).wave.getPointValues(), stored.getPointValues());
}
