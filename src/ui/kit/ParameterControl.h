#pragma once

#include <optional>

class ValueAdapter;

/** What the editor asks a component when the host wants to know which parameter it controls. */
class ParameterControl
{
public:
    virtual ~ParameterControl() = default;
    /** An explicit host parameter index; empty unless a creator set one. */
    virtual std::optional<int> getParameterIndex() const = 0;
    /** The value that governs the component, or null. */
    virtual ValueAdapter* getValueAdapter() const = 0;
    /** The value the host query reports: the governing value unless the component edits several. */
    virtual ValueAdapter* getParameterValueAdapter() const { return getValueAdapter(); }
};
