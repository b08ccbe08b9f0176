#include "frontends/window/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/run_pacer.h"
#include "app/step_pacing.h"
#include "app/typed_key.h"
#include "core/panel/click_text.h"
#include "core/program_error.h"
#include "core/simulation/fit_text.h"
#include "core/tone.h"
#include "core/toolkit/buttons.h"
#include "frontends/window/key_translation.h"
#include "frontends/window/picture_file.h"
#include "frontends/window/tone_player.h"
#include "frontends/window/window_scale.h"
#include "frontends/window/x11_errors.h"
#include "frontends/window/x11_window_manager.h"
#include "services/console/shell_console.h"
#include "services/stop_signal.h"

namespace ebsim {
namespace {

using Clock = RunPacer::Clock;
using Milliseconds = std::chrono::milliseconds;

constexpr int kFallbackRefresh_hz = 60;
// During a run the event queue is read this often, so that keys and a close
// are taken in time without costing every step a trip to the display server.
constexpr Milliseconds kRunPumpInterval{4};
// How long the title tells of a saved picture.
constexpr Milliseconds kSavedTitleTime{4000};
// The longest wait for an event before a stop signal is looked at again.
constexpr Milliseconds kStopSignalWait{200};
constexpr const char* kTitle = "ebsim";

[[nodiscard]] std::array<Uint32, 16> ArgbPalette() {
  std::array<Uint32, 16> argb{};
  for (std::size_t k = 0; k < argb.size(); ++k)
    argb[k] = 0xFF000000u | Uint32{kPalette[k].r} << 16 | Uint32{kPalette[k].g} << 8 |
              Uint32{kPalette[k].b};
  return argb;
}

// The 640 x 480 screen mode cannot be set: the invalid-argument error with
// which setting a mode the machine lacks fails.
[[nodiscard]] ProgramError WindowRefused(const std::string& what, const std::string& why) {
  return ProgramError(kInvalidArgument, "cannot open the window: " + what + ": " + why +
                                            " (without a display, use --headless)");
}

// SDL falls back on these when it finds no display; a window there would wait
// for keys nobody can type. Used only when asked for by SDL_VIDEODRIVER.
[[nodiscard]] bool DrawsOffScreen(const char* driver) {
  if (driver == nullptr) return true;
  const std::string name = driver;
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

// Whether SDL_VIDEODRIVER names a driver: SDL takes an empty value as unset,
// and so does the check that refuses its off-screen drivers.
[[nodiscard]] bool AsksForVideoDriver(const char* hint) { return hint != nullptr && *hint != '\0'; }

// A keypad strip as ARGB pixels: its keys drawn as the panel's raised
// buttons with black captions, on black.
[[nodiscard]] std::vector<Uint32> KeypadPixels(const KeypadShape& shape,
                                               const std::array<Uint32, 16>& argb) {
  Graphics graphics;
  graphics.FillBox(0, 0, static_cast<float>(shape.width - 1), static_cast<float>(shape.height - 1),
                   PaletteIndex::kBlack);
  for (const KeypadKey& key : shape.keys)
    DrawButtonUp(graphics, static_cast<float>(key.left), static_cast<float>(key.top),
                 static_cast<float>(key.width), static_cast<float>(key.height), key.label,
                 PaletteIndex::kBlack);
  const auto width = static_cast<std::size_t>(shape.width);
  std::vector<Uint32> pixels(width * static_cast<std::size_t>(shape.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(shape.height); ++y)
    for (std::size_t x = 0; x < width; ++x)
      pixels[y * width + x] = argb[graphics.pixels()[y * kScreenWidth + x] & 15u];
  return pixels;
}

// A key text in the queue, and whether a finger gave it: a tap on the
// surface is a click for the command loop, and turns a page of the help.
struct QueuedKey {
  std::string text;  // a key text, a click text, or "" for a tap off the surface
  bool tap = false;
};

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

class WindowPlatform final : public Platform {
 public:
  WindowPlatform(const Framebuffer& surface, const WindowOptions& options,
                 std::vector<std::string> keys, FileDropped fileDropped, const Notice& notice,
                 const ScreenTexts* texts);
  ~WindowPlatform() override;
  WindowPlatform(const WindowPlatform&) = delete;
  WindowPlatform& operator=(const WindowPlatform&) = delete;

  std::string PollKey() override;
  void Idle() override;
  char ReadKey() override;
  void PlayTone(const ToneRequest& tone) override;
  void RunShellCommand(const std::string& command, Graphics& graphics) override;
  void StepDone(long long step, long long steps) override;
  void Present() override;
  void RestoreDisplay() override;
  // The fit stays in the title until the next run's.
  void RunFitted(const RunFit& fit) override;
  void FitEnded(const std::string& logLine, const std::string& summary) override;
  // While an entry field is open a touch screen shows the keypad.
  void EntryFieldOpen(bool open) override;
  // The light curve plays on the audio device by itself; the title says
  // what is heard while it sounds.
  void Hear(const Hearing& hearing) override;
  bool HearingPlays() override;

 private:
  // Takes every waiting event; throws WindowClosed once the window was closed.
  void PumpEvents();
  // Waits for one event (at most `timeout`) and takes it with those behind it.
  void WaitForEvents(std::optional<Milliseconds> timeout);
  void HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  // A left click on the surface joins the key queue as a click text.
  void HandleClick(const SDL_MouseButtonEvent& button);
  // A finger put on the window: a tap.
  void HandleFinger(const SDL_TouchFingerEvent& finger);
  // A click or tap at (x_px, y_px) of the drawing area: a key of the keypad
  // when one is shown there, else a click on the surface (or nothing).
  void Press(int x_px, int y_px, bool tap);
  // Where the surface and the keypad are shown now.
  [[nodiscard]] SurfacePlacement Placement() const;
  [[nodiscard]] bool ShowsKeypad() const { return entryOpen_ && touched_; }
  // F12: the surface as an indexed PNG in the pictures folder, told in the title.
  void SavePictureOfSurface();
  void ShowTitle(const std::string& title, std::optional<Clock::time_point> until);
  // The oldest waiting key text, taken, nullopt when none waits; a tap comes
  // as a blank, the key that turns the help's page, when `tapTurnsPage`, else
  // as the click (or "") it is.
  [[nodiscard]] std::optional<std::string> TakeQueuedKey(bool tapTurnsPage);
  // The oldest typed key already queued (TakeTypedKey), a tap turning the
  // help's page, or "" when none waits.
  [[nodiscard]] std::string TakeHelpKey();
  void Queue(std::string text, bool tap = false) { keys_.push_back({std::move(text), tap}); }
  // The screen the window shows: the runs' one or another the session chose.
  [[nodiscard]] const Framebuffer& surface() const { return ScreenToShow(runsSurface_); }
  // True when the window already shows exactly the surface.
  [[nodiscard]] bool ShowsSurface() const { return shownValid_ && shown_ == surface(); }
  // Shows the surface unless the window already shows exactly that.
  void PresentFrame();
  // The steps of PresentFrame: the parts of the surface into the texture;
  // whether only they need drawing; they alone, or the whole with its keypad.
  void CopyToTexture(const std::vector<SDL_Rect>& parts);
  [[nodiscard]] bool DrawsOnlyChangedParts(const SurfacePlacement& place) const;
  void DrawChangedParts(const std::vector<SDL_Rect>& parts, const AreaRect& at);
  void DrawWhole(const SurfacePlacement& place);
  void DrawKeypad(const AreaRect& where, KeypadSide side);
  void ToggleFullscreen();
  [[nodiscard]] bool FullScreen() const;
  // Gives up the window and SDL; nothing of SDL may be used afterwards.
  void Release();
  // Releases what is open and refuses the window.
  [[noreturn]] void Refuse(const std::string& what);
  // The steps of the constructor after the hints: SDL's video with a driver
  // that shows something and only the events the program takes; the window,
  // at --scale `scale` as far as the display's usable part holds it (else
  // smaller, told through `notice`), placed in that part; the renderer and
  // the texture of the surface.
  void StartVideo();
  void OpenWindow(int scale, const Notice& notice);
  void MakeRenderer();

  // First in, last out: from before SDL starts until after it has quit.
  const StaleWindowSendsIgnored staleWindowSends_;
  const Framebuffer& runsSurface_;  // the runs' screen; surface() is the one shown
  const std::array<Uint32, 16> argb_ = ArgbPalette();
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
  std::unique_ptr<SDL_Texture, TextureDeleter> keypad_;  // made when first shown
  KeypadSide keypadSide_ = KeypadSide::kRight;           // the shape keypad_ holds
  Scaling scaling_ = Scaling::kFill;
  bool entryOpen_ = false;
  bool touched_ = false;  // a finger was on the window: it is a touch screen
  Framebuffer shown_{};
  bool shownValid_ = false;       // shown_ is what the window shows
  AreaRect drawnAt_;              // where the surface was last drawn whole
  bool drawnWithKeypad_ = false;  // and whether the keypad was drawn beside it
  bool keepsDrawing_ = false;     // the renderer keeps what it drew after presenting it
  bool windowShown_ = false;
  bool closed_ = false;
  bool released_ = false;
  // Full screen made by moving and sizing the window over the display, where
  // no window manager does it; the window's place and size before it.
  std::optional<SDL_Rect> placeBeforeFullScreen_;
  std::deque<QueuedKey> keys_;
  std::optional<Clock::time_point> titleUntil_;  // when the title goes back to baseTitle_
  std::string baseTitle_ = kTitle;               // the title when nothing passing is told
  FileDropped fileDropped_;
  const ScreenTexts* texts_;  // the words of the title; English when null
  // The words of the title: the session's language, else English.
  [[nodiscard]] const ScreenTexts& Words() const {
    static const ScreenTexts kEnglish;
    return texts_ != nullptr ? *texts_ : kEnglish;
  }
  RunPacer pacer_;
  Clock::time_point lastPump_{};
  TonePlayer tones_;
  bool hearing_ = false;  // the tones queued are a light curve's
};

// The rectangles, at most one in each tile of the screen, that hold every
// pixel where `now` and `before` differ: a step of a run changes a few pixels
// in each of its views at once, which one rectangle round them all would
// span, the whole screen between them included.
constexpr int kTileWidth = 64;
constexpr int kTileHeight = 48;
static_assert(kScreenWidth % kTileWidth == 0 && kScreenHeight % kTileHeight == 0,
              "the tiles cover the screen");

[[nodiscard]] std::vector<SDL_Rect> ChangedRects(const Framebuffer& now,
                                                 const Framebuffer& before) {
  std::vector<SDL_Rect> rects;
  for (int tileTop = 0; tileTop < kScreenHeight; tileTop += kTileHeight) {
    for (int tileLeft = 0; tileLeft < kScreenWidth; tileLeft += kTileWidth) {
      int top = -1, bottom = -1, left = tileLeft + kTileWidth - 1, right = tileLeft;
      for (int y = tileTop; y < tileTop + kTileHeight; ++y) {
        const std::size_t start =
            static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(tileLeft);
        const std::uint8_t* a = now.data() + start;
        const std::uint8_t* b = before.data() + start;
        if (std::memcmp(a, b, kTileWidth) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        int first = 0;
        while (a[first] == b[first]) ++first;
        int last = kTileWidth - 1;
        while (a[last] == b[last]) --last;
        left = std::min(left, tileLeft + first);
        right = std::max(right, tileLeft + last);
      }
      if (top >= 0) rects.push_back({left, top, right - left + 1, bottom - top + 1});
    }
  }
  return rects;
}

// The hints SDL is started with.
void SetWindowHints() {
  // A window that stays in a composited desktop, and pixels that stay square.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A program that mostly waits for the user should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The picture is 640 x 480 in 16 colours: SDL's software renderer, drawing
  // straight into the window's own shared-memory image, shows it pixel for
  // pixel at a fraction of the memory and processor time of an OpenGL context,
  // which without graphics hardware is itself drawn in software. Both hints
  // give way to SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION set in the
  // environment, so a machine with real hardware may ask for it.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click on a button acts also when it is the click that gives the window
  // the focus: a class clicks straight at the button it sees.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SIGINT and SIGTERM stay the program's own (CatchStopSignals): they end the
  // session with their status, where SDL would turn them into a closed window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A tap comes as a finger only, not as a click besides.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

[[nodiscard]] Clock::duration RefreshPeriod(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  int rate_hz = kFallbackRefresh_hz;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    rate_hz = mode.refresh_rate;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_hz));
}

WindowPlatform::WindowPlatform(const Framebuffer& surface, const WindowOptions& options,
                               std::vector<std::string> keys, FileDropped fileDropped,
                               const Notice& notice, const ScreenTexts* texts)
    : runsSurface_(surface),
      scaling_(options.scale >= 1 ? Scaling::kWholeNumbers : Scaling::kFill),
      fileDropped_(std::move(fileDropped)),
      texts_(texts),
      pacer_(options.run_seconds, Milliseconds{16}) {
  for (std::string& key : keys) Queue(std::move(key));
  SetWindowHints();
  StartVideo();
  OpenWindow(options.scale, notice);
  MakeRenderer();
  // Before the window is first shown, the same way as F11 (with a window
  // manager or without).
  if (options.fullscreen) ToggleFullscreen();
  pacer_ = RunPacer(options.run_seconds, RefreshPeriod(window_.get()));
  SDL_StartTextInput();
}

void WindowPlatform::StartVideo() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Refuse("no video device");
  if (DrawsOffScreen(SDL_GetCurrentVideoDriver()) &&
      !AsksForVideoDriver(SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
    SDL_SetError("SDL found only its '%s' video driver, which shows nothing",
                 SDL_GetCurrentVideoDriver());
    Refuse("no display");
  }
  // Only a click is taken from the pointer, and only the finger's touching
  // from a touch screen: the pointer moving over the window must not wake an
  // idle program.
  for (const Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERMOTION,
                            SDL_FINGERUP, SDL_MULTIGESTURE, SDL_DOLLARGESTURE})
    SDL_EventState(type, SDL_IGNORE);
}

void WindowPlatform::OpenWindow(int scale, const Notice& notice) {
  // The window opens inside the usable part of the display (without its
  // panels), its frame too where the window manager tells its size before
  // the window is shown.
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  WindowSize size = OpeningWindowSize(scale, usable.w, usable.h);
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
  window_.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 size.width_px, size.height_px, flags));
  if (!window_) Refuse("no window");
  int top = 0, left = 0, bottom = 0, right = 0;
  if (usable.w > 0 && usable.h > 0 &&
      SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) == 0) {
    usable = {usable.x + left, usable.y + top, std::max(1, usable.w - left - right),
              std::max(1, usable.h - top - bottom)};
    size = OpeningWindowSize(scale, usable.w, usable.h);
    SDL_SetWindowSize(window_.get(), size.width_px, size.height_px);
  }
  if (usable.w > 0 && usable.h > 0)
    SDL_SetWindowPosition(window_.get(), usable.x + (usable.w - size.width_px) / 2,
                          usable.y + (usable.h - size.height_px) / 2);
  SDL_SetWindowMinimumSize(window_.get(), std::min(kScreenWidth, size.width_px),
                           std::min(kScreenHeight, size.height_px));
  if (size.scale == 0) scaling_ = Scaling::kFill;
  if (size.reduced && notice)
    notice("--scale " + std::to_string(scale) + " does not fit the screen (" +
           std::to_string(usable.w) + " x " + std::to_string(usable.h) + " usable): " +
           (size.scale >= 1 ? "the window opens at --scale " + std::to_string(size.scale)
                            : "the window opens at " + std::to_string(size.width_px) + " x " +
                                  std::to_string(size.height_px)));
}

