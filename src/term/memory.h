// In-memory terminal device for tests: takes a script of keys, clicks and menu choices,
// keeps the last frame shown, and lets time pass on a manual clock while the program waits,
// so every screen runs headless and its timers and timeouts need no real waiting.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rt/clock.h"
#include "term/terminal.h"

namespace kv::term {

// Thrown when the program waits for a key without a time limit and the script is used up:
// a test that forgot a key fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("memory terminal: the script has no more input") {}
};

class MemoryBackend final : public Backend {
 public:
  explicit MemoryBackend(ManualClock& clock) : clock_(clock) {}

  void present(const Frame& frame) override;
  std::optional<Input> poll(int wait_ms, bool endless) override;
  void beep(int hertz, int ms) override;
  void inspect(const Frame& frame) override;
  // A frame with UTF-8 bytes in it throws UnconvertedText (see unconverted_text), when
  // shown and when dumped.
  // The hand-overs to a program in the foreground are recorded ("suspend", "resume" in
  // their order); a frame shown while suspended throws, as it would draw over the other
  // program.
  void suspend() override;
  void resume() override;

  // Script: keys (xBase codes), typed CP850 text (one key per byte), left clicks (down and
  // up) and double clicks at cells, a menu or toolbar choice by id, a pause in which time
  // passes before the next input, a resize of the device.
  void keys(std::initializer_list<int> codes);
  void key(int code);
  void type(std::string_view cp850_text);
  void click(int row, int col);
  void right_click(int row, int col);
  void choose(int command_id);
  void pause(int ms);
  void resize();
  bool script_done() const { return script_.empty(); }

  const Frame& last_frame() const { return frame_; }
  // Every frame shown from record_frames() on, in order (a test reads in which order
  // boxes came).
  void record_frames() { recording_ = true; }
  const std::vector<Frame>& frames() const { return frames_; }
  int presents() const { return presents_; }
  const std::vector<std::pair<int, int>>& beeps() const { return beeps_; }
  const std::vector<std::string_view>& handovers() const { return handovers_; }
  bool suspended() const { return suspended_; }

 private:
  struct Step {
    Input input;
    int pause_ms = -1;  // >= 0: no input, only time passing
  };
  // A button pressed and released on a cell.
  void press(Input::Kind down, Input::Kind up, int row, int col);
  ManualClock& clock_;
  std::deque<Step> script_;
  Frame frame_{};
  int presents_ = 0;
  bool recording_ = false;
  std::vector<Frame> frames_;
  std::vector<std::pair<int, int>> beeps_;
  std::vector<std::string_view> handovers_;
  bool suspended_ = false;
};

// Thrown when a frame shows UTF-8 bytes that reached the cells or a native text without
// their conversion to the code page ("NÃ£o" on a box, "N├úo" in cells): every screen a
// test draws is checked, whether or not the test compares it.
struct UnconvertedText : std::logic_error {
  using std::logic_error::logic_error;
};

// The first place in the frame where the bytes of adjacent characters, read back in CP850
// (cells) or CP1252 (native texts), form a UTF-8 sequence of an accented letter, a Latin-1
// sign or a general punctuation or box-drawing character: "row R, column C: <the row>".
// "" when there is none.
std::string unconverted_text(const Frame& frame);

// A terminal over the memory device and a manual clock, ready for a test.
struct MemoryTerminal {
  ManualClock clock;
  MemoryBackend device{clock};
  Terminal term{device, clock};
};

}  // namespace kv::term
