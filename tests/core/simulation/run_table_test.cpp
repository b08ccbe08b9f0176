#include "core/simulation/run_table.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace ebsim {
namespace {

TEST(TableNumber, ReadsBackAsTheSameFloat) {
  const float values[] = {0.0f,
                          1.0f,
                          0.1f,
                          -2.5e-7f,
                          3.14159274f,
                          6.2831850f,
                          1e30f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          0.99998766f};
  for (const float value : values) {
    const std::string text = TableNumber(value);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
  }
  EXPECT_EQ(TableNumber(0.1f), "0.1");
}

TEST(TableNumber, WritesTheShorterOfThePlainAndTheExponentForm) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.1f, "0.1"},
               {1.5f, "1.5"},
               {3.14159274f, "3.1415927"},
               {100000.0f, "1e+05"},
               {1234567.0f, "1234567"},
               {123456792.0f, "123456792"},
               {16777216.0f, "16777216"},
               {0.00012f, "0.00012"},
               {0.0001f, "1e-04"},
               {1e-7f, "1e-07"},
               {-2.5e-7f, "-2.5e-07"},
               {-0.0f, "-0"}};
  for (const auto& each : cases) EXPECT_EQ(TableNumber(each.value), each.text);
}

#if defined(__cpp_lib_to_chars) && !defined(__EMSCRIPTEN__)
TEST(TableNumber, WritesWhatTheShortestToCharsWrites) {
  // Bit patterns spread over every exponent, both signs.
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 40009) {
    const auto pattern = static_cast<std::uint32_t>(bits);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    if (!std::isfinite(value)) continue;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    ASSERT_EQ(TableNumber(value), std::string(buffer, result.ptr)) << pattern;
  }
}
#endif

TEST(TableNumber, WritesTheValuesThatAreNoNumbersAsWords) {
  EXPECT_EQ(TableNumber(std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(TableNumber(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(TableNumber(-std::numeric_limits<float>::infinity()), "-inf");
}

class RecordingSink : public TableSink {
 public:
  void Write(std::string_view text) override { pending += text; }
  void Flush() override {
    flushed += pending;
    pending.clear();
    ++flushes;
  }
  std::string pending, flushed;
  int flushes = 0;
};

TEST(RunTable, CountsRunsAndStepsFromOneAndFlushesAtEachRunsEnd) {
  RecordingSink sink;
  RunTable table(sink);
  table.Start();
  EXPECT_EQ(sink.flushed, "run,colour,step,t,nu,separation,light,x,y\n");
  table.RunStarted(2);
  table.StepDrawn(0, {0, 0, 1, 2, 1, 0});
  table.StepDrawn(1, {0.5f, 1.25f, 0.75f, 1.5f, -0.5f, 0.25f});
  EXPECT_EQ(sink.pending, "1,2,1,0,0,1,2,1,0\n1,2,2,1.25,0.5,0.75,1.5,-0.5,0.25\n");
  table.RunEnded();
  EXPECT_EQ(sink.pending, "");
  table.RunStarted(14);  // a run without steps still counts
  table.RunEnded();
  table.RunStarted(0);
  table.StepDrawn(0, {0, 0, 1, 2, 1, 0});
  table.RunEnded();
  EXPECT_EQ(table.runs(), 3);
  EXPECT_NE(sink.flushed.find("\n3,0,1,"), std::string::npos) << sink.flushed;
  EXPECT_EQ(sink.flushes, 4);
}

// The same runs told to a RunTable and to a KeptRunTable: a run cut short
// (no end), a run without steps, and a run still drawing when the kept table
// is written, which it leaves out as the other has not flushed it yet.
TEST(KeptRunTable, WritesWhatARunTableHasFlushed) {
  RecordingSink streamed;
  RunTable table(streamed);
  KeptRunTable kept;
  table.Start();
  const auto check = [&](const char* when) {
    RecordingSink written;
    kept.WriteTo(written);
    EXPECT_EQ(written.flushed, streamed.flushed) << when;
    EXPECT_EQ(written.pending, "") << when;
  };
  check("before any run");
  const auto start = [&](int colour) {
    table.RunStarted(colour);
    kept.RunStarted(colour);
  };
  const auto step = [&](long long at, const StepValues& values) {
    table.StepDrawn(at, values);
    kept.StepDrawn(at, values);
  };
  const auto end = [&] {
    table.RunEnded();
    kept.RunEnded();
  };
  start(2);
  step(0, {0, 0, 1, 2, 1, 0});
  step(1, {0.5f, 1.25f, 0.75f, 1.5f, -0.5f, std::numeric_limits<float>::quiet_NaN()});
  check("a run drawing");
  end();
  check("a run ended");
  start(4);
  step(0, {1e-7f, 3, 2, 1, 0, -0.0f});  // cut short: no end
  start(14);
  end();
  start(1);
  step(0, {2, 1, 0.5f, 0.25f, 0.125f, 1e30f});
  step(1, {3, 2, 1, 0.5f, 0.25f, -1e-30f});
  end();
  check("after a run cut short and one without steps");
  start(9);
  step(0, {1, 1, 1, 1, 1, 1});
  check("the next run drawing");
  EXPECT_EQ(kept.runs(), table.runs());
}

}  // namespace
}  // namespace ebsim
