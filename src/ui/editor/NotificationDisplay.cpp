#include "ui/editor/NotificationDisplay.h"

#include "core/EventFactory.h"
#include "engine/ProductNotifications.h"
#include "model/FlexerLookups.h"
#include "model/PluginState.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/ControlLayout.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/BaseStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

// clang-format off
const ConfigurableClass& NotificationDisplay::getConfigurableClass() const { return NotificationDisplayAttributes::getEffectiveClass(); }
// clang-format on

namespace NotificationDisplayDetail
{
int labelBorder (const ControlLayout& layout)
{
    auto* label = dynamic_cast<LabelElement*> (layout.getControl()->findPart (PartKeys::LABEL));
    if (label == nullptr)
        return 0;
    const auto* borders = label->getStyle().get (LabelElement::bordersAttribute());
    return borders != nullptr ? (int) borders->getRight() : 0;
}

bool frontVisible (const ControlLayout& layout)
{
    auto* front = layout.getControl()->findPart (PartKeys::FRONT);
    return front != nullptr && front->isVisible();
}
} // namespace NotificationDisplayDetail

std::set<FlexerId> NotificationDisplay::collectTriggeredModules (const PluginState& state, bool midi)
{
    std::set<FlexerId> modules;
    for (const auto id : getStandardFlexerIds())
    {
        auto* module = state.getFlexerState (id);
        if (module == nullptr || ! module->on.getValue() || ! module->visible.getValue())
            continue;
        for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        {
            // A band the crossovers leave empty plays nothing.
            if ((band == Defs::Band::low && module->split.lowFrequencyParameter.getValue() <= 0.0f)
                || (band == Defs::Band::high && module->split.highFrequencyParameter.getValue() >= 1.0f))
                continue;
            auto* bandState = module->getBandState (band);
            if (bandState == nullptr)
                continue;
            for (auto* section : bandState->getSections())
            {
                const auto timing = section->lfo.timingMode.getValue();
                const auto mode = section->lfo.triggerMode.getValue();
                const auto source = section->lfo.triggerSource.getValue();
                const bool usesMidi = timing == LfoTimingMode::Note
                                      || (source == LfoTriggerSource::Midi && mode != LfoTriggerMode::Free);
                const bool usesAudio = timing != LfoTimingMode::Note && mode != LfoTriggerMode::Free
                                       && source == LfoTriggerSource::Audio;
                if (midi ? usesMidi : usesAudio)
                    modules.insert (id);
            }
        }
    }
    return modules;
}

NotificationDisplay::NotificationDisplay (const ServiceProvider& provider)
    : ConfigurableElement (provider)
    , m_notifications (provider.findService<Notifications> (ServiceDomain::editor))
{
    using namespace NotificationDisplayDetail;
    setInterceptsMouseClicks (false, true);
    auto layout = std::make_unique<LambdaControlLayout> (
        [] (LambdaControlLayout& l)
        {
            const auto label = l.getPartPreferredSizeOr (PartKeys::LABEL, {});
            const auto front = l.getPartPreferredSizeOr (PartKeys::FRONT, {});
            const auto f = frontVisible (l) ? front.width : 0;
            const auto b = labelBorder (l);
            const auto h = std::max (label.height, front.height);
            // A message longer than the strip gets the room the control was given, less the icon: the label then
            // shortens it with an ellipsis instead of running past the strip's edge.
            const auto labelWidth =
                std::max (0, std::min (label.width, l.getControlArea().getWidth() - (f > 0 ? f - b : 0)));
            l.setPartBounds (PartKeys::LABEL, { 0, 0, labelWidth, h });
            l.setPartBounds (PartKeys::FRONT, { labelWidth - b, 0, front.width, h });
            l.setPartBounds (PartKeys::BACK, { 0, 0, labelWidth + f, h });
        },
        [] (const LambdaControlLayout& l) -> std::optional<ElementSize>
        {
            const auto label = l.getPartPreferredSizeOr (PartKeys::LABEL, {});
            const auto front = l.getPartPreferredSizeOr (PartKeys::FRONT, {});
            const auto width = frontVisible (l) ? label.width + front.width - labelBorder (l) : label.width;
            return ElementSize{ width, std::max (label.height, front.height) };
        });

    auto* control = new ClickControl (provider);
    control->setLayout (std::move (layout));
    control->addPart (PartKeys::BACK,
                      new BackgroundElement (provider, StyleWrapper (&BaseStyles::createNotificationButtonBackground)));
    control->addPart (PartKeys::LABEL,
                      new LabelElement (provider, LabelText (juce::String()), StyleWrapper (&BaseStyles::createNotificationButtonLabel)));
    control->addPart (PartKeys::FRONT,
                      new SvgElement (provider,
                                      UiResources::find ("icon_info.1a.svg"),
                                      StyleWrapper (&BaseStyles::createNotificationButtonIcon)));
    const juce::Component::SafePointer<NotificationDisplay> self (this);
    control->setOnClick (
        [self]
        {
            if (self != nullptr)
                self->clickShown();
        });
    addChildComponent (control);
    m_control = control;

    if (m_notifications != nullptr)
        m_notifications->addListener (this);
    update();
}

