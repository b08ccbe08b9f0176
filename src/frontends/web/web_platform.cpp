#include "frontends/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/step_pacing.h"
#include "app/text_pager.h"
#include "app/typed_key.h"
#include "core/panel/click_text.h"
#include "core/panel/panel_controls.h"
#include "core/program_error.h"
#include "core/simulation/fit_text.h"
#include "core/text/cp437.h"
#include "core/tone.h"
#include "services/input_file.h"
#include "services/png_file.h"

// The page's side (page.js): every call below is a call into it.
// clang-format off
EM_JS(void, ebsim_js_present, (const std::uint8_t* pixels), {
  ebsimPage.present(pixels);
});
EM_JS(int, ebsim_js_take_key, (), {
  return ebsimPage.takeKey();
});
EM_ASYNC_JS(int, ebsim_js_wait_key, (int wait), {
  return await ebsimPage.waitKey(wait);
});
EM_JS(void, ebsim_js_set_wait, (int wait), {
  ebsimPage.setWait(wait);
});
EM_JS(int, ebsim_js_request_kind, (), {
  return ebsimPage.requestKind();
});
EM_JS(int, ebsim_js_request_size, (int part), {
  return ebsimPage.requestSize(part);
});
EM_JS(void, ebsim_js_take_request, (char* name, char* bytes), {
  ebsimPage.takeRequest(name, bytes);
});
EM_JS(void, ebsim_js_set_message, (const char* text), {
  ebsimPage.setMessage(UTF8ToString(text));
});
EM_JS(void, ebsim_js_set_fit, (const char* text), {
  ebsimPage.setFit(UTF8ToString(text));
});
EM_JS(void, ebsim_js_clear_presets, (), {
  ebsimPage.clearPresets();
});
EM_JS(void, ebsim_js_add_preset, (const char* name, const char* description), {
  ebsimPage.addPreset(UTF8ToString(name), UTF8ToString(description));
});
EM_ASYNC_JS(void, ebsim_js_sleep, (double ms), {
  await ebsimPage.sleep(ms);
});
EM_JS(void, ebsim_js_tone, (double frequency_hz, double seconds), {
  ebsimPage.tone(frequency_hz, seconds);
});
EM_JS(void, ebsim_js_silence, (), {
  ebsimPage.silence();
});
EM_JS(void, ebsim_js_hear, (int kind, const char* parts), {
  const text = UTF8ToString(parts);
  ebsimPage.hear(kind, text === "" ? [] : text.split("\n").map((part) => part.split("\t")));
});
EM_JS(double, ebsim_js_tones_left_ms, (), {
  return ebsimPage.tonesLeftMs();
});
EM_JS(void, ebsim_js_set_state, (int ended, int status), {
  ebsimPage.setState(ended ? "ended" : "busy", ended ? status : null);
});
EM_JS(void, ebsim_js_add_runs_part, (const char* text, std::size_t size), {
  ebsimPage.addRunsPart(HEAPU8.slice(text, text + size));
});
EM_JS(void, ebsim_js_parameter_error, (const char* name, const char* value, const char* valid), {
  ebsimPage.parameterError(UTF8ToString(name), UTF8ToString(value), UTF8ToString(valid));
});
EM_JS(void, ebsim_js_set_texts, (const char* code, const char* fallback, const char* texts), {
  ebsimPage.setTexts(UTF8ToString(code), UTF8ToString(fallback), UTF8ToString(texts));
});
EM_JS(void, ebsim_js_add_language, (const char* code, const char* texts), {
  ebsimPage.addLanguage(UTF8ToString(code), UTF8ToString(texts));
});
EM_JS(void, ebsim_js_run_ended, (double run, int colour, const char* values), {
  ebsimPage.runEnded(run, colour, UTF8ToString(values).split("\n"));
});
EM_JS(void, ebsim_js_set_observed, (const char* name, int shipped), {
  ebsimPage.setObserved(UTF8ToString(name), shipped !== 0);
});
EM_JS(void, ebsim_js_offer_columns, (const char* file, const char* columns, int count,
                                    const char* bands, int bandCount, const char* chosen,
                                    const char* band), {
  const list = (text, count) => count === 0 ? [] : UTF8ToString(text).split("\n");
  ebsimPage.offerColumns(UTF8ToString(file), list(columns, count), list(bands, bandCount),
                         UTF8ToString(chosen).split("\n"), UTF8ToString(band));
});
EM_JS(void, ebsim_js_keys_typed, (const char* script), {
  ebsimPage.keysTyped(UTF8ToString(script));
});
EM_JS(void, ebsim_js_cleared, (), {
  ebsimPage.cleared();
});
EM_JS(char*, ebsim_js_browser_languages, (), {
  const value = ebsimPage.browserLanguages();
  const size = lengthBytesUTF8(value) + 1;
  const text = _malloc(size);
  stringToUTF8(value, text, size);
  return text;
});
EM_JS(char*, ebsim_js_parameter, (const char* name), {
  const value = ebsimPage.parameter(UTF8ToString(name));
  const size = lengthBytesUTF8(value) + 1;
  const text = _malloc(size);
  stringToUTF8(value, text, size);
  return text;
});
// clang-format on

