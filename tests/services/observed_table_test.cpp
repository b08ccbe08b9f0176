#include "services/observed_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "services/observed_file.h"
#include "support/fixture_data.h"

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

// A file as a class brings it, read with or without --columns, and the
// points an independent reading of it gives: the times of the time column,
// the fluxes over their median (of magnitudes, 10^(-0.4 (m - median m)) over
// theirs), the errors over the same median (of magnitudes, 0.4 ln 10 flux
// times the magnitude's).
struct ClassFileCase {
  const char* what;
  std::string file;  // in the test data, else
  std::string text;  // read as "class.csv"
  ObservedColumns columns;
  std::string band;
  std::vector<double> time;
  std::vector<float> flux;
  std::vector<float> error;
  std::string timeScale;
  std::string bandRead;
};

const std::vector<double> kSchoolBjd = {2459512.30515, 2459512.30862, 2459512.31209, 2459512.31556,
                                        2459512.31903, 2459512.3225,  2459512.32597};
const std::vector<double> kSchoolJdUtc = {2459512.30125, 2459512.30472, 2459512.30819,
                                          2459512.31166, 2459512.31513, 2459512.3186,
                                          2459512.32207};
const std::vector<float> kSchoolFlux = {1.0f, 0.96f, 0.5f, 1.0f, 1.02f, 0.98f, 1.0f};
const std::vector<float> kSchoolError = {0.01f, 0.0096f, 0.008f, 0.01f, 0.0102f, 0.0098f, 0.01f};
const char* const kSchoolFile = "observations/school-photometry.xls";
const char* const kObserverFile = "observations/observer-database.csv";

