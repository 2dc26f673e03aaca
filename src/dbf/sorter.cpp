// External merge sort of fixed-size index entries (see sorter.h).
#include "dbf/sorter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kv::dbf::detail {

namespace {
// Entries are packed back to back in one byte vector and sorted through a vector of indices, so
// the sort moves 4-byte numbers, not entries. When a batch is full it goes to the scratch file as
// a sorted run. The calls must come in order: add() for the input, finish() once, then next()
// until it returns false. That false means either the end or a failure, and failed() tells which.
constexpr std::size_t kRunBuffer = 64u << 10;
}

EntrySorter::EntrySorter(std::string beside, int entry_size, std::size_t memory)
    : beside_(std::move(beside)), entry_(static_cast<std::size_t>(entry_size)) {
  // The 4 bytes are the entry's index in order_. With 9-byte entries and 65536 bytes, a batch
  // holds 65536 / 13 = 5041 entries.
  capacity_ = std::max<std::size_t>(1024, memory / (entry_ + 4));
}

EntrySorter::~EntrySorter() = default;

bool EntrySorter::add(const std::uint8_t* entry) {
  if (failed_) return false;
  if (order_.size() == capacity_ && !spill()) return false;
  memory_.insert(memory_.end(), entry, entry + entry_);
  order_.push_back(static_cast<std::uint32_t>(order_.size()));
  return true;
}

void EntrySorter::sort_memory() {
  const std::uint8_t* base = memory_.data();
  const std::size_t e = entry_;
  std::sort(order_.begin(), order_.end(), [base, e](std::uint32_t a, std::uint32_t b) {
    return std::memcmp(base + a * e, base + b * e, e) < 0;
  });
}

bool EntrySorter::spill() {
  if (order_.empty()) return true;
  if (!scratch_.is_open()) {
    std::string name;
    scratch_ = create_beside(beside_, name, errno_);
    if (!scratch_.is_open()) {
      failed_ = true;
      return false;
    }
    remove_file(name);  // lives only as long as the descriptor
  }
  sort_memory();
  std::vector<std::uint8_t> out;
  out.reserve(order_.size() * entry_);
  for (auto i : order_) out.insert(out.end(), &memory_[i * entry_], &memory_[(i + 1) * entry_]);
  if (!scratch_.write_at(out.data(), out.size(), scratch_size_)) {
    errno_ = errno;
    failed_ = true;
    return false;
  }
  Run run;
  // Runs lie end to end, so the offset must be taken before scratch_size_ grows.
  run.offset = scratch_size_;
  run.count = order_.size();
  runs_.push_back(std::move(run));
  scratch_size_ += out.size();
  memory_.clear();
  order_.clear();
  return true;
}

bool EntrySorter::refill(Run& run) {
  // taken counts entries read into the buffer, not those delivered; at tracks delivery.
  std::uint64_t left = run.count - run.taken;
  std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(left, std::max<std::size_t>(1, kRunBuffer / entry_)));
  run.buffer.resize(want * entry_);
  run.at = 0;
  run.filled = want * entry_;
  if (want == 0) return true;
  auto n = scratch_.read_at(run.buffer.data(), run.filled, run.offset + run.taken * entry_);
  if (n != static_cast<std::int64_t>(run.filled)) {
    // A short read sets no errno, so EIO stands in for it.
    errno_ = n < 0 ? errno : EIO;
    failed_ = true;
    return false;
  }
  run.taken += want;
  return true;
}

bool EntrySorter::finish() {
  if (failed_) return false;
  if (runs_.empty()) {
    sort_memory();
    memory_pos_ = 0;
    return true;
  }
  // The last, partly filled batch becomes a run too, so the merge reads from the scratch file
  // alone.
  if (!spill()) return false;
  merging_ = true;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (!refill(runs_[i])) return false;
    if (runs_[i].filled > 0) heap_.push_back(i);
  }
  auto greater = [this](std::size_t a, std::size_t b) {
    // The standard heap keeps its largest on top; the reversed test puts the smallest head there.
    return std::memcmp(head(runs_[a]), head(runs_[b]), entry_) > 0;
  };
  std::make_heap(heap_.begin(), heap_.end(), greater);
  return true;
}

bool EntrySorter::next(std::uint8_t* out) {
  if (failed_) return false;
  if (!merging_) {
    if (memory_pos_ >= order_.size()) return false;
    std::memcpy(out, &memory_[order_[memory_pos_++] * entry_], entry_);
    return true;
  }
  if (heap_.empty()) return false;
  auto greater = [this](std::size_t a, std::size_t b) {
    return std::memcmp(head(runs_[a]), head(runs_[b]), entry_) > 0;
  };
  // The comparison reads the runs' current heads, so a run must leave the heap before its position
  // moves, and is pushed back afterwards.
  std::pop_heap(heap_.begin(), heap_.end(), greater);
  Run& run = runs_[heap_.back()];
  std::memcpy(out, head(run), entry_);
  run.at += entry_;
  if (run.at >= run.filled) {
    if (run.taken < run.count) {
      if (!refill(run)) return false;
    } else {
      // Zero marks a run with nothing left, which drops it from the heap below.
      run.filled = 0;
    }
  }
  if (run.filled == 0 || run.at >= run.filled)
    heap_.pop_back();
  else
    std::push_heap(heap_.begin(), heap_.end(), greater);
  return true;
}

}  // namespace kv::dbf::detail
