// The work state of one export: the document's text buffers and the lists prepared
// before its sections are written. The section writers and the element builder both
// append to it, so it sits below them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// One dependant of the per-export list (every row of table 3 except heirs, code 100).
struct ExportDependant {
  int number = 0;    // NRODEPEN
  std::string name;  // NOMEDEPEN
  int code = 0;      // CODIDEPEN
  std::string cpf;   // CPFDEPEN
  std::string nit;   // NITDEPEN
};

// The work state of one export, program-wide while it runs.
struct ExportWork {
  std::string TXTDECL;  // the document's text, single-byte as the program holds text
  std::string TXTGANH;  // the capital-gain sections' own buffer
  int NROGAN = 0;       // capital gains transferred
  std::vector<ExportDependant> dependants;
  int NQT_DEPEND = 0;  // dependants with a code below 97
  // The attributes whose free text lost a character the document does not take, each
  // once, in the order written: the export names them to the user.
  std::vector<std::string> changed_free_texts;
};

ExportWork& export_work();
// Notes an attribute whose free text was changed (once, in the order written).
void note_changed_free_text(std::string_view name);
// Empties the buffers and lists before an export.
void reset_export_work();
// Appends TXTDECL to the temporary document and empties it; false when the write failed
// (the driver reports it). Outside an export (no document open) the text stays buffered.
[[nodiscard]] bool flush_document();

}  // namespace kv