namespace ebsim {
namespace {

using Clock = RunPacer::Clock;

// A fast run reads the clock at least once in this many steps (a few
// microseconds of the page's work).
constexpr long long kStepsPerReading = 32;
// The page presents once per animation frame.
constexpr auto kFrameInterval = std::chrono::microseconds(16667);
// The page's tick: one clock tick of the tone is 65536 / 1193182 s.
constexpr double kTickSeconds = 65536.0 / static_cast<double>(kToneClockCycles_hz);
constexpr double kPitClock_hz = static_cast<double>(kToneClockCycles_hz);
constexpr int kNoKey = -1;
// The kinds of the page's requests as page.js numbers them.
constexpr int kNoRequest = 0;
constexpr int kObservationsRequest = 1;
constexpr int kPresetRequest = 2;
constexpr int kColumnsRequest = 3;
// The parts of a request whose sizes the page gives, in bytes.
constexpr int kRequestName = 0;
constexpr int kRequestBytes = 1;
// A click on the canvas comes as kClickKey + y * kClickRow + x (page.js), in
// surface pixels: above every code point.
constexpr int kClickKey = 1 << 24;
constexpr int kClickRow = 1024;

// A key from the page as a key text: code point c >= 0 gives the code page
// 437 character (control codes as they are), -s the extended key of scan code
// s, a click its click text. "" for a character the code page lacks.
[[nodiscard]] std::string KeyText(int key) {
  if (key >= kClickKey) {
    const int x = (key - kClickKey) % kClickRow, y = (key - kClickKey) / kClickRow;
    if (x >= kScreenWidth || y >= kScreenHeight) return "";
    return ClickText({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  }
  if (key < 0) return std::string{'\0', static_cast<char>(-key)};
  if (key < 0x20 || key == 0x7f) return std::string(1, static_cast<char>(key));
  if (const auto character = Cp437FromCodePoint(static_cast<char32_t>(key)))
    return std::string(1, static_cast<char>(*character));
  return "";
}

// Waits for a key typed on the page, as WaitForPageKey, for what `wait`
// says; in the command loop also until the page holds a request, and gives
// "" then.
[[nodiscard]] std::string WaitForKeyOrRequest(PageWait wait) {
  for (;;) {
    const int key = ebsim_js_wait_key(static_cast<int>(wait));
    if (key == kNoKey) return "";
    std::string text = KeyText(key);
    if (!text.empty()) return text;
  }
}

// The parts of a text between line feeds.
[[nodiscard]] std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find('\n', at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

// Texts one a line, for the page to split at the line feeds.
[[nodiscard]] std::string JoinedLines(const std::vector<std::string>& texts) {
  std::string joined;
  for (std::size_t k = 0; k < texts.size(); ++k) joined += (k > 0 ? "\n" : "") + texts[k];
  return joined;
}

// The oldest request of the page, taken from it, or none when it holds
// none. A file too large for the program's memory is dropped, and the page
// says so; a kind of request the program does not know is dropped.
[[nodiscard]] std::optional<PageRequest> TakePageRequest() {
  for (int kind = ebsim_js_request_kind(); kind != kNoRequest; kind = ebsim_js_request_kind()) {
    PageRequest request;
    // Sizes are never negative: page.js keeps them below 2^31.
    request.name.resize(static_cast<std::size_t>(std::max(0, ebsim_js_request_size(kRequestName))));
    try {
      request.bytes.resize(
          static_cast<std::size_t>(std::max(0, ebsim_js_request_size(kRequestBytes))));
    } catch (const std::bad_alloc&) {
      ebsim_js_take_request(request.name.data(), nullptr);
      ShowPageMessage("out of memory: the page has no room for the file '" + request.name + "'");
      continue;
    }
    ebsim_js_take_request(request.name.data(), request.bytes.data());
    if (kind == kObservationsRequest) return request;
    if (kind == kPresetRequest) {
      request.kind = PageRequest::Kind::kPreset;
      return request;
    }
    if (kind == kColumnsRequest) {
      // The name holds the time, flux and error columns, one a line; the
      // contents the band.
      request.kind = PageRequest::Kind::kColumns;
      std::vector<std::string> parts = Lines(request.name);
      parts.resize(3);
      request.time = std::move(parts[0]);
      request.flux = std::move(parts[1]);
      request.error = std::move(parts[2]);
      request.band = std::move(request.bytes);
      request.name.clear();
      request.bytes.clear();
      return request;
    }
  }
  return std::nullopt;
}

// Key texts as a key script that types them (the escapes of ParseKeyScript),
// for the page's link to an experiment.
[[nodiscard]] std::string KeyScriptOf(const std::vector<std::string>& keys) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string script;
  for (const std::string& key : keys) {
    if (const auto click = ClickFromText(key)) {
      script += "\\m" + std::to_string(click->x) + "," + std::to_string(click->y) + ";";
      continue;
    }
    for (const char byte : key) {
      const auto code = static_cast<unsigned char>(byte);
      if (code == '\\')
        script += "\\\\";
      else if (code == '\r')
        script += "\\r";
      else if (code == '\b')
        script += "\\b";
      else if (code == 27)
        script += "\\e";
      else if (code >= 0x20 && code < 0x7f)
        script += byte;
      else
        script += std::string("\\x") + kHex[code >> 4] + kHex[code & 15u];
    }
  }
  return script;
}

// Whether the command key `key` clears the picture: the clear button, or
// the help, after which the program starts over.
[[nodiscard]] bool ClearsPicture(const std::string& key) {
  const std::optional<SurfacePoint> point = ClickFromText(key);
  const PanelControl* control = point ? HitTest(point->x, point->y) : FindKey(key);
  return control != nullptr &&
         (control->action == ActionKind::kClear || control->action == ActionKind::kHelp);
}

// The last picture the page asked for.
std::vector<std::uint8_t> picture;

[[nodiscard]] double Milliseconds(Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

// The page's time: the browser's monotonic clock, read straight (the C
// library's clock reaches the same reading through two more layers, and a
// run reads it at every step).
[[nodiscard]] Clock::time_point PageNow() {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double, std::milli>(emscripten_get_now())));
}

}  // namespace

// The picture of the surface at `pixels` as the PNG of the screenshot, for the
// page's "Save the picture (PNG)" link: gives the file's bytes, kept until the
// next call, and their number in ebsim_picture_size. The page calls it while
// the program waits; it never waits itself.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* ebsim_picture(const std::uint8_t* pixels) {
  static Framebuffer surface;
  std::copy(pixels, pixels + surface.size(), surface.begin());
  picture = IndexedPng(surface);
  return picture.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE std::size_t ebsim_picture_size() { return picture.size(); }

// The surface at `pixels` in the palette's colours, as the canvas's image
// data takes them (the bytes R, G, B, 255 of each pixel, one word): the page
// draws it at each animation frame. Kept until the next call; it never waits,
// so the page calls it while the program waits or sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint32_t* ebsim_rgba(const std::uint8_t* pixels) {
  static const std::array<std::uint32_t, kPalette.size()> words = [] {
    std::array<std::uint32_t, kPalette.size()> made{};
    for (std::size_t k = 0; k < kPalette.size(); ++k) {
      made[k] = std::uint32_t{kPalette[k].r} | std::uint32_t{kPalette[k].g} << 8 |
                std::uint32_t{kPalette[k].b} << 16 | std::uint32_t{0xff} << 24;
    }
    return made;
  }();
  static std::vector<std::uint32_t> rgba(static_cast<std::size_t>(kScreenWidth) *
                                         static_cast<std::size_t>(kScreenHeight));
  for (std::size_t k = 0; k < rgba.size(); ++k) rgba[k] = words[std::size_t{pixels[k]} & 15u];
  return rgba.data();
}

namespace {

const KeptRunTable* pageRuns = nullptr;

// Hands the table's text to the page in parts of about kPartBytes.
class PagePartSink final : public TableSink {
 public:
  void Write(std::string_view text) override {
    part_ += text;
    if (part_.size() >= kPartBytes) Flush();
  }
  void Flush() override {
    if (!part_.empty()) ebsim_js_add_runs_part(part_.data(), part_.size());
    part_.clear();
  }

