#include "ui/kit/menus/CallbackPopupMenu.h"

#include "ui/kit/EditorKeyRouter.h"
#include "ui/kit/menus/PopupCloseClickAbsorber.h"

CallbackPopupMenu::CallbackPopupMenu (const ServiceProvider& serviceProvider, juce::LookAndFeel* lookAndFeel)
    : ServiceProviderCarrier (serviceProvider)
    , m_builder (serviceProvider, StyleWrapper(), *this)
{
    setLookAndFeel (lookAndFeel);
}

CallbackPopupMenu::~CallbackPopupMenu()
{
    m_actions.reset();
}

CallbackPopupMenu&
CallbackPopupMenu::addItem (std::function<void()> action, const juce::String& text, bool enabled, bool ticked)
{
    m_actions->push_back (std::move (action));
    m_builder.addItem (text, (int) m_actions->size(), {}, enabled, ticked);
    return *this;
}

std::function<void (int)> CallbackPopupMenu::makeResultHandler (std::shared_ptr<Actions> actions,
                                                                juce::Component* target)
{
    juce::Component::SafePointer<juce::Component> weakTarget (target);
    // The keys typed between the choice of an entry and its action go where the action puts the focus (the field of
    // the dialog it opens), not to where it was before.
    juce::WeakReference<EditorKeyRouter> router (target != nullptr ? EditorKeyRouter::find (*target) : nullptr);
    if (router != nullptr)
        router->holdKeys();
    return [actions = std::move (actions), weakTarget, router] (int id)
    {
        const auto release = [&router]
        {
            if (auto* r = router.get())
                r->releaseKeys();
        };
        if (weakTarget == nullptr || id <= 0 || id > (int) actions->size())
        {
            release();
            return;
        }
        // An entry added without an action is skipped rather than thrown from inside JUCE's callback.
        if (const auto& action = (*actions)[(size_t) id - 1])
            action();
        release();
    };
}

void CallbackPopupMenu::showMenuAsync (const juce::PopupMenu::Options& options,
                                       std::function<void()> onClose,
                                       std::function<void()> onAbsorbedClick)
{
    auto* target = options.getTargetComponent();
    if (auto* absorber = getServiceProvider().findService<PopupCloseClickAbsorber> (ServiceDomain::editor))
        absorber->openFor (target, std::move (onClose), std::move (onAbsorbedClick));
    juce::PopupMenu::showMenuAsync (options, makeResultHandler (m_actions, target));
}
