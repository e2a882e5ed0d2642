#include "ui/modules/MidiSetupDialog.h"

#include "engine/AbstractMidiPortsProcessor.h"
#include "model/FlexerLookups.h"
#include "model/MidiState.h"
#include "model/PluginState.h"
#include "ui/editor/NotificationDisplay.h"
#include "ui/factory/UiFactory.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

namespace MidiSetupDialogDetail
{
constexpr int selectorWidth = 150;
constexpr int selectorHeight = 46;
constexpr int selectorGap = 10;
constexpr int infoGap = 3;
constexpr int infoWidth = 292;
} // namespace MidiSetupDialogDetail

MidiSetupDialogKestrelon::MidiSetupDialogKestrelon (const juce::StringArray& deviceNames,
                                                    MidiState& midiState,
                                                    const juce::StringArray& triggeredModules,
                                                    bool midiWaveSwitching)
    : ButtonRowDialog (476, 300, texts().dialogMidiSetupTitle.value, juce::StringArray ("Done"))
    , DialogCallbackHandler<int> (static_cast<AbstractDialog&> (*this))
    , m_deviceNames (deviceNames)
    , m_midiState (midiState)
    , m_users (listOfUsers (triggeredModules, midiWaveSwitching))
{
}

MidiSetupDialogKestrelon::~MidiSetupDialogKestrelon()
{
    m_listeners.clear();
}

MidiSetupDialogKestrelon* MidiSetupDialogKestrelon::create (const ServiceProvider& provider)
{
    using namespace MidiSetupDialogDetail;
    auto* dialogs = provider.findService<Dialogs> (ServiceDomain::editor);
    auto* state = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::editor));
    if (dialogs == nullptr || state == nullptr)
        return nullptr;
    juce::StringArray devices;
    if (auto* ports = provider.findService<AbstractMidiPortsProcessor> (ServiceDomain::audio))
        devices = ports->getMidiInDeviceNames();
    const auto triggered = getFlexerNames (NotificationDisplay::collectTriggeredModules (*state, true));
    auto* dialog = dialogs->createDialog<MidiSetupDialogKestrelon> (devices,
                                                                    state->midi,
                                                                    triggered,
                                                                    state->fireWavesViaMidi.getValue());
    auto* info = new DialogInfoAttachment (*dialog, infoGap, infoWidth, texts().kestrelonDialogMidiSetupInfoText.value);
    info->m_linkHandler = dialog->m_linkHandler;
    dialog->m_infoAttachment = info;
    return dialog;
}

MidiSetupDialogKestrelon* MidiSetupDialogKestrelon::create (UiFactory& factory)
{
    auto* dialog = create (factory.getServiceProvider());
    if (dialog == nullptr)
        return nullptr;
    if (auto* info = dialog->getInfoAttachment())
        factory.setUpDialog (*info);
    factory.setUpDialog (*dialog);
    return dialog;
}

juce::String MidiSetupDialogKestrelon::listOfUsers (const juce::StringArray& triggeredModules, bool midiWaveSwitching)
{
    auto names = triggeredModules;
    if (midiWaveSwitching)
        names.add ("MIDI Wave Switching");
    return names.isEmpty() ? juce::String (" ") : names.joinIntoString (", ");
}

SelectControl* MidiSetupDialogKestrelon::addSelector (ValueAdapter& adapter,
                                                      const juce::String& caption,
                                                      const juce::String& tip,
                                                      int x)
{
    using namespace MidiSetupDialogDetail;
    // The module editors' menu, without a module and without the step arrows.
    FlexerControlFactory factory (*TitleDialog::m_provider, NoFlexerId, static_cast<Defs::Band> (3), m_selectorBox);
    factory.withStepButtons = false;
    return factory.addMenu ({ x, 0, selectorWidth, selectorHeight }, Corners{ 3.0f, true, true, true, true }, adapter, caption, tip);
}

void MidiSetupDialogKestrelon::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    using namespace MidiSetupDialogDetail;
    ButtonRowDialog::createUi (serviceProvider, parent);
    m_promptBlock = addText (texts().dialogMidiSetupPrompt.value);

    m_selectorBox = new Box (serviceProvider, {});
    m_selectorBox->setBounds (0, 0, 2 * selectorWidth + selectorGap, selectorHeight);
    m_content->addAndMakeVisible (m_selectorBox);

    m_deviceSelector = addSelector (m_midiState.inDevice, "MIDI Port", texts().dialogMidiSetupDevice.value, 0);
    {
        MenuBuilder builder (serviceProvider, {});
        builder.addSectionHeader ("DIRECT FROM DAW").addItem ("Direct From DAW", 1);
        if (! m_deviceNames.isEmpty())
        {
            builder.addSectionHeader ("MIDI DEVICES");
            for (int i = 0; i < m_deviceNames.size(); ++i)
                builder.addItem (m_deviceNames[i], i + 2);
        }
        std::unordered_map<int, juce::String> extraTexts;
        for (int value = m_deviceNames.size() + 1; value < MidiState::numDeviceValues; ++value)
            extraTexts[value] = "Device " + juce::String (value);
        m_deviceSelector->setMenu (builder.takeMenu(), extraTexts);
    }

    m_channelSelector = addSelector (m_midiState.inChannel,
                                     "Channels",
                                     texts().dialogMidiSetupChannel.value,
                                     selectorWidth + selectorGap);
    {
        MenuBuilder builder (serviceProvider, {});
        builder.addSectionHeader ("ALL CHANNELS").addItem ("All Channels", 1).addSectionHeader ("ONE CHANNEL ONLY");
        for (int channel = 1; channel <= 16; ++channel)
            builder.addItem ("Channel " + juce::String (channel), channel + 1);
        m_channelSelector->setMenu (builder.takeMenu());
    }

    // Without a device the channel choice means nothing: it looks inactive and cannot be opened.
    m_listeners.push_back (m_midiState.inDevice.createValueAdapterListener (
        true,
        [this] (ValueAdapter& device, StateUpdateContext)
        {
            const auto active = device.getValueIndex() != 0;
            if (auto* value = m_channelSelector->findPart (PartKeys::VALUE))
                value->setAlpha (active ? 1.0f : 0.4f);
            m_channelSelector->setInterceptsMouseClicks (active, active);
        }));

    m_infoBlock =
        addText (TextManager::format (texts().kestrelonDialogMidiSetupLinkBox, { { "flexerNames", m_users } }));
}

void MidiSetupDialogKestrelon::fit()
{
    m_promptBlock->setTopLeftPosition (0, 0);
    m_selectorBox->setTopLeftPosition (0, 47);
    m_infoBlock->setTopLeftPosition (0, 122);
    const auto e = getExtraTextHeight (m_infoBlock);
    grow ({ 0, e - getTextLineHeight (m_infoBlock, 0) - getTextLineHeight (m_infoBlock, 1) });
}

void MidiSetupDialogKestrelon::onButton (ClickControl*, int index)
{
    if (m_callback)
        m_callback (index);
    closeOnce();
}
