#include "program/window/virtual_display.h"

// GoogleTest before Xlib, whose macros (None, Bool, Status) would break its templates.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace ebsim::window {
namespace {

// The display number Xvfb writes to the descriptor of -displayfd once it
// accepts connections; "" when none came within timeout_ms.
[[nodiscard]] std::string ReadDisplayNumber(int fd, int timeout_ms) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return number;
    number += c;
  }
  return "";
}

[[nodiscard]] int MaskShift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

[[nodiscard]] std::uint8_t PaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  for (std::size_t k = 0; k < kPalette.size(); ++k)
    if (kPalette[k].r == r && kPalette[k].g == g && kPalette[k].b == b)
      return static_cast<std::uint8_t>(k);
  return 255;
}

[[nodiscard]] std::optional<long> WindowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success ||
      data == nullptr)
    return std::nullopt;
  std::optional<long> pid;
  if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
  XFree(data);
  return pid;
}

// Windows come and go while the tree is read; a request about one that has
// just gone fails, and the caller sees that in its result instead of the
// default handler ending the test process.
int IgnoreXError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

}  // namespace

VirtualDisplay::VirtualDisplay(int width_px, int height_px) {
  XSetErrorHandler(&IgnoreXError);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for Xvfb";
    return;
  }
  ChildProcess::Options options;
  options.passFd = ends[1];
  options.outputPath =
      std::string(EBSIM_TEST_OUTPUT_DIR) + "/xvfb-" + std::to_string(getpid()) + ".log";
  const std::string screen = std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten",
                               "tcp", "-noreset"},
      options);
  close(ends[1]);
  const std::string number = server_->pid() > 0 ? ReadDisplayNumber(ends[0], 20000) : "";
  close(ends[0]);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb gave no display number; see " << options.outputPath;
    return;
  }
  name_ = ":" + number;
  connection_ = XOpenDisplay(name_.c_str());
  if (connection_ == nullptr) ADD_FAILURE() << "cannot connect to Xvfb on " << name_;
}

VirtualDisplay::~VirtualDisplay() {
  if (connection_ != nullptr) XCloseDisplay(connection_);
  if (server_) server_->Stop();
}

namespace {

// The first viewable window of `pid` among the children of `parent` and,
// where a window manager has put a frame around it, their children.
Window FindWindowOf(Display* connection, Window parent, int pid, int depth) {
  Window root = 0, grandparent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(connection, parent, &root, &grandparent, &children, &count) == 0) return 0;
  for (unsigned int k = 0; k < count && found == 0; ++k) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection, children[k], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable) continue;
    if (WindowPid(connection, children[k]) == pid)
      found = children[k];
    else if (depth > 0)
      found = FindWindowOf(connection, children[k], pid, depth - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

unsigned long VirtualDisplay::WaitForWindow(int pid, double timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (std::chrono::steady_clock::now() < deadline) {
    // A frame of a window manager may hold the window two levels down.
    const Window found = FindWindowOf(connection_, DefaultRootWindow(connection_), pid, 2);
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

void VirtualDisplay::Focus(unsigned long window) {
  XSetInputFocus(connection_, window, RevertToParent, CurrentTime);
  XSync(connection_, False);
}

void VirtualDisplay::Type(const std::string& text, int delay_ms) {
  ChildProcess::Options options;
  options.environment["DISPLAY"] = name_;
  // Enter goes as its key; the rest as typed characters, Shift added by xdotool.
  std::string run;
  const auto flush = [&] {
    if (run.empty()) return;
    EXPECT_EQ(
        RunToEnd({"xdotool", "type", "--delay", std::to_string(delay_ms), "--", run}, options, 60),
        0);
    run.clear();
  };
  for (const char c : text) {
    if (c != '\r') {
      run += c;
      continue;
    }
    flush();
    EXPECT_EQ(RunToEnd({"xdotool", "key", "Return"}, options, 60), 0);
  }
  flush();
}

std::optional<Framebuffer> VirtualDisplay::Capture(unsigned long window, int scale) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection_, window, &attributes) == 0) return std::nullopt;
  if (attributes.width != kScreenWidth * scale || attributes.height != kScreenHeight * scale)
    return std::nullopt;
  return CaptureAt(window, scale, 0, 0);
}

std::optional<VirtualDisplay::Place> VirtualDisplay::PlaceOf(unsigned long window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection_, window, &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), 0, 0, &x, &y, &child);
  return Place{x, y, attributes.width, attributes.height};
}

