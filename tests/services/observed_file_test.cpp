#include "services/observed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/program_error.h"
#include "services/fits_bytes.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// What a fault of a FITS file says; without CFITSIO every FITS file says
// that it cannot be read here.
[[nodiscard]] const char* FitsFault(const char* fragment) {
#if EBSIM_FITS
  return fragment;
#else
  (void)fragment;
  return "FITS files cannot be read here";
#endif
}

[[nodiscard]] std::string ManyRows(std::size_t rows) {
  std::string text = "time,flux\n";
  text.reserve(text.size() + rows * 4);
  for (std::size_t k = 0; k < rows; ++k) text += "1,1\n";
  return text;
}

// Makes the path a case reads, in the case's own folder.
using MakePath = std::function<std::string(const ScratchFolder&)>;

[[nodiscard]] MakePath Bytes(std::string bytes, std::string name = "observed.csv") {
  return [bytes = std::move(bytes), name = std::move(name)](const ScratchFolder& folder) {
    return folder.Write(name, bytes);
  };
}

// A small light curve whose card `keyword` (the first of that name) is
// replaced by `card`, padded to its 80 bytes.
[[nodiscard]] std::string FitsWithCard(const std::string& keyword, const std::string& card) {
  std::string bytes = test::FitsBytes(
      {}, {{"TIME", "D", {1, 2}}, {"PDCSAP_FLUX", "E", {1, 1}}, {"X", "J", {0, 0}}});
  const std::string padded = (keyword + "        ").substr(0, 8);
  for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
    if (bytes.compare(at, 8, padded) != 0) continue;
    bytes.replace(at, 80, (card + std::string(80, ' ')).substr(0, 80));
    return bytes;
  }
  ADD_FAILURE() << "no card " << keyword;
  return bytes;
}

struct BadCase {
  const char* what;
  MakePath make;
  int code;
  const char* fragment;
  std::string band = "";
};

