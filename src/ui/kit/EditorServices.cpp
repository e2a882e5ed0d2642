#include "ui/kit/EditorServices.h"

AutoForgettingComponents::~AutoForgettingComponents()
{
    for (auto* component : m_components)
        component->removeComponentListener (this);
}

void AutoForgettingComponents::add (juce::Component& component)
{
    if (m_components.insert (&component).second)
        component.addComponentListener (this);
}

void AutoForgettingComponents::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    m_components.erase (&component);
}

//==============================================================================
StateControls::StateControls (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
{
}

StateControls::~StateControls()
{
    std::set<juce::Component*> listened;
    for (auto& [model, controls] : m_controls)
        listened.insert (controls.begin(), controls.end());
    for (auto* control : listened)
        control->removeComponentListener (this);
}

void StateControls::registerControl (StateModel& model, juce::Component& control)
{
    m_controls[&model].push_back (&control);
    control.addComponentListener (this);
}

void StateControls::setVisible (StateModel& model, bool visible)
{
    const auto controls = m_controls[&model];
    for (auto* control : controls)
        control->setVisible (visible);
}

void StateControls::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    for (auto it = m_controls.begin(); it != m_controls.end();)
    {
        auto& list = it->second;
        list.erase (std::remove (list.begin(), list.end(), &component), list.end());
        it = list.empty() ? m_controls.erase (it) : std::next (it);
    }
}

size_t StateControls::getNumControls (StateModel& model) const
{
    const auto found = m_controls.find (&model);
    return found != m_controls.end() ? found->second.size() : 0;
}

//==============================================================================
UiModifierState::UiModifierState (const ServiceProvider& serviceProvider, ModifierSource source)
    : shift (false)
    , control (false)
    , alt (false)
    , command (false)
    , chord (false)
    , m_source (std::move (source))
    , m_taskQueue (serviceProvider.getService<TaskQueue> (ServiceDomain::editor))
{
    m_taskQueue->addPreTask (std::unique_ptr<TaskQueue::Task> (this));
    m_chordListener = chord.createSimpleListener (
        [this] (const bool& held)
        {
            const auto components = m_chordComponents.get();
            for (auto* component : components)
                component->setVisible (held);
        });
}

UiModifierState::~UiModifierState()
{
    m_taskQueue->removePreTask (this, false);
    m_chordListener.reset();
}

void UiModifierState::addChordComponent (juce::Component& component)
{
    m_chordComponents.add (component);
}

void UiModifierState::run()
{
    const auto mods = m_source ? m_source() : juce::ModifierKeys::currentModifiers;
    shift.set (mods.isShiftDown());
    control.set (mods.isCtrlDown());
    alt.set (mods.isAltDown());
    command.set (mods.isCommandDown());
    chord.set (mods.isCtrlDown() && mods.isAltDown() && mods.isCommandDown());
}

//==============================================================================
void BufferedImageHandler::apply (juce::Component& component) const
{
    if (m_enabled)
    {
        if (component.getCachedComponentImage() == nullptr)
            component.setBufferedToImage (true);
    }
    else
        component.setBufferedToImage (false);
}

void BufferedImageHandler::add (juce::Component& component)
{
    m_components.add (component);
    apply (component);
}

void BufferedImageHandler::setEnabled (bool enabled)
{
    m_enabled = enabled;
    for (auto* component : m_components.get())
        apply (*component);
}

OpenGlHandler::OpenGlHandler (const ServiceProvider& serviceProvider)
    : m_bufferedImages (serviceProvider.getService<BufferedImageHandler> (ServiceDomain::editor))
{
    m_bufferedImages->setEnabled (true);
}
