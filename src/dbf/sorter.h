// Sorting of index entries for building a bag: entries collect in a memory budget; a
// bigger table spills sorted runs to a scratch file beside the bag and merges them, so
// building the order of a million-row table never holds all its keys at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbf/os_file.h"

namespace kv::dbf::detail {

class EntrySorter {
 public:
  // beside: a path in the folder where the scratch file may go.
  EntrySorter(std::string beside, int entry_size, std::size_t memory = 32u << 20);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  [[nodiscard]] bool add(const std::uint8_t* entry);
  // Ends the input; afterwards next() delivers the entries in byte order.
  [[nodiscard]] bool finish();
  bool next(std::uint8_t* out);
  bool failed() const { return failed_; }
  int error_number() const { return errno_; }

 private:
  struct Run {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
    std::uint64_t taken = 0;
    std::vector<std::uint8_t> buffer;
    std::size_t at = 0;
    std::size_t filled = 0;
  };
  [[nodiscard]] bool spill();
  void sort_memory();
  [[nodiscard]] bool refill(Run& run);
  const std::uint8_t* head(const Run& run) const { return run.buffer.data() + run.at; }

  std::string beside_;
  std::size_t entry_;
  std::size_t capacity_;
  std::vector<std::uint8_t> memory_;
  std::vector<std::uint32_t> order_;
  std::size_t memory_pos_ = 0;
  File scratch_;
  std::uint64_t scratch_size_ = 0;
  std::vector<Run> runs_;
  std::vector<std::size_t> heap_;
  bool merging_ = false;
  bool failed_ = false;
  int errno_ = 0;
};

}  // namespace kv::dbf::detail
