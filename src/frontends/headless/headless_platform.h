#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "services/output_file.h"

namespace ebsim {

// The platform without a window: keys come from a script, tones and shell
// commands are recorded (and written to a log file when one is named), and
// nothing is paced or shown. When the script is used up, the first call that
// would wait for a key (Idle, ReadKey) throws ScriptEnded. After a stop signal
// (see CatchStopSignals) the next key or step throws StopSignalled.
class HeadlessPlatform : public Platform {
 public:
  // `keys` are key texts as ParseKeyScript gives them. A non-empty `logPath`
  // is opened now, whole or absent as an OutputFile: ProgramError 76 when that
  // is not possible, and later when a line cannot be written.
  explicit HeadlessPlatform(std::vector<std::string> keys, const std::string& logPath = "");

  // Puts the log in place under its name (ProgramError 76 when that fails);
  // without it the log's path keeps what it held before. Nothing happens
  // without a log.
  void CommitLog();

  std::string PollKey() override;
  void Idle() override;
  char ReadKey() override;
  void PlayTone(const ToneRequest& tone) override;
  void RunShellCommand(const std::string& command, Graphics& graphics) override;
  void StepDone(long long step, long long steps) override;
  void Present() override;
  void RestoreDisplay() override;
  // Logs "fit RUN RMS POINTS", the RMS in 4 significant digits.
  void RunFitted(const RunFit& fit) override;
  void AnalysisLogged(const std::string& line) override { Log(line); }
  void FitEnded(const std::string& logLine, const std::string& summary) override;
  // Logs at once what is heard: a line for each part ("hear run RUN", "hear
  // observations NAME", "hear model RUN") followed by its tones as PlayTone
  // logs them; "hear stopped"; "hear none" when there is no light curve. With
  // no clock, a light curve sounds until it is stopped or a tone is played.
  void Hear(const Hearing& hearing) override;
  bool HearingPlays() override { return hearing_; }

  // Every tone the platform was handed, silences included, in order.
  [[nodiscard]] const std::vector<ToneRequest>& tones() const { return tones_; }
  // The lines written to the log (kept even when no log file is named).
  [[nodiscard]] const std::vector<std::string>& logLines() const { return logLines_; }
  [[nodiscard]] std::size_t keysWaiting() const { return keys_.size(); }

 private:
  // The oldest scripted key, if any is left.
  [[nodiscard]] std::optional<std::string> TakeKey();
  void Log(const std::string& line);
  // Runs the command line for the user; the log line is already written.
  void RunCommandInConsole(const std::string& command, Graphics& graphics);

  std::deque<std::string> keys_;
  std::vector<ToneRequest> tones_;
  std::vector<std::string> logLines_;
  std::unique_ptr<OutputFile> logFile_;
  bool hearing_ = false;
};

// The log's text of a tone request: "tone FREQUENCY DURATION", both numbers as
// requested, in their shortest form that reads back as the same float
// ("tone 1000 0.8").
[[nodiscard]] std::string ToneLogLine(const ToneRequest& tone);

// The log's line that starts a part of a light curve heard: "hear run 3",
// "hear observations CM Dra", "hear model 3".
[[nodiscard]] std::string HeardPartLogLine(const HeardPart& part);

// The log's text of a shell command: "shell COMMAND", with control bytes and
// the backslash written as in a key script (\xHH, \\) so that one call stays
// one line.
[[nodiscard]] std::string ShellLogLine(const std::string& command);

}  // namespace ebsim
