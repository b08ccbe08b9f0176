// The observations screen of whole sessions: golden frames a person has
// looked at, and the runs' screen left as the same keys draw it without it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/session/session_checks.h"
#include "services/png_file.h"
#include "support/fixture_data.h"
#include "support/golden.h"
#include "support/same_frame.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

struct ScreenCase {
  const char* name;
  std::vector<std::string> options;
  const char* keys;
};

TEST(ObservationsScreenSession, ScreensMatchTheirGoldenFrames) {
  const ScratchFolder folder("observations-screen");
  const std::vector<std::string> cmDra = {"--preset", "cm-dra", "--observed", "--screen",
                                          "observations"};
  const ScreenCase cases[] = {
      // CM Dra on its published values, then on a period 1e-3 too long:
      // the points smear evenly to both sides of the model's eclipses.
      {"observations_cm_dra", cmDra, "3"},
      {"observations_cm_dra_wrong_period", cmDra, "3t1.2696\\r5"},
      // An eccentric orbit: the secondary eclipse far from phase 0.5.
      {"observations_an_cam",
       {"--preset", "an-cam", "--observed", "--screen", "observations"},
       "3"},
      // Without observations the screen says how to load them.
      {"observations_none", {"--screen", "observations"}, "3"},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectMatchesGolden(ShownFrame(c.options, c.keys, folder.Path(std::string(c.name) + ".png")),
                        std::string("session/") + c.name);
  }
}

TEST(ObservationsScreenSession, TheRunsScreenIsTheSameWithAndWithoutIt) {
  const ScratchFolder folder("observations-runs");
  const std::vector<std::string> observing = {"--preset", "cm-dra", "--observed"};
  std::vector<std::string> starting = observing;
  starting.insert(starting.end(), {"--screen", "observations"});
  const std::string keys = "3r.07\\r5i88\\r2";
  const Framebuffer plain = ShownFrame(observing, keys, folder.Path("plain.png"));
  // Started on the observations screen, back to the runs' screen at the end.
  EXPECT_TRUE(SameFrame(ShownFrame(starting, keys + "v", folder.Path("started.png")), plain));
  // Switched to and fro between the keys.
  EXPECT_TRUE(
      SameFrame(ShownFrame(observing, "v3vr.07\\rv5vi88\\r2", folder.Path("switched.png")), plain));
}

}  // namespace
}  // namespace ebsim::session
