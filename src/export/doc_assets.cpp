// Assets and rights (bens), debts (dividas) and the estate block (espolio) of the
// declaration document, with the sharing (partilha) and the later sharing (sobrepartilha)
// of an estate; and the helpers the rural section shares with them. An asset or a debt
// may span several rows of its copy (a first row and continuation rows without item
// number); each described row of a group is its own item.
#include "export/doc_assets.h"

#include <cmath>
#include <functional>

#include "export/document.h"
#include "export/writer.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "tax/values.h"
#include "term/terminal.h"
#include "workspace/declaration.h"

namespace kv {

// ---- shared helpers

namespace doc {

// Copies the whole table into memory, one vector of cells for each row. The field names are taken
// once, from the first row visited, and cells are pushed in the same field order, so position i in
// names_ matches position i in each row. A table without rows leaves names_ empty too; lookups
// then find no field and the typed readers give their defaults.
CopySnapshot::CopySnapshot(int table) {
  bool named = false;
  tax::each_row(table, [&](const tax::CopyRow& row) {
    const dbf::Table& t = row.table();
    if (!named) {
      for (int i = 0; i < t.field_count(); ++i) names_.push_back(UPPER(t.field_name(i)));
      named = true;
    }
    std::vector<Value> cells;
    cells.reserve(names_.size());
    for (int i = 0; i < t.field_count(); ++i) cells.push_back(t.field(i));
    rows_.push_back(std::move(cells));
  });
}

// Both sides are upper-cased, so the case of the name asked for does not matter. -1 means the
// table has no such field, or had no row to take names from.
int CopySnapshot::position(std::string_view field) const {
  const std::string wanted = UPPER(field);
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == wanted) return int(i);
  return -1;
}

// An unknown field or a row past the end gives a shared nil Value instead of failing, and the
// typed readers below turn it into "", 0, an empty Date or false. A misspelt field name therefore
// shows up as blank output, not as an error. The reference points into the snapshot, so it must
// not outlive it.
const Value& CopySnapshot::cell(std::size_t row, std::string_view field) const {
  static const Value kNil;
  const int i = position(field);
  return i < 0 || row >= rows_.size() ? kNil : rows_[row][std::size_t(i)];
}

// Keeps the blanks the field was stored with; text() is the trimmed form. A value that is not text
// gives "" and is not converted.
std::string CopySnapshot::stored(std::size_t row, std::string_view field) const {
  const Value& v = cell(row, field);
  return v.is_text() ? v.as_text() : std::string();
}
std::string CopySnapshot::text(std::size_t row, std::string_view field) const {
  return ALLTRIM(stored(row, field));
}
// The 0 given for a missing or non-numeric value matters to group_end(), which takes an item
// number of 0 as a continuation row.
double CopySnapshot::number(std::size_t row, std::string_view field) const {
  const Value& v = cell(row, field);
  return v.is_number() ? v.as_number() : 0;
}
Date CopySnapshot::date(std::size_t row, std::string_view field) const {
  const Value& v = cell(row, field);
  return v.is_date() ? v.as_date() : Date{};
}
bool CopySnapshot::flag(std::size_t row, std::string_view field) const {
  const Value& v = cell(row, field);
  return v.is_logical() && v.as_logical();
}

// The quotes are part of the result, because Element::attr() is given its values already quoted
// throughout this code.
std::string one_if(bool yes) { return yes ? "\"1\"" : "\"0\""; }

// Months count from 1: 1 gives "janeiro" and 12 gives "dezembro", while 0 or 13 gives "".
std::string month_element(int month) {
  static constexpr const char* kMonths[] = {"janeiro",  "fevereiro", "marco",    "abril",
                                            "maio",     "junho",     "julho",    "agosto",
                                            "setembro", "outubro",   "novembro", "dezembro"};
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "";
}

// The catalogue is read on the first call and kept for the later ones, so a document without
// assets abroad does not read it. Codes are compared after trimming and zero-padding to three
// characters, so "13" finds "013". An unknown code gives "".
std::string CountryNames::name(std::string_view code) {
  if (!read_) {
    // Set before the table is opened, so a catalogue that cannot be opened is not tried again for
    // each asset; the names then stay empty.
    read_ = true;
    CatalogueTable countries(60, CatalogueTable::keep_if_open);
    if (countries.ok()) {
      dbf::Table& t = countries.table();
      for (bool more = t.go_top(); more && !t.eof(); more = t.skip()) {
        const Value c = t.get("CODPAIS"), n = t.get("NOMPAIS");
        names_.emplace_back(PADL(ALLTRIM(c.is_text() ? c.as_text() : ""), 3, '0'),
                            ALLTRIM(n.is_text() ? n.as_text() : ""));
      }
    }
  }
  const std::string wanted = PADL(ALLTRIM(code), 3, '0');
  for (const auto& [c, n] : names_)
    if (c == wanted) return n;
  return {};
}

}  // namespace doc