void WindowPlatform::MakeRenderer() {
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  // A display server that gives a window no image of its own to draw into:
  // the first renderer SDL has that works there.
  for (int driver = 0; !renderer_ && driver < SDL_GetNumRenderDrivers(); ++driver)
    renderer_.reset(SDL_CreateRenderer(window_.get(), driver, 0));
  if (renderer_) {
    // Integer scaling with the aspect kept (PlaceSurface at each frame); the
    // rest of a larger window is black.
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight));
  }
  if (!texture_) Refuse("no renderer");
  // SDL's software renderer draws straight into the window's image, which
  // keeps what was drawn; other renderers may hand back any buffer to draw in.
  SDL_RendererInfo info{};
  keepsDrawing_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.name != nullptr &&
                  std::strcmp(info.name, "software") == 0;
}

WindowPlatform::~WindowPlatform() { Release(); }

void WindowPlatform::Refuse(const std::string& what) {
  const std::string why = SDL_GetError();
  Release();
  throw WindowRefused(what, why);
}

void WindowPlatform::Release() {
  if (released_) return;
  released_ = true;
  tones_.Close();
  keypad_.reset();
  texture_.reset();
  renderer_.reset();
  window_.reset();
  SDL_Quit();
}

void WindowPlatform::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  lastPump_ = Clock::now();
  if (titleUntil_ && lastPump_ >= *titleUntil_) ShowTitle(baseTitle_, std::nullopt);
  if (closed_) throw WindowClosed{};
  ThrowIfStopSignalled();
}

