#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

// Compiled once per fuzzing program, with KESTRELON_FUZZ_TARGET naming the input surface.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzTargets::KESTRELON_FUZZ_TARGET (data, size);
    return 0;
}
