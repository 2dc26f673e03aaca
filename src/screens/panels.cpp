// The side panels as rows chosen by panel, variant and asset code.
#include "screens/panels.h"

#include <algorithm>
#include <initializer_list>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "toolkit/slots.h"

namespace kv {
namespace {

// Cells between the two side borders. With the borders a row takes 39 cells, the width side_panel
// gives its template, so the two must change together.
constexpr int kInner = 37;

std::string framed(std::string_view text) { return "│" + fit_cells(text, kInner) + "│"; }
// Appends the dash one at a time because it is a multi-byte character in UTF-8, so a
// count-and-char string constructor could not repeat it.
std::string rule_line(std::string_view first, std::string_view last) {
  std::string s(first);
  for (int i = 0; i < kInner; ++i) s += "─";
  return s + std::string(last);
}
const std::string kTop = rule_line("┌", "┐");
const std::string kBottom = rule_line("└", "┘");
// Written out by hand instead of through rule_line; the text and dashes between the corners must
// add up to kInner (3 + 1 + 27 + 1 + 5 = 37).
const std::string kListBottom = "└─── AltB - Mostra a minha Lista ─────┘";
const std::string kBlank = framed("");
const std::string kDependant = framed(" CPF do Dependente");
const std::string kOption = framed("Opcão pela atualização do valor");
const std::string kTrust = framed("Trust serão feitos individualmente");
const std::string kCnpj = framed(" CNPJ");

bool among(std::string_view code, std::initializer_list<std::string_view> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}
// Both ends are included. The comparison is textual and agrees with numeric order only for digit
// codes of equal length, hence the length test: without it "071" would fall between "0706" and
// "0711".
bool between(std::string_view code, std::string_view low, std::string_view high) {
  return code.size() == 4 && code >= low && code <= high;
}

// Stacks the fixed head, the income rows the code selects, the dependant row if there is one, and
// the bottom line. A code outside the chain adds no income row.
std::vector<std::string> income_rows(const SidePanel& p) {
  std::vector<std::string> rows = {kTop, framed(" CNPJ"), framed(" Nome")};
  std::vector<std::string> income;
  int mode = p.variant;
  const std::string& c = p.code;
  if (c == "0301")
    income = {framed("I09-Lucro distribuido"), framed("E08-Juros de capital")};
  else if (c == "0401")
    income = {framed("I12-Rend. Poupanca")};
  else if (c == "0402")
    income = {framed("E06-Aplic. Financeira")};
  else if (c == "0403")
    income = {framed("I12-LCI,LCA,CRA,CRI")};
  else if (among(c, {"0701", "0704", "0706", "0707", "0708", "0710", "0711"})) {
    income = {framed("E06-Apli.Financeira")};
    mode = 1;
  } else if (among(c, {"0702", "0703"})) {
    income = {framed("E06-Aplic. Financeira"), framed("I99-Outros isento")};
  }
  // Mode 1 keeps just the first income row: "0301" with variant 1 shows I09 and drops E08, giving
  // five rows without a dependant instead of six.
  if (mode == 1 && income.size() > 1) income.resize(1);
  rows.insert(rows.end(), income.begin(), income.end());
  if (!TRIM(p.dependant).empty()) rows.push_back(kDependant);
  rows.push_back(kBottom);
  return rows;
}

// Always five rows: when nothing remains to be inventoried a blank row stands in for the question,
// so whatever is placed below does not move.
std::vector<std::string> estate_block(const SidePanel& p) {
  return {kTop, framed("Será alterado  nesse bem o percentual"),
          framed("padrão de participação herdeiros?"),
          p.remaining ? framed("Bem ainda a ser inventariado?") : kBlank, kBottom};
}

// Variant 2 is the estate block alone. Variant 0 in a final declaration puts that block first, and
// its lines replace the plain top line; other cases start with kTop.
std::vector<std::string> real_estate_rows(const SidePanel& p) {
  if (p.variant == 2) return estate_block(p);
  std::vector<std::string> rows;
  const bool with_estate = p.variant == 0 && p.final_estate;
  if (with_estate)
    rows = estate_block(p);
  else
    rows.push_back(kTop);
  // Property abroad never gets the registry rows, even if the caller sets both flags; the
  // separator and the two registry fields depend on this one value.
  const bool registered = p.registered && !p.abroad;
  if (p.abroad) {
    for (std::string_view r : {"Dados sobre o imóvel no exterior", "Ender.", "Nro.       Compl.",
                               "Bairro", "Município:", "Area do imóvel          M2( )ou Ha( )",
                               "Data de aquisição:", "Opcão pela atualização do valor"})
      rows.push_back(framed(r));
  } else {
    for (std::string_view r : {"Dados sobre o imóvel    CEP", "Ender.", "Nro.       Compl.",
                               "Bairro", "UF    Município:"})
      rows.push_back(framed(r));
    // Each branch adds exactly two rows, blank ones for "0117", so the area and registration rows
    // below keep the same position for every code.
    if (p.code == "0114")
      rows.insert(rows.end(), {framed("NIRF"), framed("Data de aquisição:")});
    else if (p.code == "0116")
      rows.insert(rows.end(), {framed("CEI/CNO:"), framed("Data de aquisição:")});
    else if (p.code == "0117")
      rows.insert(rows.end(), {kBlank, kBlank});
    else
      rows.insert(rows.end(), {framed("IPTU"), framed("Data de aquisição:")});
    rows.push_back(framed("Area do imóvel          M2( )ou Ha( )"));
    rows.push_back(framed("Registrado no cartório de imóveis?"));
    if (registered) rows.push_back(rule_line("├", "┤"));
  }
  if (registered) rows.insert(rows.end(), {framed("Nome cartório"), framed("Matricula")});
  rows.push_back(kBottom);
  return rows;
}

// The code and the abroad flag choose which rows appear and whether the box closes with the plain
// bottom or the one naming the AltB list.
std::vector<std::string> investment_rows(const SidePanel& p) {
  const std::string& c = p.code;
  // Both labels are six characters, so with 31 blanks they fill the 37 cells of kInner; a label of
  // another length needs a different padding.
  const std::string name = "│" +
                           std::string(among(c, {"0302", "0501", "0399"}) ? " Nome " : "Banco ") +
                           std::string(31, ' ') + "│";
  // For a code not in this set the exchange row becomes blank instead of being left out, which
  // keeps the rows under it in place.
  const bool traded =
      among(c, {"0301", "0404", "0702", "0703", "0799"}) || between(c, "0706", "0711");
  const std::string exchange = traded ? framed("Negociado Bolsa    Cod.") : kBlank;
  std::vector<std::string> rows = {kTop};
  auto add = [&](std::initializer_list<std::string> more) { rows.insert(rows.end(), more); };
  if (p.abroad) {
    if (among(c, {"0301", "0302", "0799"}))
      add({name, exchange, kTrust, kOption, kDependant, kBottom});
    else if (among(c, {"0599", "0699", "0402", "0403", "0405", "0701", "0704", "0705"}))
      add({kOption, kDependant, kBottom});
    else if (among(c, {"0610", "0611"}))
      add({kDependant, kBottom});
    else if (among(c, {"0702", "0703"}) || between(c, "0706", "0711"))
      add({name, exchange, kOption, kDependant, kBottom});
    else if (among(c, {"0399", "0499"}))
      add({kTrust, kOption, kDependant, kBottom});
    else
      add({name, exchange, kDependant, kListBottom});
  } else {
    if (c == "0699")
      add({kCnpj, kDependant, kListBottom});
    else if (among(c, {"0405", "0610", "0611", "0899"}))
      add({kDependant, kBottom});
    else
      add({kCnpj, name, exchange, kDependant, kListBottom});
  }
  return rows;
}

// The third and fourth characters of the code choose the rows: "0802" gives "02" and the Altcoin
// row. A shorter code gives an empty part, which adds no code row but still asks about
// self-custody.
std::vector<std::string> crypto_rows(const SidePanel& p) {
  const std::string part = p.code.size() >= 4 ? p.code.substr(2, 2) : std::string();
  std::vector<std::string> rows = {kTop};
  if (part == "01" || part == "10")
    rows.push_back(kBlank);
  else if (part == "02")
    rows.push_back(framed("Codigo Altcoin"));
  else if (part == "03")
    rows.push_back(framed("Cod.Stablecoin"));
  // Part "10" abroad holds the place with a blank row, while "99" gets no row here at all.
  if (part == "10" && p.abroad)
    rows.push_back(kBlank);
  else if (part != "99")
    rows.push_back(framed("Autocustodiante?"));
  if (p.abroad) rows.push_back(kOption);
  rows.push_back(framed("CPF do Dependente"));
  rows.push_back(kBottom);
  return rows;
}

// Order decides here: variants 2 to 4 win over any code, then the listed codes win over the
// remaining variants, and only what is left reaches the switch.
std::vector<std::string> other_asset_rows(const SidePanel& p) {
  const std::string& c = p.code;
  const int kind = p.variant;
  auto rows = [](std::initializer_list<std::string> r) { return std::vector<std::string>(r); };
  if (kind == 2) {
    if (p.abroad) return rows({kTop, framed(" Registro do veiculo"), kBlank, kOption, kBottom});
    return rows(
        {kTop, framed(" Renavam"), framed(" Data Aquisicão            (opcional)"), kBottom});
  }
  if (kind == 3 || kind == 4) {
    const std::string reg =
        framed(kind == 3 ? " Registro de Aeronaves" : " Registro de Embarcacoes");
    if (p.abroad) return rows({kTop, reg, kBlank, kOption, kBottom});
    return rows({kTop, reg, kBlank, framed(" Data Aquisicão            (opcional)"), kBottom});
  }
  // These codes are tested before the kind.
  if (c == "0299" || between(c, "9901", "9904")) {
    if (p.abroad) return rows({kTop, kOption, kBottom});
    // An empty list means no panel: MTELAVER then skips the drawing.
    return {};
  }
  if (between(c, "9905", "9907")) {
    if (p.abroad) return rows({kTop, kOption, kDependant, kBottom});
    return rows({kTop, kCnpj, kDependant, kBottom});
  }
  if (c == "9999") {
    if (p.abroad) return rows({kTop, kTrust, kOption, kDependant, kBottom});
    return rows({kTop, kDependant, kBottom});
  }
  switch (kind) {
    case 5:
      if (p.abroad)
        return rows({kTop, framed(" Agencia             Conta       -"), framed(" Banco"),
                     kDependant, kOption, kBottom});
      return rows({kTop, framed(" Nro     CNPJ"), framed(" Agencia      Conta              -"),
                   framed(" Banco"), kDependant, kBottom});
    case 6: return investment_rows(p);
    case 7:
      if (p.abroad)
        return rows({kTop, framed(" Opcão pela atualização do valor"), kDependant, kBottom});
      return rows({kTop, framed(" Se P.F.  CPF"), framed(" Se P.J. CNPJ"), framed(" Nome"),
                   kDependant, kBottom});
    case 8: return crypto_rows(p);
    default: return {};
  }
}

}  // namespace

// Works from its argument alone and reads no named values, so the layout can be built without an
// open screen. An unknown panel number gives a template with no rows.
PageTemplate side_panel(const SidePanel& p) {
  std::vector<std::string> rows;
  switch (p.panel) {
    case 1: rows = income_rows(p); break;
    case 5: rows = real_estate_rows(p); break;
    case 6: rows = other_asset_rows(p); break;
    default: break;
  }
  PageTemplate t;
  t.page = 5;
  // Panels 5 and 6 start one row higher in a final declaration.
  t.top = (p.panel == 5 || p.panel == 6) && p.final_estate ? 4 : 5;
  t.left = 40;
  t.width = 39;
  // Panel 1 in mode 2 keeps a row free below its rows.
  t.height = static_cast<int>(rows.size()) + (p.panel == 1 && p.variant == 2 ? 1 : 0);
  t.slot = 6;
  t.type = SLOT_PLAIN;
  t.color3 = "COR_TEL3";
  t.origin_rows = "ALJB";
  t.origin_cols = "ACJB";
  t.index = "NTB";
  // Must stay after the height is computed, since the move leaves the local list unusable for
  // counting.
  t.rows = std::move(rows);
  return t;
}

// Gathers the flags from the named values, where only "S" after trimming counts as yes, then has
// side_panel build the template and draws it.
void MTELAVER(int panel, int variant, std::string_view code, std::string_view dependant) {
  auto yes = [](std::string_view name) { return TRIM(text_value(name)) == "S"; };
  SidePanel p{.panel = panel,
              .variant = variant,
              .code = std::string(code),
              .dependant = std::string(dependant),
              .abroad = yes("I7_7"),
              .final_estate = yes("DECFINAL"),
              .remaining = yes(var::INDSFIM),
              .registered = yes("REGISTRO")};
  // The flag was already copied into p, so both the stored value and the copy are reset to keep
  // them in agreement.
  if (panel == 5 && p.abroad) {
    put_value(var::REGISTRO, Value("N"));
    p.registered = false;
  }
  // Only these two fund codes write I1_35; for other codes it keeps what it held.
  if (panel == 1 && (p.code == "0702" || p.code == "0703"))
    put_value("I1_35", Value(p.code == "0702" ? "Fundos de Investimento em Fiagro"
                                              : "Fundos de Investimento Imobiliario (FII)"));
  const PageTemplate t = side_panel(p);
  // Set before drawing, to the same 5 as the template's page; NTB is also the name the template
  // carries as its index. It is set even when nothing is drawn.
  put_value(var::NTB, Value(5));
  if (!t.rows.empty()) draw_template(t);
}

}  // namespace kv
