#include "core/LinkableTaskFactory.h"

#include <cxxabi.h>
#include <typeinfo>

namespace
{
juce::String demangledTypeName (const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> name{ abi::__cxa_demangle (type.name(), nullptr, nullptr, &status),
                                                  std::free };
    return status == 0 && name != nullptr ? juce::String (name.get()) : juce::String (type.name());
}
} // namespace

void LinkableTaskFactory::LinkableTask::run()
{
    execute();

    if (m_sender != nullptr)
        m_sender->notifyTaskExecuted (this, m_origin);

    finished();
}

LinkableTaskFactory::LinkableTaskFactoryLink::LinkableTaskFactoryLink (LinkableTaskFactory* from,
                                                                       LinkableTaskFactory* to) noexcept
    : m_from (from)
    , m_to (to)
{
}

LinkableTaskFactory::LinkableTaskFactoryLink::~LinkableTaskFactoryLink()
{
    if (m_attachedTo != nullptr)
        m_attachedTo->removeListener (this);
}

void LinkableTaskFactory::LinkableTaskFactoryLink::taskExecuted (LinkableTask* task, LinkableTaskFactory* origin)
{
    if (origin != m_to)
        m_to->route (task, origin);
}

LinkableTaskFactory::LinkableTaskFactory()
    : m_identity (this)
{
}

LinkableTaskFactory::~LinkableTaskFactory()
{
    m_identity = this;
    unlinkAll();

    for (int i = m_pipes.size(); --i >= 0;)
        m_pipes.remove (i);

    m_pipeTable.clear();

    // Detach the remaining listeners, then stop any pass still on the stack.
    for (int i = 0; i < m_listeners.size(); ++i)
        if (auto* link = dynamic_cast<LinkableTaskFactoryLink*> (m_listeners[i]);
            link != nullptr && link->m_attachedTo == this)
            link->m_attachedTo = nullptr;

    m_listeners.tearDown();
}

void LinkableTaskFactory::post (LinkableTask* task)
{
    postWithOrigin (task, this);
}

juce::String LinkableTaskFactory::getName() const
{
    auto name = (m_queue != nullptr ? m_queue->getName() : juce::String()) + ":" + demangledTypeName (typeid (*this));

    if (m_identity != this && m_identity != nullptr)
        name << "(" << m_identity->getName() << ")";

    return name;
}

void LinkableTaskFactory::route (LinkableTask* task, LinkableTaskFactory* origin)
{
    if (auto* pipe = m_pipeTable[static_cast<juce::int64> (task->getTypeKey())])
        pipe->forward (task, origin);
}

void LinkableTaskFactory::postWithOrigin (LinkableTask* task, LinkableTaskFactory* origin)
{
    task->m_sender = m_identity;
    task->m_origin = origin != nullptr && origin != this ? origin : m_identity;
    enqueue (task);
}

void LinkableTaskFactory::enqueue (LinkableTask* task)
{
    if (m_queue != nullptr)
        m_queue->post (task);
    else if (task != nullptr)
        task->dismiss(); // back to its pool rather than lost
}

void LinkableTaskFactory::addPipe (std::unique_ptr<AbstractPipe> pipe)
{
    auto* raw = m_pipes.add (pipe.release());

    for (auto key : raw->getTypeKeys())
        m_pipeTable.set (static_cast<juce::int64> (key), raw);
}

void LinkableTaskFactory::link (LinkableTaskFactory* from, LinkableTaskFactory* to)
{
    jassert (from != nullptr && to != nullptr);
    auto* link = new LinkableTaskFactoryLink (from, to);
    to->m_incomingLinks.add (link);
    from->m_outgoingLinks.add (link);
    from->addListener (link);
}

void LinkableTaskFactory::unlinkAll()
{
    for (auto* link : m_outgoingLinks)
        link->m_to->m_incomingLinks.removeFirstMatchingValue (link);

    for (auto* link : m_incomingLinks)
    {
        link->m_from->m_outgoingLinks.removeFirstMatchingValue (link);
        delete link;
    }

    for (int i = m_outgoingLinks.size(); --i >= 0;)
        delete m_outgoingLinks.getUnchecked (i);

    m_outgoingLinks.clear();
    m_incomingLinks.clear();
}

void LinkableTaskFactory::addListener (LinkableTaskFactoryListener* listener)
{
    m_listeners.add (listener);

    if (auto* link = dynamic_cast<LinkableTaskFactoryLink*> (listener))
        link->m_attachedTo = this;
}

void LinkableTaskFactory::removeListener (LinkableTaskFactoryListener* listener)
{
    if (!m_listeners.remove (listener))
        return;

    if (auto* link = dynamic_cast<LinkableTaskFactoryLink*> (listener); link != nullptr && link->m_attachedTo == this)
        link->m_attachedTo = nullptr;
}

void LinkableTaskFactory::notifyTaskExecuted (LinkableTask* task, LinkableTaskFactory* origin)
{
    m_listeners.call ([task, origin] (LinkableTaskFactoryListener& listener) { listener.taskExecuted (task, origin); });
}
