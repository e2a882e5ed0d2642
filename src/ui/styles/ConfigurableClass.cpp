#include "ui/styles/ConfigurableClass.h"

#include "ui/styles/ConfigurableAttribute.h"

juce::Identifier makeAttributeKey (const juce::Identifier& className, const juce::Identifier& attributeName)
{
    return juce::Identifier (className.toString() + "#" + attributeName.toString());
}

ConfigurableClass::ConfigurableClass (const juce::Identifier& className)
    : name (className)
{
    attributes.max_load_factor (1.0f);
}

void ConfigurableClass::addAttribute (const juce::Identifier& key, const ConfigurableAttributeBase* attribute)
{
    attributes.emplace (key, attribute);
}

void ConfigurableClass::mergeWithBase (ConfigurableClass& result,
                                       const ConfigurableClass& own,
                                       const ConfigurableClass& base)
{
    result.name = own.name;
    result.attributes = own.attributes;
    result.attributes.max_load_factor (1.0f);

    for (const auto& [key, attribute] : base.attributes)
        result.attributes.emplace (attribute->key(), attribute);
}

ConfigurableClass& ConfigurableClass::getLayerClass()
{
    static ConfigurableClass record{ "Layer" };
    return record;
}

ConfigurableClass& Base::initConfigurableClass()
{
    static ConfigurableClass record{ "Base" };
    return record;
}
