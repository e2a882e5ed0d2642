#pragma once

#include "document/PluginStateTransmitter.h"
#include "model/FlexerId.h"

#include <functional>
#include <memory>

class StateModel;
class PluginState;

/** The product's document transmitter. Two steps of the document road differ from the base:
    - after the consistency check, a document loaded for the preset manager keeps the live MIDI settings and the live
      constant-base-latency switch;
    - a load whose source carries a QuickPresetService replaces only that module of the live state (a quick preset,
      or the removal of a module from the chain) and adjusts the module order, the selected section and the user
      waves around it.
    Registered as "PluginStateTransmitter" in the shared domain. Thread of the load (message thread, or the host's
    thread on restore). */
class KestrelonStateTransmitter : public PluginStateTransmitter
{
public:
    /** Turns a load into a quick-preset load; registered under "QuickPresetService" in the shared domain of a child
        registry that belongs to one load source only. */
    class QuickPresetService : public Service
    {
    public:
        KESTRELON_SERVICE_IDENTIFIER (QuickPresetService)

        /** The module whose state is replaced. */
        std::int32_t flexerId = TimeFlexerId;
        /** Stored in the module's "loadedPerFlexerPresetHash". */
        juce::String presetHash;
        /** Stored in the module's "perFlexerPresetName". */
        juce::String presetName;
        /** Select the module's main section after loading. */
        bool selectSection = false;
        /** The load removes the module from the chain. */
        bool removeFromChain = false;
    };

    /** Applies a quick preset where root updates are applied: moves one module state of the loaded state into the
        live one and completes the module order, the selection and the user-wave targets. */
    class QuickPresetTransfer
    {
    public:
        explicit QuickPresetTransfer (const QuickPresetService& service);

        void operator() (const StateUpdateContext& context, StateModel& loaded, StateModel& live) const;

    private:
        // Plain values only: the audio side's copy of the root update then fits the function's own storage, and
        // letting it go there frees nothing.
        std::int32_t m_flexerId;
        bool m_selectSection;
        bool m_removeFromChain;
    };

    using PluginStateTransmitter::PluginStateTransmitter;

    /** A source whose child registry carries the quick-preset marker, for `loadAndTransmit`. The bytes stay the
        caller's. */
    static Source makeQuickPresetSource (const void* data, int size, std::unique_ptr<QuickPresetService> service);

protected:
    /** The base check, then, for a preset-manager load, the live "midi" and "useConstantBaseLatency" go into the
        loaded state. */
    void checkConsistency (TransmitTarget& target, Result& result) override;
    /** A quick-preset root update when the load source carries a QuickPresetService; the base's otherwise. */
    void transmit (TransmitTarget& target, Result& result) override;
};
