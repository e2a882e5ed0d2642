#pragma once

#include "core/Deletable.h"
#include "core/JuceHeaders.h"

/** Base class of every object that can be registered in a ServiceProvider.

    A service class names its registry identifier with KESTRELON_SERVICE_IDENTIFIER; a subclass that
    does not declare its own is registered and found under the identifier of the base that does.
    A service class must derive from Service exactly once (the registry converts with a static cast).
*/
class Service : public Deletable
{
public:
    ~Service() override = default;
};

/** Declares the registry identifier of a service class: a function-local static holding the class
    name, built once on first use (thread-safe) and kept until the process exits. Any thread.
*/
#define KESTRELON_SERVICE_IDENTIFIER(ClassName)                 \
    static const juce::Identifier& getServiceIdentifier()       \
    {                                                           \
        static const juce::Identifier identifier{ #ClassName }; \
        return identifier;                                      \
    }
