#pragma once

#include <string>
#include <vector>

#include "core/raster/graphics.h"

namespace ebsim {

// A tone the layer accepted (see PlayTone in core/tone.h, which applies the
// rules and raises error 5 before a platform ever sees a bad request).
struct ToneRequest {
  float frequency_hz = 0;      // as requested
  float duration_ticks = 0;    // as requested; one tick is 65536 / 1193182 s
  bool silence = false;        // duration 0: stop the sounding tone, drop the queue
  int divisor = 0;             // 1193182 / frequency, rounded down; pitch = 1193182 / divisor
  long long length_32nds = 0;  // duration in 1/32 ticks, at least 1
};

// A light curve heard as tones (the listen key), a part after another: a run's
// curve, or the observations and then the model of the last run.
struct HeardPart {
  enum class Kind { kRun, kObservations, kModel };
  Kind kind = Kind::kRun;
  long long run = 0;               // kRun, kModel: the run's number
  std::string name;                // kObservations: their name ("CM Dra")
  std::vector<ToneRequest> tones;  // in order, each as MakeToneRequest makes it
};

// What the listen key asks of the platform: play the parts one after the
// other (in place of any light curve still sounding), stop the one that
// sounds, or tell that there is no light curve to hear.
struct Hearing {
  enum class Kind { kPlay, kStop, kNoCurve };
  Kind kind = Kind::kPlay;
  std::vector<HeardPart> parts;  // kPlay only
};

// How well a run fits the observations: the root-mean-square of (observed
// light - model light) over `points` observed points, divided by l1 + l2 (NaN
// when the run gives no fit), for the run numbered `run` of the program.
struct RunFit {
  long long run = 0;
  double rms = 0;
  long long points = 0;
  std::string name;  // the observations' name: "CM Dra"
  // How the window's title and the page tell it, in the program's language
  // (RunFitText).
  std::string told;
};

// What the core needs of the machine it runs on. Three implementations, the
// front ends: the SDL window (frontends/window), the headless one
// (frontends/headless) and the page (frontends/web). The core never includes
// any of them; the program picks the window or the headless one, the page is
// a program of its own.
//
// Every call may throw WindowClosed (the user closed the window) or, headless,
// ScriptEnded (the key script is used up); both unwind to main as a normal end.
class Platform {
 public:
  virtual ~Platform() = default;

  // The oldest waiting key text (1 or 2 characters; an extended key is code 0
  // followed by its scan code), or "" at once when none waits. Never blocks.
  virtual std::string PollKey() = 0;
  // Called by the command loop when PollKey gave "": wait for something to
  // happen (window) or end the script (headless) instead of spinning.
  virtual void Idle() = 0;
  // Waits for a key and returns its first character (code 0 for an extended key).
  virtual char ReadKey() = 0;
  virtual void PlayTone(const ToneRequest& tone) = 0;
  // Runs the command line through the command interpreter; its output is
  // drawn into the surface from graphics.textPosition(); keys go to it.
  virtual void RunShellCommand(const std::string& command, Graphics& graphics) = 0;
  // Step `step` (0-based) of `steps` of a run has been drawn: pace the run and
  // show it. Headless does nothing.
  virtual void StepDone(long long step, long long steps) = 0;
  // Show the surface as it is now.
  virtual void Present() = 0;
  // The end of the program: close the window, wait for queued tones.
  virtual void RestoreDisplay() = 0;
  // A run with observations has ended: tell the person how well it fits
  // (title, page, log). Nothing by default.
  virtual void RunFitted(const RunFit& fit) { static_cast<void>(fit); }
  // A fit of the observations has ended: `logLine` is its line for the log
  // ("fitted RUN ...", "" when it found nothing), `summary` how it ended, for
  // the title and the page. Nothing by default.
  virtual void FitEnded(const std::string& logLine, const std::string& summary) {
    static_cast<void>(logLine);
    static_cast<void>(summary);
  }
  // A line for the log of what the analysis found ("period 1 1.2683900
  // 0.512", "minimum primary 3 1969.5077 0.0001 0.00002", "ephemeris ...").
  // Nothing by default.
  virtual void AnalysisLogged(const std::string& line) { static_cast<void>(line); }
  // An entry field has opened (true) or ended (false); keys read between the
  // two are typed into it. A touch screen shows its keypad meanwhile. Nothing
  // by default.
  virtual void EntryFieldOpen(bool open) { static_cast<void>(open); }

  // The listen key: a light curve played as tones, which sound on while keys
  // are read (the call returns at once), stopped, or none to play; said
  // outside the screen (the title, the page's live region, the log). A tone
  // of PlayTone ends a light curve that sounds. Nothing by default.
  virtual void Hear(const Hearing& hearing) { static_cast<void>(hearing); }
  // Whether the light curve Hear played last still sounds. False by default.
  virtual bool HearingPlays() { return false; }

  // From now on shows `screen`, one of the program's 640 x 480 framebuffers
  // (the runs' screen it was made with, or the observations screen), which
  // must outlive the platform; the next Present or StepDone shows it.
  virtual void ShowScreen(const Framebuffer& screen) { chosenScreen_ = &screen; }
  // Long work (a fit) has drawn its progress: show it and let the machine's
  // own events have their turn (the page gives the browser its thread back),
  // without the pacing of a run.
  virtual void WorkShown() { Present(); }

 protected:
  // The framebuffer to show: the one ShowScreen chose, else `surface`, the
  // runs' screen the platform was made with.
  [[nodiscard]] const Framebuffer& ScreenToShow(const Framebuffer& surface) const {
    return chosenScreen_ != nullptr ? *chosenScreen_ : surface;
  }

 private:
  const Framebuffer* chosenScreen_ = nullptr;
};

}  // namespace ebsim
