// The shell console: interpreting and drawing a screenful of text, loading
// the console font, and a whole short command from start to end.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "services/console/console_font.h"
#include "services/console/shell_console.h"
#include "services/console/terminal_screen.h"

namespace ebsim {
namespace {

// 30 lines of 79 characters, as a page of the help.
std::string PageOfText() {
  std::string page;
  for (int line = 0; line < kConsoleRows; ++line) {
    for (int column = 0; column < kConsoleColumns - 1; ++column)
      page += static_cast<char>('!' + (line * 7 + column) % 90);
    page += "\r\n";
  }
  return page;
}

void BM_TerminalScreenFeedAndDrawPage(benchmark::State& state) {
  const BitmapFont font = LoadConsoleFont();
  const std::string page = PageOfText();
  Graphics graphics;
  TerminalScreen screen(kConsoleRows, kConsoleColumns, TextPosition{});
  for (auto _ : state) {
    screen.Feed(page);
    benchmark::DoNotOptimize(screen.DrawChanges(graphics, font));
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                          static_cast<long long>(page.size()));
}
BENCHMARK(BM_TerminalScreenFeedAndDrawPage);

void BM_LoadConsoleFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadConsoleFont().glyphCount());
}
BENCHMARK(BM_LoadConsoleFont);

class SilentHost : public ConsoleHost {
 public:
  std::string NextKey(const std::function<bool()>& /*commandWaits*/) override { return ""; }
  void ReturnKeys(const std::vector<std::string>& /*unread*/) override {}
  void Present() override {}
};

// Start, output, end and reaping of `/bin/sh -c "echo ..."` in the terminal.
void BM_RunShortCommand(benchmark::State& state) {
  Graphics graphics;
  SilentHost host;
  ConsoleOptions options = DefaultConsoleOptions();
  options.interpreter = "/bin/sh";
  for (auto _ : state) {
    graphics.textPosition() = TextPosition{};
    RunConsoleCommand("echo A short help text.", graphics, host, options);
  }
}
BENCHMARK(BM_RunShortCommand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ebsim
