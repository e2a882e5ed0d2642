#pragma once

#include "core/EventFactory.h"
#include "core/FilePathManager.h"
#include "core/ServiceProvider.h"
#include "core/TaskQueue.h"
#include "document/AbstractDocumentState.h"
#include "document/FileStateModel.h"
#include "document/ModuleStateModelEnvironment.h"
#include "document/PluginStateTransmitter.h"
#include "document/TransmitTarget.h"
#include "document/migration/LegacyBankState.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "state/ValueTreeCodec.h"
#include "support/core/CoreSharedServices.h"
#include "support/document/RootDocumentRoad.h"

#include <map>

/** A small versioned plug-in state for the document road: the metadata, a float, a stepped value, a text and a file
    leaf. Versions "14" to "74"; the step from "14" renames the float's key "volume" to "gain". */
class TestPluginState : public AbstractDocumentState
{
public:
    PluginStateMetaData metaData;
    FloatState gain{ 0.5f };
    IntState<4> mode{ 1 };
    SimpleStateModel<juce::String> label{ "plain" };
    FileStateModel file{ "1 NOISE/soft.wav", "NoiseProvider" };

    PluginStateMetaData& getMetaData() override { return metaData; }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = []
        {
            ClassDescriptorBuilder<TestPluginState, ComplexStateModelDescriptor<TestPluginState>> builder (
                "PluginState");
            builder.withMember ("metaData", &TestPluginState::metaData)
                .withMember ("gain", &TestPluginState::gain)
                .withMember ("mode", &TestPluginState::mode)
                .withMember ("label", &TestPluginState::label)
                .withMember ("file", &TestPluginState::file)
                .withCurrentVersion ("74");
            for (int v = 73; v >= 15; --v)
                builder.translatorVt (
                    juce::String (v),
                    [] (ValueTreeAccessor&) {},
                    juce::String (v + 1));
            builder.translatorVt (
                "14",
                [] (ValueTreeAccessor& a)
                {
                    a.getTree().getChildWithProperty ("id", "volume").setProperty ("id", "gain", nullptr);
                    // Upgrade steps look the decode's settings up in its service provider.
                    auto* provider = a.getSettings().getServiceProvider();
                    settingsFoundByLastStep() =
                        provider != nullptr
                        && provider->findService<ValueTreeTranscoderSettings> (ServiceDomain::shared)
                               == &a.getSettings();
                },
                "15");
            // Legacy banks become a version "14" tree holding the float under its old key, then take the same road.
            if (auto* versioned = builder.getVersioned())
                versioned->addVersion (std::make_unique<VersionedTypeDescriptor::ToValueTreeVersion<LegacyBankState>> (
                    *versioned,
                    "Legacy",
                    versioned->findVersion ("14"),
                    [] (const LegacyBankState*, ValueTreeAccessor& a, ServiceProvider*)
                    {
                        juce::ValueTree volume ("float");
                        volume.setProperty ("id", "volume", nullptr);
                        volume.setProperty ("value", 0.75, nullptr);
                        a.getTree().appendChild (volume, nullptr);
                    }));
            return TypeDescriptorBuilder::build (std::move (builder));
        }();
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new TestPluginState(); }

    /** Whether the last upgrade step from "14" found the decode's settings registered in the load's provider. */
    static bool& settingsFoundByLastStep()
    {
        static bool found = false;
        return found;
    }
};

/** The product operations over TestPluginState; texts read as "<key>". */
class TestDocumentProduct : public AbstractDocumentProduct
{
public:
    std::unique_ptr<AbstractDocumentState> createPluginState() override { return std::make_unique<TestPluginState>(); }

    void getKnownDocumentVersions (std::vector<std::pair<juce::String, juce::String>>& versions) override
    {
        for (int v = 74; v >= 14; --v) // deliberately unsorted: the transmitter sorts
            versions.emplace_back (juce::String (v), juce::String());
    }

    const TypeDescriptor& getPluginStateDescriptor() override { return TestPluginState::getStaticDescriptor(); }

    void* getStateModel (AbstractDocumentState& state) override
    {
        return TypeDescriptorBindingProvider<TestPluginState>::toDescribed (static_cast<TestPluginState*> (&state));
    }

    juce::String getProductDisplayName() override { return "Kestrelon 3"; }
    juce::String getProductVersionText() override { return "3.6.1"; }
    juce::String getText (const juce::String& key) override { return "<" + key + ">"; }
};

/** The document road around two small test states. */
using DocumentRoad = BasicDocumentRoad<TestPluginState, TestDocumentProduct>;
