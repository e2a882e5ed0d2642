#include "ui/kit/EditorKeyRouter.h"

#include "ui/kit/XEventQueueWatch.h"
#include "ui/kit/menus/PopupCloseClickAbsorber.h"

namespace EditorKeyRouterDetail
{
const juce::Identifier routerProperty ("EditorKeyRouter");

/** The component a click on `clicked` gives the keyboard focus to, as JUCE's click does: the clicked component or
    the nearest enclosing one (below `editor`) that wants it; null when none does. */
juce::Component* clickFocusTarget (juce::Component* clicked, const juce::Component& editor)
{
    for (auto* c = clicked; c != nullptr && c != &editor; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus() && c->isEnabled())
            return c;
    return nullptr;
}
/** The router whose keys are held for a chosen menu entry's action (the latest hold). */
juce::WeakReference<EditorKeyRouter>& holdingRouter()
{
    static juce::WeakReference<EditorKeyRouter> router;
    return router;
}

/** Lives as long as its menu window. */
class MenuKeyCatcher final : private juce::KeyListener, private juce::ComponentListener
{
public:
    explicit MenuKeyCatcher (juce::Component& w) : window (w)
    {
        window.addKeyListener (this);
        window.addComponentListener (this);
    }

private:
    ~MenuKeyCatcher() override
    {
        window.removeKeyListener (this);
        window.removeComponentListener (this);
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        auto* router = holdingRouter().get();
        // While the menu runs, its keys are its own.
        if (router == nullptr || window.isCurrentlyModal (false))
            return false;
        return router->holdKey (key);
    }

    void componentBeingDeleted (juce::Component&) override
    {
        if (auto* router = holdingRouter().get())
            if (auto* peer = window.getPeer())
                router->menuWindowGoes (*peer);
        delete this;
    }

    juce::Component& window;
};
} // namespace EditorKeyRouterDetail

void EditorKeyRouter::catchKeysAfterChoice (juce::Component& menuWindow)
{
    new EditorKeyRouterDetail::MenuKeyCatcher (menuWindow);
}

bool EditorKeyRouter::holdKey (const juce::KeyPress& key)
{
    if (m_holds == 0)
        return false;
    m_held.push_back (key);
    return true;
}

EditorKeyRouter::EditorKeyRouter (juce::Component& editor)
    : m_editor (editor)
{
    m_editor.getProperties().set (EditorKeyRouterDetail::routerProperty, (juce::int64) (juce::pointer_sized_int) this);
    m_editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    attachToTop();
}

EditorKeyRouter::~EditorKeyRouter()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    m_editor.removeMouseListener (this);
    m_editor.getProperties().remove (EditorKeyRouterDetail::routerProperty);
    if (m_top != nullptr)
        m_top->removeKeyListener (this);
}

bool EditorKeyRouter::isVisibleWithParents (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

EditorKeyRouter* EditorKeyRouter::find (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (const auto* stored = c->getProperties().getVarPointer (EditorKeyRouterDetail::routerProperty))
            return reinterpret_cast<EditorKeyRouter*> ((juce::pointer_sized_int) (juce::int64) *stored);
    return nullptr;
}

bool EditorKeyRouter::isInEditor (const juce::Component* component) const
{
    return component != nullptr && (component == &m_editor || m_editor.isParentOf (component));
}

void EditorKeyRouter::attachToTop()
{
    auto* top = m_editor.getTopLevelComponent();
    if (top == m_top.getComponent())
        return;
    if (m_top != nullptr)
        m_top->removeKeyListener (this);
    m_top = top;
    if (m_top != nullptr)
        m_top->addKeyListener (this);
}

void EditorKeyRouter::focus (juce::Component& component)
{
    attachToTop();
    m_told = true;
    m_holder = &component;
    m_giving = true;
    if (component.isShowing())
        component.grabKeyboardFocus();
    m_giving = false;
    settleJuceFocus();
}

bool EditorKeyRouter::takesKeys (const juce::Component& component) const
{
    // Until the user or a dialog put the keys somewhere, JUCE's focus decides alone. A component that keeps JUCE's
    // focus while another holds the keys (the window could not move it) passes them on.
    if (m_holds > 0 || ! isVisibleWithParents (component))
        return false;
    return ! m_told || m_holder.getComponent() == &component || ! component.hasKeyboardFocus (false);
}

void EditorKeyRouter::focusGained (juce::Component& component, juce::Component::FocusChangeType cause)
{
    if (&component == m_holder.getComponent())
        return;
    // A click or the tab key moves the keys. The window's own hand-back (and any other direct move) does not while
    // the keys are held by another component still on the screen.
    if (cause != juce::Component::focusChangedDirectly || ! m_told || (m_holder != nullptr && ! m_holder->isShowing()))
    {
        m_told = true;
        m_holder = &component;
        return;
    }
    // Given back once the window's hand-back is through.
    juce::MessageManager::callAsync (
        [router = juce::WeakReference<EditorKeyRouter> (this)]
        {
            if (router != nullptr)
                router->settleJuceFocus();
        });
}

void EditorKeyRouter::focusLost (juce::Component& component, juce::Component::FocusChangeType cause)
{
    if (&component != m_holder.getComponent())
        return;
    // The component the focus went to holds the keys. Losing it to nobody is the window losing the system focus
    // (the keys stay), unless the focus was given away.
    if (auto* now = juce::Component::getCurrentlyFocusedComponent(); isInEditor (now))
        m_holder = now == &m_editor ? nullptr : now;
    else if (now == nullptr && cause == juce::Component::focusChangedDirectly)
        m_holder = nullptr;
}

void EditorKeyRouter::settleJuceFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* holder = m_holder.getComponent();
    if (holder != nullptr && holder->isShowing() && focused != holder)
        holder->grabKeyboardFocus();
    focused = juce::Component::getCurrentlyFocusedComponent();
    // A component the window could not move the focus from gives it up, so that it shows as unfocused.
    if (isInEditor (focused) && focused != &m_editor && focused != holder
        && (holder == nullptr || ! holder->isParentOf (focused)))
        focused->giveAwayKeyboardFocus();
}

