// Test fixture of the toolkit: a fresh Runtime over a temporary folder and a manual clock,
// the in-memory terminal on the same clock installed in it, and (unless asked not to) the
// window layer started, so the main window exists as in the program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "rt/runtime.h"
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
};

}  // namespace kv::test
