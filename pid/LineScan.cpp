/*
 * Tells whether the processor can run the SSE2 and AVX2 block readers, asking it at most once
 * each.
 */
#include "pid/LineScan.h"

#if defined(KORVANE_SSE2_BLOCKS)
bool line_scan::ProcessorHasSse2() {
#if defined(__SSE2__)
  return true;
#else
  // Without SSE2 assumed by the build, the processor is asked once and the answer kept.
  static const bool has = __builtin_cpu_supports("sse2");
  return has;
#endif
}
#endif

#if defined(KORVANE_AVX2_BLOCKS)
bool line_scan::ProcessorHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
