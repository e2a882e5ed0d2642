#pragma once

#include "core/Service.h"
#include "document/AbstractDocumentState.h"

class StateModelUpdateFactory;

/** Where loaded states go: the message side's update factory (linked to an immediate queue, so a posted root update
    runs at once and is forwarded to the audio side) and the message-side live state. Message thread. */
class TransmitTarget : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (TransmitTarget)

    TransmitTarget (StateModelUpdateFactory& updateFactory, AbstractDocumentState& liveState)
        : m_updateFactory (&updateFactory)
        , m_liveState (&liveState)
    {
    }

    StateModelUpdateFactory& getUpdateFactory() const noexcept { return *m_updateFactory; }
    AbstractDocumentState& getLiveState() const noexcept { return *m_liveState; }

private:
    StateModelUpdateFactory* m_updateFactory;
    AbstractDocumentState* m_liveState;
};
