#include "core/panel/run_simulator.h"

#include <gtest/gtest.h>

#include "core/program_error.h"
#include "panel_fixture.h"
#include "support/same_frame.h"

namespace ebsim {
namespace {

using panel_test::FakePlatform;
using panel_test::StartedSimulator;

struct Session {
  explicit Session(const std::string& keys) : platform(FakePlatform::Keys(keys)) {
    sim.AttachPlatform(platform);
    sim.texts = panel_test::SampleTexts();
  }
  FakePlatform platform;
  Simulator sim;
};

TEST(RunSimulator, DrawsTheStartScreenAndEndsWithTheExitKey) {
  Session session("s");
  EXPECT_EQ(RunSimulator(session.sim), SimulatorEnding::kExit);
  const StartedSimulator reference;
  EXPECT_TRUE(SameFrame(session.sim.graphics.pixels(), reference.sim.graphics.pixels()));
  EXPECT_EQ(session.sim.params.r1Text, ".1");
  EXPECT_EQ(session.sim.params.q, 50.0f);
}

TEST(RunSimulator, HelpKeyAsksForARestart) {
  Session session("ax");
  EXPECT_EQ(RunSimulator(session.sim), SimulatorEnding::kRestart);
}

// A restart brings every parameter back, the angles included, but keeps the
// run colour and the run state.
TEST(RunSimulator, StartsOverFromTheDefaultsButKeepsColourAndRunState) {
  Session session("i90\rt7\rR.5\r6s");
  EXPECT_EQ(RunSimulator(session.sim), SimulatorEnding::kExit);
  EXPECT_EQ(session.sim.params.t, 7.0f);
  EXPECT_EQ(session.sim.params.colour, 12.0f);
  const Point lastStar2 = session.sim.run.prevStar2;
  session.platform = FakePlatform(FakePlatform::Keys("s"));
  EXPECT_EQ(RunSimulator(session.sim), SimulatorEnding::kExit);
  EXPECT_EQ(session.sim.params.t, 25.0f);
  EXPECT_EQ(session.sim.params.i, 0.0f);
  EXPECT_EQ(session.sim.params.iDeg, 0.0f);
  EXPECT_EQ(session.sim.params.r1Text, ".1");
  EXPECT_EQ(session.sim.params.colour, 12.0f);
  EXPECT_EQ(session.sim.run.prevStar2.x, lastStar2.x);
  EXPECT_EQ(session.sim.run.prevStar2.y, lastStar2.y);
}

// Values the entries accept but that leave a plot or a run without a usable
// window: the session goes on and ends only by the exit key.
TEST(RunSimulator, DegenerateValuesNeverEndTheSession) {
  const char* scripts[] = {
      "t0\rc3c",
      "t-25\rc3c",
      "L0\rl0\rc3c",
      "L1\rl-1\r3c",
      "q0\r3c",
      "q-5\r3c",
      "q.001\r3c",
      "R0\rr0\r3c",
      "R0\ri90\r3c",
      "r0\ri90\r3c",
      "t1e30\r3c",
      "t1e38\rc3c",
      "t1e39\rc3c",
      "L1e38\rl1e38\rc3c",
      "R1e38\rr1e38\r3c",
      "e.999999\ri90\r3c",
      "t0\rL0\rl0\rq0\rR0\rr0\rc3c",
  };
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    Session session(std::string(keys) + "s");
    SimulatorEnding ending = SimulatorEnding::kRestart;
    try {
      ending = RunSimulator(session.sim);
    } catch (const ProgramError& error) {
      ADD_FAILURE() << "error " << error.code() << ": " << error.what();
    }
    EXPECT_EQ(ending, SimulatorEnding::kExit);
    EXPECT_EQ(session.platform.keysWaiting(), 0u);
  }
}

}  // namespace
}  // namespace ebsim
