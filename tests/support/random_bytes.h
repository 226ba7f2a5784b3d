// Test data that differs from file to file and run to run alike: the same
// seed gives the same bytes, so a copy can be checked against a fresh make.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace zefra::test {

inline std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    return data;
}

}  // namespace zefra::test
