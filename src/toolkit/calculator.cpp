// The desk calculator. The face is one slot text (frame in colour 2, labels in colour 1)
// of slot 9, so moving the box with the arrow keys redraws it; the display row (memory
// mark at column 2, the number from column 5, the operator at column 25) is written over
// it after every key. Entry and calculation follow the loops of the office calculator the
// users know: an operator ends an entry, "=" ends the calculation, Ctrl-Enter transfers
// the last completed result.
#include "toolkit/calculator.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/colourroles.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

constexpr std::string_view kWholePicture = "@Ez 99,999,999,999";
constexpr std::string_view kDecimalPicture = "@Ez 99,999,999,999.9999";
constexpr int kRowsTall = 14;
constexpr int kColsWide = 26;
constexpr int kMaxTop = 11;
constexpr int kMaxLeft = 48;
constexpr int kMaxWhole = 10;
constexpr int kMaxDecimals = 4;

std::string frame_row(char first, char tee, char last) {
  std::string row(1, first);
  for (int cell = 0; cell < 4; ++cell) row += std::string(3, '\xC4') + tee;
  return row + std::string(8, '\xC4') + last;
}

std::string key_row(std::string_view a, std::string_view b, std::string_view c, std::string_view d,
                    std::string_view wide) {
  const std::string bar = "\xB3";
  return bar + std::string(a) + bar + std::string(b) + bar + std::string(c) + bar + std::string(d) +
         bar + std::string(wide) + bar;
}

// The 13 rows of the face, with colour markers: box bytes in colour 2, labels in colour 1.
std::string face_text() {
  std::vector<std::string> rows = {
      "\xDA" + std::string(24, '\xC4') + "\xBF", "\xB3" + std::string(24, ' ') + "\xB3",
      frame_row('\xC3', '\xC2', '\xB4'),         key_row("Mr ", "Mc ", "M- ", "M+ ", " ^Enter "),
      frame_row('\xC3', '\xC5', '\xB4'),         key_row(" 7 ", " 8 ", " 9 ", " * ", "  ESC   "),
      frame_row('\xC3', '\xC5', '\xB4'),         key_row(" 4 ", " 5 ", " 6 ", " + ", "   \x1B    "),
      frame_row('\xC3', '\xC5', '\xB4'),         key_row(" 1 ", " 2 ", " 3 ", " - ", "(C)lear "),
      frame_row('\xC3', '\xC5', '\xB4'),         key_row(" 0 ", " . ", " = ", " / ", " I +/-  "),
      frame_row('\xC0', '\xC1', '\xD9'),
  };
  std::string text;
  for (const std::string& row : rows) {
    bool frame = false;
    text += SLOT_COLOR1;
    for (unsigned char c : row) {
      const bool box = c == 0xB3 || c == 0xC4 || (c >= 0xBF && c <= 0xC5) || c == 0xD9 || c == 0xDA;
      if (box != frame) {
        text += box ? SLOT_COLOR2 : SLOT_COLOR1;
        frame = box;
      }
      text += static_cast<char>(c);
    }
  }
  return text;
}

void tone() { toolkit_terminal().beep(800, 550); }  // 800 Hz for 10 clock ticks

class Calculator {
 public:
  explicit Calculator(int slot) : slot_(slot) {}

  bool run() {
    memory_ = 0;
    op_.clear();
    pending_.clear();
    result_ = 0;
    picture_ = kWholePicture;
    for (;;) {
      if (op_ == "X" || op_ == "E" || op_ == "G") break;
      double entry = read_entry(pending_ != "=");
      if (op_ == "=" || op_ == "X" || op_ == "E" || op_ == "C" || op_ == "G") {
        if (op_ == "=" || (op_ == "X" && pending_ != "=")) result_ = entry;
        pending_ = op_;
        show_result();
        continue;
      }
      result_ = entry;
      for (;;) {
        pending_ = op_;
        entry = read_entry(false);
        if (op_ == "X" || op_ == "E" || op_ == "C" || op_ == "G") break;
        result_ = CALCULATE(result_, entry, pending_[0]);
        if (pending_ == "/" && result_ != kCalculatorError) picture_ = kDecimalPicture;
        show_result();
        if (op_ == "=") {
          pending_ = "=";
          break;
        }
      }
    }
    return op_ == "G" && result_ != kCalculatorError;
  }

  double result() const { return result_; }
  const std::string& picture() const { return picture_; }

 private:
  // Cell (row, col) of the slot, both 1-based.
  void put(int row, int col, std::string_view text) {
    const Slot* s = find_slot(slot_);
    toolkit_terminal().write(s->top + row - 1, s->left + col - 1, text, role_attribute("COR_TEL1"));
  }
  void show_number(double value) { put(2, 5, PADR(TRANSFORM(Value(value), picture_), 20)); }
  void show_operator(const std::string& op) { put(2, 25, op == "/" ? "\xF6" : PADR(op, 1)); }
  void show_result() {
    show_number(result_);
    show_operator(op_);
    put(2, 2, memory_ != 0 ? "M" : " ");
  }

