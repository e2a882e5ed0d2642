#pragma once

#include <memory>
#include <variant>

class Deletable;

/** The value of a simple change handed between modifiers, receivers and update tasks: nothing, an int (stepped
    leaves, bool as 0 or 1), a float (continuous leaves), a raw object whose receiving model deletes it, or a shared
    object. Destroying the variant never deletes the raw object. */
using SimpleModificationValue = std::variant<std::monostate, int, float, Deletable*, std::shared_ptr<void>>;
