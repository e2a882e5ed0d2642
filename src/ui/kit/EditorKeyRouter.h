#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"

#include <vector>

/** Where the editor's keys go, whatever the host's window does with the system's input focus.

    Inside a host's window the plug-in's window seldom holds the system focus: the host keeps it, and the keys reach
    the plug-in's window because the pointer is over it or because the host passes them on. JUCE moves its keyboard
    focus only while the plug-in's window holds the system focus (a move asked for at another moment is dropped, and
    the focus stays on the component that had it, even one hidden since), and when the window gets the system focus
    back it hands the focus to the component that had it when the window lost it. So the router keeps the component
    the user gave the keys to: by a click (the clicked component or the nearest enclosing one that takes the keyboard
    focus; a click on none takes the keys from every control) or by a dialog that opens with a field (`focus`).

    The product's key-taking controls (text fields, select controls) ask `takesKeys` before they take a key; a key
    that nobody took comes up to the window's top component, where the router hands it to the
    component that holds the keys. A component the window hands the focus back to without the user's doing gives it
    back to that component. Keys that come while a chosen menu entry is still to run its action are held
    (`holdKeys`) and handed on once it ran (`releaseKeys`): to the field of the dialog the entry opened.

    One per editor ("EditorKeyRouter", editor domain). Message thread. */
class EditorKeyRouter : public Service,
                        private juce::KeyListener,
                        private juce::MouseListener,
                        private juce::FocusChangeListener
{
public:
    KESTRELON_SERVICE_IDENTIFIER (EditorKeyRouter)

    explicit EditorKeyRouter (juce::Component& editor);
    ~EditorKeyRouter() override;

    /** Gives the keys to `component` (and JUCE's keyboard focus when the window can take it now). */
    void focus (juce::Component& component);
    /** Whether `component` takes a key now: it is showing, no key is held back, and it is not a component left with
        JUCE's focus while another holds the keys. */
    bool takesKeys (const juce::Component& component) const;
    /** Told by a key-taking control when JUCE gave it the keyboard focus or took it away. */
    void focusGained (juce::Component& component, juce::Component::FocusChangeType cause);
    void focusLost (juce::Component& component, juce::Component::FocusChangeType cause);

    /** Holds the keys that come from now on, until `releaseKeys` hands them to the component that holds the keys
        then. Holds nest. */
    void holdKeys();
    void releaseKeys();
    /** Keeps the key for `releaseKeys` when keys are held; false otherwise. */
    bool holdKey (const juce::KeyPress& key);
    /** Told by a menu's key catcher when the menu's window goes: while keys are held for its entry, the keys the
        display sent the window and the input focus come to the editor's window. */
    void menuWindowGoes (juce::ComponentPeer& menuPeer);

    /** True while `focus` gives a component the keys (not the focus coming back to it). */
    bool isGivingKeys() const noexcept { return m_giving; }

    /** Hangs a key catcher on a popup menu's window: once the menu has ended (its entry chosen), a key that still
        reaches the window (it keeps JUCE's focus until it goes) is held by the router that holds keys for the entry's
        action, instead of being taken as a shortcut of the gone menu. */
    static void catchKeysAfterChoice (juce::Component& menuWindow);

    /** The component that holds the keys; null when none does. */
    juce::Component* getKeyHolder() const noexcept { return m_holder.getComponent(); }

    /** Whether the component and all its parents are visible (it need not be on the screen). */
    static bool isVisibleWithParents (const juce::Component& component);

    /** The router of the editor that `component` is in, or null. */
    static EditorKeyRouter* find (const juce::Component& component);

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void mouseDown (const juce::MouseEvent& event) override;
    /** A move of JUCE's focus inside the editor that no key-taking control was told of (the window handing it back
        to a pane) is undone. */
    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** Hands the key to the holder and its parents up to the window's top component; true when one took it. */
    bool deliver (const juce::KeyPress& key);
    /** Hangs the key listener on the editor's top component (the window's), which changes as a host embeds it. */
    void attachToTop();
    bool isInEditor (const juce::Component* component) const;
    /** JUCE's focus follows the holder where the window allows: a component focused beside it gives it up. */
    void settleJuceFocus();

    juce::Component& m_editor;
    juce::Component::SafePointer<juce::Component> m_top;
    juce::Component::SafePointer<juce::Component> m_holder;
    /** Whether a click, a dialog or a focus the user gave told the router where the keys go. */
    bool m_told = false;
    bool m_giving = false;
    int m_holds = 0;
    std::vector<juce::KeyPress> m_held;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorKeyRouter)
    JUCE_DECLARE_NON_COPYABLE (EditorKeyRouter)
};
