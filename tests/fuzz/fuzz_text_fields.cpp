// The field reader over arbitrary file contents. Each case is read from
// memory field by field until input past end; every field is compared with a
// plain model of the field rules that works on the whole text at once, and
// the reader must end with error 62 exactly when the model has no data left.
// The model also checks that each read moves strictly forward.
//
// A first byte with its top bit set is not data: its low seven bits give the
// reader's chunk size, 1 to 128 bytes, so that fields and line ends straddle
// chunk boundaries at every place. Other cases are read in the reader's own
// chunks of 64 KiB, in one read. Reading from memory and from a file share
// every step but the read itself (the unit tests hold the two side by side).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/program_error.h"
#include "fuzz_support.h"
#include "services/text_file.h"

namespace {

using ebsim::fuzz::Fail;

constexpr std::size_t kMostFieldCharacters = 255;

// The field rules, read straight off a string that holds the data (the bytes
// before the first Ctrl-Z). `at` is the read position.
class FieldModel {
 public:
  explicit FieldModel(const std::string& bytes) : data_(bytes.substr(0, bytes.find('\x1a'))) {}

  [[nodiscard]] bool DataRemain() const { return at_ < data_.size(); }
  [[nodiscard]] std::size_t position() const { return at_; }
  [[nodiscard]] std::size_t size() const { return data_.size(); }

  // The next field; call only while data remain.
  [[nodiscard]] std::string NextField() {
    while (Is(' ')) ++at_;
    std::string field;
    if (Is('"')) {
      ++at_;
      while (at_ < data_.size() && !Is('"')) {
        field += data_[at_++];
        if (field.size() == kMostFieldCharacters) return field;
      }
      if (Is('"')) ++at_;
      while (Is(' ') || Is('\t') || Is('"')) ++at_;
    } else {
      while (at_ < data_.size() && !Is(',') && !Is('\r') && !Is('\n')) {
        field += data_[at_++];
        if (field.size() == kMostFieldCharacters) return field;
      }
    }
    EndOfField();
    return field;
  }

 private:
  [[nodiscard]] bool Is(char c) const { return at_ < data_.size() && data_[at_] == c; }

  // A comma alone; CR and the LFs after it; LF, one CR or LF after it, then LFs.
  void EndOfField() {
    if (Is(',')) {
      ++at_;
      return;
    }
    if (Is('\r')) {
      ++at_;
    } else if (Is('\n')) {
      ++at_;
      if (Is('\r') || Is('\n')) ++at_;
    } else {
      return;
    }
    while (Is('\n')) ++at_;
  }

  std::string data_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t chunkBytes = ebsim::TextFiles::kDefaultChunkBytes;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 0x80) != 0) {
    chunkBytes = 1 + (data[0] & 0x7fu);
    bytes.erase(0, 1);
  }

  FieldModel model(bytes);
  ebsim::TextFiles files(chunkBytes);
  files.OpenTextBytes(bytes, "fields.txt");
  std::size_t reads = 0;
  for (;;) {
    const bool dataRemain = model.DataRemain();
    std::string field;
    try {
      field = files.ReadTextField();
    } catch (const ebsim::ProgramError& error) {
      if (error.code() != ebsim::kInputPastEnd) Fail("error other than 62: ", error.what());
      if (dataRemain) Fail("error 62 while data remain: ", error.what());
      break;
    }
    if (!dataRemain) Fail("a field was read where no data remain");
    ++reads;
    if (reads > model.size()) Fail("more fields than bytes of data");
    const std::size_t before = model.position();
    const std::string expected = model.NextField();
    if (model.position() <= before) Fail("a read that consumed nothing");
    if (field.size() > kMostFieldCharacters) Fail("a field longer than 255 characters");
    if (field != expected)
      Fail("field differs from the field rules: '", field, "' instead of '", expected, "'");
  }
  files.Close();
  return 0;
}
