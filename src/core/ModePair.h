// State that exists once per localMode: index 1 is the local rover and camera, index 0 the
// connected station.
#pragma once

#include <array>

namespace core {

template <typename T>
class ModePair {
public:
    ModePair() = default;
    ModePair(const T& remote, const T& local) : values_{remote, local} {}
    T& operator[](int localMode) { return values_[localMode ? 1 : 0]; }
    const T& operator[](int localMode) const { return values_[localMode ? 1 : 0]; }
    T& Local() { return values_[1]; }
    T& Remote() { return values_[0]; }
    const T& Local() const { return values_[1]; }
    const T& Remote() const { return values_[0]; }

private:
    std::array<T, 2> values_{};
};

}  // namespace core
