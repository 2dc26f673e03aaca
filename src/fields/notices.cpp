// The boxes of the tax engine's notices: an error notice in an error box, any other in an
// information box, each line in the code page of the boxes.
#include "fields/notices.h"

#include <string>
#include <utility>
#include <vector>

#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {

void show_notices(const Told& told) {
  for (const Notice& n : told) {
    std::vector<std::string> lines;
    for (const auto& l : n.lines) lines.push_back(cp1252(l));
    AVISOSN(MessageText(std::move(lines)), n.error ? AV_ERROR : AV_INFO);
  }
}

void show_notices(const Recomputed& recomputed) { show_notices(recomputed.notices); }

}  // namespace kv
