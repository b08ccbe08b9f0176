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
// In a module: the program's StopSignalReceived.
int (*program)() = nullptr;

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
  // Not restarted: a wait that may last (a FIFO without its reader, a key
  // script from a pipe, poll) comes back with EINTR and looks at the note,
  // so that the first signal ends the session. Reads of files are not
  // interrupted, and the reads of pipes go round again when no stop is noted.
  action.sa_flags = 0;
  for (const int signal : kStopSignals) (void)sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int StopSignalReceived() {
  return program != nullptr ? program() : static_cast<int>(receivedSignal);
}

void TakeStopSignalsFrom(int (*received)()) { program = received; }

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
