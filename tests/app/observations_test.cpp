/*
 * Checks how an epoch is brought into the time scale of an observed curve, carried to the middle
 * of the observations, and how loaded observations are announced. EpochInCurveScale is tried alone
 * first, over scales, typed and table epochs, and then through FoldedObservations, which adds the
 * choice of epoch and period. The last test covers only the text for the title.
 */
#include "app/observations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/command_line.h"
#include "core/program_error.h"

namespace ebsim {
namespace {

// Builds a curve of three points whose middle time is the mean of the ends, with a flux for each
// time. The source name is what the refusal messages are searched for.
ObservedCurve Times(double first, double last, const std::string& scale) {
  ObservedCurve curve;
  curve.source = "obs.csv";
  curve.time_scale = scale;
  curve.time_days = {first, (first + last) / 2, last};
  curve.flux = {1, 1, 1};
  return curve;
}

// An epoch in the scale of the times is used as it is; a full Julian date
// for times in BTJD is converted and told; one whose offset is not known is
// refused, as a usage error when typed and as a bad file when the table's.
TEST(EpochInCurveScale, ConvertsAKnownOffsetAndRefusesAnUnknownOne) {
  enum class Outcome { kAsGiven, kConverted, kRefused };
  struct Case {
    const char* what;
    double epoch;
    ObservedCurve curve;
    bool shipped;
    Outcome outcome;
  };
  const Case cases[] = {
      {"BTJD for BTJD", 1969.5077, Times(1955.8, 1982.2, "BTJD"), false, Outcome::kAsGiven},
      {"BJD for BTJD", 2458969.5077, Times(1955.8, 1982.2, "BTJD"), false, Outcome::kConverted},
      {"BJD for a shipped table", 2458969.5077, Times(1955.8, 1982.2, ""), true,
       Outcome::kConverted},
      {"BJD for unnamed truncated times", 2458969.5077, Times(1955.8, 1982.2, ""), false,
       Outcome::kRefused},
      {"BJD for HJD - 2400000", 2458969.5077, Times(58955.8, 58982.2, "HJD"), true,
       Outcome::kRefused},
      {"BTJD for BJD", 1969.5077, Times(2458955.8, 2458982.2, "BJD_TDB"), false, Outcome::kRefused},
      {"BJD for BJD", 2458969.5077, Times(2458955.8, 2458982.2, "BJD_TDB"), false,
       Outcome::kAsGiven},
      {"a date far off in the same scale", 1e4, Times(1955.8, 1982.2, "BTJD"), false,
       Outcome::kAsGiven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Whether the epoch was typed changes only the kind of error, so each case runs both ways and
    // expects the same outcome.
    for (const bool typed : {true, false}) {
      if (c.outcome == Outcome::kRefused) {
        try {
          static_cast<void>(EpochInCurveScale(c.epoch, c.curve, c.shipped, typed));
          ADD_FAILURE() << "used";
        } catch (const UsageError& error) {
          EXPECT_TRUE(typed) << error.what();
          EXPECT_NE(std::string(error.what()).find("obs.csv"), std::string::npos) << error.what();
        } catch (const ProgramError& error) {
          EXPECT_FALSE(typed) << error.what();
          EXPECT_EQ(error.code(), kBadObservations);
        }
        continue;
      }
      const EpochInScale in = EpochInCurveScale(c.epoch, c.curve, c.shipped, typed);
      if (c.outcome == Outcome::kAsGiven) {
        // Compared exactly: an epoch already in the curve's scale must come back without any
        // arithmetic done on it, and without a note.
        EXPECT_EQ(in.epoch_days, c.epoch);
        EXPECT_EQ(in.note, "");
      } else {
        // For example 2458969.5077 - 2457000 = 1969.5077. The subtraction of large numbers leaves
        // a rounding error, hence the tolerance.
        EXPECT_NEAR(in.epoch_days, c.epoch - kBtjdOffsetDays, 1e-6);
        EXPECT_NE(in.note.find("1969.5077 in BTJD"), std::string::npos) << in.note;
      }
    }
  }
}

// The epoch the fold takes: the one given, else the table's, in the curve's
// scale, carried by the table's period, else the preset's, to the middle.
TEST(FoldedObservations, CarriesTheEpochByTheTablesPeriodElseThePresets) {
  ObservedCurve curve = Times(1955.8, 1982.2, "BTJD");  // middle 1969.0
  curve.epoch_days = 1739.9;
  curve.period_days = 1.25;
  const ObservedLight table = FoldedObservations(curve, std::nullopt, 2.0, false);
  // From 1739.9 to the middle 1969.0 are 229.1 days, or 183.28 periods of 1.25, rounded to 183:
  // the epoch lands on 1968.65. The preset's 2.0 is passed too and must lose to the table's
  // period.
  EXPECT_NEAR(table.epoch_days, 1739.9 + 183 * 1.25, 1e-9);
  const ObservedLight typed = FoldedObservations(curve, 2458740.2, std::nullopt, false);
  // The typed date wins over the table's epoch and is converted to 1740.2 first; 228.8 / 1.25 =
  // 183.04 gives 183 periods again.
  EXPECT_NEAR(typed.epoch_days, 1740.2 + 183 * 1.25, 1e-6);
  EXPECT_NE(typed.note, "");
  curve.period_days.reset();
  // With the table's period gone the preset's 2.0 counts: 229.1 / 2 = 114.55 goes to 115, so the
  // count is rounded to the nearest, not cut, and the epoch may pass the middle.
  EXPECT_NEAR(FoldedObservations(curve, std::nullopt, 2.0, false).epoch_days, 1739.9 + 115 * 2.0,
              1e-9);
  // Without any period there is nothing to carry the epoch by, so it stays exactly as the table
  // gives it.
  EXPECT_EQ(FoldedObservations(curve, std::nullopt, std::nullopt, false).epoch_days, 1739.9);
}

}  // namespace
}  // namespace ebsim

namespace ebsim {
namespace {

struct LoadedTextCase {
  const char* what;
  std::string name;
  std::size_t points;
  const char* text;  // what the title says
};

TEST(ObservationsLoadedText, CountsInTheRightNumberAndCutsALongNameOnACharacter) {
  // The two bytes of the accented letter are the 80th and 81st of the name, so a cut after 80
  // bytes would leave half a character. The expected text keeps the 79 letters before it.
  const std::string longName = std::string(79, 'a') + "\xc3\xa9" + std::string(10'000'000, 'b');
  const LoadedTextCase cases[] = {
      {"one point", "CM Dra", 1, "observations: CM Dra, 1 point; press a colour to run"},
      {"two points", "CM Dra", 2, "observations: CM Dra, 2 points; press a colour to run"},
      {"a name of ten megabytes, cut before the character that would pass the width", longName, 3,
       nullptr},
  };
  for (const LoadedTextCase& c : cases) {
    SCOPED_TRACE(c.what);
    ObservedLight observed;
    observed.curve.name = c.name;
    // Only the flux is filled, so the number of points in the text comes from its length.
    observed.curve.flux.assign(c.points, 1.0F);
    const std::string text = ObservationsLoadedText(observed);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    } else {
      EXPECT_EQ(text,
                "observations: " + std::string(79, 'a') + "..., 3 points; press a colour to run");
    }
  }
}

}  // namespace
}  // namespace ebsim
