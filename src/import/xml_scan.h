// The substring scanners of the XML files the import reads (asset lists, cloud income
// statements). They look for marks in the text and never parse it: no document type, no
// entity and nothing outside the file is ever loaded or expanded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// One element found by PEGADADOS.
struct XmlElement {
  bool found = false;     // the opening mark is there
  bool closed = false;    // and its closing mark (false: the element is cut short)
  std::string body;       // between the marks; with attributes, from after "<" + tag
  std::size_t start = 0;  // where its opening mark begins
  std::size_t end = 0;    // just after its closing mark
};

// PEGADADOS: the next element `tag` from `from` on. Without attributes the opening mark
// is "<tag>"; with them "<tag" followed by a blank, and the body holds the attributes.
// The closing mark is "</tag>", else the first "/>", looked for before the next opening
// of the same tag.
XmlElement PEGADADOS(std::string_view text, std::size_t from, std::string_view tag,
                     bool attributes);

// PEGAINFO: the value of attribute + "=" + double quote in `text` (a plain, case-sensitive
// search), up to the next double quote (to the end when there is none); "0" when absent.
// When found, `text` becomes what follows the value, so the attributes are read in order.
std::string PEGAINFO(std::string_view attribute, std::string_view& text);

// The line (counting from 1) of a position in the text.
int line_at(std::string_view text, std::size_t position);

}  // namespace kv
