// The reader of measured light curves over arbitrary bytes: a table of text,
// or a FITS file when the bytes start as one. Every case is either refused
// with kBadObservations and a message that names the file, or gives a curve
// that keeps the promises of ObservedCurve: as many fluxes as times, at
// least one, all finite, times in order, one flux exactly 1 (the median's
// own), errors either none or one for each flux, each finite and not
// negative. The curve's table, as ObservedTableText writes it, must read back
// to the very same name, values, errors, epoch, period, time scale and band.
//
// A first byte with its top bit set is not data: its low bits pick a band,
// "a" to "z", asked of the rest; other cases ask for no band.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/program_error.h"
#include "fuzz_support.h"
#include "services/observed_file.h"

namespace {

using ebsim::fuzz::Fail;

constexpr const char* kName = "fuzz.csv";

void CheckCurve(const ebsim::ObservedCurve& curve) {
  if (curve.time_days.empty()) Fail("a curve without points");
  if (curve.flux.size() != curve.time_days.size())
    Fail(curve.time_days.size(), " times and ", curve.flux.size(), " fluxes");
  if (curve.source != kName) Fail("the source is '", curve.source, "'");
  if (curve.name.empty()) Fail("a curve without a name");
  for (std::size_t k = 0; k < curve.time_days.size(); ++k) {
    if (!std::isfinite(curve.time_days[k]) || !std::isfinite(curve.flux[k]))
      Fail("point ", k, " is not finite");
    if (k > 0 && curve.time_days[k] < curve.time_days[k - 1]) Fail("point ", k, " is out of order");
  }
  if (!curve.flux_error.empty() && curve.flux_error.size() != curve.flux.size())
    Fail(curve.flux_error.size(), " errors for ", curve.flux.size(), " fluxes");
  for (const float error : curve.flux_error)
    if (!(error >= 0 && std::isfinite(error))) Fail("an error that is not a finite number >= 0");
  if (std::find(curve.flux.begin(), curve.flux.end(), 1.0f) == curve.flux.end())
    Fail("no flux is 1, so the flux is not divided by one of its own values");
  if (curve.epoch_days && !std::isfinite(*curve.epoch_days)) Fail("an epoch that is not finite");
  if (curve.period_days && !(*curve.period_days > 0 && std::isfinite(*curve.period_days)))
    Fail("a period that is not a positive number");
}

void CheckReadsBack(const ebsim::ObservedCurve& curve) {
  ebsim::ObservedCurve back;
  try {
    back = ebsim::ReadObservedBytes(ebsim::ObservedTableText(curve), kName);
  } catch (const ebsim::ProgramError& error) {
    Fail("the curve's own table is refused: ", error.what());
  }
  if (back.name != curve.name) Fail("the name '", curve.name, "' reads back as '", back.name, "'");
  if (back.time_days != curve.time_days) Fail("the times read back otherwise");
  if (back.flux != curve.flux) Fail("the fluxes read back otherwise");
  if (back.flux_error != curve.flux_error) Fail("the errors read back otherwise");
  if (back.time_scale != curve.time_scale)
    Fail("the time scale '", curve.time_scale, "' reads back as '", back.time_scale, "'");
  if (back.band != curve.band) Fail("the band '", curve.band, "' reads back as '", back.band, "'");
  if (back.epoch_days != curve.epoch_days) Fail("the epoch reads back otherwise");
  if (back.period_days != curve.period_days) Fail("the period reads back otherwise");
}

}  // namespace

// CFITSIO asks calloc for whatever a damaged header makes of its sizes (some
// petabytes) and takes the null it gets back as an error of its own, which
// the reader reports; AddressSanitizer would end the run there instead. The
// program's own allocations still fail loudly: operator new throws, and
// nothing here catches std::bad_alloc.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string band;
  if (size > 0 && (data[0] & 0x80) != 0) {
    band = std::string(1, static_cast<char>('a' + (data[0] & 0x7F) % 26));
    bytes.remove_prefix(1);
  }
  ebsim::ObservedCurve curve;
  try {
    curve = ebsim::ReadObservedBytes(bytes, kName, band);
  } catch (const ebsim::ProgramError& error) {
    if (error.code() != ebsim::kBadObservations) Fail("error ", error.code(), ": ", error.what());
    if (std::string_view(error.what()).find("'fuzz.csv'") == std::string_view::npos)
      Fail("a message that does not name the file: ", error.what());
    return 0;
  }
  CheckCurve(curve);
  CheckReadsBack(curve);
  return 0;
}
