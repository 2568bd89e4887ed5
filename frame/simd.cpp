/*
 * Asks the processor once for each check, on its first call, and keeps the answer in a static;
 * without DRS_X86_VECTORS both answer false.
 */
#include "frame/simd.h"

namespace drs {

bool ssse3Here() {
#if defined(DRS_X86_VECTORS)
  static const bool here = [] {
    __builtin_cpu_init();
    return static_cast<bool>(__builtin_cpu_supports("ssse3"));
  }();
  return here;
#else
  return false;
#endif
}

bool avx2Here() {
#if defined(DRS_X86_VECTORS)
  static const bool here = [] {
    __builtin_cpu_init();
    return static_cast<bool>(__builtin_cpu_supports("avx2"));
  }();
  return here;
#else
  return false;
#endif
}

}  // namespace drs
