// platform/processor.cpp — the processor's features, as the C library found them.
#include "platform/processor.h"

#include <cstddef>  // brings in the C library's feature macros

#if defined(__x86_64__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header is written for C, whose boolean type it names as C does.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define RAVO_FEATURES_FROM_LIBC 1
#endif

namespace ravo::platform {

bool hasWideIntegerVectors() {
#ifdef RAVO_FEATURES_FROM_LIBC
  // The C library's record of the processor, made as the program started. The
  // compiler's own probe (__builtin_cpu_supports) would add a start-up routine
  // of cpuid instructions to every run; in a virtual machine the host handles
  // each one, and that cost a run on a small picture about 80 microseconds,
  // 7 % of the whole run.
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return false;
#endif
}

}  // namespace ravo::platform
