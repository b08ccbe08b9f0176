// The start of the program as a whole process, as a shell or a script starts
// it: spawned, its libraries loaded, its work done and its end waited for.
// The headless session with no keys reads the data and ends; --version reads
// nothing. Both write to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the built program with `args` to its end; false when it did not end
// with status 0.
[[nodiscard]] bool RunProgram(const std::vector<std::string>& args) {
  std::vector<std::string> texts = {EBSIM_PROGRAM};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    if (!RunProgram(args)) {
      state.SkipWithError("the program did not end with status 0");
      return;
    }
  }
}

void BM_StartHeadlessWithoutKeys(benchmark::State& state) {
  Measure(state, {"--headless", "-C", EBSIM_SOURCE_DIR "/data", "--keys", ""});
}
BENCHMARK(BM_StartHeadlessWithoutKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartForTheVersion(benchmark::State& state) { Measure(state, {"--version"}); }
BENCHMARK(BM_StartForTheVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
