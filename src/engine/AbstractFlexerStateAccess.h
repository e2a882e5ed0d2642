#pragma once

#include "core/Service.h"
#include "model/FlexerId.h"

class FactoryWaveProvider;
class WaveStateModel;

/** What the module processors read and change of the audio-side plug-in state beyond their own module state: the
    trigger settings, the auto-suspend stage, the selected section, the wave oscillator quality, the nine user waves
    with their targets, and the factory waves of the product context.

    Registered in the audio domain under "AbstractFlexerStateAccess". Changes go through the current modifiers of the
    state members, like every change made on the audio side. Audio thread: no allocation, no lock. */
class AbstractFlexerStateAccess : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractFlexerStateAccess)

    /** The lane a user wave is assigned to; a negative section index means none. */
    struct UserWaveTarget
    {
        std::int32_t flexerId = TimeFlexerId;
        std::int32_t localSectionIndex = -1;
        std::int32_t band = 1;
    };

    static constexpr int numUserWaves = 9;

    ~AbstractFlexerStateAccess() override = default;

    /** "triggerSmoothing": declick lanes and audio at triggers and wave switches. */
    virtual bool isTriggerSmoothingOn() const noexcept = 0;

    /** "autoSuspendLevel": 0 processing, 1 about to suspend, 2 suspended. */
    virtual int getAutoSuspendLevel() const noexcept = 0;

    /** "selectedSection": the lane the editor shows. */
    virtual SectionId getSelectedSection() const noexcept = 0;

    /** The live-analysis flag ("editorOpen" of the audio-side meta data): editor displays are fed only while it is
        set. */
    virtual bool isLiveAnalysisOn() const noexcept = 0;

    /** Toggles "triggerIndicator", which the editor flashes on every trigger of the selected lane. */
    virtual void toggleTriggerIndicator() noexcept = 0;

    /** The plug-in's wave oscillator quality (0, 1, 2), read by every oscillator at every block. */
    virtual const int& getWaveOscQuality() const noexcept = 0;

    /** The target of user wave `index` (0 to 8); none for any other index. */
    virtual UserWaveTarget getUserWaveTarget (int index) const noexcept = 0;

    /** The drawn wave of user wave `index` (0 to 8), or null for any other index. */
    virtual WaveStateModel* getUserWave (int index) noexcept = 0;

    /** Toggles the "triggerIndicator" of user wave `index`; nothing for an index outside 0 to 8. */
    virtual void toggleUserWaveTriggerIndicator (int index) noexcept = 0;

    /** The product context's factory waves, or null while there is no context. */
    virtual const FactoryWaveProvider* getFactoryWaves() const noexcept = 0;

    /** Whether the block may change what a save reads of the tree (the wave a MIDI note fires into a lane): not
        while a save or a program name reads it, when the block did not get the audio state's lock. Audio thread. */
    bool maySavedStateChange() const noexcept { return m_savedStateGate == nullptr || *m_savedStateGate; }
    /** The processor's flag of a block holding the audio state's lock; null: always. Set-up. */
    void setSavedStateGate (const bool* gate) noexcept { m_savedStateGate = gate; }

private:
    const bool* m_savedStateGate = nullptr;
};