void WindowPlatform::WaitForEvents(std::optional<Milliseconds> timeout) {
  if (const auto toneWait = tones_.Tend())
    timeout = timeout ? std::min(*timeout, *toneWait) : toneWait;
  if (titleUntil_) {
    const auto titleWait =
        std::max(Milliseconds{0}, std::chrono::ceil<Milliseconds>(*titleUntil_ - Clock::now()));
    timeout = timeout ? std::min(*timeout, titleWait) : titleWait;
  }
  // A signal does not end SDL's wait: the wait is cut into parts short enough
  // that a stop signal is seen at once to a person.
  timeout = timeout ? std::min(*timeout, kStopSignalWait) : kStopSignalWait;
  SDL_Event event;
  const bool got = timeout ? SDL_WaitEventTimeout(&event, static_cast<int>(timeout->count())) != 0
                           : SDL_WaitEvent(&event) != 0;
  if (got) HandleEvent(event);
  PumpEvents();
}

void WindowPlatform::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      // Whatever uncovered, moved or resized the window, it shows the surface again.
      shownValid_ = false;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      shownValid_ = false;
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) {
        const std::string path = event.drop.file;
        SDL_free(event.drop.file);
        if (fileDropped_) {
          baseTitle_ = std::string(kTitle) + " - " + fileDropped_(path);
          ShowTitle(baseTitle_, std::nullopt);
        }
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      HandleClick(event.button);
      break;
    case SDL_FINGERDOWN:
      HandleFinger(event.tfinger);
      break;
    case SDL_TEXTINPUT:
      for (std::string& key : TranslateTextInput(event.text.text)) Queue(std::move(key));
      break;
    default:
      break;
  }
}