TEST(ReadObservedFile, RefusesWhatHoldsNoUsableCurveSayingWhy) {
  const std::string table = "time,flux\n1,1\n2,0.5\n";
  const BadCase cases[] = {
      {"a missing file", [](const ScratchFolder& f) { return f.Path("none.csv"); }, kFileNotFound,
       "file not found"},
      {"a missing folder", [](const ScratchFolder& f) { return f.Path("none/x.csv"); },
       kPathOrWriteError, "does not exist"},
      {"a file where a folder should be",
       [](const ScratchFolder& f) { return f.Write("file", "") + "/x.csv"; }, kPathOrWriteError,
       "not a folder"},
      {"a folder", [](const ScratchFolder& f) { return f.path().string(); }, kBadObservations,
       "it is a folder, not a file"},
      {"a pipe, which would wait for a writer if it were opened",
       [](const ScratchFolder& f) {
         std::string path = f.Path("pipe.csv");
         if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make " << path;
         return path;
       },
       kBadObservations, "not a regular file"},
      {"a file larger than the limit, not read",
       [](const ScratchFolder& f) {
         std::string path = f.Write("large.csv", "");
         fs::resize_file(path, kMaxObservedBytes + 1);
         return path;
       },
       kBadObservations, "more than the 209715200"},
      {"an empty file", Bytes(""), kBadObservations, "the file is empty"},
      {"only comments and blank lines", Bytes("# time,flux\n\n   \n# 1,1\n"), kBadObservations,
       "no header row"},
      {"numbers without a header", Bytes("1739.5,1\n1739.6,0.5\n"), kBadObservations,
       "no header row naming a time column"},
      {"a header written as a comment", Bytes("# BJD flux\n1739.5 1\n1739.6 0.5\n"),
       kBadObservations,
       "no header row naming a time column (its first row holds only numbers: 1739.5, 1); the "
       "comment line above it, 'BJD flux', is no header: without its '#' it would be"},
      {"no time column", Bytes("a,b,c\n1,2,3\n"), kBadObservations,
       "no time column (looked for bjd_tdb, bjd, btjd, hjd, time, jd, also with a suffix after "
       "'_'; found: a, b, c); choose them with --columns TIME,FLUX[,ERROR]"},
      {"no flux column", Bytes("time,flux_err,counts\n1,2,3\n"), kBadObservations,
       "no flux or magnitude column (looked for flux, pdcsap_flux, sap_flux, rel_flux, "
       "rel_flux_t1, mag, magnitude; found: time, flux_err, counts); choose them with --columns "
       "TIME,FLUX[,ERROR]"},
      {"a header and no rows", Bytes("time,flux\n# none yet\n"), kBadObservations,
       "no usable row: the table has no rows"},
      {"a band column and no rows", Bytes("time,flux,band\n"), kBadObservations,
       "no usable row: the table has no rows"},
      {"no row with numbers", Bytes("time,flux\n1,one\ntwo,2\n3\n"), kBadObservations,
       "no usable row: of its 3 rows, none has a finite number for both the time ('time') and the "
       "flux ('flux')"},
      {"every flux NaN", Bytes("time,flux\n1,nan\n2,NaN\n3,-nan\n"), kBadObservations,
       "no usable row"},
      {"fluxes whose median is not positive", Bytes("time,flux\n1,-1\n2,0\n3,5\n"),
       kBadObservations, "the median of its fluxes is 0"},
      {"binary bytes with NULs",
       Bytes(std::string("\x7f"
                         "ELF\x02\x01\x01\0\0\0time,flux\n",
                         20)),
       kBadObservations, "not a table of text"},
      {"binary bytes without a NUL", Bytes(std::string(100, '\x01') + "time,flux\n1,1\n"),
       kBadObservations, "not a table of text"},
      {"more rows than a light curve may have", Bytes(ManyRows(kMaxObservedRows + 1)),
       kBadObservations, "more than 2000000 rows"},
      {"a band that is not there", Bytes("time,flux,band\n1,1,V\n2,1,B\n3,1,v\n"), kBadObservations,
       "no rows of the band 'R' (bands: V, B)", "R"},
      {"a band asked of a table without bands", Bytes(table), kBadObservations,
       "the band 'V' is asked for, but the table has no band column", "V"},
      {"a band of the rows that cannot be used", Bytes("time,flux,band\n1,1,V\n2,x,B\n"),
       kBadObservations, "no usable row: of the 1 row of the band 'B', none has", "B"},
      {"a FITS file of a primary header only", Bytes(test::FitsBytes({}, {}), "x.fits"),
       kBadObservations, FitsFault("no light-curve table (no extension of type BINTABLE)")},
      {"a FITS table without TIME",
       Bytes(test::FitsBytes({}, {{"T", "D", {1}}, {"PDCSAP_FLUX", "E", {1}}}), "x.fits"),
       kBadObservations, FitsFault("its light-curve table has no TIME column")},
      {"a FITS table without flux",
       Bytes(test::FitsBytes({}, {{"TIME", "D", {1}}, {"FLUX", "E", {1}}}), "x.fits"),
       kBadObservations, FitsFault("no flux column (PDCSAP_FLUX or SAP_FLUX)")},
      {"a FITS time of two values a row",
       Bytes(test::FitsBytes({}, {{"TIME", "2D", {1}}, {"PDCSAP_FLUX", "E", {1}}}), "x.fits"),
       kBadObservations, FitsFault("its column TIME holds 2 values a row, not one")},
      {"a FITS time of text",
       Bytes(test::FitsBytes({}, {{"TIME", "8A", {1}}, {"PDCSAP_FLUX", "E", {1}}}), "x.fits"),
       kBadObservations, FitsFault("its column TIME holds no numbers")},
      {"a FITS table of every row flagged",
       Bytes(
           test::FitsBytes(
               {}, {{"TIME", "D", {1, 2}}, {"PDCSAP_FLUX", "E", {1, 1}}, {"QUALITY", "J", {1, 8}}}),
           "x.fits"),
       kBadObservations,
       FitsFault("no usable row: of the 2 rows of its table, none has QUALITY 0 and a finite "
                 "TIME and PDCSAP_FLUX")},
      {"a FITS header claiming more rows than the file holds",
       Bytes(test::FitsBytes({}, {{"TIME", "D", {1}}, {"PDCSAP_FLUX", "E", {1}}}, 1'000'000),
             "x.fits"),
       kBadObservations, FitsFault("the file is shorter than its table of 1000000 rows")},
      {"a FITS header claiming more rows than a light curve may have",
       Bytes(test::FitsBytes({}, {{"TIME", "D", {1}}, {"PDCSAP_FLUX", "E", {1}}}, 2'000'001),
             "x.fits"),
       kBadObservations, FitsFault("more than the 2000000 a light curve may have")},
      {"a FITS file cut inside its table",
       Bytes(test::FitsBytes({}, {{"TIME", "D", {1}}, {"PDCSAP_FLUX", "E", {1}}}).substr(0, 5760),
             "x.fits"),
       kBadObservations, FitsFault("the file is shorter than its table of 1 row of 12 bytes")},
      // Cards CFITSIO would copy past the end of its field, or take for
      // millions of columns, are refused before it reads them.
      {"a FITS column name of 70 letters out of quotes",
       Bytes(FitsWithCard("TTYPE3", "TTYPE3  = " + std::string(70, 'Q')), "x.fits"),
       kBadObservations, FitsFault("its header is damaged: TTYPE3 is not a text in quotes")},
      {"a FITS column name out of quotes after an \"=\" without a blank",
       Bytes(FitsWithCard("TTYPE1", "TTYPE1  =" + std::string(71, '\xff')), "x.fits"),
       kBadObservations, FitsFault("its header is damaged: TTYPE1 is not a text in quotes")},
      {"a FITS table of millions of columns",
       Bytes(FitsWithCard("TFIELDS", "TFIELDS =     13892363"), "x.fits"), kBadObservations,
       FitsFault("its header is damaged: TFIELDS = 13892363 is not a number of columns from 0 "
                 "to 999")},
      {"a FITS table whose number of columns is no number",
       Bytes(FitsWithCard("TFIELDS", "TFIELDS = many"), "x.fits"), kBadObservations,
       FitsFault("its header is damaged: TFIELDS is not a number of columns from 0 to 999")},
      {"only the start of a FITS header", Bytes("SIMPLE  = T", "x.fits"), kBadObservations,
       FitsFault("CFITSIO cannot read it")},
      {"a band asked of a FITS file",
       Bytes(test::FitsBytes({}, {{"TIME", "D", {1}}, {"PDCSAP_FLUX", "E", {1}}}), "x.fits"),
       kBadObservations, "the band 'V' is asked for, but a FITS light curve has no bands", "V"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder("observed");
    const std::string path = c.make(folder);
    try {
      const ObservedCurve curve = ReadObservedFile(path, c.band);
      ADD_FAILURE() << "read " << curve.time_days.size() << " points";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), c.code) << error.what();
      const std::string message = error.what();
      EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
      EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << "names the file: " << message;
    }
  }
}

