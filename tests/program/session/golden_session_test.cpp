// Whole screens of a few sessions, compared pixel for pixel with frames a
// person has looked at.

#include <gtest/gtest.h>

#include "program/session/session_checks.h"
#include "support/golden.h"

namespace ebsim::session {
namespace {

struct GoldenCase {
  const char* name;
  const char* keys;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.keys; }

class GoldenSession : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenSession, ScreenMatchesItsGoldenFrame) {
  EBSIM_RUN_SESSION(s, GetParam().keys);
  ExpectMatchesGolden(*s.screen, std::string("session/") + GetParam().name);
}

const GoldenCase kGoldenCases[] = {
    {"start_screen", ""},
    {"default_run", "3"},
    {"edge_on_run", "i90\\r3"},
    {"after_clear", "i90\\r3e.3\\rw90\\r5c"},
};

INSTANTIATE_TEST_SUITE_P(Frames, GoldenSession, testing::ValuesIn(kGoldenCases),
                         [](const testing::TestParamInfo<GoldenCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace ebsim::session