void WindowPlatform::HandleKeyDown(const SDL_KeyboardEvent& key) {
  const KeyPress press =
      TranslateKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod, key.repeat != 0);
  if (press.togglesFullscreen) ToggleFullscreen();
  if (press.savesPicture) SavePictureOfSurface();
  if (!press.keyText.empty()) Queue(press.keyText);
  if (!press.dropsText) return;
  // The text event of a key comes right behind its key event, from the same
  // pass over the display server's events.
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
      next.type == SDL_TEXTINPUT)
    (void)SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
}

void WindowPlatform::HandleClick(const SDL_MouseButtonEvent& button) {
  if (button.button != SDL_BUTTON_LEFT || button.which == SDL_TOUCH_MOUSEID) return;
  // Event positions are in window units, the drawing area in pixels; they
  // differ on a display that scales windows.
  int window_w = 0, window_h = 0, output_w = 0, output_h = 0;
  SDL_GetWindowSize(window_.get(), &window_w, &window_h);
  if (SDL_GetRendererOutputSize(renderer_.get(), &output_w, &output_h) != 0 || window_w <= 0 ||
      window_h <= 0)
    return;
  const long long x_px = static_cast<long long>(button.x) * output_w / window_w;
  const long long y_px = static_cast<long long>(button.y) * output_h / window_h;
  Press(static_cast<int>(x_px), static_cast<int>(y_px), /*tap=*/false);
}

