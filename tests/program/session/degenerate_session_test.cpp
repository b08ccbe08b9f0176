// Values that leave a formula without meaning or overflow it: no key script
// may end the program but the exit key, and the screen stays usable.

#include <gtest/gtest.h>

#include <string>

#include "program/session/session_checks.h"

namespace ebsim::session {
namespace {

struct Degenerate {
  const char* name;
  const char* keys;
};

void PrintTo(const Degenerate& c, std::ostream* os) { *os << c.keys; }

class DegenerateSession : public testing::TestWithParam<Degenerate> {};

TEST_P(DegenerateSession, EndsNormallyWithTheCreditsLineIntact) {
  const std::string keys = GetParam().keys;
  EBSIM_RUN_SESSION(s, keys);
  EBSIM_RUN_SESSION(start, "");
  EXPECT_EQ(Difference(*s.screen, *start.screen, {0, 0, 515, 10}), "") << "the credits line";
}

// Each script enters its values and runs at least once, so every view is
// drawn with the values in force; most also clear, so the cleared frames are
// drawn with them too.
const Degenerate kCases[] = {
    {"QZero", "q0\\r3c3"},
    {"QNegative", "q-5\\r3c3"},
    {"QTiny", "q1e-30\\r3c3"},
    {"QHuge", "q1e30\\r3c3"},
    {"QInfinite", "q1e39\\r3c"},
    {"QNotANumber", "qabc\\r3"},
    {"QLarge", "q2000\\r3"},
    {"TZero", "t0\\r3c3"},
    {"TZeroClearFirst", "t0\\rc3"},
    {"TNegative", "t-25\\r3c3"},
    {"THuge", "t1e30\\r3c"},
    {"TMaxFloat", "t1e38\\r3c"},
    {"TInfinite", "t1e39\\r3c"},
    {"TTiny", "t1e-38\\r3c"},
    {"LightsZero", "L0\\rl0\\r3c3"},
    {"LightsCancel", "L1\\rl-1\\r3c"},
    {"LightsOverflow", "L1e38\\rl1e38\\r3c"},
    {"LightsNegative", "L-1\\rl-1\\r3c"},
    {"RadiiZero", "R0\\rr0\\r3c3"},
    {"RadiiZeroEdgeOn", "R0\\rr0\\ri90\\r3c"},
    {"StarOneZeroBehind", "R0\\ri90\\r3"},
    {"StarTwoZeroBehind", "r0\\ri90\\r3"},
    {"RadiusHuge", "R1e30\\r3c"},
    {"RadiiOverflow", "R1e38\\rr1e38\\ri90\\r3c"},
    {"RadiiNegative", "R-1\\rr-1\\ri90\\r3"},
    {"EqualStarsEdgeOn", "R.1\\rr.1\\ri90\\r3"},
    {"AnglesHuge", "w1e30\\ri1e38\\ro1e38\\r3"},
    {"AnglesInfinite", "w1e39\\ri1e39\\r3c"},
    {"EccentricityNearOne", "e.9999999\\ri90\\r3"},
    {"EverythingAtOnce", "q0\\rt0\\rL0\\rl0\\rR0\\rr0\\r12345678c"},
    {"InfinitiesAtOnce", "q1e39\\rt1e39\\rL1e39\\rl1e39\\rR1e39\\rr1e39\\r3c5"},
};

INSTANTIATE_TEST_SUITE_P(Values, DegenerateSession, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Degenerate>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace ebsim::session
