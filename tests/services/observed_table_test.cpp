#include "services/observed_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "services/observed_file.h"

namespace ebsim {
namespace {

// One light curve, written in every form a table may take: these times, and
// these fluxes over their median (the third smallest of five: 1).
const std::vector<double> kTimes = {1739.5, 1739.625, 1739.75, 1739.875, 1740.0};
const std::vector<float> kFlux = {1.0f, 0.5f, 1.0f, 1.02f, 0.98f};

struct FormCase {
  const char* what;
  std::string text;
  std::string band = "";
  std::string name = "curve";
  std::optional<double> epoch_days = std::nullopt;
  std::optional<double> period_days = std::nullopt;
};

TEST(ReadObservedTable, EveryFormOfOneCurveGivesItsPoints) {
  const FormCase cases[] = {
      {"commas", "time,flux\n1739.5,1\n1739.625,0.5\n1739.75,1\n1739.875,1.02\n1740,0.98\n"},
      {"semicolons, a decimal comma, names in any case",
       "BJD;Flux\n1739,5;1\n1739,625;0,5\n1739,75;1\n1739,875;1,02\n1740;0,98\n"},
      {"runs of blanks, blanks before and after",
       "   time     flux   \n 1739.5  1\n1739.625    0.5\n1739.75 1\n1739.875 1.02  \n"
       "1740 0.98\n"},
      {"tabs, an error column beside, a time with a suffix",
       "bjd_tdb\tflux_err\tsap_flux\n1739.5\t0.01\t1\n1739.625\t\t0.5\n1739.75\t0.01\t1\n"
       "1739.875\t0.01\t1.02\n1740\t0.01\t0.98\n"},
      {"a quoted header and quoted numbers, CR LF line ends",
       "\"Time\" , \"FLUX\"\r\n1739.5,\"1\"\r\n1739.625,0.5\r\n1739.75,1\r\n1739.875,1.02\r\n"
       "1740,0.98\r\n"},
      {"lone CR line ends, no line end at the last row",
       "hjd,rel_flux\r1739.5,1\r1739.625,0.5\r1739.75,1\r1739.875,1.02\r1740,0.98"},
      {"fluxes of another scale",
       "jd,flux\n1739.5,2000\n1739.625,1000\n1739.75,2000\n1739.875,2040\n1740,1960\n"},
      {"magnitudes",
       "btjd,mag\n1739.5,10\n1739.625,10.75257498916\n1739.75,10\n1739.875,9.978499570595\n"
       "1740,10.021934810769\n"},
      {"PDCSAP_FLUX before SAP_FLUX, whichever comes first",
       "time,sap_flux,pdcsap_flux\n1739.5,7,1\n1739.625,7,0.5\n1739.75,7,1\n1739.875,7,1.02\n"
       "1740,7,0.98\n"},
      {"rows out of order",
       "time,flux\n1739.875,1.02\n1739.5,1\n1740,0.98\n1739.625,0.5\n1739.75,1\n"},
      {"comments, blank lines and a byte-order mark; rows without a number skipped",
       "\xEF\xBB\xBF# made by hand\n\n# time in BTJD\ntime,flux\n1739.5,1\n  # halfway\n"
       "1739.625,0.5\n1739.7,nan\n1739.71,\n,1\n1739.72\nx,1\n1739.73,1e999\n\n1739.75,1\n"
       "1739.875,1.02\n1740,0.98\n"},
      {"a flux too large for the curve is dropped",
       "time,flux\n1739.5,1\n1739.625,0.5\n1739.75,1\n1739.875,1.02\n1740,0.98\n1741,1e300\n"},
      {"the band with most rows by default",
       "time,flux,band\n1739.5,1,V\n1739.55,5,B\n1739.625,0.5,V\n1739.75,1,v\n1739.8,5,B\n"
       "1739.875,1.02,V\n1740,0.98,V\n"},
      {"a band chosen, in any case, though another has more rows",
       "time,filter,flux\n1739.5,B,1\n1,V,5\n1739.625,B,0.5\n2,V,5\n1739.75,B,1\n3,V,5\n"
       "4,V,5\n1739.875,b,1.02\n1740,B,0.98\n5,V,5\n6,V,5\n",
       "b"},
      {"comment keys in any case give the name, the epoch and the period",
       "# Object: CM Dra\n# source: somewhere\n#PERIOD : 1.2683892363\n# epoch: 1739.9292707\n"
       "# period: 5\n# object: not the first\ntime,flux\n1739.5,1\n1739.625,0.5\n1739.75,1\n"
       "1739.875,1.02\n1740,0.98\n",
       "", "CM Dra", 1739.9292707, 1.2683892363},
      {"a name of control bytes and a byte of no UTF-8 character made fit for one line",
       "# object:\t CM\x01"
       "Dra\xff \xC3\xA9\ntime,flux\n1739.5,1\n1739.625,0.5\n1739.75,1\n"
       "1739.875,1.02\n1740,0.98\n",
       "", "CM Dra? \xC3\xA9"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    ObservedCurve curve;
    try {
      curve = ReadObservedBytes(c.text, "folder/curve.csv", c.band);
    } catch (const ProgramError& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    EXPECT_EQ(curve.time_days, kTimes);
    ASSERT_EQ(curve.flux.size(), kFlux.size());
    for (std::size_t k = 0; k < kFlux.size(); ++k) EXPECT_NEAR(curve.flux[k], kFlux[k], 2e-7);
    EXPECT_EQ(curve.name, c.name);
    EXPECT_EQ(curve.source, "folder/curve.csv");
    EXPECT_EQ(curve.epoch_days, c.epoch_days);
    EXPECT_EQ(curve.period_days, c.period_days);
  }
}

TEST(ReadObservedTable, RowsOfOneTimeKeepTheirOrder) {
  const ObservedCurve curve = ReadObservedBytes("time,flux\n2,1\n1,3\n1,2\n0,1\n1,1\n", "t.csv");
  EXPECT_EQ(curve.time_days, (std::vector<double>{0, 1, 1, 1, 2}));
  EXPECT_EQ(curve.flux, (std::vector<float>{1, 3, 2, 1, 1}));
}

TEST(ReadObservedTable, RefusesTheRowPastTheLimit) {
  const std::string header = "time,flux\n";
  std::string text = header;
  for (int k = 0; k < 10; ++k) text += std::to_string(k) + ",1\n";
  EXPECT_EQ(ReadObservedTable(text, "t.csv", "", 10).time_days.size(), 10u);
  text += "# comments and blank lines are no rows\n\n";
  EXPECT_EQ(ReadObservedTable(text, "t.csv", "", 10).time_days.size(), 10u);
  text += "10,x\n";
  try {
    (void)ReadObservedTable(text, "t.csv", "", 10);
    ADD_FAILURE() << "an eleventh row, even an unusable one, is past a limit of 10";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kBadObservations);
    EXPECT_NE(std::string(error.what()).find("more than 10 rows"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace ebsim
