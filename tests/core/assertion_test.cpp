#include "core/assertion.h"

#include <gtest/gtest.h>

namespace ebsim {
namespace {

// Where a test cannot start a second process (WebAssembly), there is no death test.
#if !defined(EBSIM_NO_ASSERTIONS) && GTEST_HAS_DEATH_TEST
TEST(Assertion, BrokenInvariantAbortsNamingConditionAndReason) {
  const int pixels = 3;
  EXPECT_DEATH(EBSIM_ASSERT(pixels > 4, "a row has five pixels"),
               "assertion failed: pixels > 4 \\(a row has five pixels\\)");
}
#endif

TEST(Assertion, KeptInvariantDoesNothing) {
  int evaluated = 0;
  EBSIM_ASSERT(++evaluated == 1, "evaluated once");
#ifdef EBSIM_NO_ASSERTIONS
  EXPECT_EQ(evaluated, 0);
#else
  EXPECT_EQ(evaluated, 1);
#endif
}

}  // namespace
}  // namespace ebsim
