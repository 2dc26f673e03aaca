// Push buttons inside the cells of a window (LButton): numbered per window, a caption with
// "&" before its shortcut letter, a callback run on click or Enter, and an optional input
// in a form so that the button takes part in the form's read (Left/Right move, Enter
// presses).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rt/value.h"
#include "toolkit/get.h"

namespace kv {

class LDialog;
class LButton;

using PushAction = std::function<void(LButton& button, LDialog* window)>;

// Arguments of LButton::New; missing coordinates take the defaults of the class.
struct ButtonSpec {
  std::optional<int> top{};     // default: the cursor row; negative: from the window's bottom
  std::optional<int> left{};    // default: the cursor column
  std::optional<int> bottom{};  // default: top
  std::optional<int> right{};   // default: left + caption length (minus 1 with "&")
  std::string caption{};        // Windows-1252
  PushAction action{};
  Value image{};
  bool map3d = false;
  std::shared_ptr<LDialog> window{};  // default: the last window
  GetList* inputs = nullptr;          // when given, the button gets an input in this list
  std::function<bool()> when{};       // default: always
  bool enabled = true;
};

class LButton : public std::enable_shared_from_this<LButton> {
 public:
  static std::shared_ptr<LButton> New(ButtonSpec def);

  Value uImage;
  PushAction bAction;
  std::function<bool()> bWhen;
  std::string cVar;      // name of the button's input
  std::string cCaption;  // as shown (centred in 10 when short)
  int nWnd = -1;
  bool lMap3Dcolors = false;

  const std::string& cShortcut() const { return shortcut_; }
  int nTop() const { return top_; }
  int nBottom() const { return bottom_; }
  int nRight() const { return right_; }
  int nButton() const { return number_; }
  bool lHasFocus() const { return focus_; }
  bool lCreate() const { return created_; }
  std::shared_ptr<LDialog> oParent() const { return parent_.lock(); }

  bool create();
  void destroy();
  void setFocus();
  void killFocus();
  void disable() { lEnable(false); }
  void enable() { lEnable(true); }
  bool lEnable() const { return enabled_; }
  bool lEnable(bool enabled);
  void action();

 private:
  LButton() = default;
  // The input's before-rule: the when-rule holds and the button is enabled.
  bool before_rule();
  void read(Get& get);
  // The enabled button of the same window whose shortcut is the typed key, or none.
  std::shared_ptr<LButton> shortcut_button(int key) const;

  std::string shortcut_;
  int id_ = -1;
  int top_ = -1, left_ = -1, bottom_ = -1, right_ = -1;
  int number_ = -1;
  bool focus_ = false;
  bool created_ = false;
  bool enabled_ = false;
  std::weak_ptr<LDialog> parent_;
};

// Centres a caption shorter than 10 characters without surrounding blanks in 10.
std::string button_caption(std::string_view caption);

}  // namespace kv
