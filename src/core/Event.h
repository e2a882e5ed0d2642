#pragma once

#include "core/JuceHeaders.h"

/** A small message identified by an integer id, copied by value into pooled dispatch tasks. Any thread. */
class Event
{
public:
    /** The kinds of event, as carried in kind. */
    enum Kind : int
    {
        actionKind = 1,
        intKind = 2,
        stringKind = 3
    };

    Event (int kindToUse, int idToUse) noexcept
        : kind (kindToUse)
        , id (idToUse)
    {
    }

    virtual ~Event() = default;

    virtual int getIntValue() const { return 0; }
    virtual bool getBoolValue() const { return false; }
    virtual int getSecondIntValue() const { return 0; }
    virtual juce::String getStringValue() const { return {}; }

    int kind;
    int id;
};

/** An event that carries nothing but its id. */
class ActionEvent : public Event
{
public:
    explicit ActionEvent (int idToUse = 0) noexcept
        : Event (actionKind, idToUse)
    {
    }

    /** Takes over the kind and id of any event. */
    void copyFrom (const Event& other)
    {
        kind = other.kind;
        id = other.id;
    }
};

/** An event that carries two integers and a flag. */
class IntEvent : public Event
{
public:
    explicit IntEvent (int idToUse = 0,
                       int intValueToUse = 0,
                       int secondIntValueToUse = 0,
                       bool boolValueToUse = false) noexcept
        : Event (intKind, idToUse)
        , intValue (intValueToUse)
        , secondIntValue (secondIntValueToUse)
        , boolValue (boolValueToUse)
    {
    }

    int getIntValue() const override { return intValue; }
    bool getBoolValue() const override { return boolValue; }
    int getSecondIntValue() const override { return secondIntValue; }

    void copyFrom (const Event& other)
    {
        kind = other.kind;
        id = other.id;
        intValue = other.getIntValue();
        secondIntValue = other.getSecondIntValue();
        boolValue = other.getBoolValue();
    }

    int intValue;
    int secondIntValue;
    bool boolValue;
};

/** An event that carries a text, shared rather than copied. */
class StringEvent : public Event
{
public:
    explicit StringEvent (int idToUse = 0, juce::String textToUse = {})
        : Event (stringKind, idToUse)
        , text (std::move (textToUse))
    {
    }

    juce::String getStringValue() const override { return text; }

    void copyFrom (const Event& other)
    {
        kind = other.kind;
        id = other.id;
        text = other.getStringValue();
    }

    juce::String text;
};

/** The event ids of this system. */
namespace EventIds
{
inline constexpr int statusText = 1;
inline constexpr int errorText = 2;
inline constexpr int processorReleased = 3;
inline constexpr int processorPrepared = 4;
inline constexpr int playbackStopped = 5;
inline constexpr int playbackStarted = 6;
inline constexpr int audioTrigger = 7;
inline constexpr int updateCheckFinished = 8;
inline constexpr int raiseNotification = 9;
inline constexpr int clearNotification = 10;
inline constexpr int triggerAction = 11;
} // namespace EventIds
