#include "DocumentTestState.h"

#include "state/ValueTreeCodec.h"

#include <gtest/gtest.h>

TEST (DocumentMetaData, NewMetadataHoldsItsDefaults)
{
    PluginStateMetaData meta;
    EXPECT_EQ (meta.programName.getValue(), "Init");
    EXPECT_EQ (meta.version.getValue(), "");
    EXPECT_EQ (meta.productName.getValue(), "");
    EXPECT_EQ (meta.productVersion.getValue(), "");
    EXPECT_EQ (meta.programTag.getValue(), "");
    EXPECT_EQ (meta.requester.getValue(), LoadingRequester::Default);
    EXPECT_FALSE (meta.pluginStateDirty.getValue());
    EXPECT_FALSE (meta.editorOpen.getValue());
}

TEST (DocumentMetaData, RequesterNames)
{
    EXPECT_EQ (getLoadingRequesterName (LoadingRequester::Default), "Default");
    EXPECT_EQ (getLoadingRequesterName (LoadingRequester::Daw), "Daw");
    EXPECT_EQ (getLoadingRequesterName (LoadingRequester::PresetManager), "PresetManager");
    EXPECT_EQ (getLoadingRequesterName (LoadingRequester::Unknown), "Unknown");
    EXPECT_EQ (getLoadingRequesterName ((LoadingRequester) 17), "Unknown");
}

TEST (DocumentMetaData, OnlyTheThreeDocumentStringsAreEncodedAndDecodingLeavesTheOthers)
{
    PluginStateMetaData meta;
    meta.version.set ("74");
    meta.productName.set ("Kestrelon 3");
    meta.productVersion.set ("3.6.1");
    meta.programName.set ("Name");
    meta.programTag.set ("Tag");
    meta.requester.set (LoadingRequester::PresetManager);
    meta.pluginStateDirty.set (true);
    meta.editorOpen.set (true);

    ValueTreeTranscoderSettings settings;
    const auto tree = ValueTreeEncoder (settings).encode (meta);
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (0).getProperty ("id").toString(), "version");
    EXPECT_EQ (tree.getChild (1).getProperty ("id").toString(), "productName");
    EXPECT_EQ (tree.getChild (2).getProperty ("id").toString(), "productVersion");

    PluginStateMetaData fresh;
    fresh.programName.set ("Given");
    fresh.requester.set (LoadingRequester::Daw);
    ValueTreeDecoder (settings).decode (tree, fresh);
    EXPECT_TRUE (settings.getMessages().isEmpty()) << settings.getMessages().joinIntoString ("|");
    EXPECT_EQ (fresh.productName.getValue(), "Kestrelon 3");
    EXPECT_EQ (fresh.programName.getValue(), "Given");
    EXPECT_EQ (fresh.requester.getValue(), LoadingRequester::Daw);
    EXPECT_EQ (fresh.programTag.getValue(), "");
    EXPECT_FALSE (fresh.pluginStateDirty.getValue());
    EXPECT_FALSE (fresh.editorOpen.getValue());
}

TEST (DocumentMetaData, EditorFlagKeepsItsValueAcrossAForcedAssignment)
{
    PluginStateMetaData live, loaded;
    live.editorOpen.set (true);
    loaded.programName.set ("Loaded");
    auto context = StateUpdateContext::make (StateUpdateContext::forced);
    live.getDirectModifier()->assign (loaded, context);
    EXPECT_TRUE (live.editorOpen.getValue());
    EXPECT_EQ (live.programName.getValue(), "Loaded");
}