void WindowPlatform::HandleFinger(const SDL_TouchFingerEvent& finger) {
  // A finger's place is a fraction of the window, 0 to 1 in each direction.
  int output_w = 0, output_h = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &output_w, &output_h) != 0) return;
  if (!touched_) {
    touched_ = true;
    shownValid_ = false;  // an entry field open now shows its keypad
  }
  const auto toPixel = [](float fraction, int size_px) {
    const double at = std::clamp(static_cast<double>(fraction), 0.0, 1.0) * size_px;
    return std::min(size_px - 1, static_cast<int>(at));
  };
  Press(toPixel(finger.x, output_w), toPixel(finger.y, output_h), /*tap=*/true);
}

SurfacePlacement WindowPlatform::Placement() const {
  int output_w = kScreenWidth, output_h = kScreenHeight;
  if (SDL_GetRendererOutputSize(renderer_.get(), &output_w, &output_h) != 0)
    output_w = kScreenWidth, output_h = kScreenHeight;
  return PlaceSurface(output_w, output_h, scaling_, ShowsKeypad());
}

void WindowPlatform::Press(int x_px, int y_px, bool tap) {
  const SurfacePlacement place = Placement();
  if (place.keypad && place.keypad->Holds(x_px, y_px)) {
    std::string key = KeypadKeyAt(place, x_px, y_px);
    if (!key.empty()) Queue(std::move(key));
    return;
  }
  const auto point = SurfacePixelAt(place, x_px, y_px);
  if (point)
    Queue(ClickText(*point), tap);
  else if (tap)
    Queue("", /*tap=*/true);  // off the surface, it still turns the help's page
}

void WindowPlatform::EntryFieldOpen(bool open) {
  entryOpen_ = open;
  shownValid_ = false;
}