TEST(ReadObservedTable, TheClassesOwnFilesGiveThePointsOfTheirColumns) {
  const ClassFileCase cases[] = {
      {"school photometry: tab-separated .xls, BJD_TDB before HJD_UTC and JD_UTC, the target "
       "T1 among the comparison stars with its error",
       kSchoolFile,
       "",
       {},
       "",
       kSchoolBjd,
       kSchoolFlux,
       kSchoolError,
       "BJD_TDB",
       ""},
      {"the same by number: its error still the target's",
       kSchoolFile,
       "",
       {"8", "17", ""},
       "",
       kSchoolBjd,
       kSchoolFlux,
       kSchoolError,
       "BJD_TDB",
       ""},
      {"a comparison star by name, in any case",
       kSchoolFile,
       "",
       {"jd_utc", "REL_FLUX_C3", "rel_flux_err_c3"},
       "",
       kSchoolJdUtc,
       std::vector<float>(7, 1.0f),
       std::vector<float>(7, 0.0048f),
       "JD_UTC",
       ""},
      {"observer database: its empty HJD passed over for JD, limits '<' skipped, the band V of "
       "most rows, Uncertainty in magnitudes, a quoted comment holding a comma",
       kObserverFile,
       "",
       {},
       "",
       {2459800.4012, 2459800.415, 2459800.4351, 2459800.442, 2459800.4488},
       {1.0280163f, 1.0f, 0.46989411f, 0.72443596f, 1.0471285f},
       {0.011362056f, 0.0092103404f, 0.006491827f, 0.0073395319f, 0.011573292f},
       "JD",
       "V"},
      {"the visual band, whose one estimate has no uncertainty",
       kObserverFile,
       "",
       {},
       "vis.",
       {2459800.43},
       {1.0f},
       {},
       "JD",
       "Vis."},
      {"an empty HJD column beside JD",
       "",
       "HJD,JD,flux\n,1739.5,1\n,1739.625,0.5\n,1739.75,1\n,1739.875,1.02\n,1740,0.98\n",
       {},
       "",
       kTimes,
       kFlux,
       {},
       "JD",
       ""},
      {"an empty flux column beside magnitudes",
       "",
       "time,flux,mag\n1739.5,,10\n1739.625,,10.75257498916\n1739.75,,10\n"
       "1739.875,,9.978499570595\n1740,,10.021934810769\n",
       {},
       "",
       kTimes,
       kFlux,
       {},
       "",
       ""},
      {"HJD with values before JD; the scale said by a key over the column's name",
       "",
       "# timescale: HJD_UTC\n# band: R\njd,hjd,flux,flux_err\n1,1739.5,1,0.1\n2,1739.625,0.5,0.2\n"
       "3,1739.75,1,0.1\n4,1739.875,1.02,0.1\n5,1740,0.98,0.1\n",
       {},
       "",
       kTimes,
       kFlux,
       {0.1f, 0.2f, 0.1f, 0.1f, 0.1f},
       "HJD_UTC",
       "R"},
      {"without a header, every column by number",
       "",
       "1739.5 0.02 2\n1739.625 0.02 1\n1739.75 0.02 2\n1739.875 0.02 2.04\n1740 0.02 1.96\n",
       {"1", "3", "2"},
       "",
       kTimes,
       kFlux,
       {0.01f, 0.01f, 0.01f, 0.01f, 0.01f},
       "",
       ""},
      {"a magnitude column of any name, its error named",
       "",
       "t;vmag;s\n1739,5;10;0,1\n1739,625;10,75257498916;0,1\n1739,75;10;0,1\n"
       "1739,875;9,978499570595;0,1\n1740;10,021934810769;0,1\n",
       {"T", "VMAG", "s"},
       "",
       kTimes,
       kFlux,
       {0.092103404f, 0.046051702f, 0.092103404f, 0.093945472f, 0.090261336f},
       "",
       ""},
      {"an error missing from one row leaves all of them out",
       "",
       "time,flux,flux_err\n1739.5,1,0.1\n1739.625,0.5,\n1739.75,1,0.1\n1739.875,1.02,0.1\n"
       "1740,0.98,0.1\n",
       {},
       "",
       kTimes,
       kFlux,
       {},
       "",
       ""},
  };
  for (const ClassFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    ObservedCurve curve;
    try {
      curve = c.file.empty() ? ReadObservedBytes(c.text, "class.csv", c.band, c.columns)
                             : ReadObservedFile(TestDataPath(c.file), c.band, c.columns);
    } catch (const ProgramError& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    EXPECT_EQ(curve.time_days, c.time);
    ASSERT_EQ(curve.flux.size(), c.flux.size());
    for (std::size_t k = 0; k < c.flux.size(); ++k) EXPECT_FLOAT_EQ(curve.flux[k], c.flux[k]);
    ASSERT_EQ(curve.flux_error.size(), c.error.size());
    for (std::size_t k = 0; k < c.error.size(); ++k)
      EXPECT_FLOAT_EQ(curve.flux_error[k], c.error[k]);
    EXPECT_EQ(curve.time_scale, c.timeScale);
    EXPECT_EQ(curve.band, c.bandRead);
  }
}

// The shipped tables say in their header what the TESS files they come from
// say: the time in BTJD, the light in the TESS band; read back from their
// own table they keep it.
TEST(ReadObservedTable, TheShippedTablesCarryTheirTimeScaleAndBand) {
  for (const char* name : {"cm-dra", "rr-lyn", "cw-eri", "it-cas", "an-cam"}) {
    SCOPED_TRACE(name);
    const ObservedCurve curve =
        ReadObservedFile(ShippedDataFolder() + "/observations/" + name + ".csv");
    EXPECT_EQ(curve.time_scale, "BTJD");
    EXPECT_EQ(curve.band, "TESS");
    EXPECT_TRUE(curve.flux_error.empty());
    const ObservedCurve back = ReadObservedBytes(ObservedTableText(curve), "back.csv");
    EXPECT_EQ(back.time_scale, "BTJD");
    EXPECT_EQ(back.band, "TESS");
    EXPECT_EQ(back.time_days, curve.time_days);
  }
}

struct UnchosenCase {
  const char* what;
  std::string name;
  std::string text;
  ObservedColumns columns;
  const char* fragment;
};

TEST(ReadObservedTable, ColumnsThatCannotBeChosenAreToldWithTheColumnsThere) {
  std::string wide = "label";
  for (int k = 2; k <= 30; ++k) wide += ",c" + std::to_string(k);
  const UnchosenCase cases[] = {
      {"a name that is not there",
       "t.csv",
       "time,flux\n1,1\n",
       {"bjd", "flux", ""},
       "'t.csv': it has no column 'bjd' (its columns: time, flux)"},
      {"an error that is not there",
       "t.csv",
       "time,flux\n1,1\n",
       {"time", "flux", "err"},
       "it has no column 'err' (its columns: time, flux)"},
      {"a number beyond the columns",
       "t.csv",
       "time,flux\n1,1\n",
       {"1", "3", ""},
       "it has no column 3 (it has 2 columns: time, flux)"},
      {"no column recognised among many",
       "t.csv",
       wide + "\n1,2\n",
       {},
       "no time column (looked for bjd_tdb, bjd, btjd, hjd, time, jd, also with a suffix after "
       "'_'; found: label, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, "
       "c17, c18, c19, c20, ... (30 in all)); choose them with --columns TIME,FLUX[,ERROR] (names "
       "or numbers from 1)"},
      {"a time but no flux",
       "t.xls",
       "BJD_TDB\tcounts\n1\t2\n",
       {},
       "found: BJD_TDB, counts); choose them with --columns TIME,FLUX[,ERROR]"},
      {"no header, columns by name",
       "t.csv",
       "1,2\n3,4\n",
       {"time", "flux", ""},
       "its first row holds only numbers: 1, 2); without a header, choose the columns by number "
       "with --columns TIME,FLUX[,ERROR]"},
      {"a spreadsheet's own format",
       "night.xls",
       std::string("\xD0\xCF\x11\xE0\0\0", 6),
       {},
       "binary data) nor a FITS file; a spreadsheet must be saved as text first (tab-separated or "
       "CSV)"},
  };
  for (const UnchosenCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const ObservedCurve curve = ReadObservedBytes(c.text, c.name, "", c.columns);
      ADD_FAILURE() << "read " << curve.time_days.size() << " points";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), kBadObservations);
      EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace ebsim
