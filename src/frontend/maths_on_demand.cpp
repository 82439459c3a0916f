// frontend/maths_on_demand.cpp — the maths library, opened at the first call
// that needs it.
//
// Linked into the ravo binary alone, with the linker's --wrap for each function
// below (CMakeLists.txt): a call to pow from the viewer, libpng or the palette
// maker reaches __wrap_pow here. A run at the default gammas takes no power,
// root or sine (nor does --save), so it never maps the maths library: mapping
// and relocating it costs a small picture's whole run about a tenth of its
// time. The first call of any of them opens the library and looks all of them
// up; every call goes straight on to the library's own function, so results
// and errno are the library's. The lookup is thread-safe: the palette maker
// calls some of these from several threads.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#ifndef RAVO_MATHS_LIBRARY
#define RAVO_MATHS_LIBRARY "libm.so.6"
#endif

namespace {

// The front end's exit code for a failure of its own.
constexpr int kFrontendError = 2;

[[noreturn]] void failWithoutMaths(const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr,
               "ravo: cannot use the maths library %s (%s); check the C library's install\n",
               RAVO_MATHS_LIBRARY, what);
  std::_Exit(kFrontendError);
}

// The functions the binary calls, in the order of kNames.
enum MathsFunction {
  kPow,
  kAtan2,
  kSqrt,
  kFloor,
  kCeil,
  kSin,
  kCos,
  kExp,
  kLog10,
  kLround,
  kFrexp,
  kModf,
  kCount
};
constexpr const char* kNames[kCount] = {"pow", "atan2", "sqrt",  "floor",  "ceil",  "sin",
                                        "cos", "exp",   "log10", "lround", "frexp", "modf"};

struct Functions {
  void* address[kCount];
};

Functions lookUpAll() {
  void* library = dlopen(RAVO_MATHS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) failWithoutMaths(dlerror());
  Functions found{};
  for (int i = 0; i < kCount; ++i) {
    found.address[i] = dlsym(library, kNames[i]);
    if (found.address[i] == nullptr) failWithoutMaths(kNames[i]);
  }
  return found;
}

const Functions& allFunctions() {
  static const Functions functions = lookUpAll();
  return functions;
}

// The library's function, as the type it has.
template <typename Function>
Function maths(MathsFunction which) {
  return reinterpret_cast<Function>(allFunctions().address[which]);
}

using Unary = double (*)(double);
using Binary = double (*)(double, double);

}  // namespace

extern "C" {

double __wrap_pow(double x, double y) {
  return maths<Binary>(kPow)(x, y);
}
double __wrap_atan2(double y, double x) {
  return maths<Binary>(kAtan2)(y, x);
}
double __wrap_sqrt(double x) {
  return maths<Unary>(kSqrt)(x);
}
double __wrap_floor(double x) {
  return maths<Unary>(kFloor)(x);
}
double __wrap_ceil(double x) {
  return maths<Unary>(kCeil)(x);
}
double __wrap_sin(double x) {
  return maths<Unary>(kSin)(x);
}
double __wrap_cos(double x) {
  return maths<Unary>(kCos)(x);
}
double __wrap_exp(double x) {
  return maths<Unary>(kExp)(x);
}
double __wrap_log10(double x) {
  return maths<Unary>(kLog10)(x);
}
long __wrap_lround(double x) {
  return maths<long (*)(double)>(kLround)(x);
}
double __wrap_frexp(double x, int* exponent) {
  return maths<double (*)(double, int*)>(kFrexp)(x, exponent);
}
double __wrap_modf(double x, double* whole) {
  return maths<double (*)(double, double*)>(kModf)(x, whole);
}

}  // extern "C"