void WindowPlatform::SavePictureOfSurface() {
  const char* home = std::getenv("HOME");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const ScreenTexts& words = Words();
  std::string title;
  try {
    const std::string name = SavePicture(
        surface(), PicturesFolder(home != nullptr ? home : "", std::getenv("XDG_CONFIG_HOME")),
        local);
    title = std::string(kTitle) + " - " + words("picture-saved", {name});
  } catch (const ProgramError&) {
    // A picture that cannot be saved ends nothing; the title says so.
    title = std::string(kTitle) + " - " + words("picture-not-saved");
  }
  ShowTitle(title, Clock::now() + kSavedTitleTime);
}

void WindowPlatform::ShowTitle(const std::string& title, std::optional<Clock::time_point> until) {
  SDL_SetWindowTitle(window_.get(), title.c_str());
  titleUntil_ = until;
}

std::optional<std::string> WindowPlatform::TakeQueuedKey(bool tapTurnsPage) {
  if (keys_.empty()) return std::nullopt;
  QueuedKey key = std::move(keys_.front());
  keys_.pop_front();
  if (key.tap && tapTurnsPage) return " ";
  return std::move(key.text);
}

std::string WindowPlatform::TakeHelpKey() {
  return TakeTypedKey([this] { return TakeQueuedKey(/*tapTurnsPage=*/true); }).value_or("");
}

bool WindowPlatform::FullScreen() const {
  return placeBeforeFullScreen_ ||
         (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void WindowPlatform::ToggleFullscreen() {
  const bool full = FullScreen();
  if (placeBeforeFullScreen_) {
    const SDL_Rect before = *placeBeforeFullScreen_;
    placeBeforeFullScreen_.reset();
    SDL_SetWindowSize(window_.get(), before.w, before.h);
    SDL_SetWindowPosition(window_.get(), before.x, before.y);
  } else if (full || WindowManagerMakesFullScreen(window_.get())) {
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    // No window manager: the window itself covers the display. It has no
    // frame to lose there, and the display server moves and sizes it at once.
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
      SDL_Rect before{};
      SDL_GetWindowPosition(window_.get(), &before.x, &before.y);
      SDL_GetWindowSize(window_.get(), &before.w, &before.h);
      placeBeforeFullScreen_ = before;
      SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
      SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
      SDL_RaiseWindow(window_.get());
    }
  }
  shownValid_ = false;
}

void WindowPlatform::PresentFrame() {
  if (ShowsSurface()) return;
  // A step changes a few pixels: only their rectangles are converted and,
  // where the renderer keeps what it drew from one frame to the next, drawn
  // again.
  const std::vector<SDL_Rect> changed =
      shownValid_ ? ChangedRects(surface(), shown_)
                  : std::vector<SDL_Rect>{SDL_Rect{0, 0, kScreenWidth, kScreenHeight}};
  CopyToTexture(changed);
  const SurfacePlacement place = Placement();
  if (DrawsOnlyChangedParts(place))
    DrawChangedParts(changed, place.surface);
  else
    DrawWhole(place);
  if (!windowShown_) {
    // Shown only now, so that the window never shows a surface not yet drawn.
    SDL_ShowWindow(window_.get());
    windowShown_ = true;
  }
  SDL_RenderPresent(renderer_.get());
  shown_ = surface();
  shownValid_ = true;
  pacer_.FramePresented(Clock::now());
}

void WindowPlatform::CopyToTexture(const std::vector<SDL_Rect>& parts) {
  for (const SDL_Rect& part : parts) {
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (SDL_LockTexture(texture_.get(), &part, &pixels, &pitch_bytes) != 0) continue;
    for (int y = 0; y < part.h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch_bytes);
      const std::uint8_t* source = surface().data() +
                                   static_cast<std::size_t>(part.y + y) * kScreenWidth +
                                   static_cast<std::size_t>(part.x);
      for (int x = 0; x < part.w; ++x) row[x] = argb_[source[x] & 15u];
    }
    SDL_UnlockTexture(texture_.get());
  }
}

bool WindowPlatform::DrawsOnlyChangedParts(const SurfacePlacement& place) const {
  // Only the changed rectangles are drawn again where the renderer keeps the
  // rest, the placement is the one drawn last and the factor is whole (at
  // other factors the edges of a part would not meet as the whole's do).
  const AreaRect& at = place.surface;
  const bool sameWhere = shownValid_ && at.left_px == drawnAt_.left_px &&
                         at.top_px == drawnAt_.top_px && at.width_px == drawnAt_.width_px &&
                         at.height_px == drawnAt_.height_px &&
                         place.keypad.has_value() == drawnWithKeypad_;
  const int factor = at.width_px / kScreenWidth;
  return sameWhere && keepsDrawing_ && factor * kScreenWidth == at.width_px &&
         factor * kScreenHeight == at.height_px;
}

