#pragma once
// Vector code built function by function for what a processor may have,
// and taken only where it has it, so that the program still runs on any
// x86-64: the attributes for such functions, and the checks.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DRS_X86_VECTORS 1
#define DRS_SSSE3 __attribute__((target("ssse3")))
#define DRS_AVX2 __attribute__((target("avx2")))
#endif

namespace drs {

// Whether this processor runs the functions built for SSSE3 (its byte
// shuffles), and for AVX2; false off x86.
bool ssse3Here();
bool avx2Here();

}  // namespace drs
