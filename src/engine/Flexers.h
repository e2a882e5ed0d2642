#pragma once

#include "core/Service.h"
#include "model/FlexerId.h"

#include <array>
#include <memory>
#include <vector>

class FlexerProcessor;

/** The module processors of one plug-in instance: one slot per module kind (empty for the kinds that are not
    offered) and the list in creation order, with a flag set once the processor constructor has made them all.
    Registered as the shared service "Flexers". Filled on the constructing thread, read on the audio thread. */
class Flexers : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (Flexers)

    /** Keeps a module processor under its kind and appends it to the list. */
    void add (FlexerId id, std::shared_ptr<FlexerProcessor> processor)
    {
        if (! isValidFlexerId (id) || processor == nullptr)
            return;
        processors.push_back (processor.get());
        slots[static_cast<size_t> (id)] = std::move (processor);
    }

    /** The processor of a module kind, or null. */
    FlexerProcessor* get (std::int32_t id) const noexcept
    {
        return isValidFlexerId (id) ? slots[static_cast<size_t> (id)].get() : nullptr;
    }

    bool ready = false;
    std::array<std::shared_ptr<FlexerProcessor>, numFlexerIds> slots;
    std::vector<FlexerProcessor*> processors;
};
