#include "frontends/window/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace ebsim {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Xlib keeps one error handler for the process; these mirror it.
ErrorHandler previousHandler = nullptr;
int guards = 0;

int PassOverStaleWindowSends(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

StaleWindowSendsIgnored::StaleWindowSendsIgnored() {
  if (guards++ == 0) previousHandler = XSetErrorHandler(&PassOverStaleWindowSends);
}

StaleWindowSendsIgnored::~StaleWindowSendsIgnored() {
  if (--guards == 0) {
    XSetErrorHandler(previousHandler);
    previousHandler = nullptr;
  }
}

}  // namespace ebsim
