#pragma once

/** The n coefficients of a polyphase IIR half-band structure of first-order allpass sections (elliptic design with
    the fixed transition parameter 0.49, computed through the nome and two theta-function series): the result
    depends on n alone. The coefficients lie strictly between 0 and 1 and increase with the index; the even-indexed
    ones make one branch, the odd-indexed ones the other.

    out must hold n doubles; n below 1 writes nothing. Allocates nothing; any thread (built with the engines, never
    on the audio thread). */
void designHalfBandAllpassCoefficients (double* out, int n);
