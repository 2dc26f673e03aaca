// The heirs' shares of the assets and the tax of accumulated income. Shares are paired
// with their heir by the heir's CPF or CNPJ (by name for an heir without one), so that an
// heir inserted or deleted in the list never moves a percentage to another heir.
#include "fields/links.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/forms.h"
#include "fields/identification.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "screens/gridopener.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "tax/brackets.h"
#include "toolkit/messages.h"
#include "toolkit/uistate.h"
#include "workspace/declaration.h"
#include "workspace/yearconst.h"

namespace kv {
namespace {

// Keeps the share rows of an asset in step with the registered heirs, opens the income row that an
// asset yields, and computes the tax of accumulated income. ANEXHER does the share work for one
// asset; default_shares_for_all_assets deletes the old shares and runs it asset by asset, and
// offer_default_shares asks the user first. LANCA_REND finds or creates the income row and hands
// it to value_panel. VER_APOSRAA adjusts the exempt amount and ends in CALC_RAA, which feeds
// rra_tax. They share the open declaration's table copies, whose current row is state, so walks
// that must not move it run under KeepPosition.
constexpr int kHeirCode = 100;

struct Heir {
  std::string name;
  std::string document;  // CPF or CNPJ as stored
  double percent = 0;
};

std::string digits(std::string_view text) { return digits_of(text); }

// The key that pairs a share row with its heir.
std::string heir_key(std::string_view document, std::string_view name) {
  // The document wins over the name, so correcting the spelling of an heir's name still finds the
  // old share row. The prefixes keep the two kinds of key apart: a name made of digits cannot
  // equal a document.
  const std::string d = digits(document);
  return d.empty() ? "N:" + UPPER(ALLTRIM(name)) : "D:" + d;
}

// Restores a table's position and filter on every path.
class KeepPosition {
 public:
  // The record number and the filter's text are saved by the initializers before the body clears
  // the filter, so the walk that follows sees rows the filter was hiding. The guard holds a
  // reference, so the table must outlive it.
  explicit KeepPosition(dbf::Table& t) : t_(t), recno_(t.recno()), filter_(t.filter()) {
    t.clear_filter();
  }
  ~KeepPosition() {
    // A text filter compiles again as it did a moment ago; the one filter the program sets
    // as a function (the shares of one asset, cleared by its grid's end) has no text that
    // compiles and stays cleared.
    if (!filter_.empty()) static_cast<void>(t_.set_filter(filter_));
    // The record comes last, after the filter is back, so the saved row has the final word on the
    // position.
    t_.go_to(recno_);
  }
  // A copy would restore the same table a second time, possibly after other code had moved it on
  // purpose.
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  dbf::Table& t_;
  std::int64_t recno_;
  std::string filter_;
};

// Returns copies in table order, so callers can move the table afterwards. The document comes from
// CPFHERDE, the same field name the share rows use, which is what lets heir_key match the two
// tables.
std::vector<Heir> registered_heirs(dbf::Table& people) {
  KeepPosition keep(people);
  std::vector<Heir> heirs;
  for (people.go_top(); !people.eof(); people.skip()) {
    if (people.deleted() || static_cast<int>(people.get("CODIDEPEN").as_number()) != kHeirCode)
      continue;
    heirs.push_back({people.get("NOMEDEPEN").as_text(), people.get("CPFHERDE").as_text(),
                     people.get("PERCENT").as_number()});
  }
  return heirs;
}

// The asset fields a share carries.
const char* const kAssetFields[] = {
    "I7_7",    "I7_8",     "ENDEIMO",  "NUMIMO",  "COMPIMO",  "BAIRIMO",  "CEPIMO",  "MUNICIMO",
    "UFIMO",   "CODMIMO",  "MATRICU",  "LIVRORG", "CARTORIO", "AREAIMO",  "UNIDADE", "REGISTRO",
    "RENAVAM", "REG_NIRF", "REG_IPTU", "REG_AVI", "REG_BAR",  "NROBANCO", "GRPO",    "CODB"};
// The fields rewritten in a share row that already exists. The rest of kAssetFields is copied only
// when the row is created, so later changes to them on the share survive. An entry here must also
// be in kAssetFields, because the values are picked from that copy.
const char* const kRefreshed[] = {"I7_7", "I7_8", "GRPO", "CODB"};

// A snapshot of one asset, so that the share rows can be written after the assets table has
// returned to its former row.
struct AssetValues {
  std::vector<std::pair<std::string, Value>> fields;
  double value = 0;
  std::string description;
  double code = 0;
  bool to_inventory = false;
};

// Takes the first undeleted row whose I7_6 equals link. The fields are appended, so the caller
// passes a fresh AssetValues; on false it is left untouched.
bool find_asset(dbf::Table& assets, int link, AssetValues& a) {
  KeepPosition keep(assets);
  for (assets.go_top(); !assets.eof(); assets.skip()) {
    if (assets.deleted() || static_cast<int>(assets.get("I7_6").as_number()) != link) continue;
    for (const char* f : kAssetFields) a.fields.emplace_back(f, assets.get(f));
    a.value = assets.get("I7_4").as_number();
    a.description = assets.get("I7_2").as_text();
    // The two texts are joined before they become a number: group "01" with code "12" gives
    // "0112", stored as 112.
    a.code = VAL(ALLTRIM(assets.get("GRPO").as_text()) + ALLTRIM(assets.get("CODB").as_text()));
    // The column's presence is tested before it is read. A table without FLAG2, or a value that is
    // not logical, counts as not going to the inventory.
    a.to_inventory = assets.field_index("FLAG2") >= 0 && assets.get("FLAG2").is_logical() &&
                     assets.get("FLAG2").as_logical();
    return true;
  }
  return false;
}

// A new share row holding the values, written in one step: a refusal is shown and leaves
// no row.
bool append_share(dbf::Table& shares, const std::vector<std::pair<std::string, Value>>& values) {
  if (shares.append([&] {
        for (const auto& [field, value] : values)
          if (!shares.put(field, value)) return false;
        return true;
      }))
    return true;
  show_failure(shares.error());
  return false;
}

// Writes the fields of the current share row under its lock; false after the lock's message.
bool write_share(dbf::Table& shares, const std::vector<std::pair<std::string, Value>>& values) {
  // A lock already held on the row is reused, but it is released at the end as well, so the caller
  // no longer holds it after this call.
  if (!shares.row_locked() && !shares.lock_row()) {
    show_failure(shares.error());
    return false;
  }
  for (const auto& [field, value] : values)
    if (!shares.put(field, value)) {
      show_failure(shares.error());
      shares.unlock();
      return false;
    }
  shares.unlock();
  return true;
}

}  // namespace

// The link is the asset's number in I7_6. With edit 1 the user gets the grid of shares and is told
// when no heirs exist; with edit 0 the rows are only written, taking the percentages from the
// heirs' list. False means missing tables or a refused write, or is the answer of MENSSIMNAO when
// INDPES holds neither "S" nor "N".
bool ANEXHER(int link, int edit) {
  Declaration* d = open_declaration();
  dbf::Table* people = d ? d->copy(table::dependants) : nullptr;
  dbf::Table* shares = d ? d->copy(table::heir_shares) : nullptr;
  dbf::Table* assets = d ? d->copy(table::assets) : nullptr;
  if (people == nullptr || shares == nullptr || assets == nullptr) {
    error_box(box("As tabelas da declaração não estão abertas."));
    return false;
  }
  const std::string mark = UPPER(ALLTRIM(text_value(var::INDPES)));
  if (mark == "N") return true;
  if (mark != "S") return MENSSIMNAO(box("para digitar o percentual de cada herdeiro"));
  AssetValues asset;
  // An asset that is not in the table has nothing to share, which is not a failure.
  if (!find_asset(*assets, link, asset)) return true;
  if (ALLTRIM(text_value(var::INDSFIM)) == "S" && asset.to_inventory)
    inform(box("Zere o percentual de todos herdeiros"));

  const std::vector<Heir> heirs = registered_heirs(*people);
  if (heirs.empty()) {
    if (edit == 1) inform(box("Cadastre antes os nomes e CPF/CNPJ dos herdeiros"));
    return true;
  }
  // A judicial partition (DECJUDI "S") dates the share by DATAPARTI, any other by DATALAVRA. The
  // date goes into new rows only; existing ones keep theirs.
  const Date share_date = ALLTRIM(text_value(var::DECJUDI)) == "S" ? date_value(var::DATAPARTI)
                                                                   : date_value(var::DATALAVRA);
  {
    // Clears any filter before the search: a share hidden by it would look missing and be added a
    // second time. The block ends before the grid's filter is set, so that the restore cannot
    // replace that filter.
    KeepPosition keep(*shares);
    for (const Heir& heir : heirs) {
      const std::string key = heir_key(heir.document, heir.name);
      bool found = false;
      for (shares->go_top(); !shares->eof() && !found; shares->skip()) {
        if (shares->deleted() || static_cast<int>(shares->get("REFEREN").as_number()) != link)
          continue;
        found =
            heir_key(shares->get("CPFHERDE").as_text(), shares->get("NOMEDEPEN").as_text()) == key;
        // Leaving here avoids the loop's skip, so the matching row is still the current one when
        // write_share writes to it.
        if (found) break;
      }
      std::vector<std::pair<std::string, Value>> values;
      if (!found) {
        values = {{"CPF", Value(d->cpf())},
                  {"REFEREN", Value(link)},
                  {"PERCENT", Value(heir.percent)},
                  {"PARCELAN", Value(false)},
                  {"DATA_IMO", Value(share_date)}};
        values.insert(values.end(), asset.fields.begin(), asset.fields.end());
      } else if (shares->get("PERCENT").as_number() == 0) {
        // The whole row is skipped, in both modes: its name, document and asset value are not
        // refreshed either.
        continue;  // a share of 0 stays as it is
      } else {
        // Only the edit 0 run resets the percentage. With 50 in the heirs' list and 30 typed on
        // the share, edit 0 writes 50 while edit 1 keeps 30.
        if (edit == 0) values.emplace_back("PERCENT", Value(heir.percent));
        for (const char* f : kRefreshed)
          for (const auto& [name, v] : asset.fields)
            if (name == f) values.emplace_back(name, v);
      }
      values.emplace_back("NOMEDEPEN", Value(heir.name));
      values.emplace_back("CPFHERDE", Value(heir.document));
      values.emplace_back("VALORBEM", Value(asset.value));
      values.emplace_back("DESCRBEM", Value(asset.description));
      values.emplace_back("CODIGBEM", Value(asset.code));
      // The first refused write ends the run. Rows already written for earlier heirs stay, and the
      // guard still restores the table.
      if (!(found ? write_share(*shares, values) : append_share(*shares, values))) return false;
    }
    // Share rows whose heir is no longer in the list are shown, never given to another heir.
    std::vector<std::string> orphans;
    // A second walk over the asset's shares, now including those just written, looks for keys that
    // no registered heir has. Such rows are reported and left as they are, and the call goes on.
    for (shares->go_top(); !shares->eof(); shares->skip()) {
      if (shares->deleted() || static_cast<int>(shares->get("REFEREN").as_number()) != link)
        continue;
      const std::string key =
          heir_key(shares->get("CPFHERDE").as_text(), shares->get("NOMEDEPEN").as_text());
      const bool registered = std::any_of(heirs.begin(), heirs.end(), [&](const Heir& h) {
        return heir_key(h.document, h.name) == key;
      });
      if (!registered)
        orphans.push_back(ALLTRIM(shares->get("NOMEDEPEN").as_text()) + " " +
                          ALLTRIM(shares->get("CPFHERDE").as_text()));
    }
    if (!orphans.empty()) {
      std::vector<std::string> lines{
          box("Partilha do bem para herdeiro que não está mais na relação:")};
      for (const std::string& o : orphans) lines.push_back(cp850_to_cp1252(o));
      lines.push_back(box("Exclua essa partilha ou cadastre de novo o herdeiro."));
      error_box(MessageText(lines));
    }
  }
  if (edit == 1) {
    // OPC is kept across the grid and put back after it, so the caller finds its own value again.
    const int screen = int_value(var::OPC);
    // The function captures link by value, so it does not depend on this call's variables. A row
    // without a REFEREN field is never shown.
    shares->set_filter(
        [link](const RowView& r) {
          for (int i = 0; i < r.field_count(); ++i)
            if (UPPER(std::string(r.field_name(i))) == "REFEREN")
              return static_cast<int>(r.field(i).as_number()) == link;
          return false;
        },
        "REFEREN==link");
    work_areas().select(copy_area(table::heir_shares));
    open_grid(21, static_cast<int>(heirs.size()));
    // The filter must be cleared here: its text names a local value, so KeepPosition could not set
    // it again from that text.
    shares->clear_filter();
    work_areas().select(copy_area(table::assets));
    put_value(var::OPC, Value(screen));
  }
  return true;
}

// Starts from nothing: shares typed by hand, and those set to 0, are deleted and come back with
// the percentages of the heirs' list.
bool default_shares_for_all_assets() {
  Declaration* d = open_declaration();
  dbf::Table* shares = d ? d->copy(table::heir_shares) : nullptr;
  dbf::Table* assets = d ? d->copy(table::assets) : nullptr;
  if (shares == nullptr || assets == nullptr) return false;
  {
    KeepPosition keep(*shares);
    for (shares->go_top(); !shares->eof(); shares->skip()) {
      if (shares->deleted()) continue;
      if (!shares->lock_row() || !shares->delete_row()) {
        show_failure(shares->error());
        return false;
      }
      shares->unlock();
    }
  }
  // The links are gathered first because ANEXHER walks the assets table itself; the second loop
  // then depends on no cursor.
  std::vector<int> links;
  {
    KeepPosition keep(*assets);
    for (assets->go_top(); !assets->eof(); assets->skip())
      if (!assets->deleted()) links.push_back(static_cast<int>(assets->get("I7_6").as_number()));
  }
  const Value mark = named_value(var::INDPES, Value(" "));
  // ANEXHER writes shares only when INDPES is "S", so the mark is forced for the run and the
  // user's own value is put back afterwards.
  put_value(var::INDPES, Value("S"));
  bool ok = true;
  // The call stands before "&& ok" so that a failure on one asset does not keep the remaining ones
  // from being tried.
  for (int link : links) ok = ANEXHER(link, 0) && ok;
  put_value(var::INDPES, mark);
  return ok;
}

// No heirs, or a user who declines, counts as success; false comes back only when the transfer
// itself fails.
bool offer_default_shares() {
  Declaration* d = open_declaration();
  dbf::Table* people = d ? d->copy(table::dependants) : nullptr;
  if (people == nullptr || registered_heirs(*people).empty()) return true;
  if (!ask(
          {box("Transfere agora o percentual padrão "), box("dos herdeiros para todos os bens? ")}))
    return true;
  if (!default_shares_for_all_assets()) return false;
  // Counts assets, not share rows: one asset divided among three heirs is reported as "1 item".
  int assets = 0;
  if (dbf::Table* t = d->copy(table::assets)) {
    KeepPosition keep(*t);
    for (t->go_top(); !t->eof(); t->skip()) assets += !t->deleted();
  }
  inform(box("Transferido o percentual para " + std::to_string(assets) +
             (assets == 1 ? " item" : " itens")));
  return true;
}

// ---- asset-to-income link

namespace {

// The income fields an asset yields, by its group and code.
struct IncomeFields {
  // A null second means the asset yields a single amount, and the panel then shows one value
  // field.
  const char* first = nullptr;
  const char* first_label = nullptr;
  const char* second = nullptr;
  const char* second_label = nullptr;
  const char* description = nullptr;  // other exempt income's description of funds
};

bool income_fields(const std::string& group, const std::string& code, IncomeFields& f) {
  // The code is compared as a number, so "1" and "01" are the same, while the group must match as
  // the text "03", "04" or "07". An unlisted pair returns false, and LANCA_REND then does nothing.
  const int c = static_cast<int>(VAL(code));
  if (group == "03" && c == 1)
    f = {"I1_15", "I09-Lucro distribuido", "I1_32", "E08-Juros de capital"};
  else if (group == "04" && c == 1)
    f = {"I1_37", "I12-Rend.  Poupanca"};
  else if (group == "04" && c == 3)
    f = {"I1_37", "I12-LCI,LCA,CRA,CRI"};
  else if (group == "04" && c == 2)
    f = {"I1_38", "E06-Apli.Financeira"};
  else if (group == "07" && (c == 1 || c == 4 || c == 6 || c == 7 || c == 8 || c == 10 || c == 11))
    f = {"I1_38", "E06-Apli.Financeira", "I1_9", "I26-Outros isento  "};
  else if (group == "07" && c == 2)
    f = {"I1_38", "E06-Apli.Financeira", "I1_9", "I26-Outros isento  ",
         "Fundos de Investimento em Fiagro"};
  else if (group == "07" && c == 3)
    f = {"I1_38", "E06-Apli.Financeira", "I1_9", "I26-Outros isento  ",
         "Fundos de Investimento Imobiliario (FII)"};
  else
    return false;
  return true;
}

std::string asset_text(dbf::Table& a, std::string_view field) {
  const Value v = a.get(field);
  return v.is_text() ? ALLTRIM(v.as_text()) : std::string();
}

// The value panel of the current income row; the name is asked until given when the row
// has none.
bool value_panel(dbf::Table& income, dbf::Table& asset, const IncomeFields& f) {
  const int link = static_cast<int>(asset.get("I7_6").as_number());
  // The link is written before the panel opens, so it remains even if the user leaves with Esc,
  // and the next LANCA_REND finds this row by REFBEM without searching by payer.
  if (!income.lock_row() || !income.put("REFBEM", Value(link))) {
    show_failure(income.error());
    return false;
  }
  income.unlock();
  ui_terminal().write(9, 8, cp850(f.first_label));
  if (f.second) ui_terminal().write(10, 8, cp850(f.second_label));
  std::vector<FormField> fields;
  // Decided once, before the loop: the name field stays on the form through each repeat, until a
  // name is given or the form is left.
  const bool without_name = ALLTRIM(income.get("I1_2").as_text()).empty();
  if (without_name) fields.push_back({2, 7, "I1_2", "@s29"});
  fields.push_back({3, 23, f.first, "@Ez 999,999,999.99"});
  if (f.second) fields.push_back({4, 23, f.second, "@Ez 999,999,999.99"});
  for (;;) {
    const bool written = table_row_form(income, {6, 10, 13, 60}, fields, {}, true);
    if (!written) return false;
    if (!without_name || !ALLTRIM(income.get("I1_2").as_text()).empty()) break;
    error_box(box("É necessário colocar o nome da fonte pagadora"));
  }
  // The description belongs to the second amount, so it is written only when that amount is above
  // zero.
  if (f.description != nullptr && f.second != nullptr && income.get(f.second).as_number() > 0) {
    if (!income.lock_row() || !income.put("I1_35", Value(f.description)))
      show_failure(income.error());
    income.unlock();
  }
  return true;
}

}  // namespace

void LANCA_REND(std::string_view flag) {
  if (ALLTRIM(flag) != "S") return;
  Declaration* d = open_declaration();
  dbf::Table* income = d ? d->copy(table::income) : nullptr;
  dbf::Table* asset = d ? d->copy(table::assets) : nullptr;
  if (income == nullptr || asset == nullptr) return;
  if (asset_text(*asset, "I7_7") == "S") {
    inform(
        box("O Rendimento desse Bem por estar no exterior deve ser apurado no GCAP de Bens Móveis "
            "no Exterior"));
    return;
  }
  IncomeFields f;
  if (!income_fields(asset_text(*asset, "GRPO"), asset_text(*asset, "CODB"), f)) return;
  const std::string cnpj = digits(asset_text(*asset, "CPF_CNPJ"));
  if (cnpj.empty()) {
    inform({box("Para lançar o valor do rendimento preencha"),
            box("o CNPJ e também o nome da fonte pagadora")});
    return;
  }
  const int link = static_cast<int>(asset->get("I7_6").as_number());
  const std::string owner = digits(asset_text(*asset, "CPFDEP"));
  // On success the income table stays on the matching row, which the later steps and the panel use
  // as the current one.
  auto find = [&](auto holds) {
    for (income->go_top(); !income->eof(); income->skip())
      if (!income->deleted() && holds()) return true;
    return false;
  };
  // A filter could hide the asset's row and lead to a duplicate being created.
  income->clear_filter();
  const std::string ask_value = "Deseja lançar na F1 o valor do rendimento?";
  // The income row of the asset: the one linked to it, else the payer's row of the same
  // owner, else a new one. False when the user declines or a write is refused (shown).
  const auto income_row = [&]() -> bool {
    if (find([&] {
          // An asset numbered 0 must not match here, or it would claim any row whose REFBEM is 0.
          return link != 0 && static_cast<int>(income->get("REFBEM").as_number()) == link;
        })) {
      // Amounts up to 0.01 count as empty, and one empty field of the two is enough to ask. With
      // 500.00 in the first and 0 in the second the question appears; with both filled the panel
      // opens directly.
      const bool empty_value = income->get(f.first).as_number() <= 0.01 ||
                               (f.second != nullptr && income->get(f.second).as_number() <= 0.01);
      return !empty_value || ask(box(ask_value));
    }
    if (find([&] {
          return digits(income->get("I1_3").as_text()) == cnpj &&
                 digits(income->get("I1_8").as_text()) == owner;
        })) {
      if (!ask(box(ask_value))) return false;
      // An asset without a payer name takes the one of the row found, cut to 30 characters; a name
      // already there is kept.
      if (!asset_text(*asset, "REG_AVI").empty()) return true;
      if (!asset->lock_row()) {
        show_failure(asset->error());
        return false;
      }
      const bool named =
          write_row(*asset, {{"REG_AVI", Value(LEFT(income->get("I1_2").as_text(), 30))}});
      asset->unlock();
      return named;
    }
    if (!ask(box("Deseja criar na F1 esse rendimento?"))) {
      inform(box("Rendimento não lançado"));
      return false;
    }
    // An asset with no CPFDEP belongs to the holder. That gives a "J" row marked "S"; a
    // dependant's gives a "D" row marked "N" that also carries the owner in I1_8.
    const bool dependant = !owner.empty();
    dbf::RowWrite row{{"CPF", Value(d->cpf())},
                      {"I1_1", Value(dependant ? "D" : "J")},
                      {"I1_11", Value(dependant ? "N" : "S")}};
    if (dependant) row.set("I1_8", Value(owner));
    row.set("REFBEM", Value(link));
    row.set("I1_2", Value(asset_text(*asset, "REG_AVI")));
    row.set("I1_3", Value(cnpj_form(cnpj)));
    return append_filled(*income, row);
  };
  if (!income_row()) return;
  // The panel is the last step: Esc or a refused write (shown) leaves the row as it is.
  static_cast<void>(value_panel(*income, *asset, f));
}

// ---- accumulated income

RraTax rra_tax(double income, double exempt_65, double pension, double alimony, double months,
               int month) {
  using namespace yearconst;
  RraTax r;
  r.taxable = income + exempt_65;
  const double net = r.taxable - pension - alimony;
  // The band is chosen on the average month: 12,000 received less 1,000 of pension over 10 months
  // gives 1,100. Deductions above the income give a base of 0 instead of a negative one.
  const double base = std::max(0.0, ROUND(DIV(net, months), 4));
  // The bands of the monthly table of the month of receipt (the table changed in May);
  // the deductions are the accumulated-income ones of the same band.
  const int receipt = std::max(month, 1);
  const int band = monthly_band(base, receipt);
  // Band 0 has no deduction, so band 1 reads index 0 and band 4 index 3.
  const std::span<const double> deductions[] = {NDEDURRA1, NDEDURRA2, NDEDURRA3, NDEDURRA4};
  const double rate = tax::band_rate(band);
  const double deduction = band == 0 ? 0 : monthly(deductions[band - 1], receipt);
  // The rate applies to the whole net amount and the monthly deduction is multiplied by the
  // months, cutting to cents at both steps. With a net of 11,000 over 10 months, a rate of 0.075
  // and a deduction of 50, say, the tax is 825.00 - 500.00 = 325.00.
  if (rate > 0) r.tax = TRUNCATE(TRUNCATE(net * rate, 2) - deduction * months, 2);
  return r;
}

namespace {
// The values of the accumulated-income row: the income copy's current row (mode 0) or the
// form's variables (mode 1).
struct RraRow {
  int mode;
  dbf::Table* row;
  // Mode 0 without a table falls back to the form's variables, and put follows the same rule, so
  // reads and writes stay on the same side.
  Value get(std::string_view field) const {
    if (mode == 0 && row != nullptr) return row->get(field);
    return named_value(field, Value(0.0));
  }
  double number(std::string_view field) const {
    const Value v = get(field);
    return v.is_number() ? v.as_number() : v.is_text() ? VAL(v.as_text()) : 0;
  }
  std::string text(std::string_view field) const {
    const Value v = get(field);
    return v.is_text() ? ALLTRIM(v.as_text()) : std::string();
  }
  bool put(std::string_view field, const Value& v) const {
    if (mode != 0 || row == nullptr) {
      put_value(field, v);
      return true;
    }
    if (!row->row_locked() && !row->lock_row()) {
      show_failure(row->error());
      return false;
    }
    const bool ok = row->put(field, v);
    row->unlock();
    return ok;
  }
};
RraRow rra_row(int mode) {
  Declaration* d = open_declaration();
  // With no declaration open, the income copy is looked up among the work areas instead.
  return RraRow{mode, d ? d->copy(table::income) : work_areas().at(copy_area(table::income))};
}
}  // namespace

bool CALC_RAA(int mode, int check, std::string_view month) {
  const RraRow r = rra_row(mode);
  // Any option other than "N" has no separate tax: I1_20 becomes 0 and I1_25 takes the income of
  // I1_4 alone.
  if (r.text("TIPOCR") != "N") {
    return r.put("I1_20", Value(0.0)) && r.put("I1_25", Value(r.number("I1_4")));
  }
  const double months = r.number("I1_21");
  if (months <= 0) {
    // With check 0 a missing number of months is accepted in silence, and the tax and taxable
    // amount stay as they were.
    if (check == 0) return true;
    error_box(box("É necessário informar a quantidade de meses"));
    return false;
  }
  const int m = static_cast<int>(VAL(std::string(month)));
  if (ALLTRIM(month).empty() || m == 0) {
    error_box(box("É necessário informar o mês do recebimento"));
    return false;
  }
  const RraTax t =
      rra_tax(r.number("I1_4"), r.number("I1_17"), r.number("I1_6"), r.number("I1_12"), months, m);
  // The taxable amount includes the exempt portion: 10,000 in I1_4 and 2,000 in I1_17 store 12,000
  // in I1_25.
  return r.put("I1_20", Value(t.tax)) && r.put("I1_25", Value(t.taxable));
}

bool VER_APOSRAA(double value, int mode) {
  if (value == 0) return true;
  const RraRow r = rra_row(mode);
  Declaration* d = open_declaration();
  dbf::Table* income = d ? d->copy(table::income) : nullptr;
  int annual = 0;
  int exclusive = 0;
  double other_65 = 0;
  if (income != nullptr) {
    const std::int64_t current = income->recno();
    // The guard's block closes before r is read again: in mode 0 r reads the table's current row,
    // which this walk moves. For the same reason I1_11 is taken before the loop.
    KeepPosition keep(*income);
    const std::string holder = r.text("I1_11");
    for (income->go_top(); !income->eof(); income->skip()) {
      if (income->deleted()) continue;
      const std::string kind = ALLTRIM(income->get("I1_1").as_text());
      if (kind == "A") (ALLTRIM(income->get("TIPOCR").as_text()) == "N" ? exclusive : annual)++;
      const std::string mark = ALLTRIM(income->get("I1_11").as_text());
      // Adds up the exempt amounts of the other "J" rows with the same I1_11 mark; a blank mark
      // counts too, and the current row is left out.
      if (kind == "J" && income->recno() != current && (mark == holder || mark.empty()))
        other_65 += income->get("I1_17").as_number();
    }
  }
  const double limit_year = number_value("NVALAPOSA", yearconst::NVALAPOSA);
  // The monthly limit of the month of receipt (it rose in May); a row without a month of
  // the year keeps the limit of the 13th salary.
  const int month = static_cast<int>(VAL(r.text("I1_36")));
  const double limit_month = month >= 1 && month <= 12
                                 ? monthly(yearconst::kRetirementMonthly, month)
                                 : number_value("NVALAPOSE", yearconst::NVALAPOSE);
  if (r.text("TIPOCR") == "S" && other_65 + value > limit_year) {
    error_box({box("Já existe nos Ren. P.Jurídica Isento ¨65 anos lançado!"),
               box("O valor só pode ser lançado na opção rendimento isento."),
               box("O programa vai trocar a opção Ajuste anual escolhida.")});
    return r.put("TIPOCR", Value("N"));
  }
  if (value > limit_month) {
    // How many monthly limits the value holds, at most 13: 5,000 against a limit of 2,000 shows
    // 2.5.
    const double n = std::min(13.0, value / limit_month);
    const bool keep_annual = ask(
        {box("O limite isento 65 anos de R$ " + amount_text(limit_month) + " foi ultrapassado."),
         box("Mantendo a opção pelo Ajuste Anual o valor " + amount_text(value - limit_month) +
             " será somada ao tributado."),
         box("Pode-se porém repetir " + TRANSFORM(Value(n), "@E 99.9") + " x " +
             amount_text(limit_month) + " como A.Anual."),
         box("Mantém a opção Ajuste Anual ?")});
    if (keep_annual) {
      // The excess moves to the taxed income and the exempt field is cut to the limit: 5,000 with
      // a limit of 2,000 adds 3,000 to I1_4 and leaves 2,000 in I1_17.
      if (!r.put("I1_4", Value(r.number("I1_4") + value - limit_month)) ||
          !r.put("I1_17", Value(limit_month)))
        return false;
    } else if (!r.put("TIPOCR", Value("N"))) {
      return false;
    }
  }
  if (annual > 0 && exclusive > 0)
    inform(box("Atenção! Todos os lançamentos devem ter a mesma opção de tributação"));
  // Recomputes from the values just changed. Check 0 lets the user fill in the number of months
  // later.
  return CALC_RAA(mode, 0, r.text("I1_36"));
}

}  // namespace kv
