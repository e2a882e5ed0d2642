#pragma once

#include "ui/styles/AttributeList.h"
#include "ui/styles/ConfigurableClass.h"

/** The style state of an element: its style lists (one per variant) and which one is selected.
    Message thread. */
class Configurable
{
public:
    Configurable();
    virtual ~Configurable();

    /** The element class's effective attribute registry; "Base" unless the class declares its own. */
    virtual const ConfigurableClass& getConfigurableClass() const;
    /** Called when the selected index changes. */
    virtual void selectedStyleChanged() {}
    /** Called after every style assignment. */
    virtual void styleChanged() {}

    const AttributeListSet& getStyleLists() const noexcept { return m_styleLists; }
    int getNumStyles() const noexcept { return (int) m_styleLists.size(); }
    int getSelectedStyleIndex() const noexcept { return m_selectedIndex; }
    /** The selected list (an empty list when the index is outside the lists). */
    const AttributeList& getStyle() const noexcept;

    /** Selects a list; when the index is valid and differs, runs both hooks. */
    void selectStyle (int index);
    /** Replaces the style lists by two empty ones with list 0 selected (running the index hook when the selection
        moves), then runs the style hook: for elements that switch between two looks set up afterwards. */
    void resetStyleLists();

protected:
    AttributeListSet m_styleLists;
    int m_selectedIndex = 0;
};
