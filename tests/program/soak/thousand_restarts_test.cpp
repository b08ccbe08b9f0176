// A thousand help restarts in one session of one process, headless, with the
// real console running the help command and the soak's stand-in pager. Each
// restart must leave nothing behind: the open descriptors, the child
// processes and the heap at the start of each help command stay where they
// were after the warm-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/start_up.h"
#include "core/simulation/simulator.h"
#include "frontends/headless/headless_platform.h"
#include "program/soak/soak_support.h"

namespace ebsim {
namespace {

constexpr int kRestarts = 1000;
constexpr int kWarmUpRestarts = 50;
// The heap between two restarts holds the same things; what moves is what the
// allocator and the sanitizer's bookkeeping keep aside. 64 KiB over 950
// restarts is under 70 bytes a restart: a leak of one small block each time
// (a string, a descriptor's buffer) shows.
constexpr std::size_t kHeapSlackBytes = std::size_t{64} * 1024;

struct Sample {
  std::size_t descriptors, children, heap;
};

// The headless platform, sampling the process as each help command begins.
class SamplingPlatform final : public HeadlessPlatform {
 public:
  SamplingPlatform(std::vector<std::string> keys, std::size_t commands)
      : HeadlessPlatform(std::move(keys)) {
    samples_.reserve(commands);  // so that the samples do not grow the heap themselves
  }
  void RunShellCommand(const std::string& command, Graphics& graphics) override {
    samples_.push_back({soak::OpenDescriptors(), soak::ChildProcesses(), soak::HeapInUse()});
    HeadlessPlatform::RunShellCommand(command, graphics);
  }
  [[nodiscard]] const std::vector<Sample>& samples() const { return samples_; }

 private:
  std::vector<Sample> samples_;
};

TEST(ThousandRestarts, LeaveDescriptorsChildrenAndHeapFlat) {
  const soak::SoakEnvironment environment;
  std::vector<std::string> keys;
  for (int k = 0; k < kRestarts; ++k) {
    keys.push_back("a");
    keys.push_back(k % 2 == 0 ? "x" : "1");  // the key after the help is no command
  }
  keys.push_back("3");
  keys.push_back("s");
  const auto sim = std::make_unique<Simulator>();
  auto platform = std::make_unique<SamplingPlatform>(keys, kRestarts);
  sim->AttachPlatform(*platform);
  ASSERT_NO_THROW(StartUp(*sim)) << "the session must end at its exit key";
  EXPECT_EQ(platform->keysWaiting(), 0u);

  const std::vector<Sample>& samples = platform->samples();
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(kRestarts));
  const Sample& warm = samples[kWarmUpRestarts];
  std::size_t mostDescriptors = 0, mostChildren = 0, mostHeap = 0;
  for (std::size_t k = kWarmUpRestarts; k < samples.size(); ++k) {
    mostDescriptors = std::max(mostDescriptors, samples[k].descriptors);
    mostChildren = std::max(mostChildren, samples[k].children);
    mostHeap = std::max(mostHeap, samples[k].heap);
  }
  const Sample& last = samples.back();
  std::cout << "after the warm-up: " << warm.descriptors << " descriptors, " << warm.children
            << " children, heap " << warm.heap
            << " bytes; at the last restart: " << last.descriptors << ", " << last.children << ", "
            << last.heap << " bytes; most heap " << mostHeap << " bytes\n";
  EXPECT_EQ(mostDescriptors, warm.descriptors) << "descriptors left open by a restart";
  EXPECT_EQ(mostChildren, 0u) << "a help command left a process behind";
  EXPECT_LE(last.heap, warm.heap + kHeapSlackBytes)
      << "the heap grew from " << warm.heap << " to " << last.heap << " bytes";
  EXPECT_EQ(soak::ChildProcesses(), 0u);
}

}  // namespace
}  // namespace ebsim