void WindowPlatform::DrawChangedParts(const std::vector<SDL_Rect>& parts, const AreaRect& at) {
  const int factor = at.width_px / kScreenWidth;
  for (const SDL_Rect& part : parts) {
    const SDL_Rect target{at.left_px + part.x * factor, at.top_px + part.y * factor,
                          part.w * factor, part.h * factor};
    SDL_RenderCopy(renderer_.get(), texture_.get(), &part, &target);
  }
}

void WindowPlatform::DrawWhole(const SurfacePlacement& place) {
  const AreaRect& at = place.surface;
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  const SDL_Rect target{at.left_px, at.top_px, at.width_px, at.height_px};
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
  drawnAt_ = at;
  drawnWithKeypad_ = place.keypad.has_value();
  if (place.keypad) DrawKeypad(*place.keypad, place.keypadSide);
}

void WindowPlatform::DrawKeypad(const AreaRect& where, KeypadSide side) {
  if (!keypad_ || keypadSide_ != side) {
    const KeypadShape& shape = ShapeOf(side);
    keypad_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STATIC, shape.width, shape.height));
    keypadSide_ = side;
    const std::vector<Uint32> keypadPixels = KeypadPixels(shape, argb_);
    if (keypad_)
      SDL_UpdateTexture(keypad_.get(), nullptr, keypadPixels.data(),
                        shape.width * static_cast<int>(sizeof(Uint32)));
  }
  const SDL_Rect keys{where.left_px, where.top_px, where.width_px, where.height_px};
  if (keypad_) SDL_RenderCopy(renderer_.get(), keypad_.get(), nullptr, &keys);
}

std::string WindowPlatform::PollKey() {
  PumpEvents();
  for (;;) {
    if (keys_.empty()) return "";
    std::string key = std::move(keys_.front().text);
    keys_.pop_front();
    if (!key.empty()) return key;  // a tap off the surface is nothing here
  }
}

void WindowPlatform::Idle() {
  PumpEvents();
  PresentFrame();
  if (keys_.empty()) WaitForEvents(std::nullopt);
}

char WindowPlatform::ReadKey() {
  PumpEvents();
  // A tap on the surface does nothing in an entry field (the keypad's keys
  // are keys); outside one (at the end of the help) it is the key that is
  // waited for.
  return ReadTypedKey([this] { return TakeQueuedKey(!entryOpen_); },
                      [this] {
                        PresentFrame();
                        WaitForEvents(std::nullopt);
                      });
}

// The title's words for what is heard.
[[nodiscard]] std::string HeardText(const Hearing& hearing, const ScreenTexts& words) {
  std::string heard;
  for (const HeardPart& part : hearing.parts) {
    std::string text;
    switch (part.kind) {
      case HeardPart::Kind::kRun:
        text = words("heard-run", {std::to_string(part.run)});
        break;
      case HeardPart::Kind::kObservations:
        text = words("heard-observations", {part.name});
        break;
      case HeardPart::Kind::kModel:
        text = words("heard-model", {std::to_string(part.run)});
        break;
    }
    heard = heard.empty() ? text : words("heard-then", {heard, text});
  }
  return words("hearing", {heard});
}

void WindowPlatform::Hear(const Hearing& hearing) {
  switch (hearing.kind) {
    case Hearing::Kind::kPlay: {
      std::vector<ToneRequest> tones;
      long long length_32nds = 0;
      for (const HeardPart& part : hearing.parts) {
        tones.insert(tones.end(), part.tones.begin(), part.tones.end());
        for (const ToneRequest& tone : part.tones) length_32nds += tone.length_32nds;
      }
      tones_.PlaySequence(tones);
      hearing_ = true;
      // A thirty-second of a tick is 2048 cycles of the tone clock.
      const std::chrono::duration<double> length(static_cast<double>(length_32nds) * 2048.0 /
                                                 static_cast<double>(kToneClockCycles_hz));
      ShowTitle(std::string(kTitle) + " - " + HeardText(hearing, Words()),
                Clock::now() + std::chrono::duration_cast<Clock::duration>(length));
      break;
    }
    case Hearing::Kind::kStop:
      tones_.Silence();
      hearing_ = false;
      ShowTitle(baseTitle_, std::nullopt);
      break;
    case Hearing::Kind::kNoCurve:
      ShowTitle(std::string(kTitle) + " - " + Words()("nothing-to-hear"),
                Clock::now() + kSavedTitleTime);
      break;
  }
}

