#pragma once

#include "engine/KestrelonContext.h"
#include "library/DatabaseInitializer.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "library/database/LibraryTables.h"
#include "model/AllFlexerStates.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/engine/ProductTestInstance.h"

#include <algorithm>
#include <cmath>

/** The descriptor of a row type's table (one template argument, so that it fits in a test macro). */
template <typename Row>
const TableDescriptor<Row, juce::String>& tableOf()
{
    return TableDescriptor<Row, juce::String>::instance();
}

/** The result rows of `sql`, each as its cells joined by "|"; `status` (optional) receives the statement's outcome. */
inline juce::StringArray queryRows (Database& database, const juce::String& sql, DatabaseStatus* status = nullptr)
{
    struct Collector : DatabaseResultCollector
    {
        void reset() override { texts.clear(); }
        void addRow (int count, char** values, char**) override
        {
            juce::StringArray cells;
            for (int i = 0; i < count; ++i)
                cells.add (readCell (count, values, i));
            texts.add (cells.joinIntoString ("|"));
        }
        juce::StringArray texts;
    } collector;
    const auto result = database.executeRaw (sql, &collector);
    if (status != nullptr)
        *status = result;
    return collector.texts;
}

/** A library file with every table in a scratch folder, and the errors its database reported. */
struct ScratchLibrary
{
    ScratchLibrary()
        : database (
            folder.folder.getChildFile ("presets.db").getFullPathName(),
            [this] (juce::String message) { errors.add (message); },
            true)
    {
        DatabaseInitializer::createSchema (database);
    }

    /** The result rows of `sql`, each as its cells joined by "|". */
    juce::StringArray rows (const juce::String& sql) { return queryRows (database, sql); }

    TestSupport::ScratchFolder folder;
    juce::StringArray errors;
    Database database;
};

/** A host transport that plays in 4/4 from the start (at 120 BPM and 48 kHz unless the test says otherwise) and moves
    on by the `samples` the test adds after every block: the lanes run as in a playing host, from the same point
    whatever ran before. */
struct PlayingTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        const double beats = (double) samples / rate * tempo / 60.0;
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (tempo);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / rate);
        info.setPpqPosition (beats);
        info.setPpqPositionOfLastBarStart (std::floor (beats / 4.0) * 4.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{ 4, 4 });
        return info;
    }

    juce::int64 samples = 0;
    double rate = 48000.0;
    double tempo = 120.0;
};

/** Plays `input` through the processor as a host plays it from the start of its transport: eight silent blocks at
    the start (the loaded state reaches the audio side), then the input and as much silence as the chain's latency, in
    host blocks of `block` samples with the transport moving on. Returns the whole output, the input's length plus the
    latency. */
inline juce::AudioBuffer<float> playFromTheStart (ProductTestInstance& instance,
                                                  PlayingTransport& transport,
                                                  const juce::AudioBuffer<float>& input,
                                                  int block)
{
    instance.processor->setPlayHead (&transport);
    const juce::ScopeGuard detach{ [&] { instance.processor->setPlayHead (nullptr); } };
    for (int i = 0; i < 8; ++i)
    {
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        juce::MidiBuffer midi;
        transport.samples = 0;
        instance.processor->processBlock (silence, midi);
    }
    const int length = input.getNumSamples();
    const int total = length + instance.processor->getLatencySamples();
    juce::AudioBuffer<float> output (2, total);
    for (int start = 0; start < total; start += block)
    {
        const int count = std::min (block, total - start);
        juce::AudioBuffer<float> chunk (2, count);
        // The input's samples, then silence past its end.
        const int taken = std::clamp (length - start, 0, count);
        for (int channel = 0; channel < 2; ++channel)
        {
            auto* samples = chunk.getWritePointer (channel);
            if (taken > 0)
                std::copy_n (input.getReadPointer (channel, start), taken, samples);
            std::fill_n (samples + taken, count - taken, 0.0f);
        }
        transport.samples = start;
        juce::MidiBuffer midi;
        instance.processor->processBlock (chunk, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, chunk, channel, 0, count);
    }
    return output;
}

/** Loads the factory preset of that name ("Init", or one by the library's own author) as the browser loads it; false
    when the library lists none or it does not load. */
inline bool loadFactoryPreset (ProductTestInstance& instance, const juce::String& name)
{
    auto& manager = *instance.processor->getServiceProvider().getService<PresetManager> (ServiceDomain::shared);
    const auto rows = RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                                      DatabaseBasicFilterFactory::noFilter(),
                                                      0,
                                                      1000);
    if (! rows.hasValue())
        return false;
    for (const auto& row : rows.getValue())
        if (row.name == name && (row.author == "Brellinox" || name == "Init"))
            return manager.loadPreset (row.hash, PackFilter{});
    return false;
}

/** Plays silent blocks until the mid band's impulse response (when `reverb`) and noise (when `noise`) reached the
    audio side (they are prepared off the audio thread; a band plays its earlier noise until its file is decoded, so
    nothing may still be in preparation); true when they did. */
inline bool waitForSoundsOnTheAudioSide (ProductTestInstance& instance, bool reverb, bool noise)
{
    return TestSupport::runMessageLoopUntil (
        [&]
        {
            // What was prepared before the block reaches the audio side in it.
            const bool prepared = ! instance.processor->getServiceProvider()
                                        .getService<KestrelonContext> (ServiceDomain::shared)
                                        ->isPreparingFiles();
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            juce::MidiBuffer midi;
            instance.processor->processBlock (buffer, midi);
            const auto& audio = instance.audio();
            return prepared
                   && (! reverb || audio.reverb.getBand (Defs::Band::mid)->impulseResponse.getValue() != nullptr)
                   && (! noise || audio.noise.getBand (Defs::Band::mid)->noiseDefinition.getValue() != nullptr);
        });
}

/** The same for the loaded state's shown and switched-on Reverb and Noise. */
inline bool waitForSoundsOnTheAudioSide (ProductTestInstance& instance)
{
    const auto& state = instance.message();
    return waitForSoundsOnTheAudioSide (instance,
                                        state.reverb.visible.getValue() && state.reverb.on.getValue(),
                                        state.noise.visible.getValue() && state.noise.on.getValue());
}

/** A product instance on a library of its own in a scratch application-data folder. */
struct ProductLibraryHome
{
    ProductLibraryHome()
    {
        KestrelonContext::setApplicationDataFolder (scratch.folder);
        folder = KestrelonContext::getProductDataFolder();
    }
    ~ProductLibraryHome() { KestrelonContext::setApplicationDataFolder ({}); }

    juce::File file() const { return folder.getChildFile ("presets.db"); }
    /** The result rows of `sql` on the library file (a connection of its own), each as its cells joined by "|". */
    juce::StringArray rows (const juce::String& sql) const
    {
        Database database (
            file().getFullPathName(),
            [] (juce::String) {},
            false);
        return queryRows (database, sql);
    }
    juce::StringArray row (const juce::String& hash) const
    {
        return rows ("SELECT name, author FROM presets WHERE hash = '" + hash + "';");
    }
    juce::StringArray queued (const juce::String& hash) const
    {
        return rows ("SELECT command FROM queue WHERE row_key = '" + hash + "' ORDER BY rowid;");
    }

    TestSupport::ScratchFolder scratch;
    juce::File folder;
};
