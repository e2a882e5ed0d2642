#include "document/DocumentConverterWrapper.h"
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

TEST (ProductFactory, HandsOutTheOneLegacyConverter)
{
    ProductFactory first, second;
    const auto& converter = first.getDocumentConverter();
    EXPECT_EQ (&converter, &second.getDocumentConverter());
    EXPECT_EQ (converter.getLatestVersion(), 13);
    EXPECT_EQ (converter.getLatestParameterCount(), 7800);
    EXPECT_EQ (converter.getProgramNameSize(), 24);
    EXPECT_EQ (converter.getLatestRecordSize(), 104540);
    EXPECT_EQ (converter.getChunkSize (13), 104536);
    EXPECT_EQ (converter.getChunkSize (7), -1);

    // A record holds its version, then the chunk with its own version, name and parameters.
    std::vector<juce::uint8> record ((size_t) converter.getLatestRecordSize(), 0);
    record[0] = 13;
    record[4] = 13;
    record[8] = 'A';
    EXPECT_EQ (converter.getVersion (record.data()), 13);
    EXPECT_EQ (converter.getProgramChunk (record.data()), record.data() + 4);
    EXPECT_EQ (*converter.getProgramName (record.data()), 'A');
    EXPECT_EQ (converter.getParameters (record.data()), record.data() + 32);
    std::vector<juce::uint8> upgraded;
    EXPECT_TRUE (converter.upgrade (record.data(), upgraded));
    EXPECT_EQ (upgraded.size(), record.size());
    record[0] = 7;
    std::vector<juce::uint8> refused;
    EXPECT_FALSE (converter.upgrade (record.data(), refused));
    EXPECT_TRUE (refused.empty());
}
