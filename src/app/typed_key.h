#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ebsim {

// Takes the oldest key text waiting in a front end's key queue (a key text,
// a click text, or "" for a press that types nothing, such as a tap off the
// window's surface): nullopt when none waits. Never blocks.
using TakeWaitingKey = std::function<std::optional<std::string>()>;

// The oldest waiting key that types something, for an entry field or the
// help, where a click does nothing: every click text and every "" before it
// is taken from the queue and dropped. nullopt when the queue runs out first
// (what was dropped stays dropped). The same in every front end.
[[nodiscard]] std::optional<std::string> TakeTypedKey(const TakeWaitingKey& take);

// Waits for a typed key as Platform::ReadKey does and gives its first
// character (code 0 for an extended key): the oldest typed key taken by
// TakeTypedKey; while none waits, `wait` shows the surface and waits until
// more keys may have come (or throws when none can come: a script used up,
// a closed window), and the queue is looked at again.
[[nodiscard]] char ReadTypedKey(const TakeWaitingKey& take, const std::function<void()>& wait);

}  // namespace ebsim
