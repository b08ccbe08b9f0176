#pragma once

namespace ebsim {

// SDL wakes a waiting event loop by sending an event to the window over a
// second connection to the X server. When the window is destroyed at the end
// just then, the server may take the destroy first and answer the send with
// BadWindow, and Xlib's default handler ends the whole program with status 1
// instead of the program's own ending. While a guard lives, that one error
// (a send to a window that is gone) is passed over; every other X error goes
// to the handler that was there before. The handler is the process's, so the
// guards nest: the last one to go puts the earlier handler back. Harmless
// where the window does not run on X11: no X error comes there.
class StaleWindowSendsIgnored {
 public:
  StaleWindowSendsIgnored();
  ~StaleWindowSendsIgnored();
  StaleWindowSendsIgnored(const StaleWindowSendsIgnored&) = delete;
  StaleWindowSendsIgnored& operator=(const StaleWindowSendsIgnored&) = delete;
};

}  // namespace ebsim