TEST(ObservedTableText, WritesTheCommentsThenTimeAndFlux) {
  ObservedCurve curve;
  curve.name = "CM Dra\n";
  curve.source = "tess.fits";
  curve.time_days = {1739.5, 1739.625};
  curve.flux = {1.0f, 0.1f};
  curve.period_days = 1.2683892363;
  EXPECT_EQ(ObservedTableText(curve),
            "# object: CM Dra\n# source: tess.fits\n# period: 1.2683892363\ntime,flux\n"
            "1739.5,1\n1739.625,0.1\n");
  curve.epoch_days = 1739.9292707;
  curve.name = "";
  EXPECT_EQ(ObservedTableText(curve),
            "# source: tess.fits\n# epoch: 1739.9292707\n# period: 1.2683892363\ntime,flux\n"
            "1739.5,1\n1739.625,0.1\n");
}

void ExpectReadsBackTheSame(const ObservedCurve& curve) {
  const ObservedCurve back = ReadObservedBytes(ObservedTableText(curve), "back.csv");
  EXPECT_EQ(back.name, curve.name);
  EXPECT_EQ(back.time_days, curve.time_days);
  EXPECT_EQ(back.flux, curve.flux);
  EXPECT_EQ(back.flux_error, curve.flux_error);
  EXPECT_EQ(back.time_scale, curve.time_scale);
  EXPECT_EQ(back.band, curve.band);
  EXPECT_EQ(back.epoch_days, curve.epoch_days);
  EXPECT_EQ(back.period_days, curve.period_days);
}

TEST(ObservedTableText, ReadsBackToTheSameValues) {
  ObservedCurve awkward;
  awkward.name = "V1143 Cyg: secondary";
  awkward.time_days = {-1e-300, 0.1, 1739.9292707123456, 2459000.123456789,
                       std::numeric_limits<double>::max()};
  awkward.flux = {std::numeric_limits<float>::denorm_min(), 0.3f, 1.0f, 1.0000001f,
                  std::numeric_limits<float>::max()};
  awkward.epoch_days = -0.0;
  awkward.period_days = 5e-324;
  ExpectReadsBackTheSame(awkward);
  awkward.flux_error = {0, std::numeric_limits<float>::denorm_min(), 0.01f, 1e-7f,
                        std::numeric_limits<float>::max()};
  awkward.time_scale = "HJD_UTC";
  awkward.band = "Vis.";
  ExpectReadsBackTheSame(awkward);
#if EBSIM_FITS
  ExpectReadsBackTheSame(
      ReadObservedFile(TestDataPath("observations/"
                                    "tess2020106103520-s0024-0000000199574208-0180-s_lc.fits")));
#endif
}

}  // namespace
}  // namespace ebsim
