#include "services/fits_light_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "core/program_error.h"
#include "services/fits_bytes.h"
#include "services/observed_file.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The six TESS light curves of the shipped stars, as the archive gives them
// (public domain), kept with the tests: CM Dra, sector 24, and the others.
const char* const kCmDraFile = "tess2020106103520-s0024-0000000199574208-0180-s_lc.fits";
const char* const kOtherFiles[] = {
    "tess2019357164649-s0020-0000000011491822-0165-s_lc.fits",
    "tess2018292075959-s0004-0000000098853987-0124-s_lc.fits",
    "tess2019279210107-s0017-0000000026801525-0161-s_lc.fits",
    "tess2022138205153-s0052-0000000103098373-0224-s_lc.fits",
    "tess2022164095748-s0053-0000000103098373-0226-s_lc.fits",
};
const fs::path kTestData = TestDataPath("observations");

#if EBSIM_FITS

[[nodiscard]] std::vector<float> ExpectedFlux(const std::vector<double>& flux) {
  std::vector<double> sorted = flux;
  std::sort(sorted.begin(), sorted.end());
  const long double median = sorted[(sorted.size() - 1) / 2];
  std::vector<float> divided;
  divided.reserve(flux.size());
  for (const double value : flux) divided.push_back(static_cast<float>(value / median));
  return divided;
}

// The curve holds the rows the file's bytes call good (QUALITY 0, TIME and
// PDCSAP_FLUX finite), in order of time, each flux and its PDCSAP_FLUX_ERR
// over the median flux, the name the primary header gives, and the band and
// time scale of a TESS file.
void ExpectTheRowsItsBytesCallGood(const fs::path& path) {
  SCOPED_TRACE(path.filename().string());
  const std::string bytes = ReadWholeFile(path);
  test::FitsLightCurveRows expected = test::ReadFitsRowsByHand(bytes);
  ASSERT_GT(expected.time.size(), expected.rows / 2);
  std::vector<std::size_t> order(expected.time.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return expected.time[a] < expected.time[b];
  });
  std::vector<double> time;
  std::vector<double> flux;
  std::vector<double> error;
  for (const std::size_t k : order) {
    time.push_back(expected.time[k]);
    flux.push_back(expected.flux[k]);
    error.push_back(expected.error.at(k));
  }
  const std::vector<float> expectedFlux = ExpectedFlux(flux);
  std::vector<double> sorted = flux;
  std::sort(sorted.begin(), sorted.end());
  const long double median = sorted[(sorted.size() - 1) / 2];

  const ObservedCurve curve = ReadObservedFile(path.string());
  ASSERT_EQ(curve.time_days.size(), time.size());
  ASSERT_EQ(curve.flux.size(), time.size());
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < time.size(); ++k)
    if (curve.time_days[k] != time[k] || curve.flux[k] != expectedFlux[k]) ++wrong;
  EXPECT_EQ(wrong, 0u) << "points that differ from the bytes of the file";
  ASSERT_EQ(curve.flux_error.size(), time.size());
  std::size_t wrongErrors = 0;
  for (std::size_t k = 0; k < time.size(); ++k)
    if (curve.flux_error[k] != static_cast<float>(error[k] / median)) ++wrongErrors;
  EXPECT_EQ(wrongErrors, 0u) << "errors that differ from PDCSAP_FLUX_ERR over the median";
  ASSERT_EQ(expected.telescope, "TESS");
  EXPECT_EQ(curve.band, "TESS");
  EXPECT_EQ(curve.time_scale, "BTJD");
  ASSERT_TRUE(expected.object.has_value());
  EXPECT_EQ(curve.name, *expected.object);
  EXPECT_EQ(curve.source, path.string());
  EXPECT_FALSE(curve.epoch_days.has_value());
  EXPECT_FALSE(curve.period_days.has_value());
  // The same bytes from memory give the same curve.
  const ObservedCurve fromMemory = ReadObservedBytes(bytes, path.string());
  EXPECT_EQ(fromMemory.time_days, curve.time_days);
  EXPECT_EQ(fromMemory.flux, curve.flux);
}

TEST(ReadFitsLightCurve, CmDraKeepsTheRowsItsBytesCallGood) {
  ExpectTheRowsItsBytesCallGood(kTestData / kCmDraFile);
  EXPECT_EQ(ReadObservedFile((kTestData / kCmDraFile).string()).name, "TIC 199574208");
}

TEST(ReadFitsLightCurve, TheOtherLightCurvesKeepTheRowsTheirBytesCallGood) {
  for (const char* file : kOtherFiles) ExpectTheRowsItsBytesCallGood(kTestData / file);
}

struct FitsCase {
  const char* what;
  std::string bytes;
  std::vector<double> time;
  std::vector<double> flux;  // before its division by the median
  std::string name;
};

