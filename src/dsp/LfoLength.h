#pragma once

/** An LFO length as a reduced fraction of a bar of four quarter notes. */
struct LfoLengthFraction
{
    int num = 1;
    int den = 1;

    /** The length in quarter notes. */
    double quarterNotes() const noexcept { return (num * 4.0) / den; }

    friend bool operator== (const LfoLengthFraction&, const LfoLengthFraction&) = default;
};

/** Number of LFO length values (0 .. 22, from 1/128 bar to 32 bars). */
inline constexpr int numLfoLengths = 23;

/** The bar fraction of an LFO length value. Triplets are the base fraction times 2/3,
    dotted values times 3/2, reduced. A value outside 0 .. 22 gives the nearest entry.
    Any thread. */
LfoLengthFraction getLfoLength (int value) noexcept;
