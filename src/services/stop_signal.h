#pragma once

namespace ebsim {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a session cleanly instead of
// killing the program: the handler only notes the signal, and the platforms
// look at the note between steps and at every key (ThrowIfStopSignalled), so
// that the session unwinds like any other ending. A second signal while the
// first is still being handled ends the program at once, as by default.
//
// Also ignores SIGPIPE and SIGXFSZ, so that a closed pipe or a file-size
// limit is a failing write, reported with the file's name, instead of an
// unexplained death. A child started later puts every signal back to its
// default itself.
void CatchStopSignals();

// The stop signal received since CatchStopSignals, or 0.
[[nodiscard]] int StopSignalReceived();

// A module of the program (the window) has a copy of this file of its own,
// whose handler is never installed: it asks the program's StopSignalReceived.
void TakeStopSignalsFrom(int (*received)());

// Throws StopSignalled when a stop signal was received.
void ThrowIfStopSignalled();

// "SIGINT", "SIGTERM", ... for a stop signal; "a signal" for any other.
[[nodiscard]] const char* StopSignalName(int signal);

}  // namespace ebsim
