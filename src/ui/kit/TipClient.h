#pragma once

#include "core/JuceHeaders.h"

class ServiceProvider;
class EventFactory;
class TipClient;

/** Everything that can own a `TipClient`. */
class TipClientHolder
{
public:
    virtual ~TipClientHolder() = default;
    /** The owned tip client, or null. */
    virtual TipClient* getTipClient() const = 0;
};

/** Announces an element's tip: entering the element posts the tip as a text event with id 1, leaving it posts an
    empty text, unless an inner element on the way has a tip client of its own. Message thread. */
class TipClient : public juce::MouseListener
{
public:
    TipClient (const ServiceProvider& serviceProvider, juce::Component* component);
    ~TipClient() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    void setTip (const juce::String& tip) { m_tip = tip; }
    const juce::String& getTip() const noexcept { return m_tip; }

    /** Posts a text for the tip view (event id 1); an empty text clears it. */
    void post (const juce::String& text);
    /** The component whose tip this is. */
    juce::Component* getComponent() const noexcept { return m_component; }

private:
    bool innerElementDecides (const juce::MouseEvent& event) const;

    EventFactory* m_eventFactory;
    juce::Component* m_component;
    juce::String m_tip;
};

/** The tip mix-in of components that are not controls. */
class Control : public TipClientHolder
{
public:
    explicit Control (const ServiceProvider& serviceProvider, juce::Component* component = nullptr);
    ~Control() override;

    TipClient* getTipClient() const override { return m_tipClient.get(); }
    /** An empty text before any tip creates nothing; a text creates the client; later texts replace its tip. */
    virtual void setTip (const juce::String& text);

private:
    const ServiceProvider& m_provider;
    juce::Component* m_component;
    std::unique_ptr<TipClient> m_tipClient;
};
