#include "modules/filter/KorgKernels.h"

#include "dsp/FilterAudioMath.h"

// The host-rate loops of the 24 dB types, whose two stages step together, compiled apart from the single-stage loops.

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0>
void Korg<Sample>::runCascadeResponse (int n, Korg& second, bool safe) noexcept
{
    setUp<R, Curve0, true> (n, &second, safe);
}

template void Korg<double>::runCascadeResponse<Korg<double>::Response::lowPass, true> (int, Korg&, bool) noexcept;
template void Korg<double>::runCascadeResponse<Korg<double>::Response::lowPass, false> (int, Korg&, bool) noexcept;
template void Korg<double>::runCascadeResponse<Korg<double>::Response::highPass, true> (int, Korg&, bool) noexcept;
template void Korg<double>::runCascadeResponse<Korg<double>::Response::highPass, false> (int, Korg&, bool) noexcept;
template void Korg<double>::runCascadeResponse<Korg<double>::Response::bandPass, true> (int, Korg&, bool) noexcept;
template void Korg<double>::runCascadeResponse<Korg<double>::Response::bandPass, false> (int, Korg&, bool) noexcept;
template void Korg<double>::runCascadeResponse<Korg<double>::Response::notch, true> (int, Korg&, bool) noexcept;
template void Korg<double>::runCascadeResponse<Korg<double>::Response::notch, false> (int, Korg&, bool) noexcept;
