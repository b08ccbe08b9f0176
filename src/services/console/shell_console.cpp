#include "services/console/shell_console.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "services/console/console_font.h"
#include "services/console/shell_process.h"
#include "services/console/terminal_keys.h"
#include "services/console/terminal_screen.h"

namespace ebsim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollTimeout_ms = 10;
constexpr int kChunksPerPass = 16;
// How long the output may keep coming after the interpreter has ended (a
// process it left behind may hold the terminal open).
constexpr std::chrono::milliseconds kDrainLimit{500};
// The foreground's process states are read at most this often.
constexpr std::chrono::milliseconds kSleepCheckInterval{50};

// Writes all of `bytes` to the non-blocking terminal, waiting while its input
// buffer is full; gives up when the terminal refuses.
void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd writable{fd, POLLOUT, 0};
      if (poll(&writable, 1, kPollTimeout_ms) < 0 && errno != EINTR) return;
    } else {
      return;
    }
  }
}

enum class ReadResult { kData, kNothing, kClosed };

// Reads what output is there into the screen.
ReadResult ReadOutput(int fd, TerminalScreen& screen) {
  std::array<char, 4096> buffer{};
  const ssize_t got = read(fd, buffer.data(), buffer.size());
  if (got > 0) {
    screen.Feed(buffer.data(), static_cast<std::size_t>(got));
    return ReadResult::kData;
  }
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return ReadResult::kNothing;
  return ReadResult::kClosed;  // end of output (EIO once no one holds the command's side)
}

// Keys given to the command, newest last, with the length of their bytes.
struct KeySent {
  std::string keyText;
  std::size_t byteCount;
};

// The keys whose bytes all lie within the last `unreadBytes` bytes written.
std::vector<std::string> UnreadKeys(const std::vector<KeySent>& sent, std::size_t unreadBytes) {
  std::size_t first = sent.size();
  std::size_t bytes = 0;
  while (first > 0 && bytes + sent[first - 1].byteCount <= unreadBytes) {
    bytes += sent[first - 1].byteCount;
    --first;
  }
  std::vector<std::string> keys;
  for (std::size_t k = first; k < sent.size(); ++k) {
    if (sent[k].byteCount > 0) keys.push_back(sent[k].keyText);
  }
  return keys;
}

// One command from start to end: output to the screen, keys to the command.
class ConsoleSession {
 public:
  ConsoleSession(const std::string& command, Graphics& graphics, ConsoleHost& host,
                 const ConsoleOptions& options)
      : graphics_(graphics),
        host_(host),
        options_(options),
        font_(LoadConsoleFont()),
        screen_(kConsoleRows, kConsoleColumns, graphics.textPosition()),
        process_(options.interpreter, command, kConsoleRows, kConsoleColumns) {}

  void Run() {
    while (!process_.Ended()) {
      WaitForOutput(kPollTimeout_ms);
      ShowChanges(/*final=*/false);
      if (process_.Ended()) break;
      OfferKey();
    }
    const std::vector<std::string> unread = UnreadKeys(sent_, process_.UnreadInputAtEnd());
    process_.ReleaseCommandSide();
    DrainOutput();
    ShowChanges(/*final=*/true);
    graphics_.textPosition() = screen_.cursor();
    host_.ReturnKeys(unread);
  }

 private:
  void WaitForOutput(int timeout_ms) {
    pollfd readable{process_.terminal(), POLLIN, 0};
    if (poll(&readable, 1, timeout_ms) <= 0) return;
    // A bounded batch, so that a command that never stops writing still gets its keys.
    for (int chunk = 0; chunk < kChunksPerPass; ++chunk) {
      if (ReadOutput(process_.terminal(), screen_) != ReadResult::kData) break;
      lastActivity_ = Clock::now();
    }
    WriteAll(process_.terminal(), screen_.TakeReplies());
  }

  // Reads the output left once the interpreter has ended, until the terminal
  // reports its end or the limit passes.
  void DrainOutput() {
    const auto deadline = Clock::now() + kDrainLimit;
    while (Clock::now() < deadline) {
      pollfd readable{process_.terminal(), POLLIN, 0};
      const int ready = poll(&readable, 1, kPollTimeout_ms);
      if (ready < 0 && errno != EINTR) return;
      if (ready <= 0) continue;
      ReadResult result;
      while ((result = ReadOutput(process_.terminal(), screen_)) == ReadResult::kData) {
      }
      if (result == ReadResult::kClosed) return;
    }
  }

  void ShowChanges(bool final) {
    if (screen_.DrawChanges(graphics_, font_)) unshown_ = true;
    if (!unshown_) return;
    const auto now = Clock::now();
    if (!final && now - lastPresent_ < options_.present) return;
    host_.Present();
    unshown_ = false;
    lastPresent_ = now;
  }

  [[nodiscard]] bool CommandWaits() {
    const auto now = Clock::now();
    if (now - lastActivity_ < options_.quiet) return false;
    if (now - lastSleepCheck_ >= kSleepCheckInterval) {
      lastSleepCheck_ = now;
      foregroundSleeps_ = process_.InputTaken() && process_.ForegroundAwaitsInput();
    }
    return foregroundSleeps_;
  }

  void OfferKey() {
    const std::string key = host_.NextKey([this] { return CommandWaits(); });
    if (key.empty()) return;
    const std::string bytes = TerminalBytesOfKey(key);
    WriteAll(process_.terminal(), bytes);
    sent_.push_back(KeySent{key, bytes.size()});
    // The next key waits for the command to have answered this one.
    lastActivity_ = Clock::now();
    lastSleepCheck_ = Clock::time_point{};
    foregroundSleeps_ = false;
  }

  Graphics& graphics_;
  ConsoleHost& host_;
  const ConsoleOptions& options_;
  BitmapFont font_;
  TerminalScreen screen_;
  ShellProcess process_;
  std::vector<KeySent> sent_;
  Clock::time_point lastActivity_ = Clock::now();
  Clock::time_point lastPresent_{};
  Clock::time_point lastSleepCheck_{};
  bool foregroundSleeps_ = false;
  bool unshown_ = false;
};

}  // namespace

ConsoleOptions DefaultConsoleOptions() {
  ConsoleOptions options;
  options.interpreter = CommandInterpreter(std::getenv("COMSPEC"));
  return options;
}

void RunConsoleCommand(const std::string& command, Graphics& graphics, ConsoleHost& host,
                       const ConsoleOptions& options) {
  ConsoleSession session(command, graphics, host, options);
  session.Run();
}

void RunConsoleCommand(const std::string& command, Graphics& graphics, ConsoleHost& host) {
  RunConsoleCommand(command, graphics, host, DefaultConsoleOptions());
}

}  // namespace ebsim
