// Expected files of the office tests: tests/office/expected/<name> holds the bytes a file
// written by the program must have. With KV_UPDATE_GOLDEN set the bytes are written there
// instead (to be read by eye before they are committed) and the check passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kv::testing {

inline std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void expect_expected_file(const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::path(KV_SOURCE_DIR) / "tests" / "office" / "expected" / name;
  if (std::getenv("KV_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(bytes, file_bytes(path)) << name;
}

}  // namespace kv::testing
