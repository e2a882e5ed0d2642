// Times the editor: constructing and laying out the whole interface (until its deferred initialisation has run), one
// full repaint with the software renderer at 100 % and at 200 %, one 50 ms tick with nothing changed, and the
// resident memory an open editor adds; first on an empty chain (the module screen shown), then with every offered
// module in the chain and one module's editor shown; then that module editor while its wave runs (audio blocks between
// the ticks move the playing position, the other lanes' waves are drawn behind), with where its paint time goes.
// Prints each figure with its target. Not run by CI.

#include "../tools/ToolUsage.h"
#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "engine/ProcessingOrder.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/MainScreen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace EditorBenchmark
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** Resident set size in bytes (Linux). */
double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) juce::jmax (1, (int) sysconf (_SC_PAGESIZE));
}

std::unique_ptr<AudioEditor> open (::AudioProcessor& processor)
{
    auto editor = std::make_unique<AudioEditor> (
        processor, [] (juce::Point<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 }); });
    while (editor->getMainScreen() == nullptr)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    editor->timerCallback(); // the first tick builds the module area
    return editor;
}

/** The median time of 20 full paints of a component (with its children) by the software renderer. */
double repaintMs (juce::Component& editor)
{
    juce::Image image (juce::Image::ARGB, std::max (1, editor.getWidth()), std::max (1, editor.getHeight()), true,
                       juce::SoftwareImageType());
    std::vector<double> times;
    for (int i = 0; i < 20; ++i)
    {
        juce::Graphics g (image);
        const auto start = Clock::now();
        editor.paintEntireComponent (g, true);
        times.push_back (millisecondsSince (start));
    }
    return median (times);
}
} // namespace EditorBenchmark

namespace EditorBenchmark
{
struct Figures
{
    double open = 0, at100 = 0, at200 = 0, tickUs = 0, memoryMb = 0;
};

Figures measure (::AudioProcessor& processor, Preferences& preferences)
{
    Figures figures;
    preferences.setValue (PreferenceKeys::scaling(), "100");

    // The first opening, kept open for the memory figure (it includes the texts, fonts and pictures that later
    // openings share, so it is the upper bound).
    const auto before = residentBytes();
    auto first = open (processor);
    const auto after = residentBytes();
    first.reset();
    figures.memoryMb = (after - before) / (1024.0 * 1024.0);

    std::vector<double> opens;
    for (int i = 0; i < 10; ++i)
    {
        const auto start = Clock::now();
        auto editor = open (processor);
        opens.push_back (millisecondsSince (start));
    }
    figures.open = median (opens);

    auto editor = open (processor);
    figures.at100 = repaintMs (*editor);
    std::vector<double> ticks;
    for (int i = 0; i < 200; ++i)
    {
        const auto start = Clock::now();
        editor->timerCallback();
        ticks.push_back (millisecondsSince (start));
    }
    figures.tickUs = median (ticks) * 1000.0;
    editor.reset();

    preferences.setValue (PreferenceKeys::scaling(), "200");
    editor = open (processor);
    figures.at200 = repaintMs (*editor);
    editor.reset();
    preferences.setValue (PreferenceKeys::scaling(), "100");
    return figures;
}

/** The shown module editor while its wave runs: ticks and full repaints with audio between them, and the paint time of
    the module editor and of its wave panel's layers. */
void measureRunning (::AudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto play = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (0.05f * (float) i));
        processor.processBlock (buffer, midi);
    };

    auto editor = open (processor);
    const auto moduleShown = editor->getFlexerUi() != nullptr;
    std::vector<double> runningTicks, runningRepaints;
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    for (int i = 0; i < 100; ++i)
    {
        for (int b = 0; b < 5; ++b) // about 50 ms of sound
            play();
        auto start = Clock::now();
        editor->timerCallback();
        runningTicks.push_back (millisecondsSince (start));
        juce::Graphics g (frame);
        start = Clock::now();
        editor->paintEntireComponent (g, true);
        runningRepaints.push_back (millisecondsSince (start));
    }
    // Where the frame's time goes: the module editor alone, and its wave panel's layers one by one.
    std::vector<std::pair<juce::String, double>> parts;
    if (auto* moduleEditor = editor->getFlexerUi())
    {
        parts.emplace_back ("module editor", repaintMs (*moduleEditor));
        for (auto* child : moduleEditor->getChildren())
            if (child->getHeight() > 300) // the wave panel
            {
                for (auto* layer : child->getChildren())
                    parts.emplace_back (typeid (*layer).name(), repaintMs (*layer));
                if (auto* area = child->getChildComponent (1))
                    for (auto* layer : area->getChildren())
                        parts.emplace_back (juce::String ("  ") + typeid (*layer).name(), repaintMs (*layer));
            }
    }
    editor.reset();
    processor.releaseResources();

    std::printf ("the module editor with its wave running%s:\n", moduleShown ? "" : " (NOT SHOWN)");
    std::printf ("  50 ms tick, wave running:     %8.2f us  (target < 300 us)\n", median (runningTicks) * 1000.0);
    std::printf ("  full repaint, wave running:   %8.2f ms  (target < 12 ms, software renderer)\n",
                 median (runningRepaints));
    for (const auto& [name, ms] : parts)
        std::printf ("    %-44s %8.2f ms\n", name.toRawUTF8(), ms);
}

void print (const char* title, const Figures& f)
{
    std::printf ("%s\n", title);
    std::printf ("  open and lay out the editor: %8.2f ms  (target < 250 ms)\n", f.open);
    std::printf ("  full repaint at 100 %%:       %8.2f ms  (target < 12 ms, software renderer)\n", f.at100);
    std::printf ("  full repaint at 200 %%:       %8.2f ms\n", f.at200);
    std::printf ("  idle 50 ms tick:              %8.2f us  (target < 300 us)\n", f.tickUs);
    std::printf ("  memory an open editor adds:   %8.1f MB  (target < 60 MB)\n", f.memoryMb);
}
} // namespace EditorBenchmark

static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage = "usage: kestrelon_editor_benchmark\n"
                                     "Times building, painting and ticking the editor and its resident memory.\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    if (argc > 1)
        return ToolUsage::print (usage, false);
    using namespace EditorBenchmark;
    juce::ScopedJuceInitialiser_GUI juce;
    ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
    auto& preferences = *processor.getProductFactory().getService<Preferences> (ServiceDomain::shared);

    const auto empty = measure (processor, preferences);

    // Every offered module in the chain, the Filter's editor shown.
    auto& state = dynamic_cast<PluginState&> (*processor.getProductFactory().getService<PluginStateBase> (ServiceDomain::message));
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    for (const auto id : ProcessingOrder::getStandardIds())
    {
        state.getFlexerState (id)->on.set (true, edit);
        state.getFlexerState (id)->visible.set (true, edit);
    }
    state.selectedSection.set (ProcessingOrder::getMainSection (FilterFlexerId), edit);
    const auto full = measure (processor, preferences);

    print ("empty chain (module screen shown):", empty);
    print ("13 modules in the chain, the Filter's editor shown:", full);
    measureRunning (processor);
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_editor_benchmark", benchmarkMain (argc, argv));
}
