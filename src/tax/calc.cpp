// The calculation chain is not built yet. Its steps leave the declaration values as they
// are (the flow of the pages, the copy-in and the save goes on); only the dependant count,
// which the declaration menus need, is computed from the dependants' working copy.
#include "tax/calc.h"

#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

constexpr int kDependantsCopy = copy_area(3);

}  // namespace

bool CALC(int, int) { return true; }

int NRODP() {
  int dependants = 0;
  dbf::Workspace* ws = RT().areas;
  dbf::Table* table = ws ? ws->at(kDependantsCopy) : nullptr;
  if (table != nullptr) {
    const std::string filter = table->filter();
    const std::int64_t at = table->recno();
    table->clear_filter();
    int count = 0;
    for (table->go_top(); !table->eof(); table->skip()) {
      ++count;
      if (table->get("CODIDEPEN").as_number() < 98) ++dependants;
      if (table->get("NRODEPEN").as_number() == 0 && table->lock_row()) {
        (void)table->put("NRODEPEN", Value(count));
        table->unlock();
      }
    }
    if (!filter.empty()) (void)table->set_filter(filter);
    table->go_to(at);
  }
  RT().vars.assign("N_DEPEN", Value(dependants));
  return dependants;
}

bool FI1_T(int) { return true; }
bool FI7_T(int) { return true; }
bool FI8_T(int) { return true; }
double FI10_1() { return 0; }
bool FDE_LEAO(int) { return true; }
double FI13_08() { return 0; }
double FI13_12() { return 0; }
double FI13_13() { return 0; }
double FI13_19() { return 0; }
bool FI13_20(int) { return true; }
double CALC_IMPOS(int, double, std::string_view, int) { return 0; }
double FI13_22(double) { return 0; }
double FI13_23() { return 0; }
double FI13_26() { return 0; }
bool FI13_35(int) { return true; }
double FI13_3526(int) { return 0; }
double FINFO_CONJ() { return 0; }
double VE_SALDO() { return 0; }
bool CONFERE(int) { return true; }
double LIMDOA(int) { return 0; }

void MUDA_ATV(std::string_view activity) {
  RT().vars.assign("CATVATUAL", Value(std::string(activity)));
}

}  // namespace kv
