// In-memory terminal device for tests: takes a script of keys, clicks and menu choices,
// keeps the last frame shown, and lets time pass on a manual clock while the program waits,
// so every screen runs headless and its timers and timeouts need no real waiting.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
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
  void double_click(int row, int col);
  void right_click(int row, int col);
  void choose(int command_id);
  void pause(int ms);
  void resize();
  bool script_done() const { return script_.empty(); }

  const Frame& last_frame() const { return frame_; }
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
  std::vector<std::pair<int, int>> beeps_;
  std::vector<std::string_view> handovers_;
  bool suspended_ = false;
};

// A terminal over the memory device and a manual clock, ready for a test.
struct MemoryTerminal {
  ManualClock clock;
  MemoryBackend device{clock};
  Terminal term{device, clock};
};

}  // namespace kv::term
