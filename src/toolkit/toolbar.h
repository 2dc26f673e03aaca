// The toolbar of a window: LToolBar with its buttons (LTBButton), each sending the command
// id 2000 + its position (separators counted) like a menu item; the toolbar stays
// disabled while a button's action runs, so a second press is ignored.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"

namespace kv {

class LDialog;
class LTBButton;
class LToolBar;

using ToolAction = std::function<void(LTBButton& button, LDialog* window)>;

// Bitmap kinds of buttonAdd.
inline constexpr int TB_IMAGE = 0;
inline constexpr int TB_IMAGESYSTEM = 1;
inline constexpr int TB_IMAGEVIEW = 2;
inline constexpr int TB_IMAGEHIST = 3;

class LTBButton {
 public:
  LTBButton(LToolBar* parent, std::string label, ToolAction action, Value image, int bitmap_type);

  ToolAction bAction;
  std::string cLabel;       // Windows-1252
  bool lLastEnable = true;  // the state before the toolbar was disabled
  bool lMap3Dcolors = false;
  int nTB = -1;
  int nWnd = -1;
  int nCommand = 0;
  int nBitmapType = -1;
  int nButton = -1;  // the bitmap given to the terminal (-1: none)
  int nIndex = -1;   // position, separators counted
  LToolBar* oParent;
  Value uImage;  // a file name (text) or a system bitmap number

  bool create();
  void action();
  bool lEnable() const { return enabled_; }
  bool lEnable(bool enabled);
  void enable() { lEnable(true); }
  void disable() { lEnable(false); }

 private:
  bool enabled_ = true;
};

class LToolBar : public std::enable_shared_from_this<LToolBar> {
 public:
  static std::shared_ptr<LToolBar> New(std::shared_ptr<LDialog> window = nullptr);

  bool lDisplayText = true;
  bool lEnable = true;
  bool lCallEvent = true;
  int nStyle = 0;  // 0: the terminal's default
  int nSystemBitmap = 2;
  int nImageWidth = 32;
  int nImageHeight = 32;

  const std::vector<std::unique_ptr<LTBButton>>& aButton() const { return buttons_; }
  int nWnd() const { return wnd_; }
  int nTB() const { return tb_; }
  int nSeparator() const { return separators_; }
  std::shared_ptr<LDialog> oParent() const { return parent_.lock(); }

  // kind: "IMAGE", "IMAGESYSTEM", "IMAGEVIEW", "IMAGEHIST" or a number as text; empty:
  // TB_IMAGE when an image is given.
  LTBButton* buttonAdd(std::string_view label, ToolAction action, const Value& image = {},
                       const Value& kind = {}, bool enabled = true);
  bool create();
  void destroy();
  void disable();
  void enable(bool all = false);
  void event(int id = -1);
  void separator(int size = 1);

 private:
  LToolBar() = default;
  std::vector<std::unique_ptr<LTBButton>> buttons_;
  int wnd_ = -1;
  int tb_ = -1;
  int separators_ = 0;
  std::weak_ptr<LDialog> parent_;
};

std::shared_ptr<LToolBar> LTBLAST();
// The toolbar of the active window.
std::shared_ptr<LToolBar> LTBACTIVE();

}  // namespace kv
