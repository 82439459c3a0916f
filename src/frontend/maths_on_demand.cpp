// frontend/maths_on_demand.cpp — the maths library, opened at the first call
// that needs it.
//
// Linked into the ravo binary alone, with the linker's --wrap for each function
// below (CMakeLists.txt): a call to pow from the viewer, libpng or the palette
// maker reaches __wrap_pow here. A run at the default gammas takes no power,
// root or sine (nor does --save), so it never maps the maths library: mapping
// and relocating it costs a small picture's whole run about a tenth of its time. The first call
// of each function opens the library (once for all of them) and looks the
// function up; the calls after it go straight to the library's own function, so
// results and errno are the library's. The initialisations are thread-safe:
// the palette maker calls some of these from several threads.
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

void* mathsLibrary() {
  static void* const library = [] {
    void* handle = dlopen(RAVO_MATHS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) failWithoutMaths(dlerror());
    return handle;
  }();
  return library;
}

template <typename Function>
Function mathsFunction(const char* name) {
  void* function = dlsym(mathsLibrary(), name);
  if (function == nullptr) failWithoutMaths(name);
  return reinterpret_cast<Function>(function);
}

using Unary = double (*)(double);
using Binary = double (*)(double, double);
using Rounding = long (*)(double);
using Splitting = double (*)(double, int*);
using Parting = double (*)(double, double*);

}  // namespace

extern "C" {

double __wrap_pow(double x, double y) {
  static const Binary f = mathsFunction<Binary>("pow");
  return f(x, y);
}

double __wrap_atan2(double y, double x) {
  static const Binary f = mathsFunction<Binary>("atan2");
  return f(y, x);
}

double __wrap_sqrt(double x) {
  static const Unary f = mathsFunction<Unary>("sqrt");
  return f(x);
}

double __wrap_floor(double x) {
  static const Unary f = mathsFunction<Unary>("floor");
  return f(x);
}

double __wrap_ceil(double x) {
  static const Unary f = mathsFunction<Unary>("ceil");
  return f(x);
}

double __wrap_sin(double x) {
  static const Unary f = mathsFunction<Unary>("sin");
  return f(x);
}

double __wrap_cos(double x) {
  static const Unary f = mathsFunction<Unary>("cos");
  return f(x);
}

double __wrap_exp(double x) {
  static const Unary f = mathsFunction<Unary>("exp");
  return f(x);
}

double __wrap_log10(double x) {
  static const Unary f = mathsFunction<Unary>("log10");
  return f(x);
}

long __wrap_lround(double x) {
  static const Rounding f = mathsFunction<Rounding>("lround");
  return f(x);
}

double __wrap_frexp(double x, int* exponent) {
  static const Splitting f = mathsFunction<Splitting>("frexp");
  return f(x, exponent);
}

double __wrap_modf(double x, double* whole) {
  static const Parting f = mathsFunction<Parting>("modf");
  return f(x, whole);
}

}  // extern "C"