 private:
  static constexpr std::size_t kPartBytes = 1 << 16;
  std::string part_;
};

}  // namespace

void OfferPageRuns(const KeptRunTable& table) { pageRuns = &table; }

// The table of runs as CSV, handed to the page part by part (addRunsPart)
// for its download link. The page calls it while the program waits; it never
// waits itself.
extern "C" EMSCRIPTEN_KEEPALIVE void ebsim_write_runs() {
  if (pageRuns == nullptr) return;
  PagePartSink sink;
  pageRuns->WriteTo(sink);
}

void SetPageState(PageState state, int exitStatus) {
  ebsim_js_set_state(state == PageState::kEnded ? 1 : 0, exitStatus);
}

void SetPageWait(PageWait wait) { ebsim_js_set_wait(static_cast<int>(wait)); }

std::string WaitForPageKey() { return WaitForKeyOrRequest(PageWait::kEnded); }

void ShowOnPage(const Framebuffer& surface) { ebsim_js_present(surface.data()); }

void ShowPageMessage(const std::string& text) { ebsim_js_set_message(text.c_str()); }

void OfferPagePresets(const std::vector<PagePreset>& presets) {
  ebsim_js_clear_presets();
  for (const PagePreset& preset : presets)
    ebsim_js_add_preset(preset.name.c_str(), preset.description.c_str());
}

void ShowPageParameterError(const std::string& name, const std::string& value,
                            const std::string& valid) {
  ebsim_js_parameter_error(name.c_str(), value.c_str(), valid.c_str());
}

void SetPageTexts(const std::string& code, const std::string& fallback, const std::string& texts) {
  ebsim_js_set_texts(code.c_str(), fallback.c_str(), texts.c_str());
}

void OfferPageLanguage(const std::string& code, const std::string& texts) {
  ebsim_js_add_language(code.c_str(), texts.c_str());
}

void ShowPageRun(long long run, int colour, const std::vector<std::string>& values) {
  std::string joined;
  for (const std::string& value : values) joined += (joined.empty() ? "" : "\n") + value;
  ebsim_js_run_ended(static_cast<double>(run), colour, joined.c_str());
}

void ShowPageObservations(const std::string& name, bool shipped) {
  ebsim_js_set_observed(name.c_str(), shipped ? 1 : 0);
}

void OfferPageColumns(const std::string& file, const ObservedColumnChoice* choice) {
  if (choice == nullptr) {
    ebsim_js_offer_columns("", "", 0, "", 0, "", "");
    return;
  }
  // A name never holds a line feed (a table's lines end there, a FITS
  // header's are printable); one would only split the name on the page.
  const std::string columns = JoinedLines(choice->columns);
  const std::string bands = JoinedLines(choice->bands);
  const std::string chosen =
      JoinedLines({choice->chosen.time, choice->chosen.flux, choice->chosen.error});
  ebsim_js_offer_columns(file.c_str(), columns.c_str(), static_cast<int>(choice->columns.size()),
                         bands.c_str(), static_cast<int>(choice->bands.size()), chosen.c_str(),
                         choice->band.c_str());
}

std::string PageParameter(const std::string& name) {
  char* value = ebsim_js_parameter(name.c_str());
  std::string text = value;
  std::free(value);
  return text;
}

std::vector<std::string> BrowserLanguages() {
  char* value = ebsim_js_browser_languages();
  const std::string text = value;
  std::free(value);
  std::vector<std::string> languages;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) languages.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return languages;
}

