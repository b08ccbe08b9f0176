#include "app/typed_key.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/panel/click_text.h"

namespace ebsim {
namespace {

const std::string kClick = ClickText({100, 200});
const std::string kExtended = std::string{'\0', 'H'};

// A key queue as a front end keeps it; `taken` counts the keys handed out.
struct Queue {
  explicit Queue(const std::vector<std::string>& waiting) : keys(waiting.begin(), waiting.end()) {}

  std::deque<std::string> keys;
  int taken = 0;

  [[nodiscard]] TakeWaitingKey Take() {
    return [this]() -> std::optional<std::string> {
      if (keys.empty()) return std::nullopt;
      ++taken;
      std::string key = keys.front();
      keys.pop_front();
      return key;
    };
  }
};

TEST(TakeTypedKey, GivesTheOldestTypedKeyAndDropsTheClicksBeforeIt) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::optional<std::string> typed;
    std::size_t left;  // keys still waiting afterwards
  };
  const Case cases[] = {
      {"nothing waits", {}, std::nullopt, 0},
      {"a key alone", {"a"}, "a", 0},
      {"the oldest key, the rest stays", {"a", "b"}, "a", 1},
      {"clicks before it are dropped", {kClick, kClick, "\r"}, "\r", 0},
      {"a click after it stays", {"x", kClick}, "x", 1},
      {"nothing typed before it is dropped", {"", kClick, ""}, std::nullopt, 0},
      {"an extended key is one key", {kClick, kExtended, "a"}, kExtended, 1},
      {"a byte 0 alone is no click", {std::string(1, '\0')}, std::string(1, '\0'), 0},
  };
  for (const Case& c : cases) {
    Queue queue(c.keys);
    EXPECT_EQ(TakeTypedKey(queue.Take()), c.typed) << c.what;
    EXPECT_EQ(queue.keys.size(), c.left) << c.what;
  }
}

TEST(ReadTypedKey, WaitsWhileNoTypedKeyWaitsAndGivesTheFirstCharacter) {
  Queue queue({kClick, ""});
  std::vector<std::size_t> waitingAtWait;
  // Each wait brings more keys: first only a click, then the key.
  const std::vector<std::vector<std::string>> arrivals = {{kClick}, {kExtended, "z"}};
  const char key = ReadTypedKey(queue.Take(), [&] {
    waitingAtWait.push_back(queue.keys.size());
    ASSERT_LT(waitingAtWait.size(), arrivals.size() + 1);
    for (const std::string& k : arrivals[waitingAtWait.size() - 1]) queue.keys.push_back(k);
  });
  EXPECT_EQ(key, '\0');  // the extended key's code 0
  // Every wait came with the queue used up; the key behind stays.
  EXPECT_EQ(waitingAtWait, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(queue.keys, std::deque<std::string>{"z"});
  EXPECT_EQ(queue.taken, 4);
}

TEST(ReadTypedKey, WaitsForNothingWhenAKeyWaitsAndEndsWithAThrowingWait) {
  Queue queue({kClick, "q"});
  EXPECT_EQ(ReadTypedKey(queue.Take(), [] { FAIL() << "waited"; }), 'q');

  struct Ended {};
  queue.keys = {kClick};
  EXPECT_THROW((void)ReadTypedKey(queue.Take(), [] { throw Ended{}; }), Ended);
  EXPECT_TRUE(queue.keys.empty());  // the click was dropped before the end
}

}  // namespace
}  // namespace ebsim
