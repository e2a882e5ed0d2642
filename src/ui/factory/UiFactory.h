#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

#include <functional>

class AbstractDialog;

/** The editor's UI factory ("UiFactory", editor domain): what UI builders ask for the shared look-and-feels and
    palette. Message thread.
*/
class UiFactory : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (UiFactory)

    explicit UiFactory (const ServiceProvider& provider)
        : ServiceProviderCarrier (provider)
    {
    }

    ~UiFactory() override = default;

    /** Called once by the editor's deferred initialisation. */
    virtual void applyLookAndFeel() {}

    /** Runs the dialog set-up hook on one part of a new dialog (the dialog itself or an attachment). */
    void setUpDialog (AbstractDialog& part) const
    {
        if (m_dialogSetUp)
            m_dialogSetUp (part);
    }

    /** Applied by the dialogs this factory makes to each of their parts before they are shown; none by default. */
    std::function<void (AbstractDialog&)> m_dialogSetUp;
};