namespace {

// The most a file of the page's own may hold: its texts and font are far
// smaller.
constexpr std::size_t kMostPageFileBytes = 64u * 1024 * 1024;

}  // namespace

std::optional<std::string> PageFileBytes(const std::string& path) {
  // Read by size in one call: a stream read byte by byte costs the page
  // a call through its runtime for each byte.
  InputFile file(path);
  if (!file.IsOpen() || !file.IsRegular()) return std::nullopt;
  InputFile::Whole whole = file.ReadWhole(kMostPageFileBytes);
  if (whole.error != 0 || whole.tooLarge) return std::nullopt;
  return std::move(whole.bytes);
}

BitmapFont LoadPageFont(const std::string& path) {
  const std::optional<std::string> file = PageFileBytes(path);
  if (!file) throw ProgramError(kFileNotFound, "console font not found: " + path);
  const std::vector<std::uint8_t> bytes(file->begin(), file->end());
  std::string error;
  std::optional<BitmapFont> font = ParsePsf(bytes, error);
  if (!font) throw ProgramError(kFileNotFound, "console font unusable: " + path + ": " + error);
  return std::move(*font);
}

WebPlatform::WebPlatform(const Framebuffer& surface, std::vector<std::string> scriptKeys,
                         double run_seconds, const BitmapFont& font, PageRequested requested)
    : runsSurface_(surface),
      scriptKeys_(std::make_move_iterator(scriptKeys.begin()),
                  std::make_move_iterator(scriptKeys.end())),
      pacer_(run_seconds, kFrameInterval),
      font_(font),
      requested_(std::move(requested)) {
  // A program that starts has run nothing yet.
  ebsim_js_set_fit("");
  ebsim_js_cleared();
}

