#pragma once

#include "core/JuceHeaders.h"
#include "state/StateUpdateContext.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class AbstractQuantification;
class DawParameterUpdateFactory;
class StateListener;
class StateModel;
class StateModelTreeTargetProvider;
class ValueAdapter;

/** One host parameter bound to one value of the plug-in state.

    The host's writes are stored atomically and posted to the audio side, where the update factory applies them at
    the next drain of the audio task queue (coalesced, and held back for a while after the user touched the value).
    User edits of the bound value reach the host as values inside change gestures. A placeholder ("X (Reserved)") is
    never connected and reports itself not automatable. */
class DawParameter : public juce::AudioProcessorParameterWithID
{
public:
    /** How long host writes wait after a user edit, in milliseconds. */
    static constexpr juce::uint32 holdOffMilliseconds = 1200;

    /** A parameter with the handler's index and full name; not connected until connectWith. */
    DawParameter (int index, const juce::String& name, DawParameterUpdateFactory* updateFactory);
    ~DawParameter() override;

    //==============================================================================
    /** The value the host sees, 0..1. Any thread, lock-free. */
    float getValue() const override;
    /** A host write: stored, and posted to the audio side while the parameter is sending. Any thread; allocates
        only when the task pool is empty. Non-finite values are ignored, others clamped to 0..1. */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    /** The name cut to at most that many characters; empty for a length of 0 or less. */
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    /** The normalised value with two decimals ("0.50"). */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    /** Reads what getText prints, clamped to 0..1; a text that is no number gives the current value. */
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;

    //==============================================================================
    /** Binds the parameter to a value (kind 1 continuous, 0 stepped; other kinds leave it unconnected). Host writes go
        to `value`; the state listener watches the model with the same id in the provider's tree when a provider is
        given (the message side, where the user edits), else `value` itself. Message thread, set-up. */
    void connectWith (const AbstractQuantification& quantification,
                      ValueAdapter& value,
                      StateModelTreeTargetProvider* targetProvider);

    /** A change of the bound value, reported to the host: kind 4 (this parameter's own write) is ignored; phase 1
        begins and phases 2 and 3 end a gesture; a value change outside a gesture gets a gesture of its own. Kind 5
        ends any hold-off, every other change starts one. Message thread. */
    void onUiChange (StateUpdateContext context, float value);

    /** A change of the bound value that the audio side made itself (kind 2: a MIDI note firing a user wave selects
        that wave's button), reported to the host where it is made: off the message thread JUCE's wrappers keep the
        value for their next block, so the report never stands in a host callback that a host thread taking the
        plug-in down may block. The message side then finds the value reported. On the message thread (the timer's
        drain while no audio runs) it is left to `onUiChange`. Thread that drains the audio queue; no allocation. */
    void onAudioSideChange (StateUpdateContext context, float value);

    /** Switches the exchange with the host on or off (band linking). Switching it back on reports the bound value
        in a gesture of its own when the host shows a different one. Message thread. */
    void setSending (bool shouldSend);
    /** Any thread. */
    bool isSending() const noexcept { return m_sending.load(); }

    /** The normalised value the host should show for the bound value, given the host's current value; 0 while
        unconnected. */
    float getSendValue (float hostValue) const;
    /** The normalised value the host would be sent for `value` (a value like the bound one, in another tree); 0
        while unconnected. */
    float getSendValueOf (const ValueAdapter& value) const;

    /** Writes the host's latest value into the bound state value (kind 4). Thread that drains the audio queue. */
    void applyHostValue();

    /** Writes the host's latest value into the message-side value that the parameter watches (kind 4, which is not
        echoed to the host nor sent to the audio side, where the posted write lands anyway), when that value does not
        stand for it yet and no user edit holds host writes back. So a document taken from the message side holds
        every host write made before. Only for parameters that watch another tree than the one they write. Message
        thread. Returns whether it wrote. */
    bool writeHostValueToWatched();

    /** After the restored document of `epoch` replaced the message-side state: the host value becomes the one that
        the watched value stands for, and the host is told, unless the host wrote during the restore (that write is
        newer, and the audio side applies it after the restored document). A value a restore from a host thread stored
        already is told only when `reportStored`: a host that reads every value back after its restore has it.
        Message thread. */
    void takeValueFromWatched (juce::uint32 epoch, bool reportStored);

    /** A host restore of `epoch` loaded its document on a host thread: the host value becomes the one that `restored`
        (this parameter's value in the loaded tree) stands for at once, so that the host reads the restored values
        right after its call, unless the host wrote during the restore. Nothing is posted, and nothing reported
        here: the message side tells the host when it takes the document (`takeValueFromWatched`). Any thread; no
        lock. */
    void takeRestoredValue (const ValueAdapter& restored, juce::uint32 epoch);

    /** The index the handler gave the parameter. */
    int getHandlerIndex() const noexcept { return m_index; }
    StateModel* getModel() const noexcept { return m_model; }
    bool isConnected() const noexcept { return (bool) m_receiver; }
    juce::uint32 getHoldOffUntil() const noexcept { return m_holdOffUntil.load(); }
    int getGestureCount() const noexcept { return m_gestureCount; }

    void setAutomatable (bool automatable) noexcept { m_automatable = automatable; }
    void setDefaultValue (float value) noexcept { m_defaultValue = value; }
    /** Sets the host-visible value without posting it anywhere (start-up). */
    void setValueSilently (float value) noexcept { storeValue (value); }

private:
    static std::uint64_t pack (float value, juce::uint32 epoch) noexcept;
    static float valueOf (std::uint64_t packed) noexcept;
    static juce::uint32 epochOf (std::uint64_t packed) noexcept { return (juce::uint32) (packed >> 32); }
    juce::uint32 currentEpoch() const noexcept;
    /** Whether the host wrote the value during the restore that is under way. */
    bool wroteDuringRestore() const noexcept;
    /** Stores a value that is no host write, keeping the epoch of the last one. */
    void storeValue (float value) noexcept;

    juce::uint32 now() const;
    void storeAndSend (float value);
    /** Tell the host's listeners of a gesture or a value. */
    void reportGestureBegin();
    void reportGestureEnd();
    void reportValue (float value);

    std::function<void (float)> m_receiver;
    std::function<float (float)> m_getSendValue;
    std::function<float (const ValueAdapter&)> m_sendValueOf;
    std::function<void (float)> m_watchedReceiver;
    std::unique_ptr<StateListener> m_uiListener;
    std::unique_ptr<StateListener> m_audioSideListener;
    StateModel* m_model = nullptr;
    int m_index;
    juce::String m_name;
    bool m_automatable = true;
    bool m_discrete = false;
    int m_numSteps = -1;
    // Read by host threads in setValue, written by the message thread (band linking).
    std::atomic<bool> m_sending{ true };
    int m_gestureCount = 0;
    // The value the host sees (low 32 bits, a float's bits) and the restore epoch it was written in (high 32 bits),
    // in one atomic so that a restore can tell a host write made during it from an older one.
    std::atomic<std::uint64_t> m_value{ 0 };
    float m_defaultValue = 0.0f;
    std::atomic<juce::uint32> m_holdOffUntil{ 0 };
    // Set when a restore from a host thread stored the host value before the message side took the document.
    std::atomic<bool> m_restoredValueUnreported{ false };
    DawParameterUpdateFactory* m_updateFactory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DawParameter)
};
