// Times resolving styles through an editor's styles cache and prints nanoseconds per resolve: the first resolve of
// every argument tuple of a module style (the style function runs), and repeated resolves of the same wrappers (a
// cache hit). Also counts the allocations of the repeated resolves, which should be none.

#include "../tools/ToolUsage.h"
#include "core/JuceHeaders.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <new>

namespace
{
std::atomic<long> stylesBenchmarkAllocations{ 0 };
} // namespace

void* operator new (std::size_t size)
{
    stylesBenchmarkAllocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage = "usage: kestrelon_styles_benchmark\n"
                                     "Times resolving styles through an editor's styles cache.\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    if (argc > 1)
        return ToolUsage::print (usage, false);
    juce::ScopedJuceInitialiser_GUI juce;
    ServiceProvider provider;
    StylesCache::registerIn (provider);
    provider.addService<StylesBase> (ServiceDomain::editor,
                                     std::make_unique<ProductStyles> (std::make_unique<Colours> (Colours::Default{})));

    std::vector<StyleWrapper> wrappers;
    for (int id = 0; id <= 16; ++id)
        for (int band = 0; band < 3; ++band)
            for (const bool active : { false, true })
                wrappers.emplace_back (&ProductStyles::createControlCaption,
                                       std::tuple<FlexerId, Defs::Band, bool>{ static_cast<FlexerId> (id),
                                                                               static_cast<Defs::Band> (band),
                                                                               active });

    const auto firstStart = std::chrono::steady_clock::now();
    for (const auto& wrapper : wrappers)
        wrapper.resolve (provider);
    const auto firstSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - firstStart).count();

    constexpr int rounds = 2000;
    size_t lists = 0;
    const auto allocationsBefore = stylesBenchmarkAllocations.load();
    const auto repeatStart = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
        for (const auto& wrapper : wrappers)
            lists += wrapper.resolve (provider).size();
    const auto repeatSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - repeatStart).count();
    const auto repeatAllocations = stylesBenchmarkAllocations.load() - allocationsBefore;

    std::cout << "first resolve (style function runs): " << firstSeconds * 1.0e9 / (double) wrappers.size()
              << " ns per resolve, " << wrappers.size() << " argument tuples\n";
    std::cout << "repeated resolve (cache hit): " << repeatSeconds * 1.0e9 / (double) (rounds * wrappers.size())
              << " ns per resolve, " << repeatAllocations << " allocations in " << rounds * wrappers.size()
              << " resolves (" << lists << " lists)\n";
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_styles_benchmark", benchmarkMain (argc, argv));
}
