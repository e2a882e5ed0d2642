#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

// Compiled once per fuzzing program, with KESTRELON_FUZZ_TARGET naming the input surface.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzTargets::KESTRELON_FUZZ_TARGET (data, size);
    return 0;
}

// The kept library's log is mutated by its structure too (its frames' fields); every other target by libFuzzer's own
// mutations alone (no mutator of its own is defined there).
#define KESTRELON_FUZZ_JOIN(a, b) a##b
#define KESTRELON_FUZZ_STRUCTURED(target) KESTRELON_FUZZ_JOIN (KESTRELON_FUZZ_STRUCTURED_, target)
#define KESTRELON_FUZZ_STRUCTURED_kept_library 1

#if KESTRELON_FUZZ_STRUCTURED(KESTRELON_FUZZ_TARGET)
extern "C" std::size_t LLVMFuzzerMutate (std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t
LLVMFuzzerCustomMutator (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    return FuzzTargets::mutateKeptLibrary (data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
