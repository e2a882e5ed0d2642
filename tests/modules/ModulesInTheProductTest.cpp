#include "FilterEngineRig.h"
#include "engine/AllPorts.h"
#include "engine/AudioProcessor.h"
#include "engine/Flexers.h"
#include "engine/PassThroughFlexerProcessor.h"
#include "engine/ProductFactory.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "modules/filter/FilterFlexerProcessor.h"
#include "modules/liquid/LiquidFlexerProcessor.h"
#include "support/core/CoreMemoryPreferenceStore.h"

#include <gtest/gtest.h>

#include <vector>

using namespace FilterEngineTestSignals;

namespace
{
class OneModuleProductFactory : public ProductFactory
{
public:
    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

private:
    std::shared_ptr<CoreMemoryPreferenceStore> m_store = std::make_shared<CoreMemoryPreferenceStore>();
};

/** The product processor at 48 kHz in blocks of 512 with only one module in the chain. */
struct ProductWithOneModule
{
    explicit ProductWithOneModule (FlexerId only)
        : processor (std::make_unique<AudioProcessor> (std::make_unique<OneModuleProductFactory>()))
    {
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        for (int id = 0; id < numFlexerIds; ++id)
        {
            auto* module = message().getFlexerState (static_cast<FlexerId> (id));
            module->visible.set (id == only);
            module->on.set (id == only);
        }
    }

    PluginState& audio() const { return processor->getAudioState(); }
    PluginState& message() const { return static_cast<PluginState&> (*processor->getReferences().messageState); }

    FlexerProcessor* module (FlexerId id) const
    {
        return processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared)->get (id);
    }

    std::vector<float> run (const std::vector<float>& input)
    {
        std::vector<float> output (input.size());
        juce::MidiBuffer midi;
        for (std::size_t start = 0; start < input.size(); start += 512)
        {
            const int n = (int) std::min<std::size_t> (512, input.size() - start);
            juce::AudioBuffer<float> buffer (2, n);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (channel, i, input[start + (std::size_t) i]);
            processor->processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
                output[start + (std::size_t) i] = buffer.getSample (0, i);
        }
        return output;
    }

    std::unique_ptr<AudioProcessor> processor;
};
} // namespace

TEST (ModulesInTheProduct, EveryOfferedModuleRunsAProcessorOfItsOwn)
{
    ProductWithOneModule product (FilterFlexerId);
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const auto flexerId = static_cast<FlexerId> (id);
        SCOPED_TRACE (getFlexerConfig (flexerId).name);
        auto* module = product.module (flexerId);
        if (! getFlexerConfig (flexerId).available)
        {
            EXPECT_EQ (module, nullptr);
            continue;
        }
        ASSERT_NE (module, nullptr);
        EXPECT_EQ (dynamic_cast<PassThroughFlexerProcessor*> (module), nullptr);
    }
}

TEST (ModulesInTheProduct, FilterAndLiquidRunTheirOwnProcessors)
{
    ProductWithOneModule product (FilterFlexerId);
    EXPECT_NE (dynamic_cast<FilterFlexerProcessor*> (product.module (FilterFlexerId)), nullptr);
    auto* liquid = dynamic_cast<LiquidFlexerProcessor*> (product.module (LiquidFlexerId));
    ASSERT_NE (liquid, nullptr);

    // The bands' stereo offsets come from the port set's smoothed parameter ports.
    auto* filter = dynamic_cast<FilterFlexerProcessor*> (product.module (FilterFlexerId));
    auto* ports = static_cast<AllPorts*> (
        product.processor->getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
    for (int band = 0; band < 3; ++band)
    {
        EXPECT_EQ (&filter->getStereoOffsetPort (band),
                   &ports->getModulePorts (FilterFlexerId)->band (band).findParameter ("stereoOffset")->buffer);
        EXPECT_EQ (&liquid->getStereoOffsetPort (band),
                   &ports->getModulePorts (LiquidFlexerId)->band (band).findParameter ("stereoOffset")->buffer);
    }
}

TEST (ModulesInTheProduct, TheFilterModuleFiltersTheSignal)
{
    // A high-pass band at the top of the range leaves little of a low sine; the same chain without the module
    // passes it.
    const auto input = sine (200.0, 48000.0, 24000, 0.25f);
    double gains[2]{};
    for (bool on : { false, true })
    {
        ProductWithOneModule product (on ? FilterFlexerId : NoFlexerId);
        auto& band = *product.message().filter.getBand (Defs::Band::mid);
        band.typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (6)); // "Clean HP 12dB"
        const auto output = product.run (input);
        gains[on ? 1 : 0] = gainDb (input, output, 200.0, 48000.0, 9600);
    }
    EXPECT_NEAR (gains[0], 0.0, 0.1);
    EXPECT_LT (gains[1], gains[0] - 6.0);
}

