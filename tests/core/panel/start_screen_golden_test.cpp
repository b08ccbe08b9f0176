#include <gtest/gtest.h>

#include "panel_fixture.h"
#include "support/golden.h"

namespace ebsim {
namespace {

TEST(StartScreen, MatchesItsGoldenFrame) {
  panel_test::StartedSimulator started;
  ExpectMatchesGolden(started.sim.graphics.pixels(), "panel/start_screen");
}

}  // namespace
}  // namespace ebsim