  // GETKEY: one key as a code; moves of the box and ignored keys wait on.
  std::string read_key() {
    term::Terminal& t = toolkit_terminal();
    for (;;) {
      const int key = t.inkey(0);
      if (key >= '0' && key <= '9') return std::string(1, static_cast<char>(key));
      switch (key) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '=': return std::string(1, static_cast<char>(key));
        case K_ENTER: return "=";
        case K_ESC: return "E";
        case K_CTRL_ENTER: return "G";
        case K_BS: return "B";
        case '.':
        case ',': return ".";
        case 'i':
        case 'I': return "I";
        case 'x':
        case 'X': return "X";
        case 'c':
        case 'C': return "C";
        case 'm':
        case 'M': return "M";
        case K_UP:
        case K_DOWN:
        case K_LEFT:
        case K_RIGHT: move(key); continue;
        case K_CTRL_LEFT:
        case K_CTRL_RIGHT:
        case K_HOME:
        case K_END: continue;
        default: tone();
      }
    }
  }

  // MOV_CALC: one cell; LCAL and CCAL follow only a real move.
  void move(int key) {
    const Slot before = *find_slot(slot_);
    if (key == K_UP || key == K_DOWN)
      MOVEVER(slot_, key == K_UP ? 129 : 0);
    else
      MOVEHOR(slot_, key == K_LEFT ? 129 : 0);
    const Slot* after = find_slot(slot_);
    if (after->top == before.top && after->left == before.left) return;
    put_value(var::LCAL, Value(after->top));
    put_value(var::CCAL, Value(after->left));
    show_number(VAL(entry_));
  }

  // GETNUM: one entry and the operator that ends it (left in op_).
  double read_entry(bool clear) {
    entry_ = "0";
    bool point = false;
    int whole = 1;
    int decimals = 0;
    if (clear) {
      show_number(0);
      put(2, 25, " ");
    }
    for (;;) {
      const std::string code = read_key();
      if (code.find_first_of("+-*/=XCEG") == 0 && code.size() == 1) {
        op_ = code;
        show_operator(code);
        return VAL(entry_);
      }
      const char c = code[0];
      if (c == 'B') {
        entry_ = "0";
        point = false;
        whole = 1;
        decimals = 0;
        picture_ = kWholePicture;
      } else if (c == 'I') {
        entry_ = STR(-VAL(entry_), 20, decimals);
        entry_ = ALLTRIM(entry_);
      } else if (c == '.') {
        if (point) {
          tone();
        } else {
          entry_ += ".";
          point = true;
          picture_ = kDecimalPicture;
        }
      } else if (c == 'M') {
        put(2, 25, "M");
        const int key = toolkit_terminal().inkey(0);
        if (key == '+')
          memory_ += result_;
        else if (key == '-')
          memory_ -= result_;
        else if (key == 'r' || key == 'R')
          entry_ = ALLTRIM(STR(memory_, 20, memory_ == std::trunc(memory_) ? 0 : kMaxDecimals));
        else if (key == 'c' || key == 'C')
          memory_ = 0;
      } else if (!point) {
        if (entry_ == "0") {
          entry_ = code;
        } else if (entry_ == "-0") {
          entry_ = "-" + code;
        } else if (whole < kMaxWhole) {
          entry_ += code;
          ++whole;
        } else {
          tone();
        }
      } else if (decimals < kMaxDecimals) {
        entry_ += code;
        ++decimals;
      } else {
        tone();
      }
      show_number(VAL(entry_));
      put(2, 25, " ");
    }
  }

  int slot_;
  double memory_ = 0;
  double result_ = 0;
  std::string op_;       // OP: the operator that ended the last entry
  std::string pending_;  // OP_OLD: the operation waiting for the next entry
  std::string entry_;    // NUM
  std::string picture_;  // PIC_USU
};

// DISP_CALC: the slot over the box, opened, with its face; the cursor hidden.
void DISP_CALC(int slot, int top, int left, int colour1, int colour2) {
  DEFINEJAN(slot, colour1, colour2, colour1, top, left, top + kRowsTall - 1, left + kColsWide - 1,
            SLOT_PLAIN);
  ABREJAN(slot);
  ESCRJAN(slot, face_text());
  toolkit_terminal().set_cursor_shape(term::SC_NONE);
}

}  // namespace

double CALCULATE(double result, double entry, char op) {
  switch (op) {
    case '+': return result + entry;
    case '-': return result - entry;
    case '*': return result * entry;
    case '/':
      if (entry == 0) {
        tone();
        return kCalculatorError;
      }
      return result / entry;
    default: return result;
  }
}

bool CALCULADORA(int slot, std::optional<int> top, std::optional<int> left) {
  const int row = std::clamp(top.value_or(kMaxTop), 0, kMaxTop);
  const int col = std::clamp(left.value_or(11), 0, kMaxLeft);
  term::Terminal& t = toolkit_terminal();
  const int shape = t.cursor_shape();
  DISP_CALC(slot, row, col, role_attribute("COR_TEL1"), role_attribute("COR_TEL2"));
  Calculator calculator(slot);
  const bool transfer = calculator.run();
  put_value(var::RESULT, Value(calculator.result()));
  put_value("PIC_USU", Value(calculator.picture()));
  FECHAJAN(slot);
  t.set_cursor_shape(shape == term::SC_NONE ? term::SC_NORMAL : shape);
  return transfer;
}

std::string calculator_result_text() {
  return TRANSFORM(named_value(var::RESULT, Value(0.0)), text_value("PIC_USU", kWholePicture));
}

}  // namespace kv
