#include "PluginLoader.h"

#include "engine/RunningPlayHead.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

namespace PluginLoader
{
namespace
{
std::unique_ptr<juce::AudioPluginFormat> makeFormatFor (const juce::File& bundle)
{
    if (bundle.hasFileExtension ("vst3"))
        return std::make_unique<juce::VST3PluginFormat>();
    if (bundle.hasFileExtension ("lv2"))
        return std::make_unique<juce::LV2PluginFormat>();
    return {};
}

juce::StringArray findIdentifiers (juce::AudioPluginFormat& format, const juce::File& bundle)
{
    // JUCE's LV2 hosting ignores the folder it is given and lists every LV2 plug-in of the system: take only the
    // plug-in that the bundle's own manifest declares.
    if (dynamic_cast<juce::LV2PluginFormat*> (&format) != nullptr)
    {
        const auto uri = findLv2PluginUri (bundle);
        if (uri.isEmpty())
            return {};
        // The host loaded its default folders (~/.lv2 among them) when it was made: a second search of one of
        // them only makes lilv warn that it reloads every plug-in there.
        const auto folder = bundle.getParentDirectory();
        const auto defaults = format.getDefaultLocationsToSearch();
        for (int i = 0; i < defaults.getNumPaths(); ++i)
            if (defaults[i] == folder)
                return { uri };
        const auto found = format.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false);
        return found.contains (uri) ? juce::StringArray (uri) : juce::StringArray();
    }
    return { bundle.getFullPathName() };
}

/** The text of the Turtle string literal that follows `predicate` in `turtle` (range of its characters), or an
    empty range. Base64 text holds no quote, so the literal ends at the next quote. */
juce::Range<int> findTurtleLiteral (const juce::String& turtle, const juce::String& predicate)
{
    const auto at = turtle.indexOf (predicate);
    if (at < 0)
        return {};
    const auto open = turtle.indexOfChar (at + predicate.length(), '"');
    if (open < 0)
        return {};
    auto start = open + 1;
    while (start < turtle.length() && turtle[start] == '"' && start < open + 3)
        ++start; // a long literal opens with three quotes
    const auto close = turtle.indexOfChar (start, '"');
    return close < 0 ? juce::Range<int>() : juce::Range<int> (start, close);
}
} // namespace

juce::String findLv2PluginUri (const juce::File& bundle)
{
    // The subject of the first statement "a lv2:Plugin": "<uri>" followed by blanks and "a lv2:Plugin".
    const auto text = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    for (int close = text.indexOfChar ('>'); close >= 0; close = text.indexOfChar (close + 1, '>'))
    {
        const auto rest = text.substring (close + 1).trimStart();
        if (! (rest.startsWith ("a ") || rest.startsWith ("a\t"))
            || ! rest.substring (1).trimStart().startsWith ("lv2:Plugin"))
            continue;
        const auto open = text.substring (0, close).lastIndexOfChar ('<');
        if (open >= 0)
            return text.substring (open + 1, close);
    }
    return {};
}

int toldLatency (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            auto* component = client.getIComponentPtr();
            if (component == nullptr)
                return;
            // The SDK's interface identifiers are private to JUCE's hosting code: the audio processor's is spelt here.
            const Steinberg::TUID audioProcessorId = INLINE_UID (0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
            void* found = nullptr;
            if (component->queryInterface (audioProcessorId, &found) != Steinberg::kResultOk || found == nullptr)
                return;
            auto* processor = static_cast<Steinberg::Vst::IAudioProcessor*> (found);
            latency = (int) processor->getLatencySamples();
            processor->release();
        }
        int latency = -1;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.latency >= 0 ? visitor.latency : plugin.getLatencySamples();
}

