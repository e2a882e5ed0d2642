#include "support/document/RootDocumentRoad.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock mutate (const juce::MemoryBlock& original, juce::Random& random)
{
    auto block = original;
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    switch (random.nextInt (4))
    {
        case 0: // truncate
            block.setSize ((size_t) random.nextInt ((int) block.getSize()));
            break;
        case 1: // flip bits
            for (int i = random.nextInt (8) + 1; --i >= 0;)
                bytes[random.nextInt ((int) block.getSize())] ^= (juce::uint8) (1 << random.nextInt (8));
            break;
        case 2: // overwrite a run with random bytes
        {
            const auto start = random.nextInt ((int) block.getSize());
            const auto length = juce::jmin ((int) block.getSize() - start, random.nextInt (16) + 1);
            for (int i = 0; i < length; ++i)
                bytes[start + i] = (juce::uint8) random.nextInt (256);
            break;
        }
        default: // duplicate a slice
        {
            const auto start = random.nextInt ((int) block.getSize());
            const auto length = juce::jmin ((int) block.getSize() - start, random.nextInt (64) + 1);
            juce::MemoryBlock slice (bytes + start, (size_t) length);
            block.insert (slice.getData(), slice.getSize(), (size_t) random.nextInt ((int) block.getSize()));
            break;
        }
    }
    return block;
}
} // namespace

/** Mutated documents of every form must load or fail with errors; none may crash or hang. Bounded: a fixed seed and
    a fixed number of cases per form. KESTRELON_FUZZ_ITERATIONS raises the count for longer runs on demand. */
TEST (DocumentFuzz, MutatedDocumentsLoadOrFailCleanly)
{
    RootDocumentRoad road;
    road.messageTree.masterMix.set (0.3f);
    road.messageTree.moduleSlots.get (1).set (PitchFlexerId);
    road.messageTree.userWaves.get (0).targetedWaveStatus.set (TargetedWaveStatus{ DelayFlexerId, 2, Defs::Band::low });
    road.messageTree.metaData.programName.set ("Fuzz");

    const auto iterations =
        juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("KESTRELON_FUZZ_ITERATIONS", "150").getIntValue());
    const auto seed =
        (juce::int64) juce::SystemStats::getEnvironmentVariable ("KESTRELON_FUZZ_SEED", "8").getLargeIntValue();
    juce::Random random (seed);

    for (auto format : { PluginStateTransmitter::Format::Stream,
                         PluginStateTransmitter::Format::Zip,
                         PluginStateTransmitter::Format::Xml,
                         PluginStateTransmitter::Format::ZipFile })
    {
        const auto original = road.write (format);
        for (int i = 0; i < iterations; ++i)
        {
            auto document = mutate (original, random);
            if (random.nextInt (10) == 0) // wrap in one more "#zip#" now and then
            {
                juce::MemoryBlock wrapped;
                juce::MemoryOutputStream out (wrapped, false);
                out.write ("#zip#", 6);
                {
                    juce::GZIPCompressorOutputStream zip (out, -1, 0);
                    zip.write (document.getData(), document.getSize());
                }
                out.flush();
                wrapped.setSize (out.getDataSize());
                document = wrapped;
            }

            SCOPED_TRACE ("format " + juce::String ((int) format) + " case " + juce::String (i));
            const auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (document));
            if (result.success)
                EXPECT_NE (result.state, nullptr);
            else
                EXPECT_FALSE (result.message.isEmpty());
        }
    }
}