TEST (ModulesInTheProduct, LiquidDeclaresItsTwelveParametersWithUnautomatableReserves)
{
    ProductWithOneModule product (LiquidFlexerId);
    const auto& parameters = product.processor->getParameters();
    int first = -1;
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (100) == "Liquid Low Mode")
            first = i;
    ASSERT_GE (first, 0);
    ASSERT_LE (first + 12, parameters.size());

    int index = first;
    for (const char* band : { "Low", "Mid", "High" })
    {
        for (const char* suffix : { "Mode", "Stages", "Stereo Offset" })
        {
            EXPECT_EQ (parameters[index]->getName (100), juce::String ("Liquid ") + band + " " + suffix);
            EXPECT_TRUE (parameters[index]->isAutomatable());
            ++index;
        }
        EXPECT_EQ (parameters[index]->getName (100), "X (Reserved)");
        EXPECT_FALSE (parameters[index]->isAutomatable());
        ++index;
    }
}

TEST (ModulesInTheProduct, FilterDeclaresStereoOffsetAndDistortionPerBand)
{
    ProductWithOneModule product (FilterFlexerId);
    const auto& parameters = product.processor->getParameters();
    int first = -1;
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (100) == "Filter Low Stereo Offset")
            first = i;
    ASSERT_GE (first, 0);
    ASSERT_LE (first + 6, parameters.size());

    int index = first;
    for (const char* band : { "Low", "Mid", "High" })
        for (const char* suffix : { "Stereo Offset", "Res. Dist" })
        {
            EXPECT_EQ (parameters[index]->getName (100), juce::String ("Filter ") + band + " " + suffix);
            EXPECT_TRUE (parameters[index]->isAutomatable());
            ++index;
        }
}

TEST (ModulesInTheProduct, LevelAndStereoModulesDeclareTheirBandParametersWithReserves)
{
    // Per band, low, mid, high: the module's own parameters named module, band and caption, then the band's
    // unautomatable reserves that keep the later indices fixed. Reverb declares none of its own.
    struct Case
    {
        FlexerId module;
        const char* name;
        std::vector<const char*> captions;
        int reserves;
    };
    const Case cases[] = {
        { VolumeFlexerId, "Volume", { "Gain" }, 1 },
        { WidthFlexerId, "Width", { "Gain" }, 1 },
        { PanFlexerId, "Pan", { "Haas Time", "Haas Mix" }, 2 },
    };

    ProductWithOneModule product (NoFlexerId);
    const auto& parameters = product.processor->getParameters();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto firstName = juce::String (c.name) + " Low " + c.captions.front();
        int first = -1;
        for (int i = 0; i < parameters.size() && first < 0; ++i)
            if (parameters[i]->getName (100) == firstName)
                first = i;
        ASSERT_GE (first, 0);
        const int perBand = (int) c.captions.size() + c.reserves;
        ASSERT_LE (first + 3 * perBand, parameters.size());

        int index = first;
        for (const char* band : { "Low", "Mid", "High" })
        {
            for (const char* caption : c.captions)
            {
                EXPECT_EQ (parameters[index]->getName (100), juce::String (c.name) + " " + band + " " + caption);
                EXPECT_TRUE (parameters[index]->isAutomatable());
                ++index;
            }
            for (int k = 0; k < c.reserves; ++k, ++index)
            {
                EXPECT_EQ (parameters[index]->getName (100), "X (Reserved)");
                EXPECT_FALSE (parameters[index]->isAutomatable());
            }
        }
    }

    for (const auto* parameter : parameters)
        for (const char* band : { "Low", "Mid", "High" })
            EXPECT_FALSE (parameter->getName (100).startsWith (juce::String ("Reverb ") + band + " Width"));
}

TEST (ModulesInTheProduct, OnlyReverbDelayAndPitchRunTheirBandClientsWhileABandIsFullyDry)
{
    // The module frame's table: a fully dry band costs nothing, except where a band must keep running (a reverb tail,
    // a delay line, a pitch shifter's history). Delay is not built by the product.
    struct Case
    {
        FlexerId module;
        bool runsWhenDry;
    };
    const Case cases[] = { { TimeFlexerId, false },  { CrushFlexerId, false }, { FilterFlexerId, false },
                           { PanFlexerId, false },   { ReverbFlexerId, true }, { VolumeFlexerId, false },
                           { WidthFlexerId, false }, { NoiseFlexerId, false }, { PitchFlexerId, true } };
    ProductWithOneModule product (VolumeFlexerId);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.module));
        auto* processor = product.module (c.module);
        ASSERT_NE (processor, nullptr);
        ASSERT_NE (processor->getBandChain(), nullptr);
        EXPECT_EQ (processor->getBandChain()->runsWhenDry(), c.runsWhenDry);
    }
}
