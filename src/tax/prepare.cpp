// The one preparation of a declaration for the export and the printout: the batch load of
// the taxpayer's rows and the whole recomputation over them.
#include "tax/prepare.h"

#include "workspace/declaration.h"

namespace kv {

Recomputed prepare_declaration() { return recompute(Change::whole); }

bool load_prepared(BatchTables& tables, Notices& notices) {
  Declaration& d = declaration();
  if (!load_declaration(1, tables, notices)) {
    d.close_copies();
    return false;
  }
  // What the tax has to tell about the quotas is for the window's pages; a batch sends or
  // prints the figures.
  static_cast<void>(prepare_declaration());
  // A copy whose index could not be built at its first use (during the recomputation)
  // leaves the declaration incomplete.
  if (const sys::Status& built = d.order_failure(); !built) {
    notices.push_back(built.failure());
    d.close_copies();
    return false;
  }
  return true;
}

}  // namespace kv
