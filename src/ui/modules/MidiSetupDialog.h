#pragma once

#include "ui/kit/dialogs/Dialog.h"

class DialogInfoAttachment;
class MidiState;
class SelectControl;
class ServiceProvider;
class UiFactory;

/** Chooses where the notes that retrigger the LFOs come from (the host or a MIDI input device) and, for a device,
    the channel; the choices go straight into the plug-in state. One "Done" button, no result of its own. The info
    text names the modules that use MIDI triggering. Message thread. */
class MidiSetupDialogKestrelon : public ButtonRowDialog, public DialogCallbackHandler<int>
{
public:
    /** `triggeredModules`: display names of the modules retriggered by MIDI, in catalogue order. */
    MidiSetupDialogKestrelon (const juce::StringArray& deviceNames,
                              MidiState& midiState,
                              const juce::StringArray& triggeredModules,
                              bool midiWaveSwitching);
    ~MidiSetupDialogKestrelon() override;

    /** The dialog as the editor opens it, not yet shown: the MIDI inputs present now, the modules whose LFO
        sections MIDI retriggers now (and "MIDI Wave Switching" while notes switch waves), the plug-in state's MIDI
        settings, and the info panel beside it. Null when the editor's dialogs or plug-in state are missing. */
    static MidiSetupDialogKestrelon* create (const ServiceProvider& provider);
    /** `create` through the editor's UI factory: its dialog set-up hook is applied to the info panel and the
        dialog. */
    static MidiSetupDialogKestrelon* create (UiFactory& factory);

    using DialogCallbackHandler<int>::open;
    void open() { DialogCallbackHandler<int>::open ({}); }
    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void fit() override;
    void onButton (ClickControl* button, int index) override;

    SelectControl* getDeviceSelector() const noexcept { return m_deviceSelector; }
    SelectControl* getChannelSelector() const noexcept { return m_channelSelector; }
    RegionClickControl* getInfoBlock() const noexcept { return m_infoBlock; }
    /** The info panel beside the dialog; null when the dialog was made without it. */
    DialogInfoAttachment* getInfoAttachment() const noexcept { return m_infoAttachment; }
    /** The module list of the info text: the names joined with ", ", or a single space. */
    static juce::String listOfUsers (const juce::StringArray& triggeredModules, bool midiWaveSwitching);

private:
    /** A menu of the module editors' control factory (no module, no step arrows) in the selector row. */
    SelectControl* addSelector (ValueAdapter& adapter, const juce::String& caption, const juce::String& tip, int x);

    RegionClickControl* m_promptBlock = nullptr;
    Box* m_selectorBox = nullptr;
    RegionClickControl* m_infoBlock = nullptr;
    SelectControl* m_deviceSelector = nullptr;
    SelectControl* m_channelSelector = nullptr;
    juce::StringArray m_deviceNames;
    MidiState& m_midiState;
    juce::String m_users;
    DialogInfoAttachment* m_infoAttachment = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
