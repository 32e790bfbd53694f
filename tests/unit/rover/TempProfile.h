// A fresh profile path per test and process, so that tests running side by side never share
// a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace rover::testing {

inline std::string FreshProfilePath() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = ::testing::TempDir() + "/" + (info ? info->name() : "rover") + "-" +
                             std::to_string(::getpid()) + ".ini";
    std::remove(path.c_str());
    return path;
}

}  // namespace rover::testing
