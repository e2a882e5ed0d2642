// Times the editor: constructing and laying out the whole interface (until its deferred initialisation has run), one
// full repaint with the software renderer at 100 % and at 200 %, one 50 ms tick with nothing changed, and the
// resident memory an open editor adds; first on an empty chain (the module screen shown), then with every offered
// module in the chain and one module's editor shown. Prints each figure with its target. Not run by CI.

#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "engine/ProcessingOrder.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/MainScreen.h"

#include <algorithm>
#include <chrono>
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

double repaintMs (AudioEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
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

int main()
{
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
    return 0;
}
