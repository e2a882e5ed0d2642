#pragma once

#include "core/Service.h"

#include <functional>
#include <utility>
#include <vector>

class ServiceProvider;

/** Dialogs an editor could not show before it went (still waiting their turn, or open but never on screen), kept for
    the next editor as the event factories keep the messages it did not show: each entry opens its dialog again on
    the next editor's services. Lives as long as the plug-in instance. Message thread. */
class HeldDialogs : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (HeldDialogs)

    /** Opens a dialog on the services of an editor (its dialog service in the editor domain). */
    using Reopen = std::function<void (const ServiceProvider& editorServices)>;

    void hold (Reopen reopen) { m_held.push_back (std::move (reopen)); }
    /** Everything held, in the order it was held; nothing is held afterwards. */
    std::vector<Reopen> take() { return std::exchange (m_held, {}); }

private:
    std::vector<Reopen> m_held;
};
