#include "frontends/headless/headless_platform.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "app/typed_key.h"
#include "core/numbers/float_text.h"
#include "core/simulation/fit_text.h"
#if EBSIM_CONSOLE
#include "services/console/shell_console.h"
#else
#include "app/text_pager.h"
#include "services/console/console_font.h"
#endif
#include "core/program_error.h"
#include "services/stop_signal.h"

namespace ebsim {
std::string ToneLogLine(const ToneRequest& tone) {
  return "tone " + ShortestFloatText(tone.frequency_hz) + " " +
         ShortestFloatText(tone.duration_ticks);
}

std::string HeardPartLogLine(const HeardPart& part) {
  switch (part.kind) {
    case HeardPart::Kind::kRun:
      return "hear run " + std::to_string(part.run);
    case HeardPart::Kind::kObservations:
      return "hear observations " + part.name;
    case HeardPart::Kind::kModel:
      return "hear model " + std::to_string(part.run);
  }
  return "hear";
}

std::string ShellLogLine(const std::string& command) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string line = "shell ";
  for (const char c : command) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      line += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f) {
      line += "\\x";
      line += kHexDigits[byte >> 4];
      line += kHexDigits[byte & 15];
    } else {
      line += c;
    }
  }
  return line;
}

HeadlessPlatform::HeadlessPlatform(std::vector<std::string> keys, const std::string& logPath)
    : keys_(std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end())) {
  if (logPath.empty()) return;
  logFile_ = std::make_unique<OutputFile>(logPath, "the log");
}

void HeadlessPlatform::CommitLog() {
  if (logFile_) logFile_->Commit();
}

std::optional<std::string> HeadlessPlatform::TakeKey() {
  ThrowIfStopSignalled();
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string HeadlessPlatform::PollKey() { return TakeKey().value_or(""); }

void HeadlessPlatform::Idle() {
  ThrowIfStopSignalled();
  // Nothing can arrive later: with the queue empty the session is over.
  if (keys_.empty()) throw ScriptEnded{};
}

char HeadlessPlatform::ReadKey() {
  // Nothing can arrive later: with no typed key left the session is over.
  return ReadTypedKey([this] { return TakeKey(); }, [] { throw ScriptEnded{}; });
}

void HeadlessPlatform::PlayTone(const ToneRequest& tone) {
  hearing_ = false;
  tones_.push_back(tone);
  Log(ToneLogLine(tone));
}

void HeadlessPlatform::Hear(const Hearing& hearing) {
  hearing_ = hearing.kind == Hearing::Kind::kPlay;
  switch (hearing.kind) {
    case Hearing::Kind::kPlay:
      for (const HeardPart& part : hearing.parts) {
        Log(HeardPartLogLine(part));
        for (const ToneRequest& tone : part.tones) {
          tones_.push_back(tone);
          Log(ToneLogLine(tone));
        }
      }
      break;
    case Hearing::Kind::kStop:
      Log("hear stopped");
      break;
    case Hearing::Kind::kNoCurve:
      Log("hear none");
      break;
  }
}

void HeadlessPlatform::RunShellCommand(const std::string& command, Graphics& graphics) {
  Log(ShellLogLine(command));
  RunCommandInConsole(command, graphics);
}

#if !EBSIM_CONSOLE
void HeadlessPlatform::RunCommandInConsole(const std::string& command, Graphics& graphics) {
  // Without the console the one command the program gives, the help viewer's
  // pager, is run by the built-in pager, which draws what the console's pager
  // would; the script's keys turn its pages.
  static const BitmapFont font = LoadConsoleFont();
  PageInsteadOfCommand(command, font, graphics, PagerHost{[this] { return ReadKey(); }},
                       "this build has no shell console to run the command: " + command);
}
#else
void HeadlessPlatform::RunCommandInConsole(const std::string& command, Graphics& graphics) {
  // Scripted keys go to the command one at a time and only while it waits for
  // input, as a person would type them; a script used up while the command
  // waits ends the session. Keys it never read go back to the head of the queue.
  class ScriptFeed : public ConsoleHost {
   public:
    explicit ScriptFeed(std::deque<std::string>& queue) : queue_(queue) {}
    std::string NextKey(const std::function<bool()>& commandWaits) override {
      ThrowIfStopSignalled();
      if (!commandWaits()) return "";
      std::optional<std::string> key = TakeTypedKey([this] { return TakeOldest(); });
      if (!key) throw ScriptEnded{};
      return std::move(*key);
    }
    void ReturnKeys(const std::vector<std::string>& unread) override {
      queue_.insert(queue_.begin(), unread.begin(), unread.end());
    }
    void Present() override {}

   private:
    [[nodiscard]] std::optional<std::string> TakeOldest() {
      if (queue_.empty()) return std::nullopt;
      std::string key = std::move(queue_.front());
      queue_.pop_front();
      return key;
    }

    std::deque<std::string>& queue_;
  };
  ScriptFeed feed(keys_);
  RunConsoleCommand(command, graphics, feed);
}
#endif

void HeadlessPlatform::StepDone(long long /*step*/, long long /*steps*/) { ThrowIfStopSignalled(); }

void HeadlessPlatform::Present() {}

void HeadlessPlatform::RestoreDisplay() {}

void HeadlessPlatform::RunFitted(const RunFit& fit) {
  // A run that gives no fit (a period of 0 or less folds nothing) says so,
  // as the title does, instead of a "nan" that reads like a number.
  if (std::isnan(fit.rms)) {
    Log("fit " + std::to_string(fit.run) + " none " + std::to_string(fit.points));
    return;
  }
  Log(FitLogLine(fit));
}

void HeadlessPlatform::FitEnded(const std::string& logLine, const std::string& /*summary*/) {
  if (!logLine.empty()) Log(logLine);
}

void HeadlessPlatform::Log(const std::string& line) {
  logLines_.push_back(line);
  if (!logFile_) return;
  logFile_->Write(line + "\n");
  // Flushed line by line, so that a reader at a FIFO sees each call as it
  // happens and a full disk is found at the line that does not fit.
  errno = 0;
  if (std::fflush(logFile_->stream()) != 0) {
    const int error = errno;
    logFile_->Abandon();
    throw logFile_->Error(error);
  }
}

}  // namespace ebsim
