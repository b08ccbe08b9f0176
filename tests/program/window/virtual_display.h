#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/raster/graphics.h"
#include "support/child_process.h"

// Xlib's types stay out of the tests' headers.
struct _XDisplay;

namespace ebsim::window {

// An Xvfb server on a display number it picks itself (so that tests may run
// side by side), and a connection to it. `ok()` is false, with a failure
// already added, when the server could not be started.
class VirtualDisplay {
 public:
  VirtualDisplay(int width_px, int height_px);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  [[nodiscard]] bool ok() const { return connection_ != nullptr; }
  [[nodiscard]] const std::string& name() const { return name_; }  // ":N"

  // The top-level window of process `pid` once it is mapped, waiting at most
  // timeout_s; 0 when none appeared.
  [[nodiscard]] unsigned long WaitForWindow(int pid, double timeout_s);
  // Gives the window the keyboard focus.
  void Focus(unsigned long window);
  // Types `text` into the focused window (xdotool type, `delay_ms` between
  // keys; "\r" presses Enter).
  void Type(const std::string& text, int delay_ms = 20);
  // The window's content shrunk by `scale`, as palette indices; a pixel whose
  // colour is outside the palette, or whose scale x scale block is not of one
  // colour, is 255. Nothing when the window cannot be read or has not the
  // size 640 * scale x 480 * scale.
  [[nodiscard]] std::optional<Framebuffer> Capture(unsigned long window, int scale);
  // The same for the surface placed at (left_px, top_px) of a window that may
  // be larger; nothing when the window does not hold it there.
  [[nodiscard]] std::optional<Framebuffer> CaptureAt(unsigned long window, int scale, int left_px,
                                                     int top_px);
  // The surface shown over the rectangle at (left_px, top_px) of
  // width_px x height_px of the window at any factor: the colour at the middle
  // of each surface pixel's share of it (255 when no palette colour). Nothing
  // when the window cannot be read or does not hold the rectangle.
  [[nodiscard]] std::optional<Framebuffer> CaptureSampled(unsigned long window, int left_px,
                                                          int top_px, int width_px, int height_px);
  // Sizes the window as a person dragging its corner would.
  void Resize(unsigned long window, int width_px, int height_px);
  // Where the window lies on the display, and its size; nothing when it is gone.
  struct Place {
    int x_px, y_px, width_px, height_px;
    bool operator==(const Place& other) const {
      return x_px == other.x_px && y_px == other.y_px && width_px == other.width_px &&
             height_px == other.height_px;
    }
  };
  [[nodiscard]] std::optional<Place> PlaceOf(unsigned long window);
  // Whether a window manager has announced itself on the display
  // (_NET_SUPPORTING_WM_CHECK on the root window), waiting at most timeout_s.
  [[nodiscard]] bool WaitForWindowManager(double timeout_s);
  // Clicks the left button at (x_px, y_px) of the window (xdotool).
  void Click(unsigned long window, int x_px, int y_px);
  // Presses and releases the key of that X key name, e.g. "F12" (xdotool).
  void PressKey(const std::string& name);
  // The window's title (WM_NAME); "" when it has none.
  [[nodiscard]] std::string Title(unsigned long window);
  // Asks the window to close, as a window manager's close button does.
  void RequestClose(unsigned long window);

 private:
  std::unique_ptr<ChildProcess> server_;
  _XDisplay* connection_ = nullptr;
  std::string name_;
};

}  // namespace ebsim::window