void EditorKeyRouter::globalFocusChanged (juce::Component* focusedComponent)
{
    // Only the editor's own components and its window: another editor's focus is its own.
    auto* holder = m_holder.getComponent();
    if (! m_told || m_holds > 0 || focusedComponent == nullptr || focusedComponent == holder
        || (holder != nullptr && holder->isParentOf (focusedComponent)) || focusedComponent == &m_editor
        || ! (isInEditor (focusedComponent) || focusedComponent == m_top.getComponent()))
        return;
    settleJuceFocus();
}

void EditorKeyRouter::mouseDown (const juce::MouseEvent& event)
{
    attachToTop();
    auto* clicked = event.eventComponent;
    // The click that closes a popup menu reaches nothing.
    if (! isInEditor (clicked) || dynamic_cast<PopupCloseClickAbsorber*> (clicked) != nullptr
        || ! clicked->getMouseClickGrabsKeyboardFocus())
        return;
    m_told = true;
    m_holder = EditorKeyRouterDetail::clickFocusTarget (clicked, m_editor);
    settleJuceFocus();
}

void EditorKeyRouter::menuWindowGoes (juce::ComponentPeer& menuPeer)
{
    auto* editorPeer = m_editor.getPeer();
    if (m_holds == 0 || editorPeer == nullptr)
        return;
    const auto menuWindow = (unsigned long) (juce::pointer_sized_uint) menuPeer.getNativeHandle();
    const auto editorWindow = (unsigned long) (juce::pointer_sized_uint) editorPeer->getNativeHandle();
    // The click on the entry gave the menu's window the input focus: the keys typed from then on went to it, and JUCE
    // drops what is still addressed to a window it destroys. The editor's window takes the focus first (not the
    // desktop once the window has gone, whose window manager would keep the keys typed until the editor took it), then
    // the keys the menu's window has not handled.
    if (menuPeer.isFocused())
        XEventQueueWatch::giveFocus (editorWindow);
    XEventQueueWatch::passKeysOn (menuWindow, editorWindow);
}

void EditorKeyRouter::holdKeys()
{
    attachToTop();
    ++m_holds;
    EditorKeyRouterDetail::holdingRouter() = this;
}

void EditorKeyRouter::releaseKeys()
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    const auto held = std::exchange (m_held, {});
    for (const auto& key : held)
        deliver (key);
}

bool EditorKeyRouter::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (holdKey (key))
        return true;
    // The holder and its parents had the key already when JUCE's focus is on it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* holder = m_holder.getComponent();
    if (holder == nullptr || (focused != nullptr && (focused == holder || holder->isParentOf (focused))))
        return false;
    return deliver (key);
}

bool EditorKeyRouter::deliver (const juce::KeyPress& key)
{
    auto* holder = m_holder.getComponent();
    if (holder == nullptr || ! holder->isShowing())
        return false;
    juce::Component::SafePointer<juce::Component> c (holder);
    while (c != nullptr && c != m_top.getComponent())
    {
        auto* parent = c->getParentComponent();
        if (c->keyPressed (key) || c == nullptr)
            return true;
        c = parent;
    }
    return false;
}