TEST(ReadFitsLightCurve, SmallTablesGiveTheirGoodRows) {
  const FitsCase cases[] = {
      {"a set QUALITY, a NaN time or a NaN flux drops the row",
       test::FitsBytes({"OBJECT = 'TIC 1'"}, {{"TIME", "D", {1, 2, 3, 4, kNaN, 6}},
                                              {"PDCSAP_FLUX", "E", {10, 20, kNaN, 10, 40, 10}},
                                              {"QUALITY", "J", {0, 0, 0, 512, 0, 0}}}),
       {1, 2, 6},
       {10, 20, 10},
       "TIC 1"},
      {"without QUALITY every finite row counts; without OBJECT the file's stem names it",
       test::FitsBytes({}, {{"TIME", "D", {1, 2, 3}}, {"PDCSAP_FLUX", "E", {2, 4, 8}}}),
       {1, 2, 3},
       {2, 4, 8},
       "small"},
      {"SAP_FLUX without PDCSAP_FLUX",
       test::FitsBytes(
           {},
           {{"TIME", "D", {1, 2, 3}}, {"SAP_FLUX", "E", {1, 2, 3}}, {"QUALITY", "J", {0, 0, 0}}}),
       {1, 2, 3},
       {1, 2, 3},
       "small"},
      {"PDCSAP_FLUX before SAP_FLUX, names in any case",
       test::FitsBytes({"OBJECT = 'AN Cam'"}, {{"time", "D", {1, 2, 3}},
                                               {"sap_flux", "E", {100, 100, 100}},
                                               {"Pdcsap_Flux", "E", {1, 2, 4}},
                                               {"quality", "J", {0, 0, 0}}}),
       {1, 2, 3},
       {1, 2, 4},
       "AN Cam"},
      {"other columns around them, a vector column among them",
       test::FitsBytes({}, {{"CADENCENO", "J", {7, 8, 9}},
                            {"POS", "2D", {}},
                            {"TIME", "D", {1, 2, 3}},
                            {"LABEL", "8A", {}},
                            {"PDCSAP_FLUX", "E", {3, 3, 3}}}),
       {1, 2, 3},
       {3, 3, 3},
       "small"},
      {"rows out of order are put in order",
       test::FitsBytes({}, {{"TIME", "D", {3, 1, 2}}, {"PDCSAP_FLUX", "E", {1, 2, 4}}}),
       {1, 2, 3},
       {2, 4, 1},
       "small"},
      {"integer times and fluxes",
       test::FitsBytes({}, {{"TIME", "J", {1, 2, 3}}, {"PDCSAP_FLUX", "J", {5, 5, 10}}}),
       {1, 2, 3},
       {5, 5, 10},
       "small"},
  };
  for (const FitsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ObservedCurve curve = ReadObservedBytes(c.bytes, "folder/small.fits");
    EXPECT_EQ(curve.time_days, c.time);
    EXPECT_EQ(curve.flux, ExpectedFlux(c.flux));
    EXPECT_EQ(curve.name, c.name);
  }
}

struct FitsColumnsCase {
  const char* what;
  ObservedColumns columns;
  std::vector<double> time;
  std::vector<float> flux;
  std::vector<float> error;
  std::string timeScale;
};

// A TESS table whose columns are chosen: the errors are those of the flux
// column taken, over its median; the time scale is BTJD only for TIME.
TEST(ReadFitsLightCurve, ColumnsChosenByNameOrNumberGiveTheirValues) {
  const std::string bytes =
      test::FitsBytes({"TELESCOP= 'TESS'"}, {{"TIME", "D", {1, 2, 3, 4}},
                                             {"TSTART", "D", {11, 12, 13, 14}},
                                             {"SAP_FLUX", "E", {4, 2, 4, 8}},
                                             {"SAP_FLUX_ERR", "E", {0.4, 0.2, 0.4, kNaN}},
                                             {"PDCSAP_FLUX", "E", {2, 1, 2, 3}},
                                             {"PDCSAP_FLUX_ERR", "E", {0.1, 0.2, 0.3, 0.4}},
                                             {"QUALITY", "J", {0, 0, 0, 0}}});
  const FitsColumnsCase cases[] = {
      {"none chosen: PDCSAP_FLUX and its error",
       {},
       {1, 2, 3, 4},
       {1, 0.5f, 1, 1.5f},
       {0.05f, 0.1f, 0.15f, 0.2f},
       "BTJD"},
      {"SAP_FLUX by name, in any case: its error has a NaN, so none",
       {"", "sap_flux", ""},
       {1, 2, 3, 4},
       {1, 0.5f, 1, 2},
       {},
       "BTJD"},
      {"by number, another time and an error named",
       {"2", "3", "PDCSAP_FLUX_ERR"},
       {11, 12, 13, 14},
       {1, 0.5f, 1, 2},
       {0.025f, 0.05f, 0.075f, 0.1f},
       ""},
  };
  for (const FitsColumnsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ObservedCurve curve = ReadObservedBytes(bytes, "small.fits", "", c.columns);
    EXPECT_EQ(curve.time_days, c.time);
    EXPECT_EQ(curve.flux, c.flux);
    ASSERT_EQ(curve.flux_error.size(), c.error.size());
    for (std::size_t k = 0; k < c.error.size(); ++k)
      EXPECT_FLOAT_EQ(curve.flux_error[k], c.error[k]);
    EXPECT_EQ(curve.time_scale, c.timeScale);
    EXPECT_EQ(curve.band, "TESS");
  }
  try {
    (void)ReadObservedBytes(bytes, "small.fits", "", {"TIME", "KSPSAP_FLUX", ""});
    ADD_FAILURE() << "a column the table lacks was read";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kBadObservations);
    EXPECT_NE(std::string(error.what())
                  .find("'small.fits': its light-curve table has no column 'KSPSAP_FLUX' (its "
                        "columns: TIME, TSTART, SAP_FLUX, SAP_FLUX_ERR, PDCSAP_FLUX, "
                        "PDCSAP_FLUX_ERR, QUALITY)"),
              std::string::npos)
        << error.what();
  }
}

#else

TEST(ReadFitsLightCurve, ToldHowToMakeATableWhereFitsCannotBeRead) {
  try {
    (void)ReadObservedFile((kTestData / kCmDraFile).string());
    ADD_FAILURE() << "a FITS file was read without CFITSIO";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kBadObservations);
    EXPECT_NE(std::string(error.what())
                  .find("FITS files cannot be read here; write the light curve as a table first "
                        "with: ebsim --observed FILE.fits --export-observed OUT.csv"),
              std::string::npos)
        << error.what();
  }
}

#endif

}  // namespace
}  // namespace ebsim
