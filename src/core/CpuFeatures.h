#pragma once

/** What the processor and its system offer beyond the instructions every build assumes, for the kernels that pick a
    wider register form at run time. Found once (on the first call, or when a unit's constant asks at load) and then
    only read: no lock after that. False on processors other than x86. */
namespace CpuFeatures
{
/** Registers of eight floats (AVX). */
bool hasAvx() noexcept;
/** Registers of eight floats with their integer operations (AVX2). */
bool hasAvx2() noexcept;
/** Registers of sixteen floats (AVX-512 F). */
bool hasAvx512f() noexcept;
/** Registers of sixteen floats with the double-word and quad-word operations (AVX-512 F and DQ). */
bool hasAvx512fAndDq() noexcept;
} // namespace CpuFeatures
