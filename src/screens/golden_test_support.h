// Expected screens of the page tests: tests/pages/golden/<name>.txt holds the dump a user
// would see. With KV_UPDATE_GOLDEN set the dump is written instead (to be read by eye
// before it is committed) and the check passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kv::test {

inline void expect_golden(const std::string& name, const std::string& screen) {
  const auto path =
      std::filesystem::path(KV_SOURCE_DIR) / "tests" / "pages" / "golden" / (name + ".txt");
  if (std::getenv("KV_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << screen;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(screen, expected.str()) << name;
}

}  // namespace kv::test
