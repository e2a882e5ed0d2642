// Times the host's restore of state documents through the product's processor (setStateInformation, as a host calls
// it) and prints, for each, the milliseconds of wall time and of the thread's CPU time and the memory it took at its
// peak (the process's peak resident size over what it held before the restore), and whether the document was
// restored. The largest document the product can write (every wave drawn with all its points) in its four forms,
// the most elements a document may hold (bare, and each with an "id"), and hostile shapes: a packed million elements,
// 64 MB of packed elements, 300,000 attributes, a million zero bytes and 64 MB of them. Each shape runs in a process of
// its own, so that one shape's memory does not hide another's: the program runs itself once per shape.
//   kestrelon_document_benchmark [SHAPE]

#include "../tests/support/document/DocumentBytesBuilders.h"
#include "../tools/ToolUsage.h"
#include "core/EventFactory.h"
#include "document/DocumentBytes.h"
#include "document/PluginStateTransmitter.h"
#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "model/PluginStateBase.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace
{
const char* const documentBenchmarkShapes[] = { "largest-stream",     "largest-zip",       "largest-xml",
                                                "largest-zipfile",    "most-elements",     "most-elements-with-ids",
                                                "million-elements",   "64mb-of-elements",  "300000-attributes",
                                                "million-zero-bytes", "64mb-of-zero-bytes" };

/** A line of /proc/self/status in kilobytes ("VmHWM:", "VmRSS:"). */
long documentBenchmarkStatusKb (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (std::string (key).size()));
    return 0;
}

double documentBenchmarkCpuMs()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

/** The bytes of a shape, made with the processor's own writer where the shape is the product's. */
juce::MemoryBlock documentBenchmarkBytes (const juce::String& shape, ::AudioProcessor& processor)
{
    using namespace DocumentBytesBuilders;
    auto& transmitter = *processor.getProductFactory().findService<PluginStateTransmitter> (ServiceDomain::shared);
    auto& live = *processor.getProductFactory().findService<PluginStateBase> (ServiceDomain::message);
    const auto write = [&] (PluginStateTransmitter::Format format)
    {
        juce::MemoryBlock bytes;
        transmitter.setFormat (format);
        transmitter.writeLiveState (live, bytes, 1);
        transmitter.setFormat (PluginStateTransmitter::Format::Zip);
        return bytes;
    };

    if (shape.startsWith ("largest"))
    {
        auto tree = juce::ValueTree::readFromData (write (PluginStateTransmitter::Format::Stream).getData(),
                                                   write (PluginStateTransmitter::Format::Stream).getSize());
        drawEveryWaveInFull (tree);
        const auto full = streamOf (tree);
        processor.setStateInformation (full.getData(), (int) full.getSize());
        return write (shape == "largest-stream" ? PluginStateTransmitter::Format::Stream
                      : shape == "largest-zip"  ? PluginStateTransmitter::Format::Zip
                      : shape == "largest-xml"  ? PluginStateTransmitter::Format::Xml
                                                : PluginStateTransmitter::Format::ZipFile);
    }
    if (shape == "most-elements")
        return manyElementsDocument (DocumentBytes::documentLimits.maxElements - 1);
    if (shape == "most-elements-with-ids")
    {
        juce::MemoryOutputStream elements;
        for (int i = 0; i < DocumentBytes::documentLimits.maxElements - 1; ++i)
            elements << "<a id=\"" << i << "\"/>";
        return zipOf (bytesOf (xmlStateHead() + ">" + elements.toString() + "</PluginState>"));
    }
    if (shape == "million-elements")
        return manyElementsDocument (1000000);
    if (shape == "64mb-of-elements")
        return manyElementsDocument ((int) (PluginStateTransmitter::maxInflatedSize / 4) - 100);
    if (shape == "300000-attributes")
        return manyAttributesDocument (300000, false);
    if (shape == "million-zero-bytes")
        return juce::MemoryBlock (1000000, true);
    return juce::MemoryBlock ((size_t) PluginStateTransmitter::maxInflatedSize, true);
}

/** Restores one shape in this process and prints its line. */
void documentBenchmarkRun (const juce::String& shape)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
    const auto bytes = documentBenchmarkBytes (shape, processor);

    // Whether the restore replaced the state: the program name it had before is gone.
    processor.changeProgramName (0, "Before the restore");
    std::ofstream ("/proc/self/clear_refs") << "5"; // the peak starts again from what the process holds now
    const auto heldKb = documentBenchmarkStatusKb ("VmRSS:");
    const auto wall = juce::Time::getMillisecondCounterHiRes();
    const auto cpu = documentBenchmarkCpuMs();
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    const auto cpuMs = documentBenchmarkCpuMs() - cpu;
    const auto wallMs = juce::Time::getMillisecondCounterHiRes() - wall;
    const auto peakMb = (double) (documentBenchmarkStatusKb ("VmHWM:") - heldKb) / 1024.0;
    std::printf ("%-20s %10zu bytes %8.0f ms wall %8.0f ms CPU %7.1f MB peak  %s\n",
                 shape.toRawUTF8(),
                 bytes.getSize(),
                 wallMs,
                 cpuMs,
                 peakMb,
                 processor.getProgramName (0) == "Before the restore" ? "refused" : "restored");
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    if (const auto answered = ToolUsage::check (argc, argv, "usage: kestrelon_document_benchmark [SHAPE]\n");
        answered >= 0)
        return answered;
    if (argc > 1)
    {
        documentBenchmarkRun (argv[1]);
        return 0;
    }
    for (const auto* shape : documentBenchmarkShapes)
    {
        juce::ChildProcess child;
        if (! child.start (
                juce::StringArray{ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                   shape }))
            return 1;
        std::fputs (child.readAllProcessOutput().toRawUTF8(), stdout);
    }
    return 0;
}