void WebPlatform::TakeRequests() {
  while (std::optional<PageRequest> request = TakePageRequest()) {
    if (!requested_) continue;
    PageAnswer answer = requested_(*request);
    ShowPageMessage(answer.text);
    if (!answer.keys.empty()) ebsim_js_keys_typed(KeyScriptOf(answer.keys).c_str());
    for (std::string& key : answer.keys) scriptKeys_.push_back(std::move(key));
  }
}

std::string WebPlatform::TakeKey() {
  if (!scriptKeys_.empty()) {
    std::string key = std::move(scriptKeys_.front());
    scriptKeys_.pop_front();
    return key;
  }
  for (int key = ebsim_js_take_key(); key != kNoKey; key = ebsim_js_take_key()) {
    std::string text = KeyText(key);
    if (!text.empty()) return text;
  }
  return "";
}

void WebPlatform::PresentFrame() {
  // Only a surface that changed goes to the page, which draws it at its next
  // animation frame.
  pacer_.FramePresented(PageNow());
  if (shownValid_ && shown_ == surface()) return;
  shown_ = surface();
  shownValid_ = true;
  ShowOnPage(surface());
}

std::string WebPlatform::PollKey() {
  SetPageWait(PageWait::kCommand);
  TakeRequests();
  std::string key = TakeKey();
  if (ClearsPicture(key)) ebsim_js_cleared();
  return key;
}

void WebPlatform::Idle() {
  PresentFrame();
  if (!scriptKeys_.empty()) return;
  // Waits until a key or a request is there and leaves it queued for the
  // next PollKey.
  std::string key = WaitForKeyOrRequest(PageWait::kCommand);
  if (!key.empty()) scriptKeys_.push_back(std::move(key));
}

char WebPlatform::ReadKey() {
  const PageWait wait = help_ == Help::kNone ? PageWait::kEntry : PageWait::kHelp;
  SetPageWait(wait);
  const char key = ReadTypedKey(
      [this]() -> std::optional<std::string> {
        std::string text = TakeKey();
        if (text.empty()) return std::nullopt;
        return text;
      },
      [this, wait] {
        // The key waited for (never none outside the command loop) is the
        // next one taken.
        PresentFrame();
        std::string text = WaitForKeyOrRequest(wait);
        if (!text.empty()) scriptKeys_.push_back(std::move(text));
      });
  // The key after the help's last page ends it.
  if (help_ == Help::kLastKey) help_ = Help::kNone;
  return key;
}

void WebPlatform::PlayTone(const ToneRequest& tone) {
  // A tone of the program's own ends a light curve that sounds.
  if (HearingPlays()) {
    ebsim_js_silence();
    hearingEnds_.reset();
  }
  if (tone.silence) {
    ebsim_js_silence();
    return;
  }
  SoundTone(tone);
}

