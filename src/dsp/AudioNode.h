#pragma once

#include "core/ServiceProviderCarrier.h"

/** Base of every object that takes part in audio processing.

    It carries the plug-in instance's services: the first node of a tree is given them
    by the processor, every other node takes them from the parent that builds it. A
    node is built on the message thread and used only by the audio thread afterwards;
    it owns the child nodes it creates (as members) and destroys them with itself.
*/
class AudioNode : public ServiceProviderCarrier
{
public:
    /** The first node of a tree. */
    explicit AudioNode (const ServiceProvider& services) noexcept
        : ServiceProviderCarrier (services)
    {
    }

    /** A node built by its parent, which must not be null. */
    explicit AudioNode (const AudioNode* parent) noexcept
        : ServiceProviderCarrier (parent->getServiceProvider())
    {
    }

    AudioNode (const AudioNode&) = delete;
    AudioNode& operator= (const AudioNode&) = delete;
};
