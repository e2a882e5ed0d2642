#pragma once

#include "core/JuceHeaders.h"

#include <unordered_map>

class ConfigurableAttributeBase;

/** Hashes a juce::Identifier by the address of its pooled string: equal texts share one pooled string, so this
    agrees with Identifier's own equality and never reads the text.
*/
struct IdentifierPointerHash
{
    size_t operator() (const juce::Identifier& identifier) const noexcept
    {
        return std::hash<const void*>{}(identifier.getCharPointer().getAddress());
    }
};

/** The pooled key of an attribute: the class name, "#" and the attribute name (`LabelElement#NORMAL`). */
juce::Identifier makeAttributeKey (const juce::Identifier& className, const juce::Identifier& attributeName);

/** The attribute registry of one element class: its name and the declarations registered under their keys.
    The map does not own the declarations. Records are function-local statics built once; read-only afterwards.
*/
class ConfigurableClass
{
public:
    using AttributeMap = std::unordered_map<juce::Identifier, const ConfigurableAttributeBase*, IdentifierPointerHash>;

    explicit ConfigurableClass (const juce::Identifier& className);

    /** Inserts the pair unless the key is present: the first registration wins. */
    void addAttribute (const juce::Identifier& key, const ConfigurableAttributeBase* attribute);

    /** The effective registry of a class: its own record with every attribute of `base` whose key it lacks. */
    static void mergeWithBase (ConfigurableClass& result, const ConfigurableClass& own, const ConfigurableClass& base);

    /** The record of the oscilloscope's trace class "Layer", where every layer-colour attribute registers. */
    static ConfigurableClass& getLayerClass();

    juce::Identifier name;
    AttributeMap attributes;
};

/** The shared root class "Base": it declares no attributes and is the base of every effective registry. */
struct Base
{
    /** The record "Base", made once (thread-safe) and kept until exit. */
    static ConfigurableClass& initConfigurableClass();
};

/** Defines `Class::initConfigurableClass()` as a function-local static record named after the class. */
#define KESTRELON_DEFINE_CONFIGURABLE_CLASS(ClassName)    \
    ConfigurableClass& ClassName::initConfigurableClass() \
    {                                                     \
        static ConfigurableClass record{ #ClassName };    \
        return record;                                    \
    }
