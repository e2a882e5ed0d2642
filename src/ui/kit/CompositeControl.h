#pragma once

#include "ui/kit/ControlLayout.h"
#include "ui/kit/ReactiveControl.h"

#include <unordered_map>

/** A control made of passive parts (backgrounds, labels, icons, bars) registered under `ElementId`s and placed
    by a `ControlLayout`; the parts show the control's state through their owner link. Message thread. */
class CompositeControl : public ReactiveControl
{
public:
    CompositeControl (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter);
    ~CompositeControl() override;

    /** Registers the part (not null) under the id, makes it a visible child on top and its owner this control. An
        index resizes the indexed parts to exactly index + 1 entries. */
    void addPart (const ElementId& id, ControlElement* part);
    /** The part under the id, or null. */
    ControlElement* findPart (const ElementId& id) const;
    const std::vector<ControlElement*>& getParts() const noexcept { return m_parts; }
    const std::vector<ControlElement*>& getIndexedParts() const noexcept { return m_indexedParts; }

    /** The layout is told its control; null removes it. */
    void setLayout (std::unique_ptr<ControlLayout> layout);
    ControlLayout* getLayout() const noexcept { return m_layout.get(); }

    void place (juce::Component& parent, const Placement& placement) override;
    std::optional<ElementSize> getPreferredSize() const override;
    void resized() override;
    void controlStateChanged() override;
    void valueChanged (ValueAdapter& adapter, StateUpdateContext context) override;
    void selectedStyleChanged() override;

    /** The layout's step, or every part filling the control. */
    void layOutParts();
    /** layOutParts with the layout pass flag set. */
    void layOutNow();
    bool isInLayoutPass() const noexcept { return m_inLayoutPass; }

    /** The largest preferred width and height among the parts whose parent is this control. */
    std::optional<ElementSize> getCombinedPartSize() const;

    bool m_relayoutOnValueChange = false;
    bool m_relayoutOnStateChange = false;

protected:
    /** Hook after addPart. */
    virtual void partAdded() {}

private:
    struct IdentifierHash
    {
        size_t operator() (const juce::Identifier& identifier) const noexcept
        {
            return std::hash<const void*>{}(identifier.getCharPointer().getAddress());
        }
    };

    std::unique_ptr<ControlLayout> m_layout;
    std::unordered_map<juce::Identifier, ControlElement*, IdentifierHash> m_namedParts;
    std::vector<ControlElement*> m_indexedParts;
    std::vector<ControlElement*> m_parts;
    bool m_inLayoutPass = false;
};
