#include "tables/StateIdentifiers.h"

namespace StateIdentifiers
{
const juce::Identifier id{ "id" };
const juce::Identifier value{ "value" };
const juce::Identifier empty{ "empty" };
const juce::Identifier version{ "version" };

const juce::Identifier boolType{ "bool" };
const juce::Identifier enumerationType{ "enumeration" };
const juce::Identifier intType{ "int" };
const juce::Identifier floatType{ "float" };
const juce::Identifier stringType{ "string" };
const juce::Identifier pluginState{ "PluginState" };

const juce::String parameters{ "parameters" };
} // namespace StateIdentifiers
