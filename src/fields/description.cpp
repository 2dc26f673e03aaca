// The description box of the cell rules: a framed slot of its own over the grid, written
// with the item's text in rows of the box's width.
#include "fields/description.h"

#include <algorithm>
#include <string>

#include "rt/text.h"
#include "toolkit/colourroles.h"
#include "toolkit/slots.h"

namespace kv {
namespace {

constexpr int kDescriptionSlot = 13;
constexpr int kBoxColumn = 5;   // the box's left edge
constexpr int kTextWidth = 65;  // characters in each row of the box
constexpr std::size_t kLongestText = 512;
constexpr int kLastRow = 21;  // the box never passes this row
constexpr int kMoveUp = 11;

}  // namespace

bool MOSTRA_DECLA(std::string_view text, int kind, int row) {
  const int lines = kind == 5 ? 15 : 8;
  std::string shown(text.substr(0, std::min(text.size(), kLongestText)));
  // Bytes 1 to 4 mean colours and repeats in a slot text; a description shows them blank.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  shown = RTRIM(shown);
  if (kind == 1) shown += SPACE(8);
  int top = row;  // the box's top edge; the text starts on the row below
  if (top + 8 > kLastRow) top -= kMoveUp;
  top = std::max(top, 0);
  // The slot's box is drawn one cell outside its text: at column 5 and on the rows above
  // and below the text.
  DEFINEJAN(kDescriptionSlot, role_attribute("COR_TEL1"), role_attribute("COR_TEL2"),
            role_attribute("COR_TEL3"), top + 1, kBoxColumn + 1, top + lines + 2,
            kBoxColumn + kTextWidth + 2, SLOT_BOX);
  ABREJAN(kDescriptionSlot);
  ESCRJAN(kDescriptionSlot, shown);
  return true;
}

void close_description() { FECHAJAN(kDescriptionSlot); }

}  // namespace kv
