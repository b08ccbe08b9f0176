#include "frontends/window/x11_window_manager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace ebsim {
namespace {

// The values of a 32-bit property of `owner` of type `type`; none when the
// property is missing or of another type.
[[nodiscard]] std::vector<unsigned long> PropertyValues(Display* display, Window owner,
                                                        Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // At most 4096 values, far more than any window manager names.
  if (XGetWindowProperty(display, owner, property, 0, 4096, False, type, &actualType, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && actualType == type && format == 32) {
    // Xlib hands 32-bit values over as longs.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

// The window the manager names as its own, when it names it on the root and
// on that window alike (a manager that ended leaves the root's property
// behind, naming a window that is gone or another's).
[[nodiscard]] std::optional<Window> ManagerWindow(Display* display, Window root) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const std::vector<unsigned long> named = PropertyValues(display, root, check, XA_WINDOW);
  if (named.size() != 1) return std::nullopt;
  // The window may be gone: its error must not end the program.
  XSync(display, False);
  static bool failed = false;
  failed = false;
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) {
    failed = true;
    return 0;
  });
  const std::vector<unsigned long> again = PropertyValues(display, named[0], check, XA_WINDOW);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (failed || again.size() != 1 || again[0] != named[0]) return std::nullopt;
  return named[0];
}

}  // namespace

bool WindowManagerMakesFullScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return true;
  if (info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Window root = DefaultRootWindow(display);
  if (!ManagerWindow(display, root)) return false;
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  for (const unsigned long atom : PropertyValues(display, root, supported, XA_ATOM))
    if (atom == fullScreen) return true;
  return false;
}

}  // namespace ebsim
