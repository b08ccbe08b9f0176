#include "app/run_pacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ebsim {
namespace {

using Clock = RunPacer::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr auto kFrame = milliseconds{16};
const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours{1};

struct DueCase {
  const char* what;
  double run_seconds;
  long long step, steps;
  nanoseconds dueAfterStart;
};

TEST(RunPacer, StepsAreSpreadEvenlyOverTheRunTime) {
  const DueCase cases[] = {
      {"the second after a 315th of the time", 4, 1, 315, nanoseconds{12'698'412}},
      {"the middle one", 4, 157, 314, milliseconds{2000}},
      {"the last one just before the end", 4, 314, 315, nanoseconds{3'987'301'587}},
      {"few steps wait long", 4, 1, 2, milliseconds{2000}},
      {"the time does not depend on the step count", 4, 31415, 62830, milliseconds{2000}},
      {"no run time: nothing waits", 0, 200, 315, nanoseconds{0}},
      {"a negative run time is none", -1, 200, 315, nanoseconds{0}},
      {"a step beyond the count waits no longer than the run", 4, 400, 315, milliseconds{4000}},
  };
  for (const DueCase& c : cases) {
    RunPacer pacer(c.run_seconds, kFrame);
    (void)pacer.StepDone(0, c.steps, kStart);
    const auto due = pacer.StepDone(c.step, c.steps, kStart + milliseconds{1});
    EXPECT_NEAR(static_cast<double>((due - kStart).count()),
                static_cast<double>(c.dueAfterStart.count()), 2)
        << c.what;
  }
}

TEST(RunPacer, LateStepIsDueAtOnceAndTheRunKeepsItsSchedule) {
  RunPacer pacer(4, kFrame);
  (void)pacer.StepDone(0, 4, kStart);
  const auto late = kStart + milliseconds{2500};  // step 1 was due at 1 s
  EXPECT_LT(pacer.StepDone(1, 4, late), late);
  EXPECT_EQ(pacer.StepDone(3, 4, late), kStart + milliseconds{3000});
}

TEST(RunPacer, TellsWhetherAStepOfTheRunIsDueByATime) {
  RunPacer pacer(4, kFrame);
  EXPECT_FALSE(pacer.DueBy(1, 4, kStart)) << "no run yet";
  (void)pacer.StepDone(0, 4, kStart);
  (void)pacer.StepDone(1, 4, kStart + milliseconds{1000});
  const struct {
    const char* what;
    long long step;
    Clock::time_point time;
    bool due;
  } cases[] = {
      {"the next step at its time", 2, kStart + milliseconds{2000}, true},
      {"the next step after its time", 2, kStart + milliseconds{2500}, true},
      {"the next step before its time", 2, kStart + milliseconds{1999}, false},
      {"a later step", 3, kStart + milliseconds{3000}, true},
      {"the last step again starts a run", 1, kStart + milliseconds{9000}, false},
      {"step zero starts a run", 0, kStart + milliseconds{9000}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(pacer.DueBy(c.step, 4, c.time), c.due) << c.what;
  RunPacer untimed(0, kFrame);
  (void)untimed.StepDone(0, 4, kStart);
  EXPECT_TRUE(untimed.DueBy(3, 4, kStart)) << "without a run time every step is due at once";
}

TEST(RunPacer, StepZeroStartsANewRun) {
  RunPacer pacer(4, kFrame);
  (void)pacer.StepDone(0, 4, kStart);
  (void)pacer.StepDone(3, 4, kStart + milliseconds{3000});
  const auto second = kStart + milliseconds{10'000};
  EXPECT_EQ(pacer.StepDone(0, 4, second), second);
  EXPECT_EQ(pacer.StepDone(2, 4, second), second + milliseconds{2000});
}

TEST(RunPacer, RunMetInItsMiddleIsOnTimeThere) {
  RunPacer pacer(4, kFrame);
  EXPECT_EQ(pacer.StepDone(2, 4, kStart), kStart);
  EXPECT_EQ(pacer.StepDone(3, 4, kStart), kStart + milliseconds{1000});
}

TEST(RunPacer, FramesAreDueOncePerFrameInterval) {
  RunPacer pacer(4, kFrame);
  EXPECT_TRUE(pacer.FrameDue(kStart));
  pacer.FramePresented(kStart);
  EXPECT_FALSE(pacer.FrameDue(kStart + kFrame - nanoseconds{1}));
  EXPECT_TRUE(pacer.FrameDue(kStart + kFrame));
  EXPECT_EQ(pacer.nextFrame(), kStart + kFrame);
}

}  // namespace
}  // namespace ebsim
