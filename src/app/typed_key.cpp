/*
 * Filters a key queue down to typed keys; the blocking read drains it before each wait, and can
 * index character 0 because empty texts never pass.
 */
#include "app/typed_key.h"

#include "core/panel/click_text.h"

namespace ebsim {

std::optional<std::string> TakeTypedKey(const TakeWaitingKey& take) {
  for (std::optional<std::string> key = take(); key; key = take())
    if (!key->empty() && !IsClickText(*key)) return key;
  return std::nullopt;
}

char ReadTypedKey(const TakeWaitingKey& take, const std::function<void()>& wait) {
  for (;;) {
    if (const std::optional<std::string> key = TakeTypedKey(take)) return (*key)[0];
    wait();
  }
}

}  // namespace ebsim
