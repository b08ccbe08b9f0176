#include "services/stop_signal.h"

#include <signal.h>

#include <csignal>

#include "core/program_error.h"

namespace ebsim {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal handler can reach nothing but a global: this is the one place
// where the program keeps state outside its Simulator, and it is written
// only by the handler.
volatile std::sig_atomic_t receivedSignal = 0;

void NoteStopSignal(int signal) {
  if (receivedSignal != 0) {
    // Asked twice: the program does not wait for the session to unwind.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  receivedSignal = signal;
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = &NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted, so that no read of a data file fails with EINTR; the waits
  // that are not restarted (poll) come back and look at the note.
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) (void)sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int StopSignalReceived() { return static_cast<int>(receivedSignal); }

void ThrowIfStopSignalled() {
  const int signal = StopSignalReceived();
  if (signal != 0) throw StopSignalled{signal};
}

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

}  // namespace ebsim