namespace {

using doc::CopySnapshot;
using doc::kEmptyValue;
using section::Element;

// The CPF with its punctuation that the document writes for a blank one.
constexpr std::string_view kBlankCpf = "\"   .   .   -  \"";
// A missing date is written as its blank mask, not as an empty value; like the blank CPF, it
// carries its own quotes for attr().
constexpr std::string_view kBlankDate = "\"  /  /    \"";

Declaration& decl() { return declaration(); }
// The stored answer is trimmed before the comparison, so the padding of a fixed-width field does
// not matter. The case does: "s" is not "S".
bool answered(std::string_view name, std::string_view answer) {
  return ALLTRIM(decl().text(name)) == answer;
}

// The text before the first "-" of a coin's code and name; "" without a "-".
std::string coin_code(std::string_view text) {
  // AT counts from 1 and gives 0 when nothing is found. For "01-Coin" it gives 3, and LEFT takes
  // the two characters before the dash, "01".
  const int dash = AT("-", text);
  return dash == 0 ? std::string() : LEFT(text, dash - 1);
}

// ---- assets

// Account and operation of an asset: the state savings bank ("104") keeps the operation
// in the first three characters of the account.
struct Account {
  // operation is filled only for bank "104", and then only with "001" or "013"; GRAV_BENS derives
  // tipoContaCEF from that.
  std::string number, operation;
};
// Accounts of other banks come back unchanged, blanks included. For "104" the text is cut by
// position after SEMPONTO: "0010012345678" gives operation "001" and, skipping characters 4 and 5,
// the eight from the sixth on, "12345678". With any other head the operation stays blank and the
// number is the twelve characters from the second on.
Account account_of(std::string_view bank, std::string_view stored) {
  if (bank != "104") return {std::string(stored), {}};
  const std::string text = SEMPONTO(stored);
  const std::string head = LEFT(text, 3);
  if (head == "001" || head == "013") return {SUBSTR(text, 6, 8), head};
  return {SUBSTR(text, 2, 12), {}};
}

// The asset's registration number, by group and code.
std::string asset_registry(const CopySnapshot& rows, std::size_t r, bool abroad) {
  // Group and code are joined as text and then read as one number: group "01" with code "14" gives
  // 114. This relies on a two-character code, since "01" with "4" would give 14 and fall to the
  // default.
  const int kind = int(VAL(rows.text(r, "GRPO") + rows.text(r, "CODB")));
  switch (kind) {
    case 101:
    case 102:
    case 103:
    case 111:
    case 112:
    case 113:
    case 115:
    case 118:
    case 199: return rows.text(r, "REG_IPTU");
    // A registration made up of eight zeros counts as not filled in.
    case 114: {
      const std::string nirf = rows.text(r, "REG_NIRF");
      return nirf == "00000000" ? std::string() : nirf;
    }
    case 116:
    case 202: return rows.text(r, "REG_AVI");
    // The same kind takes its number from a different field when the asset is abroad.
    case 201: return rows.text(r, abroad ? "REG_AVI" : "RENAVAM");
    case 203: return rows.text(r, "REG_BAR");
    default: return {};
  }
}

// The heirs' shares of an asset in a final estate declaration.
void write_shares(std::string& out, double link, const CopySnapshot& shares) {
  constexpr std::string_view kKind =
      "\"serpro.ppgd.irpf.bens.ItemPercentualParticipacaoInventario\"";
  Element participacoes_inventario(out, "participacoesInventario");
  participacoes_inventario.attr("tipoItens", kKind);
  // Outside a final declaration the element is still written, with a zero total and no items,
  // whatever rows the shares table holds.
  if (!answered("DECFINAL", "S")) {
    participacoes_inventario.attr("totalPercentual", "\"0,00\"");
    participacoes_inventario.close();
    return;
  }
  // The shares of one asset are the rows whose REFEREN equals its link. The total is an attribute
  // of the opening tag, so it has to be summed before any item is written, and the rows are walked
  // a second time for the items.
  double total = 0;
  for (std::size_t i = 0; i < shares.size(); ++i)
    if (shares.number(i, "REFEREN") == link) total += shares.number(i, "PERCENT");
  participacoes_inventario.whole("totalPercentual", total);
  participacoes_inventario.open();
  // With a total of zero no item is written, even if linked rows exist; the element is opened and
  // ended empty.
  if (total > 0) {
    for (std::size_t i = 0; i < shares.size(); ++i) {
      if (shares.number(i, "REFEREN") != link) continue;
      Element item(out, "item");
      item.text("ni", shares.text(i, "CPFHERDE"));
      item.free_text("nome", shares.text(i, "NOMEDEPEN"));
      item.money("percentual", shares.number(i, "PERCENT"));
      item.close();
    }
  }
  section::end(out, "participacoesInventario");
}

// Holds references only, so the snapshots and the country names must outlive it. countries is not
// const because its first lookup reads the catalogue.
struct AssetContext {
  const CopySnapshot& rows;
  const CopySnapshot& shares;
  doc::CountryNames& countries;
  std::string taxpayer;
  bool inventory;  // final estate declaration with assets to inventory
};

// GRAV_BENS: the item of asset row r under the index, when the row has a description.
void GRAV_BENS(const AssetContext& c, std::size_t r, int index) {
  const CopySnapshot& a = c.rows;
  // Nothing has been written yet at this point, so a row without description leaves no partial
  // item. The caller goes on to the next row by itself.
  if (a.text(r, "I7_2").empty()) return;
  std::string& out = export_work().TXTDECL;
  const bool abroad = a.text(r, "I7_7") == "S";
  const std::string bank = a.text(r, "NROBANCO");
  const std::string agency = a.text(r, "AGENCBAN");
  const Account account = account_of(bank, a.stored(r, "CONTABAN"));
  const std::string beneficiary = a.text(r, "CPFDEP");
  const std::string cep = a.text(r, "CEPIMO");
  const std::string country = a.text(r, "I7_8");
  const std::string registered = a.text(r, "REGISTRO");
  const std::string unit = a.text(r, "UNIDADE");
  const std::string market = a.text(r, "BOLSA");

  Element item(out, "item");
  // An agency of "0000" means none and is written empty, as is a bank of "000" below.
  if (agency == "0000")
    item.empty("agencia");
  else
    item.text("agencia", agency);
  item.money("areaTotal", a.number(r, "AREAIMO"));
  item.attr("artigo14Lei14754", doc::one_if(a.text(r, "ART_14") == "S"));
  item.attr("artigo8Lei14754", doc::one_if(a.text(r, "ART_11") == "S"));
  item.free_text("bairro", a.text(r, "BAIRIMO"));
  if (bank == "000")
    item.empty("banco");
  else
    item.free_text("banco", bank);
  // The mask only inserts the dash: "01310100" becomes "01310-100". A blank CEP is written empty,
  // so that no lone dash appears.
  if (cep.empty())
    item.empty("cep");
  else
    item.text("cep", TRANSFORM(Value(cep), "@r 99999-999"));
  // MUNICIMO goes to one of two attributes: cidade for an asset abroad, nomeMunicipio further down
  // for one in Brazil. The other is written empty.
  if (abroad)
    item.free_text("cidade", a.text(r, "MUNICIMO"));
  else
    item.empty("cidade");
  item.text("codigo", a.text(r, "CODB"));
  item.free_text("codigoAltcoin", coin_code(a.text(r, "CODALTC")));
  item.free_text("codigoNegociacao", a.text(r, "CODNEGO"));
  item.free_text("codigoStablecoin", coin_code(a.text(r, "CODSTAB")));
  item.free_text("complemento", a.text(r, "COMPIMO"));
  item.text("conta", account.number);
  // A blank beneficiary stands for the taxpayer himself. The attribute tipo below follows the same
  // rule: "T" when blank or equal to the taxpayer's CPF, "D" for anyone else.
  item.cpf("cpfBeneficiario", beneficiary.empty() ? c.taxpayer : beneficiary);
  item.date("dataAquisicao", a.date(r, "DATA_IMO"));
  item.free_text("discriminacao", a.text(r, "I7_2"));
  item.text("dvConta", a.text(r, "DVBAN"));
  item.text("grupo", a.text(r, "GRPO"));
  item.attr("indicadorAutoCustodiante", doc::one_if(a.text(r, "AUTOCUSTO") == "S"));
  // Three results: "0" when the declaration has no assets to inventory, "1" when it has and this
  // row is flagged, and the empty value when it has but the row is not flagged.
  item.attr("indicadorBemInventariar", !c.inventory         ? "\"0\""
                                       : a.flag(r, "FLAG2") ? "\"1\""
                                                            : std::string(kEmptyValue));
  item.index("indice", index);
  item.free_text("logradouro", a.text(r, "ENDEIMO"));
  item.free_text("matricula", a.text(r, "MATRICU"));
  item.free_text("municipio", a.text(r, "CODMIMO"));
  item.attr("negociadoBolsa", market == "S"   ? "\"1\""
                              : market == "N" ? "\"0\""
                                              : std::string(kEmptyValue));
  item.text("niEmpresa", contaponto(a.stored(r, "CPF_CNPJ")).text);
  if (registered == "S")
    item.free_text("nomeCartorio", a.text(r, "CARTORIO"));
  else
    item.empty("nomeCartorio");
  if (abroad)
    item.empty("nomeMunicipio");
  else
    item.free_text("nomeMunicipio", a.text(r, "MUNICIMO"));
  // Abroad the name is the code, " - " and the catalogue's name; a code the catalogue lacks leaves
  // the part after the dash blank. In Brazil both the name and the code are fixed.
  if (abroad)
    item.free_text("nomePais", country + " - " + c.countries.name(country));
  else
    item.attr("nomePais", "\"105 - Brasil\"");
  item.free_text("numero", a.text(r, "NUMIMO"));
  if (abroad)
    item.empty("operacao");
  else
    item.text("operacao", account.operation);
  if (abroad)
    item.text("pais", country);
  else
    item.attr("pais", "\"105\"");
  item.attr("registrado", registered == "N" ? "\"0\"" : registered == "S" ? "\"1\"" : "\"2\"");
  item.free_text("registroBem", asset_registry(a, r, abroad));
  item.attr("tipo", beneficiary.empty() || beneficiary == c.taxpayer ? "\"T\"" : "\"D\"");
  item.text("uf", a.text(r, "UFIMO"));
  // Empty for every bank but "104". There it is "1" when account_of() recognised the operation,
  // "2" when it did not.
  std::string savings_kind(kEmptyValue);
  if (bank == "104")
    savings_kind = account.operation == "001" || account.operation == "013" ? "\"1\"" : "\"2\"";
  item.attr("tipoContaCEF", savings_kind);
  // The digits run the other way from registrado above: here "S" gives "0" and "N" gives "1". Any
  // other answer gives "2" in both.
  item.attr("unidade", unit == "S" ? "\"0\"" : unit == "N" ? "\"1\"" : "\"2\"");
  item.money("valorExercicioAnterior", a.number(r, "I7_3"));
  item.money("valorExercicioAtual", a.number(r, "I7_4"));
  item.open();
  // I7_6 is the key that the heirs' rows carry in REFEREN. The shares are a child element, so they
  // come after open() and before the end of the item.
  write_shares(out, a.number(r, "I7_6"), c.shares);
  section::end(out, "item");
}

// The rows of the group that starts at row `first`: a row with both values zero takes the
// continuation rows after it (no item number) up to the first that carries a value; the
// group ends before the next row with an item number. A row with a value is a group by
// itself. Returns the row after the group.
std::size_t group_end(const CopySnapshot& rows, std::size_t first, const char* item,
                      const char* previous, const char* current) {
  // The field names are parameters because assets and debts share this grouping: I7_3 and I7_4 for
  // the former, I8_3 and I8_4 for the latter.
  const auto valued = [&](std::size_t r) {
    return rows.number(r, previous) != 0 || rows.number(r, current) != 0;
  };
  // Example: row 0 is item 1 with zero values, rows 1 to 3 have no item number, and rows 2 and 3
  // carry values. Row 1 is taken, row 2 is taken and ends the group, and 3 is returned; row 3 then
  // forms a group of its own. The result is always past `first`, so the callers' loops advance.
  std::size_t r = first + 1;
  if (valued(first)) return r;
  while (r < rows.size() && rows.number(r, item) == 0) {
    // The increment comes before the break, so the row that carries the value belongs to the
    // group.
    if (valued(r++)) break;
  }
  return r;
}

// The progress line of the assets, on the screen when there is one.
void show_asset_progress(double item, double last) {
  if (RT().terminal == nullptr) return;
  RT().terminal->write(20, 0, "Tranferindo o bem " + STR(item, 4) + " de " + STR(last, 4));
}

// The text so far is appended to the temporary document. A failed write leaves the
// document failed for good, and the driver reports it when it closes the document.
void append_to_document() { static_cast<void>(flush_document()); }

void write_assets(const CopySnapshot& assets, const CopySnapshot& shares) {
  std::string& out = export_work().TXTDECL;
  const std::size_t n = assets.size();
  // The first index depends on the number of rows, not of groups: 9 rows start at 1, 10 at 100,
  // 100 at 200 and 1000 at 400.
  int index = n < 10 ? 1 : n < 100 ? 100 : n < 1000 ? 200 : 400;
  Element bens(out, "bens");
  bens.empty("bensSemMarcacaoBemInventariar");
  bens.empty("bensSemValorDummy");
  bens.attr("tipoItens", "\"serpro.ppgd.irpf.bens.Bem\"");
  // These totals are taken from the declaration as they stand, so they must have been computed
  // before; write_debts() sums its own from the rows.
  bens.money("totalExercicioAnterior", decl().number(var::I13_39));
  bens.money("totalExercicioAtual", decl().number(var::I13_40));
  bens.digits("totalItens", double(n));
  // Lies above every index given out: with 12 rows the indexes start at 100 and reach 111 at most,
  // and this is 112.
  bens.index("ultimoIndiceGerado", index + double(n));
  bens.open();

  // The last nonzero item number in row order, used only as the "de" figure of the progress line.
  // Continuation rows carry 0 and are passed over.
  double last_item = 0;
  for (std::size_t r = 0; r < n; ++r)
    if (assets.number(r, "I7_1") != 0) last_item = assets.number(r, "I7_1");
  doc::CountryNames countries;
  const AssetContext context{assets, shares, countries, ALLTRIM(decl().cpf()),
                             answered("DECFINAL", "S") && answered("INDSFIM", "S")};
  // The outer loop has no increment: the inner one moves r to the end of the group. All rows of a
  // group are written under the same index, which goes up once for each group. The text is flushed
  // after each row, so it does not pile up for the whole table.
  for (std::size_t r = 0; r < n;) {
    show_asset_progress(assets.number(r, "I7_1"), last_item);
    const std::size_t end = group_end(assets, r, "I7_1", "I7_3", "I7_4");
    for (; r < end; ++r) {
      GRAV_BENS(context, r, index);
      append_to_document();
    }
    ++index;
  }
  section::end(out, "bens");
}

// ---- debts

// GRAV_DIVS: the item of debt row r under the index, when the row has a description.
void GRAV_DIVS(const CopySnapshot& d, std::size_t r, int index) {
  // The index was already used up by the caller, so returning here does not change the numbers of
  // the debts that follow.
  if (d.text(r, "I8_2").empty()) return;
  std::string& out = export_work().TXTDECL;
  Element item(out, "item");
  item.digits("indice", index);
  item.two_digits("codigo", STR(d.number(r, "I8_5"), 3));
  item.free_text("discriminacao", d.text(r, "I8_2"));
  item.money("valorExercicioAnterior", d.number(r, "I8_3"));
  item.money("valorExercicioAtual", d.number(r, "I8_4"));
  item.money("valorPgtoAnual", d.number(r, "I8_7"));
  item.close();
}

void write_debts(const CopySnapshot& debts) {
  // The totals the summary writes are those of the rows written here.
  double previous = 0, current = 0, paid = 0, last_item = 0;
  // All rows are summed first because the totals belong to the opening tag. Rows without
  // description count too, although GRAV_DIVS writes no item for them. last_item keeps the last
  // nonzero number, so a continuation row does not reset it.
  for (std::size_t r = 0; r < debts.size(); ++r) {
    previous += debts.number(r, "I8_3");
    current += debts.number(r, "I8_4");
    paid += debts.number(r, "I8_7");
    if (debts.number(r, "I8_1") != 0) last_item = debts.number(r, "I8_1");
  }
  // This changes the declaration, not just the document. The totals are stored rounded to cents
  // and read back for the tag below, so both hold the same figures.
  decl().put(var::I13_41, Value(tax::cents(previous)));
  decl().put(var::I13_42, Value(tax::cents(current)));
  decl().put(var::I13_51, Value(tax::cents(paid)));

  std::string& out = export_work().TXTDECL;
  Element dividas(out, "dividas");
  dividas.attr("tipoItens", "\"serpro.ppgd.irpf.dividas.Divida\"");
  dividas.money("totalExercicioAnterior", decl().number(var::I13_41));
  dividas.money("totalExercicioAtual", decl().number(var::I13_42));
  dividas.money("totalPgtoAnual", decl().number(var::I13_51));
  dividas.digits("ultimoIndiceGerado", last_item);
  dividas.open();
  // Every row read takes the next index, so a row without description leaves a gap.
  int index = 0;
  // Unlike assets, the rows of one group do not share an index: three rows of a single debt get 0,
  // 1 and 2.
  for (std::size_t r = 0; r < debts.size();) {
    const std::size_t end = group_end(debts, r, "I8_1", "I8_3", "I8_4");
    for (; r < end; ++r) {
      GRAV_DIVS(debts, r, index++);
      append_to_document();
    }
  }
  section::end(out, "dividas");
}

// ---- estate

// The estate data of the sharing (first set) or of the later sharing (names ending in 2).
struct EstateSet {
  std::string suffix;
  // The suffix picks the set: with "2", value("CPFINVENT") reads CPFINVENT2. Nothing is copied, so
  // each call reads the declaration as it is at that moment.
  std::string value(std::string_view name) const {
    return ALLTRIM(decl().text(std::string(name) + suffix));
  }
  double number(std::string_view name) const { return decl().number(std::string(name) + suffix); }
  Date date(std::string_view name) const { return decl().date(std::string(name) + suffix); }
};

// partilha / sobrepartilha in mode 0 (nothing shared here), 1 (the final declaration's
// sharing) or 2 (a sharing stated before the final declaration).
void write_sharing(std::string_view element, int mode, const EstateSet& s) {
  std::string& out = export_work().TXTDECL;
  // Judicial or by deed is looked at only in mode 1; the other modes write the fixed values below
  // whatever DECJUDI holds.
  const bool judicial = s.value("DECJUDI") == "S";
  Element tag(out, element);
  // MEEIRO, INVCONJ and MORTE2 are read without the suffix, so the sharing and the later sharing
  // give the same answers when both are in mode 1.
  tag.attr("conjugeMeeiro", doc::one_if(mode == 1 && answered("MEEIRO", "S")));
  if (mode == 0)
    tag.attr("cpfInventariante", kBlankCpf);
  else
    tag.cpf("cpfInventariante", s.value("CPFINVENT"));
  if (mode == 1)
    tag.attr("InventarioConjunto", doc::one_if(answered("INVCONJ", "S")));
  else
    tag.attr("inventarioConjunto", "\"0\"");
  tag.attr("morteAmbosConjuges", doc::one_if(mode == 1 && answered("MORTE2", "S")));
  tag.empty("nomeConjugeCompanheiro");
  if (mode == 0)
    tag.empty("nomeInventariante");
  else
    tag.free_text("nomeInventariante", s.value("NOMINVENT"));
  tag.attr("tipoJudicial", mode == 1 ? doc::one_if(judicial) : "\"1\"");
  tag.open();

  // In mode 1 exactly one of the two blocks, court decision or public deed, is filled; in modes 0
  // and 2 neither is. Both elements are written in every case, the unused one with blank values
  // and date masks.
  const bool decision = mode == 1 && judicial;
  Element decisao_judicial(out, "decisaoJudicial");
  if (decision)
    decisao_judicial.free_text("comarca", s.value("COMARCA"))
        .date("dtDecisaoJud", s.date("DATAPARTI"))
        .date("dtTransito", s.date("DATADECIS"))
        .free_text("idVaraCivil", s.value("VARACIVIL"))
        .text("numProcessoJudicial", s.value("NROPROCES"))
        .text("uf", s.value("UFPROCES"));
  else
    decisao_judicial.empty("comarca")
        .attr("dtDecisaoJud", kBlankDate)
        .attr("dtTransito", kBlankDate)
        .empties({"idVaraCivil", "numProcessoJudicial", "uf"});
  decisao_judicial.close();

  // The state comes from UFPROCES here as well, the same field the court decision uses. The
  // registry's name is cut to 60 characters.
  const bool deed = mode == 1 && !judicial;
  Element escrituracao_publica(out, "escrituracaoPublica");
  if (deed)
    escrituracao_publica.cnpj("cnpjCartorio", s.value("CNPJCARTO"))
        .date("dataLavratura", s.date("DATALAVRA"))
        .digits("folhas", s.number("FOLHCARTO"))
        .digits("livro", s.number("LIVRCARTO"))
        .free_text("municipio", s.value("MUNICARTO"))
        .free_text("nome", LEFT(s.value("NOMECARTO"), 60))
        .text("uf", s.value("UFPROCES"));
  else
    escrituracao_publica.empty("cnpjCartorio")
        .attr("dataLavratura", kBlankDate)
        .empties({"folhas", "livro", "municipio", "nome", "uf"});
  escrituracao_publica.close();
  section::end(out, element);
}

// The two differ only in the element's name and in the set of fields read; the modes mean the same
// for both.
void FAZPARTILHA(int mode) { write_sharing("partilha", mode, EstateSet{""}); }
void FAZSOBREPARTI(int mode) { write_sharing("sobrepartilha", mode, EstateSet{"2"}); }

// The modes of partilha and sobrepartilha by the estate data; -1 writes neither.
struct SharingModes {
  // Both are -1 together or neither is, so write_estate() needs to test only the first.
  int sharing, later;
};
// The executor's CPF in either set is enough to go on; without one both elements are written
// blank. In a final declaration INDSOBRE "N" gives {1, 0}, and "S" gives {1, 1} or {0, 1}
// depending on INDPES.
SharingModes sharing_modes() {
  const bool executor =
      !ALLTRIM(decl().text(var::CPFINVENT)).empty() || !ALLTRIM(decl().text("CPFINVENT2")).empty();
  if (!executor) return {0, 0};
  const std::string later = ALLTRIM(decl().text(var::INDSOBRE));
  if (answered("DECFINAL", "S")) {
    if (later == "N") return {1, 0};
    if (later == "S") return answered("INDPES", "S") ? SharingModes{1, 1} : SharingModes{0, 1};
    // A final declaration with INDSOBRE neither "S" nor "N" gets no sharing elements at all, not
    // even blank ones.
    return {-1, -1};
  }
  // Before the final declaration a blank INDSOBRE is treated like "S": only "N" selects the first
  // set.
  return later == "N" ? SharingModes{2, 0} : SharingModes{0, 2};
}

void write_estate() {
  std::string& out = export_work().TXTDECL;
  Element espolio(out, "espolio");
  const double year = decl().number("ANOOBITO");
  // Without a year of death the attributes are blank, but the sharing elements below still follow,
  // since sharing_modes() does not look at the year.
  if (year == 0) {
    espolio.empty("anoObito");
    espolio.attr("cpfInventariante", kBlankCpf);
    espolio.empty("indicadorBensInventariar");
    espolio.empty("indicadorFinalEspolio");
    espolio.empty("indicadorSobrepartilha");
    espolio.empty("nomeInventariante");
  } else {
    const bool to_inventory = answered("INDSFIM", "S");
    // Stays "0" unless the declaration is final and has a later sharing. Then INDPES decides: "S"
    // gives "3", "N" gives "1", anything else "0".
    std::string final_kind = "\"0\"";
    if (answered("DECFINAL", "S") && answered(var::INDSOBRE, "S"))
      final_kind = answered("INDPES", "S") ? "\"3\"" : answered("INDPES", "N") ? "\"1\"" : "\"0\"";
    espolio.digits("anoObito", year);
    // The executor's CPF and name appear on this tag only when there are assets to inventory, even
    // if the sharing elements below state him.
    if (to_inventory)
      espolio.cpf("cpfInventariante", decl().text(var::CPFINVENT));
    else
      espolio.attr("cpfInventariante", kBlankCpf);
    espolio.attr("indicadorBensInventariar", doc::one_if(to_inventory));
    espolio.attr("indicadorFinalEspolio", final_kind);
    espolio.empty("indicadorSobrepartilha");
    if (to_inventory)
      espolio.free_text("nomeInventariante", decl().text("NOMINVENT"));
    else
      espolio.empty("nomeInventariante");
  }
  espolio.open();
  const SharingModes modes = sharing_modes();
  if (modes.sharing >= 0) {
    FAZPARTILHA(modes.sharing);
    FAZSOBREPARTI(modes.later);
  }
  section::end(out, "espolio");
}

}  // namespace

void write_assets_debts_estate() {
  // The snapshots are taken before anything is written, so assets and shares are read from memory
  // while the document grows.
  const CopySnapshot assets(table::assets), shares(table::heir_shares);
  write_assets(assets, shares);
  write_debts(CopySnapshot(table::debts));
  write_estate();
  // write_estate() does not flush, so this call sends its text out, along with the closing tag of
  // the debts, which was written after their last flush.
  append_to_document();
}

}  // namespace kv
