#include "app/step_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace ebsim {
namespace {

using Clock = RunPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr auto kFrame = milliseconds{16};
const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours{1};

// A display on a clock of its own that moves only while it waits. What it
// does is written down as "frame T", "yield T" and "wait T+SPAN", in
// microseconds after kStart.
class FakeDisplay final : public RunDisplay {
 public:
  explicit FakeDisplay(RunPacer& pacer) : pacer_(pacer) {}

  Clock::time_point now = kStart;
  bool showsSurface = false;   // what ShowsSurface answers
  bool keepsFrames = true;     // what StillShown answers, unless an event lost the frame
  int eventAt = -1;            // the wait (counted from 0) an event ends
  microseconds eventAfter{0};  // that wait's length
  bool eventLosesFrame = false;
  microseconds shortest{0};
  std::vector<std::string> log;

  Clock::time_point Now() override { return now; }
  void Present() override {
    log.push_back("frame " + At(now));
    pacer_.FramePresented(now);
    lost_ = false;
  }
  bool ShowsSurface() override { return showsSurface; }
  bool StillShown() override { return keepsFrames && !lost_; }
  void Wait(Clock::duration span) override {
    log.push_back("wait " + At(now) + "+" + Micro(span));
    if (waits_++ == eventAt) {
      lost_ = eventLosesFrame;
      span = eventAfter;
    }
    now += span;
  }
  Clock::duration ShortestWait() const override { return shortest; }
  void FrameShownWithoutWait() override { log.push_back("yield " + At(now)); }

  // Paces the step drawn `drawnAfter` the start (the clock is set there first).
  void Step(long long step, long long steps, microseconds drawnAfter) {
    now = kStart + drawnAfter;
    PaceStep(pacer_, step, steps, now, *this);
  }

 private:
  static std::string Micro(Clock::duration span) {
    return std::to_string(std::chrono::duration_cast<microseconds>(span).count());
  }
  static std::string At(Clock::time_point at) { return Micro(at - kStart); }

  RunPacer& pacer_;
  bool lost_ = false;
  int waits_ = 0;
};

using Log = std::vector<std::string>;

// Step 1 of 4 of a one-second run drawn at 1 ms, on a display that keeps no
// frame: a frame at every 16 ms from 16 to 240, the waits between them.
Log EveryFrameOfTheWait() {
  Log log = {"wait 1000+15000"};
  for (int frame_ms = 16; frame_ms <= 240; frame_ms += 16) {
    log.push_back("frame " + std::to_string(frame_ms * 1000));
    log.push_back("wait " + std::to_string(frame_ms * 1000) + "+" +
                  std::to_string(std::min(16, 250 - frame_ms) * 1000));
  }
  return log;
}

TEST(PaceStep, WithoutRunTimeNothingWaitsAndAFrameIsShownWhenDueAndAtTheEnd) {
  RunPacer pacer(0, kFrame);
  FakeDisplay display(pacer);
  for (long long step = 0; step < 10; ++step) display.Step(step, 10, milliseconds{step * 5});
  // Frames at the steps 16 ms or more after the last frame, and at the last step.
  EXPECT_EQ(display.log, (Log{"frame 0", "yield 0", "frame 20000", "yield 20000", "frame 40000",
                              "yield 40000", "frame 45000", "yield 45000"}));
}

TEST(PaceStep, AStepAheadOfTimeWaitsForItsTurnShowingFramesWhileTheSurfaceIsOwed) {
  struct Case {
    const char* what;
    bool showsSurface, keepsFrames;
    Log log;
  };
  // Step 1 of 4 in a run of one second is due at 250 ms; it is drawn at 1 ms,
  // when no frame is due (the one of step 0 was shown at 0).
  const Case cases[] = {
      {"a display that shows the surface waits once", true, true, {"wait 1000+249000"}},
      {"a surface not yet shown is shown at the frame's turn, then the wait goes on",
       false,
       true,
       {"wait 1000+15000", "frame 16000", "wait 16000+234000"}},
      {"a display that keeps nothing is given every frame of the wait", false, false,
       EveryFrameOfTheWait()},
  };
  for (const Case& c : cases) {
    RunPacer pacer(1, kFrame);
    FakeDisplay display(pacer);
    display.showsSurface = c.showsSurface;
    display.keepsFrames = c.keepsFrames;
    display.Step(0, 4, microseconds{0});
    display.log.clear();
    display.Step(1, 4, milliseconds{1});
    EXPECT_EQ(display.log, c.log) << c.what;
    EXPECT_EQ(display.now, kStart + milliseconds{250}) << c.what;
  }
}

TEST(PaceStep, AWaitEndedByAnEventGoesOnAndAFrameLostMeanwhileIsShownAgain) {
  struct Case {
    const char* what;
    milliseconds eventAfter;
    bool losesFrame;
    Log log;
  };
  // Step 1 of 4 of a one-second run, drawn at 1 ms on a display that shows it.
  const Case cases[] = {
      {"an event that changes nothing",
       milliseconds{10},
       false,
       {"wait 1000+249000", "wait 11000+239000"}},
      // A frame is due since 16 ms: it is shown as soon as the frame is lost.
      {"an event that loses the frame (a window uncovered)",
       milliseconds{40},
       true,
       {"wait 1000+249000", "frame 41000", "wait 41000+209000"}},
      // A frame lost before the frame's turn waits for it.
      {"a frame lost before its turn",
       milliseconds{5},
       true,
       {"wait 1000+249000", "wait 6000+10000", "frame 16000", "wait 16000+234000"}},
  };
  for (const Case& c : cases) {
    RunPacer pacer(1, kFrame);
    FakeDisplay display(pacer);
    display.showsSurface = true;
    display.Step(0, 4, microseconds{0});
    display.log.clear();
    display.eventAt = 0;
    display.eventAfter = c.eventAfter;
    display.eventLosesFrame = c.losesFrame;
    display.Step(1, 4, milliseconds{1});
    EXPECT_EQ(display.log, c.log) << c.what;
    EXPECT_EQ(display.now, kStart + milliseconds{250}) << c.what;
  }
}

TEST(PaceStep, AStepDueSoonerThanTheShortestWaitGoesOnButAFrameDueSoonerIsWaitedFor) {
  struct Case {
    const char* what;
    bool showsSurface;
    microseconds drawnAfter;  // step 1 of 4 in a run of 64 ms: due at 16 ms
    Log log;
  };
  const Case cases[] = {
      {"the step goes on at once", true, microseconds{15'500}, {}},
      {"a step due before the frame goes on at once", false, microseconds{15'500}, {}},
      {"a longer wait is made", true, microseconds{14'000}, {"wait 14000+2000"}},
  };
  for (const Case& c : cases) {
    RunPacer pacer(0.064, milliseconds{20});
    FakeDisplay display(pacer);
    display.shortest = milliseconds{1};
    display.showsSurface = c.showsSurface;
    display.Step(0, 4, microseconds{0});
    display.log.clear();
    display.Step(1, 4, c.drawnAfter);
    EXPECT_EQ(display.log, c.log) << c.what;
  }

  // A frame due 0.5 ms before the step is waited for and shown; the step,
  // due half a millisecond later, goes on at once.
  RunPacer pacer(0.066, kFrame);
  FakeDisplay display(pacer);
  display.shortest = milliseconds{1};
  display.Step(0, 4, microseconds{0});
  display.log.clear();
  display.Step(1, 4, microseconds{15'500});
  EXPECT_EQ(display.log, (Log{"wait 15500+500", "frame 16000"}));
}

}  // namespace
}  // namespace ebsim
