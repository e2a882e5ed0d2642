#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "core/TaskQueue.h"
#include "state/SimpleStateModel.h"

#include <map>
#include <set>

class StateModel;

/** Keeps a component set that forgets a component when it is deleted. */
class AutoForgettingComponents : public juce::ComponentListener
{
public:
    ~AutoForgettingComponents() override;
    void add (juce::Component& component);
    bool contains (juce::Component& component) const { return m_components.count (&component) > 0; }
    const std::set<juce::Component*>& get() const noexcept { return m_components; }
    void componentBeingDeleted (juce::Component& component) override;

private:
    std::set<juce::Component*> m_components;
};

/** The register of the controls that edit each state model: shows or hides them together and forgets a control
    when it is deleted. Message thread. */
class StateControls : public ServiceProviderCarrier, public juce::ComponentListener, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (StateControls)

    explicit StateControls (const ServiceProvider& serviceProvider);
    ~StateControls() override;

    /** Lists the control for the model (twice when registered twice) and listens to it. */
    void registerControl (StateModel& model, juce::Component& control);
    /** Shows or hides every control of the model, in order; an unknown model gets an empty entry. */
    void setVisible (StateModel& model, bool visible);
    void componentBeingDeleted (juce::Component& component) override;

    size_t getNumControls (StateModel& model) const;
    bool hasEntry (StateModel& model) const { return m_controls.count (&model) > 0; }

private:
    std::map<StateModel*, std::vector<juce::Component*>> m_controls;
};

/** The modifier keys as state models, read once per drain of the editor's task queue; the chord (Ctrl, Alt and
    Command together) shows the chord components while it is held. Message thread. */
class UiModifierState : public TaskQueue::Task, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (UiModifierState)

    /** Reads the modifiers; the framework's last known keys unless an editor provides a source. */
    using ModifierSource = std::function<juce::ModifierKeys()>;

    explicit UiModifierState (const ServiceProvider& serviceProvider, ModifierSource source = {});
    ~UiModifierState() override;

    void run() override;
    /** A component shown only while the chord is held. */
    void addChordComponent (juce::Component& component);

    SimpleStateModel<bool> shift, control, alt, command, chord;

private:
    ModifierSource m_source;
    TaskQueue* m_taskQueue;
    AutoForgettingComponents m_chordComponents;
    std::unique_ptr<StateListener> m_chordListener;
};

/** Switches components to drawing through cached images. Message thread. */
class BufferedImageHandler : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (BufferedImageHandler)

    void add (juce::Component& component);
    void setEnabled (bool enabled);
    bool isEnabled() const noexcept { return m_enabled; }

private:
    void apply (juce::Component& component) const;

    bool m_enabled = false;
    AutoForgettingComponents m_components;
};

/** Whether the editor draws through OpenGL; made after the buffered-image handler, which it enables. */
class OpenGlHandler : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (OpenGlHandler)

    explicit OpenGlHandler (const ServiceProvider& serviceProvider);

    bool m_openGlEnabled = true;

private:
    BufferedImageHandler* m_bufferedImages;
};
