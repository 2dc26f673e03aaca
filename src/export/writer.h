// The element primitives every section of the declaration document writes with: a start
// tag, its attributes in order, then ">" for an element with children or "/>" for one
// without, and the end tag. They append to the document's text buffer.
#pragma once

#include <string>
#include <string_view>

#include "export/document.h"
#include "storage/value_writers.h"

namespace kv::section {

inline std::string& text() { return export_work().TXTDECL; }

inline void open_tag(std::string_view name) {
  text() += '<';
  text() += name;
}
inline void end_start_tag() { text() += '>'; }
inline void end_empty_tag() { text() += "/>"; }
inline void close_tag(std::string_view name) {
  text() += "</";
  text() += name;
  text() += '>';
}
// One attribute with an already quoted value (CONVNRO, POEASPAS, quoted_verbatim).
inline void attr(std::string_view name, std::string_view quoted) { put_attr(text(), name, quoted); }

}  // namespace kv::section