namespace
{
/** Has the VST3 bundle's factory (its module is loaded) let go of the host context JUCE handed it last: JUCE hands it
    the context of each instance it sets up or describes, and the factory keeps it. */
void releaseFactoryHostContext (const juce::File& bundle)
{
    // The binary of whatever architecture the host loaded: only that one is open (`RTLD_NOLOAD`).
    const auto binaries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    for (const auto& binary : binaries)
    {
        auto* module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        if (module == nullptr)
            continue;
        using GetFactory = Steinberg::IPluginFactory* (*) ();
        if (auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory")))
            if (auto* factory = getFactory())
            {
                // The SDK's interface identifiers are private to JUCE's hosting code: the third factory's is spelt here.
                const Steinberg::TUID factory3Id = INLINE_UID (0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
                void* found = nullptr;
                if (factory->queryInterface (factory3Id, &found) == Steinberg::kResultOk && found != nullptr)
                {
                    auto* factory3 = static_cast<Steinberg::IPluginFactory3*> (found);
                    factory3->setHostContext (nullptr);
                    factory3->release();
                }
                factory->release();
            }
        dlclose (module);
    }
}
} // namespace

void Unloader::operator() (juce::AudioPluginInstance* plugin) const
{
    if (plugin == nullptr)
        return;
    const auto description = plugin->getPluginDescription();
    if (description.pluginFormatName == "VST3" && juce::MessageManager::existsAndIsCurrentThread())
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) unloadWaitMs;
        // A loop that has taken a quit message dispatches nothing more: what is on its way would never arrive.
        while (plugin->getLatencySamples() != toldLatency (*plugin) && juce::Time::getMillisecondCounter() < until)
            if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (5))
                break;
    }
    // JUCE's host posts the changes a VST3 plug-in tells it from a thread of its own to its loop, through the
    // instance's host context, which reads the instance when they arrive. The factory keeping that context would keep
    // it, and what is still on its way, after the instance went: let go, the context goes with the instance and the
    // news with it.
    if (description.pluginFormatName == "VST3")
        releaseFactoryHostContext (juce::File (description.fileOrIdentifier));
    delete plugin;
}

Instance load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    auto format = makeFormatFor (bundle);
    if (format == nullptr)
    {
        error = "Not a VST3 or LV2 bundle: " + bundle.getFullPathName();
        return nullptr;
    }
    if (! bundle.exists())
    {
        error = "No such bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;
    for (const auto& identifier : findIdentifiers (*format, bundle))
        format->findAllTypesForFile (descriptions, identifier);

    if (descriptions.isEmpty())
    {
        error = "No plug-in of the bundle's manifest found in " + bundle.getFullPathName();
        return nullptr;
    }

    return Instance (format->createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error)
                         .release());
}

/** Hands `document` to the plug-in as its host's restore does: inside the envelope in which the hosting format keeps
    the plug-in's own state (JUCE's VST3 host: the element "IComponent" of its state in base64; JUCE's LV2 host: the
    plug-in's "StateString" property, base64 in a Turtle state). The envelope is the plug-in's own current state. */
bool restoreDocument (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& document, juce::String& error)
{
    juce::MemoryBlock current;
    plugin.getStateInformation (current);
    const auto format = plugin.getPluginDescription().pluginFormatName;
    const auto encoded = document.toBase64Encoding();

    if (format == "VST3")
    {
        auto state = juce::AudioProcessor::getXmlFromBinary (current.getData(), (int) current.getSize());
        auto* component = state != nullptr ? state->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
        {
            error = "the VST3 host keeps no component state for the preset";
            return false;
        }
        component->deleteAllChildElements();
        component->addTextElement (encoded);
        juce::MemoryBlock restored;
        juce::AudioProcessor::copyXmlToBinary (*state, restored);
        plugin.setStateInformation (restored.getData(), (int) restored.getSize());
        return true;
    }

    auto turtle = current.toString();
    const auto literal = findTurtleLiteral (turtle, "StateString>");
    if (literal.isEmpty())
    {
        error = "the " + format + " host keeps no state string for the preset";
        return false;
    }
    turtle = turtle.replaceSection (literal.getStart(), literal.getLength(), encoded);
    const juce::MemoryBlock restored (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    plugin.setStateInformation (restored.getData(), (int) restored.getSize());
    return true;
}

void process (juce::AudioPluginInstance& plugin,
              juce::AudioBuffer<float>& audio,
              int blockSize,
              RunningPlayHead* transport)
{
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        block.setSize (channels, length, false, false, true);
        block.clear();
        for (int channel = 0; channel < juce::jmin (channels, audio.getNumChannels()); ++channel)
            block.copyFrom (channel, 0, audio, channel, start, length);

        midi.clear();
        plugin.processBlock (block, midi);
        if (transport != nullptr)
            transport->advance (length, plugin.getSampleRate());

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            audio.copyFrom (channel,
                            start,
                            block,
                            juce::jmin (channel, plugin.getTotalNumOutputChannels() - 1),
                            0,
                            length);
    }
}
} // namespace PluginLoader
