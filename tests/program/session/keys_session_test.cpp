// The keys of the command loop and of the entry field, read off the
// screenshot of the headless program.

#include <gtest/gtest.h>

#include <string>

#include "program/session/session_checks.h"

namespace ebsim::session {
namespace {

constexpr int kGreen = 2;
constexpr int kInk = 4;  // the colour of typed characters

TEST(KeysSession, StartScreenHasItsFramesAndNoCurve) {
  EBSIM_RUN_SESSION(s, "");
  const Framebuffer& frame = *s.screen;
  for (const Rect view : {kSeparationPlot, kLightCurvePlot, kSkyView, kEclipseView}) {
    EXPECT_EQ(CountColour(frame, view, kGreen), 0);
    // A white frame one pixel outside each view.
    EXPECT_EQ(frame[static_cast<std::size_t>(view.top - 1) * kScreenWidth +
                    static_cast<std::size_t>(view.left - 1)],
              15);
  }
  EXPECT_EQ(frame[55 * kScreenWidth + 570], 7) << "the sky view is empty light grey";
  EXPECT_GT(CountColour(frame, {0, 0, 639, 10}, 14), 0) << "the credits line";
  EXPECT_GT(CountColour(frame, {520, 443, 638, 478}, 14), 0) << "the legend";
  EXPECT_EQ(s.log, "");
}

// Pairs of key scripts that must leave the same picture in `area`.
struct SamePicture {
  const char* keys;
  const char* sameAs;
  Rect area;
};

void ExpectSamePictures(const SamePicture& c) {
  SCOPED_TRACE(std::string("keys ") + c.keys + " vs " + c.sameAs);
  EBSIM_RUN_SESSION(a, c.keys);
  EBSIM_RUN_SESSION(b, c.sameAs);
  EXPECT_EQ(Difference(*a.screen, *b.screen, c.area), "");
}

TEST(KeysSession, EntryFieldEchoesKeysTakesBackWithBackspaceAndScrolls) {
  const SamePicture cases[] = {
      {"t12345", "t2345", kTqEntryField},  // only the last four show
      {"t123456", "t3456", kTqEntryField},
      {"t123\\b", "t12", kTqEntryField},      // Backspace takes back the last one
      {"t12345\\b", "t1234", kTqEntryField},  // and brings back the one scrolled out
      {"t123456\\b\\b", "t1234", kTqEntryField},
      {"t\\b", "t", kTqEntryField},  // Backspace on an empty field
      {"t\\b\\b1", "t1", kTqEntryField},
      {"q12", "t12", kTqEntryField},      // t and q share the field
      {"t9\\r", "q9\\r", kTqEntryField},  // the text stays after Enter
  };
  for (const SamePicture& c : cases) ExpectSamePictures(c);
}

TEST(KeysSession, EntryFieldShowsTypedCharactersInRed) {
  EBSIM_RUN_SESSION(empty, "t");
  EBSIM_RUN_SESSION(typed, "t12");
  EXPECT_GT(CountColour(*typed.screen, kTqEntryField, kInk),
            CountColour(*empty.screen, kTqEntryField, kInk));
  EXPECT_NE(Difference(*typed.screen, *empty.screen, kTqEntryField), "");
}

TEST(KeysSession, EccentricityOutsideZeroToOneIsAskedForAgain) {
  const SamePicture cases[] = {
      {"e2\\r", "e", kWholeScreen},    {"e1\\r", "e", kWholeScreen},
      {"e-0.5\\r", "e", kWholeScreen}, {"e1.5\\r2\\r", "e", kWholeScreen},
      {"e2\\r3", "e3", kWholeScreen},  // the 3 goes into the field: no run
  };
  for (const SamePicture& c : cases) ExpectSamePictures(c);

  EBSIM_RUN_SESSION(refused, "e2\\r3");
  EXPECT_EQ(CountColour(*refused.screen, kLightCurvePlot, kGreen), 0);
}

TEST(KeysSession, EccentricityInRangeEndsTheEntry) {
  EBSIM_RUN_SESSION(asked, "e");
  for (const char* keys : {"e0.5\\r", "e0\\r", "e\\r", "e.999\\r"}) {
    SCOPED_TRACE(keys);
    EBSIM_RUN_SESSION(s, keys);
    EXPECT_NE(Difference(*s.screen, *asked.screen, kEButtonAndField), "")
        << "the button is raised again";
  }
  EBSIM_RUN_SESSION(run, "e0.5\\r3");
  EXPECT_GT(CountColour(*run.screen, kLightCurvePlot, kGreen), 0) << "the next key is a command";
}

// A comma typed for the decimal point gives the run the point gives, not
// the run of the number before the comma.
TEST(KeysSession, CommaInAnEntryIsTheDecimalPoint) {
  const SamePicture cases[] = {
      {"e0,5\\r3", "e0.5\\r3", kSeparationPlot},
      {"e0,5\\r3", "e0.5\\r3", kLightCurvePlot},
      {"e0,5\\r3", "e0.5\\r3", kSkyView},
      {"i72,5\\r3", "i72.5\\r3", kLightCurvePlot},
      {"e1,5\\r", "e", kWholeScreen},  // still out of range: asked again
  };
  for (const SamePicture& c : cases) ExpectSamePictures(c);

  EBSIM_RUN_SESSION(comma, "e0,5\\r3");
  EBSIM_RUN_SESSION(whole, "e0\\r3");
  EXPECT_NE(Difference(*comma.screen, *whole.screen, kSkyView), "") << "0,5 is not read as 0";
}

TEST(KeysSession, KeysOutsideTheKeyTableChangeNothing) {
  const char* const cases[] = {
      "W",
      "T",
      "C",
      "Q",
      "S",
      "A",
      "E",
      "I",
      "O",
      "X",  // capitals of commands
      "9",
      "0",
      " ",
      "\\r",
      "\\b",
      "\\e",
      "\\xff",
      "-",  // other characters
      "\\x00;",
      "\\x00H",
      "\\x00\\x33",
      "\\x00s",
      "\\x00a",      // extended keys, even with
      "\\x00\\x00",  // a command's code as scan code
      "WTCQSA\\x00;\\x00s",
  };
  EBSIM_RUN_SESSION(start, "");
  for (const char* keys : cases) {
    SCOPED_TRACE(keys);
    EBSIM_RUN_SESSION(s, keys);
    EXPECT_EQ(Difference(*s.screen, *start.screen, kWholeScreen), "");
    EXPECT_EQ(s.log, "");
  }
}

TEST(KeysSession, IgnoredKeysDoNotStopTheCommandsAfterThem) {
  for (const char* keys : {"S3", "A3", "\\x00s3", "\\x00;3", "W\\x00H3"}) {
    SCOPED_TRACE(keys);
    EBSIM_RUN_SESSION(s, keys);
    EXPECT_GT(CountColour(*s.screen, kLightCurvePlot, kGreen), 0);
  }
}

TEST(KeysSession, ExitKeyEndsAtOnceWithoutDrawing) {
  const SamePicture cases[] = {
      {"s", "", kWholeScreen},
      {"s3", "", kWholeScreen},  // keys after the exit are never read
      {"3s3c", "3", kWholeScreen},
  };
  for (const SamePicture& c : cases) ExpectSamePictures(c);

  EBSIM_RUN_SESSION(typed, "ws\\r3");
  EXPECT_GT(CountColour(*typed.screen, kLightCurvePlot, kGreen), 0)
      << "inside an entry field s is only a character";

  EBSIM_RUN_SESSION(afterExit, "sc");
  EXPECT_EQ(afterExit.log, "") << "the clear after the exit never sounds";
}

}  // namespace
}  // namespace ebsim::session