void WebPlatform::SoundTone(const ToneRequest& tone) {
  const double pitch_hz = kPitClock_hz / tone.divisor;
  const double seconds = static_cast<double>(tone.length_32nds) * kTickSeconds / 32.0;
  ebsim_js_tone(pitch_hz, seconds);
}

void WebPlatform::Hear(const Hearing& hearing) {
  std::string parts;
  if (hearing.kind == Hearing::Kind::kStop || hearing.kind == Hearing::Kind::kPlay) {
    ebsim_js_silence();
    hearingEnds_.reset();
  }
  if (hearing.kind == Hearing::Kind::kPlay) {
    for (const HeardPart& part : hearing.parts) {
      for (const ToneRequest& tone : part.tones) SoundTone(tone);
      if (!parts.empty()) parts += '\n';
      switch (part.kind) {
        case HeardPart::Kind::kRun:
          parts += "run\t" + std::to_string(part.run);
          break;
        case HeardPart::Kind::kObservations:
          parts += "observations\t" + part.name;
          break;
        case HeardPart::Kind::kModel:
          parts += "model\t" + std::to_string(part.run);
          break;
      }
    }
    // The page plays the tones on from its audio clock; they end this long
    // after now.
    hearingEnds_ =
        PageNow() + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double, std::milli>(ebsim_js_tones_left_ms()));
  }
  ebsim_js_hear(static_cast<int>(hearing.kind), parts.c_str());
}

bool WebPlatform::HearingPlays() {
  if (hearingEnds_ && PageNow() >= *hearingEnds_) hearingEnds_.reset();
  return hearingEnds_.has_value();
}

void WebPlatform::RunShellCommand(const std::string& command, Graphics& graphics) {
  // The page has no command interpreter; what it offers is the pager of the
  // help viewer's command, whose keys are read for the help.
  PageInsteadOfCommand(command, font_, graphics, PagerHost{[this] {
                         help_ = Help::kPaging;
                         return ReadKey();
                       }},
                       "the page has no command interpreter to run '" + command + "'");
  help_ = Help::kLastKey;
}

void WebPlatform::StepDone(long long step, long long steps) {
  // The page as a run sees it: it is handed a frame at every frame's turn
  // of a wait (PresentFrame passes over a surface it already has), and
  // every wait gives the browser back its thread.
  class RunPage final : public RunDisplay {
   public:
    explicit RunPage(WebPlatform& page) : page_(page) {}
    Clock::time_point Now() override { return PageNow(); }
    void Present() override { page_.PresentFrame(); }
    bool ShowsSurface() override { return false; }
    bool StillShown() override { return false; }
    void Wait(Clock::duration span) override { ebsim_js_sleep(std::max(0.0, Milliseconds(span))); }
    // Back to the browser once per frame, also when no step has to wait, so
    // that the page draws the run as it goes and stays responsive.
    void FrameShownWithoutWait() override { ebsim_js_sleep(0); }

   private:
    WebPlatform& page_;
  };
  // Each reading of the clock is a call out of the program, dear at every
  // step of a fast run. A step due by the last reading waits for nothing
  // whatever the time is now, so that reading serves it; the clock is read
  // afresh at every step that may be ahead of its time (a run's first among
  // them) and every kStepsPerReading steps, so that a frame falls due at most
  // that many steps late.
  if (!pacer_.DueBy(step, steps, lastReading_) || step % kStepsPerReading == 0) {
    lastReading_ = PageNow();
  }
  RunPage display(*this);
  PaceStep(pacer_, step, steps, lastReading_, display);
}

void WebPlatform::Present() { PresentFrame(); }

void WebPlatform::WorkShown() {
  PresentFrame();
  ebsim_js_sleep(0);
}

void WebPlatform::RunFitted(const RunFit& fit) { ebsim_js_set_fit(fit.told.c_str()); }

void WebPlatform::FitEnded(const std::string& /*logLine*/, const std::string& summary) {
  ebsim_js_set_fit(summary.c_str());
}

void WebPlatform::RestoreDisplay() {
  PresentFrame();
  // The end waits for the tone of a clear to be heard, not for a light curve.
  if (HearingPlays()) {
    ebsim_js_silence();
    hearingEnds_.reset();
  }
  const double left_ms = ebsim_js_tones_left_ms();
  if (left_ms > 0) ebsim_js_sleep(left_ms);
}

}  // namespace ebsim
