#pragma once

// FITS files read and written byte by byte, without CFITSIO: the tests hold
// the reader of light curves against what the bytes of a file say, and make
// small files that show one fault each.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ebsim::test {

// One column of a binary table: its name, its TFORM ("D", "E", "J", "2D",
// "8A") and, for the writer, one value a row (a vector or text column is
// written as zeros or blanks).
struct FitsColumn {
  std::string name;
  std::string form;
  std::vector<double> values;
};

// What the first BINTABLE extension of a file holds, as read from its bytes.
struct FitsLightCurveRows {
  std::optional<std::string> object;     // OBJECT of the primary header
  std::optional<std::string> telescope;  // TELESCOP of the primary header
  std::size_t rows = 0;                  // NAXIS2
  std::vector<double> time;              // of the good rows: QUALITY 0, TIME and flux finite
  std::vector<double> flux;              // PDCSAP_FLUX
  std::vector<double> error;             // PDCSAP_FLUX_ERR, where the table has it
};

// Reads the table by the FITS standard's rules: 2880-byte blocks of 80-byte
// cards, the data of the primary header and of every extension before the
// table skipped by their BITPIX, NAXISn, PCOUNT and GCOUNT, and the rows as
// big-endian values at the offsets the TFORMs give. Throws std::runtime_error
// for a file it cannot read (the tests' files are all readable).
[[nodiscard]] FitsLightCurveRows ReadFitsRowsByHand(const std::string& bytes);

// A FITS file of a primary header with the given cards ("KEYWORD = value",
// a string value in single quotes) and no data, and, when `columns` is not
// empty, one BINTABLE extension with a row for each value of the first
// column (the values of a vector or text column are not written: zeros).
// `declaredRows`, when given, is written as NAXIS2 instead, the data staying
// as they are: a file shorter than its header says.
[[nodiscard]] std::string FitsBytes(const std::vector<std::string>& primaryCards,
                                    const std::vector<FitsColumn>& columns,
                                    std::optional<std::size_t> declaredRows = std::nullopt);

}  // namespace ebsim::test
