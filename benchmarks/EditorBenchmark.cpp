// Times the editor: constructing and laying out the whole interface (until its deferred initialisation has run), one
// full repaint with the software renderer at 100 % and at 200 %, one 50 ms tick with nothing changed, and the
// resident memory an open editor adds; then the same with a module editor open (Filter's cutoff lane shown, Reverb
// and Crush beside it in the chain, so the wave panel draws their waves behind it) while its wave runs: audio blocks
// between the ticks move the playing position. Prints each figure with its target. Not run by CI.

#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "model/FlexerCatalogue.h"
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

int main()
{
    using namespace EditorBenchmark;
    juce::ScopedJuceInitialiser_GUI juce;
    ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
    auto& preferences = *processor.getProductFactory().getService<Preferences> (ServiceDomain::shared);

    // The first opening, kept open for the memory figure (it includes the texts, fonts and pictures that later
    // openings share, so it is the upper bound).
    const auto before = residentBytes();
    auto first = open (processor);
    const auto after = residentBytes();
    first.reset();

    std::vector<double> opens;
    for (int i = 0; i < 10; ++i)
    {
        const auto start = Clock::now();
        auto editor = open (processor);
        opens.push_back (millisecondsSince (start));
    }

    auto editor = open (processor);

    const auto at100 = repaintMs (*editor);
    std::vector<double> ticks;
    for (int i = 0; i < 200; ++i)
    {
        const auto start = Clock::now();
        editor->timerCallback();
        ticks.push_back (millisecondsSince (start));
    }
    editor.reset();

    preferences.setValue (PreferenceKeys::scaling(), "200");
    editor = open (processor);
    const auto at200 = repaintMs (*editor);
    editor.reset();
    preferences.setValue (PreferenceKeys::scaling(), "100");

    // A module editor open, its wave running.
    auto& state = static_cast<PluginState&> (*processor.getReferences().messageState);
    for (const auto id : { FilterFlexerId, ReverbFlexerId, CrushFlexerId })
    {
        state.getFlexerState (id)->visible.set (true);
        state.getFlexerState (id)->on.set (true);
    }
    state.selectedSection.set (SectionId{ FilterFlexerId, 0 });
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

    std::vector<double> moduleOpens;
    for (int i = 0; i < 10; ++i)
    {
        const auto start = Clock::now();
        auto opened = open (processor);
        moduleOpens.push_back (millisecondsSince (start));
    }
    editor = open (processor);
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

    std::printf ("open and lay out the editor: %8.2f ms  (target < 250 ms)\n", median (opens));
    std::printf ("full repaint at 100 %%:       %8.2f ms  (target < 12 ms, software renderer)\n", at100);
    std::printf ("full repaint at 200 %%:       %8.2f ms\n", at200);
    std::printf ("idle 50 ms tick:              %8.2f us  (target < 300 us)\n", median (ticks) * 1000.0);
    std::printf ("memory an open editor adds:   %8.1f MB  (target < 60 MB)\n", (after - before) / (1024.0 * 1024.0));
    std::printf ("with a module editor open%s:\n", moduleShown ? "" : " (NOT SHOWN)");
    std::printf ("  open and lay out:           %8.2f ms  (target < 250 ms)\n", median (moduleOpens));
    std::printf ("  50 ms tick, wave running:   %8.2f us  (target < 300 us)\n", median (runningTicks) * 1000.0);
    std::printf ("  full repaint, wave running: %8.2f ms  (target < 12 ms, software renderer)\n", median (runningRepaints));
    for (const auto& [name, ms] : parts)
        std::printf ("    %-44s %8.2f ms\n", name.toRawUTF8(), ms);
    return 0;
}
