// Times the host's restore of state documents through the product's processor (setStateInformation, as a host calls
// it) and prints, for each, the milliseconds of wall time and of the thread's CPU time and the memory it took at its
// peak (the process's peak resident size over what it held before the restore), and whether the document was
// restored. The largest document the product can write (every wave drawn with all its points) in its four forms and
// packed eight deep, and the default document packed 500 deep; the costliest documents the bounds let through: the most
// elements (bare, each with an "id", with every attribute a document may hold spread over them, with those values as
// long as the unpacked size allows, as XML and as a stream), the widest elements, the longest attribute value and
// stream texts; and hostile shapes: a packed million elements, packed elements unpacking past the limit, 300,000
// attributes, a million zero bytes and as many as the limit, references by the million in one value, comments and
// quotes inside a tag hiding attributes or elements, a stray quote, four million elements (16 MB) packed eight deep,
// and zeros with one byte or a legacy version set. Each shape's bytes are written by one process and restored by a
// fresh one, so that neither another shape's memory nor what making the bytes freed hides the restore's own: the
// program runs itself twice per shape.
//   kestrelon_document_benchmark [SHAPE]

#include "../tests/support/document/DocumentBytesBuilders.h"
#include "../tools/ToolUsage.h"
#include "core/EventFactory.h"
#include "document/DocumentBytes.h"
#include "document/PluginStateTransmitter.h"
#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "model/PluginStateBase.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace
{
const char* const documentBenchmarkShapes[] = { "largest-stream",
                                                "largest-zip",
                                                "largest-xml",
                                                "largest-zipfile",
                                                "largest-packed-8-deep",
                                                "default-packed-500-deep",
                                                "most-elements",
                                                "most-elements-with-ids",
                                                "most-attributes",
                                                "most-attributes-long-values",
                                                "most-attributes-long-values-stream",
                                                "widest-elements",
                                                "longest-attribute",
                                                "longest-text-stream",
                                                "blob-stream",
                                                "million-elements",
                                                "unpacking-past-the-limit",
                                                "300000-attributes",
                                                "million-zero-bytes",
                                                "zero-bytes-at-the-limit",
                                                "million-amp-references",
                                                "3300000-amp-references",
                                                "1600000-hex-references",
                                                "comment-in-tag-300000-attributes",
                                                "comment-in-tag-1250000-attributes",
                                                "quote-in-comment-4000000-elements",
                                                "stray-quote-4000000-elements",
                                                "packed-8-deep",
                                                "million-zeros-one-set",
                                                "legacy-version-then-zeros",
                                                "legacy-chunk-last-byte-set" };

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

/** A packed XML state of as many elements as a document may hold, in groups of as many children as an element may
    have: `element` writes the i-th element. The groups' attributes count too (they have none). */
template <typename WriteElement>
juce::MemoryBlock groupedElementsDocument (WriteElement element)
{
    const auto& limits = DocumentBytes::documentLimits;
    juce::MemoryOutputStream text;
    text << DocumentBytesBuilders::xmlStateHead() << ">";
    int elements = 1; // the root
    int i = 0;
    while (elements < limits.maxElements)
    {
        text << "<g>";
        ++elements;
        for (int c = 0; c < limits.maxChildren && elements < limits.maxElements; ++c, ++elements)
            element (i++, text);
        text << "</g>";
    }
    text << "</PluginState>";
    return DocumentBytesBuilders::zipOf (DocumentBytesBuilders::bytesOf (text.toString()));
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

    if (shape == "largest-packed-8-deep")
    {
        // The product's own chunk, packed seven times more in both forms by turns.
        auto bytes = documentBenchmarkBytes ("largest-zip", processor);
        for (int level = 1; level < 8; ++level)
            bytes = level % 2 == 0 ? zipOf (bytes) : zipFileOf (bytes);
        return bytes;
    }
    if (shape == "default-packed-500-deep")
    {
        // Near the most levels the unpacked size lets through (each level counts at least its unpacker's window).
        auto bytes = write (PluginStateTransmitter::Format::Zip);
        for (int level = 1; level < 500; ++level)
            bytes = zipOf (bytes);
        return bytes;
    }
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
        return groupedElementsDocument ([] (int, juce::MemoryOutputStream& out) { out << "<a/>"; });
    if (shape == "most-elements-with-ids")
        return groupedElementsDocument ([] (int i, juce::MemoryOutputStream& out)
                                        { out << "<a id=\"" << i << "\"/>"; });
    if (shape == "most-attributes")
    {
        // Each element with an "id" and the attributes left spread over them: every element pays for a property set
        // of its own.
        const auto& limits = DocumentBytes::documentLimits;
        const auto count = limits.maxElements - 1;
        const auto extra = limits.maxAttributesInTree - 10 - count;
        return groupedElementsDocument (
            [&] (int i, juce::MemoryOutputStream& out)
            {
                out << "<a id=\"" << i << "\"";
                for (int a = 0; a < extra / count + (i < extra % count ? 1 : 0); ++a)
                    out << " b" << a << "=\"" << a << "\"";
                out << "/>";
            });
    }
    if (shape == "most-attributes-long-values")
    {
        // The same, with every value as long as the unpacked size lets them be.
        const auto& limits = DocumentBytes::documentLimits;
        const auto count = limits.maxElements - 1;
        const auto extra = limits.maxAttributesInTree - 10 - count;
        const auto valueLength = (int) (PluginStateTransmitter::maxInflatedSize - 20 * count - 14 * extra - 100000)
                                 / limits.maxAttributesInTree;
        const auto value = juce::String::repeatedString ("v", valueLength);
        return groupedElementsDocument (
            [&] (int i, juce::MemoryOutputStream& out)
            {
                out << "<a id=\"" << value << i << "\"";
                for (int a = 0; a < extra / count + (i < extra % count ? 1 : 0); ++a)
                    out << " b" << a << "=\"" << value << "\"";
                out << "/>";
            });
    }
    if (shape == "most-attributes-long-values-stream")
    {
        // The same tree as a value-tree stream.
        const auto packed = documentBenchmarkBytes ("most-attributes-long-values", processor);
        juce::MemoryBlock text;
        DocumentBytes::inflateZlib (static_cast<const char*> (packed.getData()) + 6,
                                    packed.getSize() - 6,
                                    PluginStateTransmitter::maxInflatedSize,
                                    text);
        const auto xml = juce::parseXML (text.toString());
        return DocumentBytesBuilders::zipOf (DocumentBytesBuilders::streamOf (juce::ValueTree::fromXml (*xml)));
    }
    if (shape == "widest-elements")
    {
        // Every element with the most attributes one may have, as many as the bounds let through.
        juce::String element ("<a");
        for (int a = 0; a < DocumentBytes::documentLimits.maxAttributes; ++a)
            element << " b" << a << "=\"" << a << "\"";
        element << "/>";
        const auto fit = (int) ((PluginStateTransmitter::maxInflatedSize - 1000) / element.length());
        const auto count = std::min (
            { DocumentBytes::documentLimits.maxElements - 1,
              (DocumentBytes::documentLimits.maxAttributesInTree - 10) / DocumentBytes::documentLimits.maxAttributes,
              fit });
        int left = count;
        return groupedElementsDocument (
            [&] (int, juce::MemoryOutputStream& out)
            {
                if (left-- > 0)
                    out << element;
            });
    }
    if (shape == "longest-attribute")
        return zipOf (bytesOf (xmlStateHead() + "><a b=\""
                               + juce::String::repeatedString ("x", DocumentBytes::documentLimits.maxValueBytes)
                               + "\"/></PluginState>"));
    if (shape == "longest-text-stream" || shape == "blob-stream")
    {
        juce::ValueTree root ("PluginState");
        root.setProperty ("version", "16", nullptr);
        const auto size = (size_t) DocumentBytes::documentLimits.maxValueBytes - 16;
        if (shape == "blob-stream")
            root.setProperty ("a", juce::var (juce::MemoryBlock (size, true)), nullptr);
        else
            root.setProperty ("a", juce::String::repeatedString ("x", (int) size), nullptr);
        return zipOf (streamOf (root));
    }
    if (shape == "million-elements")
        return manyElementsDocument (1000000);
    if (shape == "unpacking-past-the-limit")
        return manyElementsDocument ((int) (PluginStateTransmitter::maxInflatedSize / 4) - 100);
    if (shape == "300000-attributes")
        return manyAttributesDocument (300000, false);
    if (shape == "million-zero-bytes")
        return juce::MemoryBlock (1000000, true);
    if (shape == "million-amp-references")
        return manyReferencesDocument ("&amp;", 1000000);
    if (shape == "3300000-amp-references")
        return manyReferencesDocument ("&amp;", 3300000);
    if (shape == "1600000-hex-references")
        return manyReferencesDocument ("&#x41;", 1600000);
    if (shape == "comment-in-tag-300000-attributes")
        return commentInTagDocument (">", 300000);
    if (shape == "comment-in-tag-1250000-attributes")
        return commentInTagDocument (">", 1250000);
    if (shape == "quote-in-comment-4000000-elements")
        return quoteInCommentDocument (4000000);
    if (shape == "stray-quote-4000000-elements")
        return strayQuoteDocument (4000000);
    if (shape == "packed-8-deep")
        return nestedPackingDocument (8);
    if (shape == "million-zeros-one-set")
        return zerosWithOneByte (1000000, 100);
    if (shape == "legacy-version-then-zeros")
        return legacyVersionThenZeros();
    if (shape == "legacy-chunk-last-byte-set")
        return zerosWithOneByte (7764, 7763);
    return juce::MemoryBlock ((size_t) PluginStateTransmitter::maxInflatedSize, true);
}

/** Writes one shape's bytes to a file, in a process of its own: the process that restores them then holds nothing that
    making them left behind, whose freed memory the restore could reuse unseen. */
int documentBenchmarkWrite (const juce::String& shape, const juce::File& file)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
    const auto bytes = documentBenchmarkBytes (shape, processor);
    if (file.replaceWithData (bytes.getData(), bytes.getSize()))
        return 0;
    std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
    return 1;
}