bool VirtualDisplay::WaitForWindowManager(double timeout_s) {
  const Atom check = XInternAtom(connection_, "_NET_SUPPORTING_WM_CHECK", False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool announced =
        XGetWindowProperty(connection_, DefaultRootWindow(connection_), check, 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && count == 1;
    if (data != nullptr) XFree(data);
    if (announced) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<Framebuffer> VirtualDisplay::CaptureAt(unsigned long window, int scale, int left_px,
                                                     int top_px) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection_, window, &attributes) == 0) return std::nullopt;
  if (left_px < 0 || top_px < 0 || attributes.width < left_px + kScreenWidth * scale ||
      attributes.height < top_px + kScreenHeight * scale)
    return std::nullopt;
  XImage* image =
      XGetImage(connection_, window, left_px, top_px, static_cast<unsigned>(kScreenWidth * scale),
                static_cast<unsigned>(kScreenHeight * scale), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const int redShift = MaskShift(image->red_mask), greenShift = MaskShift(image->green_mask),
            blueShift = MaskShift(image->blue_mask);
  const auto indexAt = [&](int x, int y) {
    const unsigned long pixel = XGetPixel(image, x, y);
    return PaletteIndex(static_cast<std::uint8_t>((pixel & image->red_mask) >> redShift),
                        static_cast<std::uint8_t>((pixel & image->green_mask) >> greenShift),
                        static_cast<std::uint8_t>((pixel & image->blue_mask) >> blueShift));
  };
  Framebuffer frame{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      std::uint8_t index = indexAt(x * scale, y * scale);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          if (indexAt(x * scale + dx, y * scale + dy) != index) index = 255;
      frame[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = index;
    }
  }
  XDestroyImage(image);
  return frame;
}

std::optional<Framebuffer> VirtualDisplay::CaptureSampled(unsigned long window, int left_px,
                                                          int top_px, int width_px, int height_px) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection_, window, &attributes) == 0) return std::nullopt;
  if (left_px < 0 || top_px < 0 || width_px <= 0 || height_px <= 0 ||
      attributes.width < left_px + width_px || attributes.height < top_px + height_px)
    return std::nullopt;
  XImage* image = XGetImage(connection_, window, left_px, top_px, static_cast<unsigned>(width_px),
                            static_cast<unsigned>(height_px), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const int redShift = MaskShift(image->red_mask), greenShift = MaskShift(image->green_mask),
            blueShift = MaskShift(image->blue_mask);
  Framebuffer frame{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const unsigned long pixel =
          XGetPixel(image, static_cast<int>((x + 0.5) * width_px / kScreenWidth),
                    static_cast<int>((y + 0.5) * height_px / kScreenHeight));
      frame[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
          PaletteIndex(static_cast<std::uint8_t>((pixel & image->red_mask) >> redShift),
                       static_cast<std::uint8_t>((pixel & image->green_mask) >> greenShift),
                       static_cast<std::uint8_t>((pixel & image->blue_mask) >> blueShift));
    }
  }
  XDestroyImage(image);
  return frame;
}

void VirtualDisplay::Resize(unsigned long window, int width_px, int height_px) {
  XResizeWindow(connection_, window, static_cast<unsigned>(width_px),
                static_cast<unsigned>(height_px));
  XSync(connection_, False);
}

void VirtualDisplay::Click(unsigned long window, int x_px, int y_px) {
  ChildProcess::Options options;
  options.environment["DISPLAY"] = name_;
  EXPECT_EQ(RunToEnd({"xdotool", "mousemove", "--window", std::to_string(window),
                      std::to_string(x_px), std::to_string(y_px), "click", "1"},
                     options, 60),
            0);
}

void VirtualDisplay::PressKey(const std::string& name) {
  ChildProcess::Options options;
  options.environment["DISPLAY"] = name_;
  EXPECT_EQ(RunToEnd({"xdotool", "key", name}, options, 60), 0);
}

std::string VirtualDisplay::Title(unsigned long window) {
  char* name = nullptr;
  if (XFetchName(connection_, window, &name) == 0 || name == nullptr) return "";
  std::string title = name;
  XFree(name);
  return title;
}

void VirtualDisplay::RequestClose(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection_, window, False, NoEventMask, &event);
  XSync(connection_, False);
}

}  // namespace ebsim::window
