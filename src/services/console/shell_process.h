#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace ebsim {

// The program that runs command lines: the value of COMSPEC with its leading
// blanks dropped when that leaves anything, otherwise /bin/sh (COMSPEC is
// normally unset on a POSIX system). A name without a slash is looked up in
// PATH; one that is not found stays as it is and fails to start.
[[nodiscard]] std::string CommandInterpreter(const char* comspec);

// The environment of the command: the program's own, with TERM naming the
// emulated terminal, without LINES and COLUMNS (which would override the
// terminal size), with SHELL, VISUAL and EDITOR naming a program that refuses
// (a pager's shell escape and editor start nothing), LESSSECURE set and, when
// no locale is set at all, with a UTF-8 character type so that the command
// writes what the terminal decodes.
[[nodiscard]] std::vector<std::string> CommandEnvironment(
    const std::vector<std::string>& inherited);

// The command interpreter running one command line (`interpreter -c command`)
// in a new session on a pseudo-terminal of rows x columns. The object keeps
// both ends of the terminal so that it can tell what input is still unread.
// Destroying it while the interpreter runs hangs up the interpreter's process
// group and reaps it, so an abandoned command leaves no process behind.
class ShellProcess {
 public:
  // Raises ProgramError 53 when the interpreter's file cannot be run and 7
  // when there are not the resources (memory, processes, descriptors) to start it.
  ShellProcess(const std::string& interpreter, const std::string& command, int rows, int columns);
  ~ShellProcess();
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  // The controlling side of the terminal: the command's output is read from
  // it and its input written to it. Non-blocking.
  [[nodiscard]] int terminal() const { return master_; }
  // True once the interpreter has ended (it is then reaped).
  [[nodiscard]] bool Ended();
  // True when no input waits for a reader (a line still being edited in
  // the terminal does not count until it is ended).
  [[nodiscard]] bool InputTaken() const;
  // After the end: the bytes written as input that no process has read, a
  // line being edited included.
  [[nodiscard]] std::size_t UnreadInputAtEnd();
  // True when the terminal's foreground processes all sleep and one of them
  // sleeps waiting for input (in read, poll, select): the command waits for a
  // key rather than working or pausing.
  [[nodiscard]] bool ForegroundAwaitsInput() const;
  // After the end: lets go of the command's side of the terminal, so that
  // reading the controlling side reports the end once the output is drained.
  void ReleaseCommandSide();

 private:
  void HangUp();

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace ebsim
