#pragma once

#if defined(__x86_64__) || defined(__i386__)
// Whether this processor runs SSSE3 code; asked once, at start-up.
inline const bool CpuHasSsse3 = __builtin_cpu_supports("ssse3");
#endif
