#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>

namespace ebsim {

// Random numbers that are the same with every standard library: the bits of
// mt19937, which the standard fixes, made into uniform and Gaussian values
// here rather than by the library's distributions, whose algorithms differ
// between libstdc++ (native) and libc++ (the page's tests under node), so
// that a test sees the same noise in every build.
class PortableRandom {
 public:
  explicit PortableRandom(std::uint32_t seed) : bits_(seed) {}

  // Uniform in [0, 1), 53 bits.
  double Uniform() {
    const std::uint64_t high = bits_() >> 5, low = bits_() >> 6;
    return (static_cast<double>(high) * 67108864.0 + static_cast<double>(low)) / 9007199254740992.0;
  }
  double Uniform(double from, double to) { return from + (to - from) * Uniform(); }

  // Gaussian of the mean and sigma, by the polar method of Box and Muller.
  double Gauss(double mean, double sigma) {
    if (hasSpare_) {
      hasSpare_ = false;
      return mean + sigma * spare_;
    }
    double u = 0, v = 0, s = 0;
    do {
      u = 2 * Uniform() - 1;
      v = 2 * Uniform() - 1;
      s = u * u + v * v;
    } while (s >= 1 || s == 0);
    const double factor = std::sqrt(-2 * std::log(s) / s);
    spare_ = v * factor;
    hasSpare_ = true;
    return mean + sigma * u * factor;
  }

  // Uniform in 0 to n - 1, for n at least 1.
  std::size_t Below(std::size_t n) {
    const auto k = static_cast<std::size_t>(Uniform() * static_cast<double>(n));
    return k < n ? k : n - 1;
  }

  // The elements in a random order (Fisher and Yates).
  template <typename Container>
  void Shuffle(Container& items) {
    for (std::size_t k = items.size(); k > 1; --k) std::swap(items[k - 1], items[Below(k)]);
  }

 private:
  std::mt19937 bits_;
  bool hasSpare_ = false;
  double spare_ = 0;
};

}  // namespace ebsim
