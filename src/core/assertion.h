#pragma once

#include <cstdio>
#include <cstdlib>

// EBSIM_ASSERT(condition, why): an invariant that the code relies on and its
// callers guarantee, checked in every build type, the sanitizer build
// (RelWithDebInfo) and Release among them, where the standard assert is
// compiled out. A broken invariant prints the place, the condition and `why`
// on stderr and aborts. Only a build configured with EBSIM_ASSERTIONS=OFF
// (which defines EBSIM_NO_ASSERTIONS) leaves the checks out; the condition is
// then not evaluated.

namespace ebsim::assertion_detail {

// Out of line and cold, so that a check costs its caller one predicted branch.
[[noreturn, gnu::cold, gnu::noinline]] inline void Fail(const char* condition, const char* why,
                                                        const char* file, int line) {
  std::fprintf(stderr, "ebsim: %s:%d: assertion failed: %s (%s)\n", file, line, condition, why);
  std::abort();
}

}  // namespace ebsim::assertion_detail

#ifdef EBSIM_NO_ASSERTIONS
#define EBSIM_ASSERT(condition, why) static_cast<void>(sizeof(static_cast<bool>(condition)))
#else
#define EBSIM_ASSERT(condition, why)                 \
  (__builtin_expect(static_cast<bool>(condition), 1) \
       ? static_cast<void>(0)                        \
       : ::ebsim::assertion_detail::Fail(#condition, why, __FILE__, __LINE__))
#endif
