#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"

/** The editor service that swallows the click which dismisses a popup menu, so that it reaches no control. The
    editor shell provides the implementation. Message thread. */
class PopupCloseClickAbsorber : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (PopupCloseClickAbsorber)

    ~PopupCloseClickAbsorber() override = default;

    /** Covers the editor while the popup opened for the component is open; onClose runs when the popup closes and
        onAbsorbedClick is kept for the absorbed click. */
    virtual void
    openFor (juce::Component* component, std::function<void()> onClose, std::function<void()> onAbsorbedClick) = 0;
};
