// Test program of the terminal layer: a main window with a menu bar, a status bar and a CP850
// frame; keys are shown on screen, the menu opens a message box or a dialog window. With
// --device=curses it runs on the real terminal; with --device=memory it runs the steps of a
// file and writes the screen after each step, which the tmux test expects to see.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "rt/clock.h"
#include "rt/text.h"
#include "term/curses.h"
#include "term/keys.h"
#include "term/memory.h"

namespace {

using namespace kv;
using namespace kv::term;

constexpr int kMessage = 1001, kWindow = 1002, kQuit = 1003, kAbout = 1004;

void show_dialog(Terminal& t) {
  t.open_window(cp1252("Janela de diálogo"), Rect{15, 20, 19, 60});
  t.scroll(Rect{15, 20, 19, 60}, 0, 0x70);
  t.write(16, 22, cp850("Conteúdo da janela"), 0x70);
  t.write(17, 22, cp850("Esc fecha"), 0x70);
  while (t.inkey(0) != K_ESC) {}
  t.close_window();
}

int run(Terminal& t) {
  int bar = t.create_menu();
  int file = t.create_popup();
  t.append_item(file, kMessage, "&Mensagem");
  t.append_item(file, kWindow, "&Janela");
  t.append_separator(file);
  t.append_item(file, kQuit, "&Sair");
  t.append_popup(bar, file, "&Arquivo");
  int help = t.create_popup();
  t.append_item(help, kAbout, "&Sobre");
  t.append_popup(bar, help, "A&juda");
  t.set_menu(0, bar);
  t.create_status_bar(0);
  t.add_status_part(0, "Pronto", 20);
  t.add_status_part(0, cp1252("Versão de teste"), 0);

  t.set_colors("W+/B");
  t.set_cursor_shape(SC_NONE);
  t.scroll(Rect{}, 0, 0x1F);
  t.box(Rect{2, 5, 6, 45}, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", 0x1F);
  t.write(3, 7, cp850("Atenção: teclas, menus e caixas"), 0x1E);
  t.write(4, 7, cp850("ÁÉÍÓÚ àèìòù ç ñ ü ß ½ ░▒▓ █ ╔═╗"), 0x1F);
  for (;;) {
    int key = t.inkey(0);
    if (key == K_ESC) return 0;
    if (key == K_F2) {
      show_dialog(t);
      continue;
    }
    if (key != K_MENU_EVENT) {
      t.write(10, 7, "Tecla: " + std::to_string(key) + "     ", 0x1F);
      continue;
    }
    int id = t.last_menu_event();
    t.write(11, 7, "Menu: " + std::to_string(id) + "     ", 0x1F);
    if (id == kMessage) {
      int answer = t.message_box(cp1252("Confirma a operação?"), cp1252("Atenção"),
                                 MB_ICONQUESTION | MB_YESNO);
      t.write(12, 7, "Resposta: " + std::to_string(answer), 0x1F);
    } else if (id == kWindow) {
      show_dialog(t);
    } else if (id == kQuit) {
      return 0;
    }
  }
}

// tmux key names of the steps file -> key codes.
int key_of(const std::string& name) {
  struct Name {
    const char* text;
    int key;
  };
  static const Name kNames[] = {
      {"Enter", K_ENTER},
      {"Escape", K_ESC},
      {"Up", K_UP},
      {"Down", K_DOWN},
      {"Left", K_LEFT},
      {"Right", K_RIGHT},
      {"Tab", K_TAB},
      {"BTab", K_SH_TAB},
      {"F2", K_F2},
      {"F5", K_F5},
      {"M-F10", K_ALT_F10},
      {"M-i", K_ALT_I},
      {"C-Left", K_CTRL_LEFT},
      {"Home", K_HOME},
      {"End", K_END},
      {"F1", K_F1},
      {"F10", K_F10},
      {"F11", K_F11},
      {"F12", K_F12},
      {"M-F1", K_ALT_F1},
      {"M-F7", K_ALT_F7},
      {"M-Down", K_ALT_DOWN},
      {"M-End", K_ALT_END},
      {"PageUp", K_PGUP},
      {"PageDown", K_PGDN},
      {"DC", K_DEL},
      {"IC", K_INS},
      {"BSpace", K_BS},
      {"C-o", K_CTRL_O},
      {"C-c", K_CTRL_C},
      {"C-Home", K_CTRL_HOME},
      {"M-a", K_ALT_A},
      {"M-T", K_ALT_T},
      {"M-z", K_ALT_Z},
      {"M-=", K_ALT_EQUALS},
      {"M-2", K_ALT_2},
  };
  for (const Name& n : kNames)
    if (name == n.text) return n.key;
  // A character as typed: its CP850 byte.
  std::string byte = cp850(name);
  if (byte.size() == 1 && byte != "?") return static_cast<unsigned char>(byte[0]);
  throw std::runtime_error("key name unknown to the probe: " + name);
}

// One thing a step does: a key, or a left click at a cell ("click:row,col").
struct Action {
  int key = 0;
  bool click = false;
  int row = 0;
  int col = 0;
};
using Step = std::vector<Action>;

Action action_of(const std::string& word) {
  Action a;
  if (word.rfind("click:", 0) == 0) {
    a.click = true;
    if (std::sscanf(word.c_str() + 6, "%d,%d", &a.row, &a.col) != 2)
      throw std::runtime_error("bad click in the steps: " + word);
    return a;
  }
  a.key = key_of(word);
  return a;
}

// Memory device that, each time the program waits with nothing left to read, writes the
// screen to the expected file and takes the keys of the next step.
class Checkpoints final : public Backend {
 public:
  Checkpoints(ManualClock& clock, std::vector<Step> steps, std::ostream& out)
      : inner_(clock), steps_(std::move(steps)), out_(out) {}
  void present(const Frame& frame) override { inner_.present(frame); }
  void beep(int hertz, int ms) override { inner_.beep(hertz, ms); }
  std::optional<Input> poll(int wait_ms, bool endless) override {
    if (endless && inner_.script_done()) {
      out_ << "=== " << next_ << dump_frame(inner_.last_frame()) << "\n";
      if (next_ >= steps_.size())
        throw std::runtime_error("the program still waits after the last step");
      for (const Action& a : steps_[next_]) {
        if (a.click)
          inner_.click(a.row, a.col);
        else
          inner_.key(a.key);
      }
      ++next_;
    }
    return inner_.poll(wait_ms, endless);
  }

 private:
  MemoryBackend inner_;
  std::vector<Step> steps_;
  std::ostream& out_;
  std::size_t next_ = 0;
};

std::vector<Step> read_steps(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Step> steps;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Step step;
    for (std::string w; words >> w;) step.push_back(action_of(w));
    steps.push_back(step);
  }
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device = "curses", steps_path, out_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--device=", 0) == 0)
      device = a.substr(9);
    else if (a.rfind("--steps=", 0) == 0)
      steps_path = a.substr(8);
    else if (a.rfind("--out=", 0) == 0)
      out_path = a.substr(6);
  }
  try {
    if (device == "memory") {
      std::ofstream out(out_path);
      ManualClock clock;
      Checkpoints checkpoints(clock, read_steps(steps_path), out);
      Terminal t(checkpoints, clock);
      return run(t);
    }
    std::string error;
    std::unique_ptr<Backend> backend = open_curses_backend(error);
    if (!backend) {
      std::cerr << error << "\n";
      return 2;
    }
    SystemClock clock;
    Terminal t(*backend, clock);
    return run(t);
  } catch (const std::exception& e) {
    std::cerr << "term_probe: " << e.what() << "\n";
    return 3;
  }
}