bool WindowPlatform::HearingPlays() {
  if (hearing_ && !tones_.Sounding()) hearing_ = false;
  return hearing_;
}

void WindowPlatform::PlayTone(const ToneRequest& tone) {
  // A tone of the program's own ends a light curve that sounds.
  if (hearing_) {
    tones_.Silence();
    hearing_ = false;
  }
  if (tone.silence) {
    tones_.Silence();
    return;
  }
  // The queue is full only when tones come faster than they play: wait for
  // room while the window stays responsive.
  while (!tones_.Enqueue(tone)) WaitForEvents(Milliseconds{5});
}

void WindowPlatform::RunShellCommand(const std::string& command, Graphics& graphics) {
  // The console looks at the window's events between two waits for output,
  // and a closed window ends the command. A typed key goes to the command
  // once it waits for one: a pager reads what the terminal holds in one go,
  // so the keys typed behind the one that ends it would end with it, and
  // they are the keys of what follows. Keys it never read stay queued.
  class WindowFeed : public ConsoleHost {
   public:
    explicit WindowFeed(WindowPlatform& window) : window_(window) {}
    std::string NextKey(const std::function<bool()>& commandWaits) override {
      window_.PumpEvents();
      if (window_.keys_.empty() || !commandWaits()) return "";
      return window_.TakeHelpKey();  // a click does nothing in the help
    }
    void ReturnKeys(const std::vector<std::string>& unread) override {
      std::vector<QueuedKey> keys;
      keys.reserve(unread.size());
      for (const std::string& key : unread) keys.push_back({key, false});
      window_.keys_.insert(window_.keys_.begin(), keys.begin(), keys.end());
    }
    void Present() override { window_.PresentFrame(); }

   private:
    WindowPlatform& window_;
  };
  WindowFeed feed(*this);
  RunConsoleCommand(command, graphics, feed);
}

void WindowPlatform::StepDone(long long step, long long steps) {
  // The window as a run sees it: only an event can make it lose what it shows.
  class RunWindow final : public RunDisplay {
   public:
    explicit RunWindow(WindowPlatform& window) : window_(window) {}
    Clock::time_point Now() override { return Clock::now(); }
    void Present() override { window_.PresentFrame(); }
    bool ShowsSurface() override { return window_.ShowsSurface(); }
    bool StillShown() override { return window_.shownValid_; }
    void Wait(Clock::duration span) override {
      // Events wait whole milliseconds; a frame due sooner is waited for
      // asleep (events wait the fraction of a millisecond until the next turn).
      if (span < Milliseconds{1})
        std::this_thread::sleep_for(span);
      else
        window_.WaitForEvents(std::chrono::duration_cast<Milliseconds>(span));
    }
    Clock::duration ShortestWait() const override { return Milliseconds{1}; }

   private:
    WindowPlatform& window_;
  };
  const bool last = step + 1 >= steps;
  const auto now = Clock::now();
  if (last || now - lastPump_ >= kRunPumpInterval) PumpEvents();
  RunWindow display(*this);
  PaceStep(pacer_, step, steps, now, display);
}

void WindowPlatform::Present() {
  PumpEvents();
  PresentFrame();
}

void WindowPlatform::RunFitted(const RunFit& fit) {
  baseTitle_ = fit.told;
  ShowTitle(baseTitle_, std::nullopt);
}

void WindowPlatform::FitEnded(const std::string& /*logLine*/, const std::string& summary) {
  baseTitle_ = std::string(kTitle) + " - " + summary;
  ShowTitle(baseTitle_, std::nullopt);
}

void WindowPlatform::RestoreDisplay() {
  if (released_) return;
  // A window closed by the user goes at once; a clear's tone is still heard,
  // a light curve is not waited for.
  if (closed_) SDL_HideWindow(window_.get());
  if (hearing_) tones_.Silence();
  tones_.PlayOut();
  Release();
}

}  // namespace

std::unique_ptr<Platform> MakeWindowPlatform(const Framebuffer& surface,
                                             const WindowOptions& options,
                                             std::vector<std::string> keys, FileDropped fileDropped,
                                             const Notice& notice, const ScreenTexts* texts) {
  return std::make_unique<WindowPlatform>(surface, options, std::move(keys), std::move(fileDropped),
                                          notice, texts);
}

}  // namespace ebsim
