// Test fixture of the toolkit: a fresh Runtime over a temporary folder and a manual clock,
// the in-memory terminal on the same clock installed in it, and (unless asked not to) the
// window layer started, so the main window exists as in the program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/runtime.h"
#include "sys/test_support.h"
#include "term/memory.h"
#include "term/terminal.h"
#include "toolkit/window.h"

namespace kv::test {

// Everything a headless screen test needs. Script input with `device` (keys, type, click,
// choose, pause), then compare `term.dump(...)` with the rows a user would see.
struct TestScreen {
  explicit TestScreen(bool start_window_layer = true) {
    runtime.rt().terminal = &term;
    if (start_window_layer) WINDOWSETUP();
  }
  ~TestScreen() { runtime.rt().terminal = nullptr; }
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  ScopedRuntime runtime;
  term::MemoryBackend device{runtime.clock()};
  term::Terminal term{device, runtime.clock()};
};

// A gtest fixture over TestScreen with the window layer started.
class ToolkitTest : public ::testing::Test {
 protected:
  TestScreen screen;
  term::MemoryBackend& device = screen.device;
  term::Terminal& term = screen.term;

  // Screens seen while a modal loop runs: every time the scripted key `marker` arrives,
  // the dump of the area (default: rows -1 to 25, the menu line, the cells and the status
  // line) is kept and the key is dropped before anyone sees it. Script it with
  // device.key(marker) where the picture is wanted.
  std::vector<std::string> snapshots;
  void snapshot_on(int marker, term::Rect area = {-1, 0, term::kStatusLine, term::kCols - 1}) {
    term.set_after_key_hook([this, marker, area](int key) {
      if (key == marker) {
        snapshots.push_back(term.dump(area.top, area.left, area.bottom, area.right));
        return 0;
      }
      return NAFTERINKEY(key);
    });
  }
};

// A drive C: mapped to the test's temporary folder, so folder texts of the program
// ("C:\T\SAIDA.TXT") reach files of the test.
class DriveTest : public ::testing::Test {
 protected:
  ScopedRuntime rt;
  std::string root = rt.folder().string();
  sys::testing::EnvGuard drive{"KV_DRIVE_C", root.c_str()};
};

// The screen of the program with drive C: mapped to its temporary folder; last_message()
// is the text of the last message box.
class DriveScreenTest : public ToolkitTest {
 protected:
  std::string root = screen.runtime.folder().string();
  sys::testing::EnvGuard drive{"KV_DRIVE_C", root.c_str()};
  std::string last_message() { return RT().vars.get("CTEXT1").as_text(); }
};

}  // namespace kv::test