NotificationDisplay::~NotificationDisplay()
{
    if (m_notifications != nullptr)
        m_notifications->removeListener (this);
}

const ProductNotification* NotificationDisplay::getShown() const
{
    if (m_notifications == nullptr || m_notifications->getNotifications().isEmpty())
        return nullptr;
    return dynamic_cast<const ProductNotification*> (m_notifications->getNotifications().getLast());
}

void NotificationDisplay::update()
{
    if (m_control == nullptr)
        return;
    const auto* shown = getShown();
    if (shown == nullptr)
    {
        m_control->setVisible (false);
        repaint();
        return;
    }

    const bool clickable = shown->isClickable();
    if (auto* front = m_control->findPart (PartKeys::FRONT))
        front->setVisible (clickable);
    if (auto* label = dynamic_cast<LabelElement*> (m_control->findPart (PartKeys::LABEL)))
    {
        label->setText (LabelText (shown->getMessage()));
        label->repaint();
    }

    auto size = m_control->getPreferredSize().value_or (ElementSize{ getWidth(), getHeight() });
    // Never wider than the strip: the control's layout fits the message into what is left.
    size.width = std::min (size.width, getWidth());
    int x = 0;
    int y = (getHeight() - size.height) / 2;
    if (const auto* justification = getStyle().get (NotificationDisplayAttributes::get().JUSTIFICATION))
    {
        const auto flags = justification->getFlags();
        x = (flags & juce::Justification::horizontallyCentred) != 0 ? (getWidth() - size.width) / 2
            : (flags & juce::Justification::right) != 0            ? getWidth() - size.width
                                                                   : 0;
        y = (flags & juce::Justification::verticallyCentred) != 0 ? (getHeight() - size.height) / 2
            : (flags & juce::Justification::bottom) != 0           ? getHeight() - size.height
                                                                   : 0;
    }
    m_control->setBounds (x, y, size.width, size.height);
    m_control->setInterceptsMouseClicks (clickable, false);
    m_control->setVisible (true);
    m_control->layOutParts();
    repaint();
}

void NotificationDisplay::clickShown()
{
    if (const auto* shown = getShown(); shown != nullptr && shown->isClickable())
        onClick (shown->getId(), getServiceProvider());
}

void NotificationDisplay::onClick (int id, const ServiceProvider& provider)
{
    auto* dialogs = provider.findService<Dialogs> (ServiceDomain::editor);
    auto* state = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::editor));
    switch (id)
    {
        case 0:
        {
            if (dialogs == nullptr || state == nullptr)
                break;
            const auto modules = collectTriggeredModules (*state, false);
            if (modules.empty())
                break;
            const auto names = getFlexerNames (modules).joinIntoString (", ");
            dialogs
                ->createDialog<ConfirmDialog> (416,
                                               texts().kestrelonNotificationNoAudioTriggersDialogTitle.value,
                                               TextManager::format (texts().kestrelonNotificationNoAudioTriggersDialogMessage,
                                                                    { { "flexerNames", names } }),
                                               juce::String(),
                                               juce::StringArray{ "Open Setup", "Close" })
                ->open (
                    [state] (const int& answer)
                    {
                        // A dialog closed with the editor answers -1.
                        if (answer == 0)
                            state->audioTriggering.setupIsVisible.set (true,
                                                                       StateUpdateContext::make (StateUpdateContext::userEdit));
                    });
            break;
        }
        case 1:
            if (state == nullptr || collectTriggeredModules (*state, true).empty())
                break;
            if (auto* events = provider.findService<EventFactory> (ServiceDomain::editor))
                events->post (ActionEvent (EventIds::triggerAction), nullptr);
            break;
        case 4:
            if (dialogs != nullptr)
                dialogs
                    ->createDialog<ConfirmDialog> (416,
                                                   texts().kestrelonNotificationMissingNoiseDialogTitle.value,
                                                   texts().kestrelonNotificationMissingNoiseDialogMessage.value,
                                                   juce::String(),
                                                   juce::StringArray{ "OK" })
                    ->open ([] (const int&) {});
            break;
        default:
            break;
    }
}
