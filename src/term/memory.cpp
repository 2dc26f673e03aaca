// In-memory terminal device: the scripted input of a test and the last frame shown. While
// the program waits and the script has a pause (or nothing) in front, the manual clock moves
// on by the time waited, so timers and timeouts run at once.
#include "term/memory.h"

#include "rt/text.h"
#include "term/keys.h"

namespace kv::term {
namespace {

// The UTF-8 sequences a literal of this program could carry: two bytes led by C2 or C3
// (the accented letters, º, ª, °, the no-break space) and three led by E2 (dashes, quotes,
// the ellipsis, the euro sign, lines and blocks). Other leads stand for box-drawing bytes
// of CP850 next to each other ("─┐" is C4 BF) and are no sign of a missing conversion.
int sequence_length(int lead) {
  if (lead == 0xC2 || lead == 0xC3) return 2;
  if (lead == 0xE2) return 3;
  return 0;
}

bool continuation(int byte) { return byte >= 0x80 && byte <= 0xBF; }

// The column where a UTF-8 sequence starts in the row read back through a page, -1 if none.
int sequence_column(const std::array<FrameCell, kCols>& row, int (*byte_of)(char32_t)) {
  for (int col = 0; col < kCols; ++col) {
    const int length = sequence_length(byte_of(row[std::size_t(col)].ch));
    if (length == 0 || col + length > kCols) continue;
    bool whole = true;
    for (int k = 1; k < length && whole; ++k)
      whole = continuation(byte_of(row[std::size_t(col + k)].ch));
    if (whole) return col;
  }
  return -1;
}

}  // namespace

std::string unconverted_text(const Frame& frame) {
  for (int r = 0; r < kFrameRows; ++r) {
    const auto& row = frame.cells[std::size_t(r)];
    for (auto byte_of : {cp850_from_unicode, cp1252_from_unicode}) {
      const int col = sequence_column(row, byte_of);
      if (col < 0) continue;
      std::string text;
      for (const FrameCell& cell : row) append_utf8(text, cell.ch);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return "row " + std::to_string(r - 1) + ", column " + std::to_string(col) + ": " + text;
    }
  }
  return {};
}

void MemoryBackend::inspect(const Frame& frame) {
  if (const std::string found = unconverted_text(frame); !found.empty())
    throw UnconvertedText("memory terminal: UTF-8 text not converted to the code page, " + found);
}

void MemoryBackend::present(const Frame& frame) {
  if (suspended_) throw std::logic_error("memory terminal: frame shown while suspended");
  inspect(frame);
  frame_ = frame;
  ++presents_;
  if (recording_) frames_.push_back(frame);
}

std::optional<Input> MemoryBackend::poll(int wait_ms, bool endless) {
  while (!script_.empty() && script_.front().pause_ms >= 0) {
    Step& step = script_.front();
    if (step.pause_ms == 0) {
      script_.pop_front();
      continue;
    }
    // Time passes within the pause; the wait may end before the pause does.
    int spent = wait_ms < step.pause_ms ? wait_ms : step.pause_ms;
    step.pause_ms -= spent;
    clock_.advance(spent);
    if (step.pause_ms == 0) script_.pop_front();
    if (spent == wait_ms) return std::nullopt;
    wait_ms -= spent;
  }
  if (!script_.empty()) {
    Input in = script_.front().input;
    script_.pop_front();
    return in;
  }
  if (endless) throw ScriptExhausted();
  clock_.advance(wait_ms);
  return std::nullopt;
}

void MemoryBackend::beep(int hertz, int ms) { beeps_.emplace_back(hertz, ms); }

void MemoryBackend::suspend() {
  suspended_ = true;
  handovers_.push_back("suspend");
}

void MemoryBackend::resume() {
  suspended_ = false;
  handovers_.push_back("resume");
}

void MemoryBackend::key(int code) {
  Step s;
  s.input.kind = Input::Kind::Key;
  s.input.key = code;
  script_.push_back(s);
}

void MemoryBackend::keys(std::initializer_list<int> codes) {
  for (int code : codes) key(code);
}

void MemoryBackend::type(std::string_view text) {
  for (unsigned char ch : text) key(ch);
}

void MemoryBackend::press(Input::Kind down, Input::Kind up, int row, int col) {
  Step s;
  s.input = Input{down, 0, row, col};
  script_.push_back(s);
  s.input.kind = up;
  script_.push_back(s);
}

void MemoryBackend::click(int row, int col) {
  press(Input::Kind::LeftDown, Input::Kind::LeftUp, row, col);
}

void MemoryBackend::right_click(int row, int col) {
  press(Input::Kind::RightDown, Input::Kind::RightUp, row, col);
}

void MemoryBackend::choose(int command_id) {
  Step s;
  s.input = Input{Input::Kind::Menu, command_id, 0, 0};
  script_.push_back(s);
}

void MemoryBackend::pause(int ms) {
  Step s;
  s.pause_ms = ms < 0 ? 0 : ms;
  script_.push_back(s);
}

void MemoryBackend::resize() {
  Step s;
  s.input.kind = Input::Kind::Resize;
  script_.push_back(s);
}

}  // namespace kv::term
