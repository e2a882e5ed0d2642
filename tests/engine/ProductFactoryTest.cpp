#include "engine/ProductFactory.h"
#include "model/PluginState.h"
#include "state/TypeDescriptorHashCreator.h"

#include <gtest/gtest.h>

TEST (ProductFactory, StateDescriptorHashIsTheMd5OfThePluginStatesVersionedSchema)
{
    ProductFactory factory;
    const auto hash = factory.getStateDescriptorHash();
    ASSERT_EQ (hash.length(), 32);
    EXPECT_TRUE (hash.containsOnly ("0123456789abcdef"));

    const auto text = TypeDescriptorHashCreator::createSchemaText (PluginState::getStaticDescriptor());
    EXPECT_EQ (hash, juce::MD5 (text.toUTF8()).toHexString());
    EXPECT_EQ (factory.getStateDescriptorHash(), hash) << "stable";
}
