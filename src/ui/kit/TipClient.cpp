#include "ui/kit/TipClient.h"

#include "core/EventFactory.h"
#include "core/ServiceProvider.h"

TipClient::TipClient (const ServiceProvider& serviceProvider, juce::Component* component)
    : m_eventFactory (serviceProvider.getService<EventFactory> (ServiceDomain::editor))
    , m_component (component)
{
    m_component->addMouseListener (this, true);
}

TipClient::~TipClient()
{
    m_component->removeMouseListener (this);
}

bool TipClient::innerElementDecides (const juce::MouseEvent& event) const
{
    for (auto* c = event.eventComponent; c != nullptr && c != m_component; c = c->getParentComponent())
        if (auto* holder = dynamic_cast<TipClientHolder*> (c); holder != nullptr && holder->getTipClient() != nullptr)
            return true;
    return false;
}

void TipClient::post (const juce::String& text)
{
    m_eventFactory->post (StringEvent (EventIds::statusText, text), nullptr);
}

void TipClient::mouseEnter (const juce::MouseEvent& event)
{
    if (m_tip.isEmpty() || innerElementDecides (event))
        return;
    post (m_tip);
}

void TipClient::mouseExit (const juce::MouseEvent& event)
{
    if (m_tip.isEmpty() || innerElementDecides (event))
        return;
    post ({});
}

Control::Control (const ServiceProvider& serviceProvider, juce::Component* component)
    : m_provider (serviceProvider)
    , m_component (component)
{
}

Control::~Control() = default;

void Control::setTip (const juce::String& text)
{
    if (m_tipClient == nullptr)
    {
        if (text.isEmpty())
            return;
        if (m_component == nullptr)
            m_component = dynamic_cast<juce::Component*> (this);
        jassert (m_component != nullptr);
        m_tipClient = std::make_unique<TipClient> (m_provider, m_component);
    }
    m_tipClient->setTip (text);
}
