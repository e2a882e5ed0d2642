#include "core/CpuFeatures.h"

namespace
{
struct Features
{
    bool avx = false;
    bool avx2 = false;
    bool avx512f = false;
    bool avx512dq = false;
};

const Features& features() noexcept
{
    static const Features found = []
    {
        Features f;
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__clang__) || defined(__GNUC__))
        __builtin_cpu_init();
        f.avx = __builtin_cpu_supports ("avx") != 0;
        f.avx2 = __builtin_cpu_supports ("avx2") != 0;
        f.avx512f = __builtin_cpu_supports ("avx512f") != 0;
        f.avx512dq = __builtin_cpu_supports ("avx512dq") != 0;
#endif
        return f;
    }();
    return found;
}
} // namespace

bool CpuFeatures::hasAvx() noexcept
{
    return features().avx;
}

bool CpuFeatures::hasAvx2() noexcept
{
    return features().avx2;
}

bool CpuFeatures::hasAvx512f() noexcept
{
    return features().avx512f;
}

bool CpuFeatures::hasAvx512fAndDq() noexcept
{
    return features().avx512f && features().avx512dq;
}
