/*
 * Checks that the columns offered for a file agree with what the reader does with them.
 * ObservedFileColumns takes the bytes and a file name and gives the headings, the bands and the
 * reader's own choice, with columns written as numbers counted from 1. The tests feed that choice
 * back into ReadObservedBytes and compare the curves, first as offered, then by number against by
 * name, then with the errors left out. The last test covers bytes without a table, which must end
 * in a ProgramError. FITS cases are compiled in only where EBSIM_FITS is set.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/program_error.h"
#include "services/fits_bytes.h"
#include "services/observed_file.h"
#include "support/fixture_data.h"

namespace ebsim {
namespace {

[[nodiscard]] std::string FixtureBytes(const std::string& relative) {
  // Binary mode keeps the bytes as stored, line ends included. A file that cannot be opened gives
  // an empty string here, not an error.
  std::ifstream file(TestDataPath(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A small FITS light curve whose flux is SAP_FLUX, with its error and
// another column beside it.
[[nodiscard]] std::string SmallFits() {
  return test::FitsBytes({}, {{"TIME", "D", {1, 2, 3}},
                              {"SAP_FLUX", "E", {10, 8, 10}},
                              {"SAP_FLUX_ERR", "E", {0.1, 0.2, 0.1}},
                              {"BKG", "E", {3, 4, 5}}});
}

struct OfferCase {
  const char* what;
  std::string name;
  std::string bytes;
  std::size_t columns;                   // how many
  std::vector<std::string> someColumns;  // the first ones
  // Numbers from 1 as text, empty where the reader recognises no column: for "HJD,counts" the time
  // is 1 and flux and error stay empty.
  ObservedColumns chosen;
  std::vector<std::string> bands;
  // The band taken when none is asked for. In bands.csv B has three rows without a flux and R two
  // with one, so R is expected.
  std::string band;
};

TEST(ObservedFileColumns, OffersTheColumnsAndBandsAndWhatTheReaderTakes) {
  const std::vector<OfferCase> cases = {
    {"school photometry",
     "school-photometry.xls",
     FixtureBytes("observations/school-photometry.xls"),
     31,
     {"", "Label", "slice"},
     {"8", "17", "18"},
     {},
     ""},
    {"an observer database",
     "observer-database.csv",
     FixtureBytes("observations/observer-database.csv"),
     24,
     {"JD", "Magnitude", "Uncertainty"},
     {"1", "2", "3"},
     {"V", "Vis."},
     "V"},
    {"the band of most usable rows, not of most rows",
     "bands.csv",
     "time,flux,band\n1,,B\n2,,B\n3,,B\n4,1,R\n5,1,R\n",
     3,
     {"time", "flux", "band"},
     {"1", "2", ""},
     {"B", "R"},
     "R"},
    {"a table whose columns the reader cannot choose",
     "own.csv",
     "# band: V\nt;counts;filter\n1;2,5;B\n2;3;I\n",
     3,
     {"t", "counts", "filter"},
     {},
     {"B", "I"},
     "B"},
    {"a time column without a flux column",
     "half.csv",
     "HJD,counts\n1,2\n",
     2,
     {"HJD", "counts"},
     {"1", "", ""},
     {},
     ""},
    {"a table without a header", "bare.txt", "1 2 3\n4 5 6\n", 3, {"1", "2", "3"}, {}, {}, ""},
#if EBSIM_FITS
    {"a FITS light curve",
     "curve.fits",
     SmallFits(),
     4,
     {"TIME", "SAP_FLUX", "SAP_FLUX_ERR", "BKG"},
     {"1", "2", "3"},
     {},
     ""},
#endif
  };
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ObservedColumnChoice offered = ObservedFileColumns(c.bytes, c.name);
    // Stops here on a wrong count, as the range built below would run past the end of a list
    // shorter than someColumns.
    ASSERT_EQ(offered.columns.size(), c.columns);
    EXPECT_EQ(std::vector<std::string>(
                  offered.columns.begin(),
                  offered.columns.begin() + static_cast<std::ptrdiff_t>(c.someColumns.size())),
              c.someColumns);
    EXPECT_EQ(offered.chosen.time, c.chosen.time);
    EXPECT_EQ(offered.chosen.flux, c.chosen.flux);
    EXPECT_EQ(offered.chosen.error, c.chosen.error);
    EXPECT_EQ(offered.bands, c.bands);
    EXPECT_EQ(offered.band, c.band);
  }
}

// What the reader takes without a choice, chosen by the numbers offered,
// reads the same curve; other columns chosen by their numbers read the curve
// their names read.
TEST(ObservedFileColumns, ItsNumbersChooseWhatTheNamesChoose) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    ObservedColumns byName;
    std::string band;
  };
  const std::vector<Case> cases = {
    {"school photometry",
     "school-photometry.xls",
     FixtureBytes("observations/school-photometry.xls"),
     {"HJD_UTC", "rel_flux_C2", "rel_flux_err_C2"},
     ""},
    {"an observer database",
     "observer-database.csv",
     FixtureBytes("observations/observer-database.csv"),
     {"JD", "Cmag", "Uncertainty"},
     "Vis."},
    {"a table without a header", "bare.txt", "1 2 3\n4 5 6\n", {"3", "1", ""}, ""},
#if EBSIM_FITS
    {"a FITS light curve", "curve.fits", SmallFits(), {"TIME", "BKG", "SAP_FLUX_ERR"}, ""},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ObservedColumnChoice offered = ObservedFileColumns(c.bytes, c.name);
    // A table without a header offers no choice, so there is nothing to feed back for it.
    if (!offered.chosen.time.empty()) {
      const ObservedCurve own = ReadObservedBytes(c.bytes, c.name);
      // offered.band goes in with the columns; the read above gets neither and must settle on the
      // same ones by itself.
      const ObservedCurve chosen = ReadObservedBytes(c.bytes, c.name, offered.band, offered.chosen);
      EXPECT_EQ(chosen.time_days, own.time_days);
      EXPECT_EQ(chosen.flux, own.flux);
      EXPECT_EQ(chosen.flux_error, own.flux_error);
    }
    ObservedColumns byNumber;
    // Gives the position of the first heading equal to the name, counted from 1, or an empty text
    // if there is none: in the FITS curve BKG becomes 4. The first heading of the school table is
    // empty, so an empty name there would become 1; its case names all three columns.
    const auto number = [&offered](const std::string& name) {
      for (std::size_t k = 0; k < offered.columns.size(); ++k)
        if (offered.columns[k] == name) return std::to_string(k + 1);
      return std::string();
    };
    byNumber.time = number(c.byName.time);
    byNumber.flux = number(c.byName.flux);
    byNumber.error = number(c.byName.error);
    const ObservedCurve named = ReadObservedBytes(c.bytes, c.name, c.band, c.byName);
    const ObservedCurve numbered = ReadObservedBytes(c.bytes, c.name, c.band, byNumber);
    EXPECT_EQ(numbered.time_days, named.time_days);
    EXPECT_EQ(numbered.flux, named.flux);
    EXPECT_EQ(numbered.flux_error, named.flux_error);
  }
}

// Without an error column the curve has no errors, though its flux has a
// column of them the reader would take; a column chosen is still read.
TEST(ObservedFileColumns, NoErrorColumnLeavesTheErrorsOut) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
    {"school photometry", "school-photometry.xls",
     FixtureBytes("observations/school-photometry.xls")},
    {"an observer database", "observer-database.csv",
     FixtureBytes("observations/observer-database.csv")},
#if EBSIM_FITS
    {"a FITS light curve", "curve.fits", SmallFits()},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the reader's own choice, so both reads use the same time and flux and differ in
    // the errors alone.
    ObservedColumns columns = ObservedFileColumns(c.bytes, c.name).chosen;
    const ObservedCurve with = ReadObservedBytes(c.bytes, c.name, "", columns);
    columns.error.clear();
    // Clearing the error column is not enough: an empty one lets the reader look for the errors
    // that belong to the flux. The flag is what keeps them out.
    columns.without_error = true;
    const ObservedCurve without = ReadObservedBytes(c.bytes, c.name, "", columns);
    EXPECT_FALSE(with.flux_error.empty());
    EXPECT_TRUE(without.flux_error.empty());
    EXPECT_EQ(without.time_days, with.time_days);
    EXPECT_EQ(without.flux, with.flux);
  }
}

TEST(ObservedFileColumns, RefusesWhatHoldsNoTableSayingWhy) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* fragment;
  };
  // The length 4 is given because the bytes hold a NUL, at which a string made from the literal
  // alone would end.
  const std::vector<Case> cases = {
    {"bytes that are no text", std::string("\x01\x02\0\x03", 4), "not a table of text"},
    {"comments only", "# object: X\n\n", "no header row"},
    {"nothing", "", "the file is empty"},
#if EBSIM_FITS
    {"a FITS file without a table", test::FitsBytes({}, {}), "no light-curve table"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      (void)ObservedFileColumns(c.bytes, "given.csv");
      ADD_FAILURE() << "no error";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), kBadObservations);
      EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace ebsim
