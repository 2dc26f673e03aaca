// The lists a grid screen publishes while it is open (see screenlists.h).
#include "grid/screenlists.h"

#include <string>
#include <vector>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"

namespace kv {

// Turns the screen's columns into parallel lists, one entry per column, so an index means the same
// column in each, and stores them under program-wide names that the next call overwrites.
void publish_screen(const grid::GridScreen& s) {
  std::vector<std::string> shown, fields, pictures, headers, footings;
  for (const grid::GridColumn& c : s.columns) {
    shown.push_back(c.display());
    fields.push_back(c.field);
    pictures.push_back(c.picture);
    headers.push_back(cp850(c.header));
    footings.push_back(cp850(c.footing));
  }
  put_value(var::OPC, Value(s.code));
  put_value("N_CAM", Value(s.n_cam));
  put_value("ULT_POS", Value(s.ult_pos));
  // An array screen replaces the three values above but leaves TABCAMPO, TABCPOIN, TABMASC and
  // TABDESC untouched; even an empty suffix gives TAB_MASC, not TABMASC.
  if (s.array) {
    put_value("TABCPOIN2", text_list(fields));
    put_value("TAB_MASC" + s.lists_suffix, text_list(pictures));
    put_value("TAB_DESC" + s.lists_suffix, text_list(headers));
    return;
  }
  put_value("TABCAMPO", text_list(shown));
  put_value(var::TABCPOIN, text_list(fields));
  put_value("TABMASC", text_list(pictures));
  put_value("TABDESC", text_list(headers));
  // Without a list name, footings stored for an earlier screen stay as they were.
  if (!s.footings_list.empty()) put_value(s.footings_list, text_list(footings));
}

}  // namespace kv