/** Restores the bytes of a file in this process and prints the shape's line. */
void documentBenchmarkRestore (const juce::String& shape, const juce::File& file)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);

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
    std::printf ("%-36s %10zu bytes %8.0f ms wall %8.0f ms CPU %7.1f MB peak  %s\n",
                 shape.toRawUTF8(),
                 bytes.getSize(),
                 wallMs,
                 cpuMs,
                 peakMb,
                 processor.getProgramName (0) == "Before the restore" ? "refused" : "restored");
    std::fflush (stdout);
}

/** Runs this program once to write a shape and once to restore it. */
bool documentBenchmarkRunShape (const juce::String& shape)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::TemporaryFile file (".document");
    for (const auto* step : { "--write", "--restore" })
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray{ self, step, shape, file.getFile().getFullPathName() }))
            return false;
        std::fputs (child.readAllProcessOutput().toRawUTF8(), stdout);
        if (child.getExitCode() != 0)
            return false;
    }
    return true;
}
} // namespace

static int benchmarkMain (int argc, char** argv)
{
    static const char* const steps[] = { "--write", "--restore", nullptr };
    juce::String usageText ("usage: kestrelon_document_benchmark [SHAPE]\nshapes:");
    for (const auto* shape : documentBenchmarkShapes)
        usageText << " " << shape;
    usageText << "\n";
    const auto* usage = usageText.toRawUTF8();
    if (const auto answered = ToolUsage::check (argc, argv, usage, steps); answered >= 0)
        return answered;
    if (argc == 4 && juce::String (argv[1]) == "--write")
        return documentBenchmarkWrite (argv[2], juce::File (argv[3]));
    if (argc == 4 && juce::String (argv[1]) == "--restore")
    {
        documentBenchmarkRestore (argv[2], juce::File (argv[3]));
        return 0;
    }
    if (argc > 2
        || (argc == 2
            && std::none_of (std::begin (documentBenchmarkShapes),
                             std::end (documentBenchmarkShapes),
                             [&] (const char* shape) { return juce::String (argv[1]) == shape; })))
        return ToolUsage::print (usage, false);
    if (argc == 2)
        return documentBenchmarkRunShape (argv[1]) ? 0 : 1;
    for (const auto* shape : documentBenchmarkShapes)
        if (! documentBenchmarkRunShape (shape))
            return 1;
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_document_benchmark", benchmarkMain (argc, argv));
}
