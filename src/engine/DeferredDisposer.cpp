#include "engine/DeferredDisposer.h"

#include "core/Deletable.h"

DeferredDisposer::DeferredDisposer (int capacity)
    : m_fifo (std::max (2, capacity + 1))
    , m_slots ((size_t) std::max (2, capacity + 1))
{
    startTimer (100);
}

DeferredDisposer::~DeferredDisposer()
{
    stopTimer();
    collect();
}

void DeferredDisposer::dispose (Deletable* object)
{
    if (object != nullptr)
        disposeShared (std::shared_ptr<void> (object, [] (void* p) { delete static_cast<Deletable*> (p); }));
}

void DeferredDisposer::disposeShared (std::shared_ptr<void> payload)
{
    if (payload == nullptr)
        return;
    const auto scope = m_fifo.write (1);
    if (scope.blockSize1 > 0)
        m_slots[(size_t) scope.startIndex1] = std::move (payload);
}

void DeferredDisposer::collect()
{
    const auto scope = m_fifo.read (m_fifo.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        m_slots[(size_t) (scope.startIndex1 + i)].reset();
    for (int i = 0; i < scope.blockSize2; ++i)
        m_slots[(size_t) (scope.startIndex2 + i)].reset();
}
