#pragma once

#include "ui/styles/AttributeType.h"
#include "ui/styles/ConfigurableClass.h"

/** The abstract base of every style attribute declaration. Any thread once built. */
class ConfigurableAttributeBase
{
public:
    /** The attribute's key: class name, "#" and attribute name, pooled. */
    virtual const juce::Identifier& key() const = 0;
    virtual AttributeType type() const = 0;
    /** Whether a style may leave the attribute out; nothing in the system changes its behaviour on it. */
    virtual bool optional() const = 0;
    ConfigurableAttributeBase() = default;
    ConfigurableAttributeBase (const ConfigurableAttributeBase&) = default;
    ConfigurableAttributeBase& operator= (const ConfigurableAttributeBase&) = default;
    virtual ~ConfigurableAttributeBase() = default;
};

/** The typed handle of an attribute: list entries and element getters take it, so a value of the wrong kind
    cannot be written or read through the typed interfaces.
*/
template <AttributeType T>
class TypedAttributeId
{
public:
    explicit TypedAttributeId (juce::Identifier key)
        : m_key (std::move (key))
    {
    }

    const juce::Identifier& getKey() const noexcept { return m_key; }

private:
    juce::Identifier m_key;
};

/** One declared style attribute. It registers into its class's record when it is constructed (the first
    declaration under a key wins). Copies keep key and flag and register nothing.
*/
template <AttributeType T>
class ConfigurableAttribute : public ConfigurableAttributeBase, public TypedAttributeId<T>
{
public:
    /** Int, Float, Colour, Palette, Justification, Borders and Corners. */
    ConfigurableAttribute (ConfigurableClass& owner, const juce::Identifier& name, bool isOptional) requires (
        T != AttributeType::Bool && T != AttributeType::Font && T != AttributeType::LayerColour)
        : ConfigurableAttribute (owner, name, isOptional, 0)
    {
    }

    /** Bool attributes are always optional, Font attributes never. */
    ConfigurableAttribute (ConfigurableClass& owner,
                           const juce::Identifier& name) requires (T == AttributeType::Bool || T == AttributeType::Font)
        : ConfigurableAttribute (owner, name, T == AttributeType::Bool, 0)
    {
    }

    /** Layer colours always belong to the class "Layer" (the oscilloscope's traces). */
    ConfigurableAttribute (const juce::Identifier& name, bool isOptional) requires (T == AttributeType::LayerColour)
        : ConfigurableAttribute (ConfigurableClass::getLayerClass(), name, isOptional, 0)
    {
    }

    ConfigurableAttribute (const ConfigurableAttribute&) = default;
    ConfigurableAttribute& operator= (const ConfigurableAttribute&) = default;

    const juce::Identifier& key() const override { return this->getKey(); }
    AttributeType type() const override { return T; }
    bool optional() const override { return m_optional; }

private:
    ConfigurableAttribute (ConfigurableClass& owner, const juce::Identifier& name, bool isOptional, int)
        : TypedAttributeId<T> (makeAttributeKey (owner.name, name))
        , m_optional (isOptional)
    {
        owner.addAttribute (this->getKey(), this);
    }

    bool m_optional;
};

using BoolAttribute = ConfigurableAttribute<AttributeType::Bool>;
using IntAttribute = ConfigurableAttribute<AttributeType::Int>;
using FloatAttribute = ConfigurableAttribute<AttributeType::Float>;
using ColourAttribute = ConfigurableAttribute<AttributeType::Colour>;
using PaletteAttribute = ConfigurableAttribute<AttributeType::Palette>;
using FontAttribute = ConfigurableAttribute<AttributeType::Font>;
using JustificationAttribute = ConfigurableAttribute<AttributeType::Justification>;
using BordersAttribute = ConfigurableAttribute<AttributeType::Borders>;
using CornersAttribute = ConfigurableAttribute<AttributeType::Corners>;
using LayerColourAttribute = ConfigurableAttribute<AttributeType::LayerColour>;
