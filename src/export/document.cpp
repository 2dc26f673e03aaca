// Not built yet: the work state of an export and the empty capital-gain section.
#include "export/document.h"

namespace kv {

ExportWork& export_work() {
  static ExportWork work;
  return work;
}
void reset_export_work() { export_work() = ExportWork{}; }
bool flush_document() { return true; }
void SEMGANHO() {}

}  // namespace kv
