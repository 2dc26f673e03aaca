// Substring scanners over the XML text: marks found, values cut out, nothing parsed.
#include "import/xml_scan.h"

#include <algorithm>

namespace kv {

// Cuts elements and attribute values out of XML text by plain substring search, so nesting and
// entities are not interpreted. An element's end offset lies just past its closing mark, fit to be
// the next search's start. With attributes set, the body begins right after the tag name and so
// still holds the attributes.
XmlElement PEGADADOS(std::string_view text, std::size_t from, std::string_view tag,
                     bool attributes) {
  XmlElement e;
  const std::string open = "<" + std::string(tag) + (attributes ? "" : ">");
  std::size_t at = text.find(open, from);
  // With attributes the tag must end at the mark's next character ("<item " not "<items").
  while (attributes && at != std::string_view::npos) {
    const std::size_t next = at + open.size();
    if (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' ||
                               text[next] == '\n' || text[next] == '/' || text[next] == '>'))
      break;
    at = text.find(open, at + 1);
  }
  if (at == std::string_view::npos) return e;
  e.found = true;
  e.start = at;
  const std::size_t body = at + open.size();
  // The next opening of the same tag bounds the search, so an unclosed element cannot take its
  // sibling's closing mark.
  const std::size_t limit = std::min(text.find(open, body), text.size());
  const std::string close = "</" + std::string(tag) + ">";
  std::size_t end = text.find(close, body);
  std::size_t mark = close.size();
  if (end == std::string_view::npos || end > limit) {
    end = text.find("/>", body);
    mark = 2;
  }
  // An unclosed element returns found and start set, but closed unset.
  if (end == std::string_view::npos || end > limit) return e;
  e.closed = true;
  e.body = std::string(text.substr(body, end - body));
  e.end = end + mark;
  return e;
}

// A missing attribute gives "0" and leaves the text alone; a hit consumes the text through the
// closing quote. Ask in document order: on a="1" b="2", taking b first makes a give "0".
std::string PEGAINFO(std::string_view attribute, std::string_view& text) {
  const std::string mark = std::string(attribute) + "=\"";
  const std::size_t at = text.find(mark);
  if (at == std::string_view::npos) return "0";
  const std::size_t value = at + mark.size();
  const std::size_t quote = text.find('"', value);
  if (quote == std::string_view::npos) {
    std::string out(text.substr(value));
    text = {};
    return out;
  }
  std::string out(text.substr(value, quote - value));
  text = text.substr(quote + 1);
  return out;
}

int line_at(std::string_view text, std::size_t position) {
  // Clamping makes npos give the last line; offset 2 of "a\nb" gives 2.
  position = std::min(position, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + position, '\n'));
}

}  // namespace kv
