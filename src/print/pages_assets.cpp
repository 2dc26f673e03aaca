// The blocks of the declaration printout that several pages share: the taxpayer's
// identification block at the top of page 1, the assets and the debts of page 3 (items
// joined from their rows, complement lines by asset code, the heirs' shares of an estate,
// running subtotals over page breaks) and the balance sheet of receipts against outgoings
// that closes page 4.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/balance.h"
#include "tax/calc.h"
#include "tax/summary.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

Declaration& decl() { return declaration(); }
using page_values::num;
using page_values::txt;
using page_values::yes;
std::string pic(const Value& v, std::string_view picture) { return TRANSFORM(v, picture); }
// A date, blank when empty (an empty date would print its separators alone).
std::string day(const Value& v) {
  return v.is_date() && !v.as_date().empty() ? date_text(v) : std::string(10, ' ');
}
std::string field_pic(std::string_view name, std::string_view picture) {
  return TRANSFORM(decl().get(name), picture);
}

void next_line() { skip_lines(1); }
// The report kind: 1 the authority's layout, 2 the office's own (QUEIMP).
bool authority_layout() { return int_value(var::QUEIMP) == 1; }
int page_choice() { return int_value(var::QUEPAG); }

// A numbered run option that the run may keep as a number or as a typed digit.
int option_number(std::string_view name) {
  // A typed "3" and a stored 3 both give 3. A value that is neither number nor text gives 0, so
  // the callers see one kind of option whichever way it was kept.
  const Value v = named_value(name);
  if (v.is_number()) return static_cast<int>(v.as_number());
  if (v.is_text()) return static_cast<int>(VAL(v.as_text()));
  return 0;
}

// The break inside the asset (header kind 3) and debt (4) sections: more than
// NROLINHAS - reserve lines used.
void section_page_check(int header_kind, int reserve = 3) {
  if (page().qlin > page().nrolinhas - reserve) CABEC_PAG(header_kind);
}

// One row of a working copy, read by field name.
struct RowFields {
  // A reference, not a copy of the row: every read goes to the row the table stands on at that
  // moment. After a go_to or skip an older RowFields over the same table reads the new row too, so
  // take out what is needed before moving.
  const dbf::Table& t;
  std::string text(std::string_view name) const { return RTRIM(t.get(name).as_text()); }
  double number(std::string_view name) const {
    const Value v = t.get(name);
    // A field that holds no number counts as 0, which items_of then treats as a row without a
    // value.
    return v.is_number() ? v.as_number() : 0;
  }
  Value value(std::string_view name) const { return t.get(name); }
  // Only a capital "S" is a yes; a blank field and "N" are both a no.
  bool yes(std::string_view name) const { return ALLTRIM(t.get(name).as_text()) == "S"; }
};

// An item of the asset or debt section: a run of rows, the text of every row joined. The
// first row names the item (its group and code, country and complement fields); the values
// are those of the row that ends it.
struct Item {
  int number = 0;
  std::string text;
  // Record numbers, so that the callers can return to the first row for the descriptive fields and
  // to the last for the values once the scan is over.
  std::int64_t first_recno = 0, last_recno = 0;
  // Stays false for an item that was cut short by another item number or by the end of the table
  // before a row with a value came.
  bool has_values = false;
};

// Splits the rows (in the copy's order) into items. A row without values continues the
// item when its item number is 0 or the item's own; the first row with a value ends it.
std::vector<Item> items_of(dbf::Table& t, const std::vector<std::string>& value_fields,
                           const std::string& number_field, const std::string& text_field,
                           const std::function<bool(const RowFields&)>& selected) {
  // Take three rows: number 1 "House", number 0 "in town", number 1 "garden" with a value of 100.
  // They give one item, number 1, with the text "House in town garden", first_recno at the first
  // row and last_recno at the third. The row after them opens a new item whatever its number.
  std::vector<Item> items;
  bool open = false;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    const RowFields row{t};
    // A row left out by the filter is passed over without closing the open item, so rows on both
    // sides of it can still join.
    if (!selected(row)) continue;
    bool valued = false;
    // One value field other than 0 is enough, and a negative amount counts as well.
    for (const std::string& f : value_fields) valued = valued || row.number(f) != 0;
    const int number = static_cast<int>(row.number(number_field));
    // A different number closes an item that never got its values; it stays in the list with
    // has_values false. An item opened by a row numbered 0 is closed the same way by the first row
    // that carries a number of its own.
    if (open && number != 0 && number != items.back().number) open = false;
    if (!open) {
      items.emplace_back();
      items.back().number = number;
      items.back().first_recno = t.recno();
      open = true;
    }
    // Taken after the possible emplace_back, which may move the vector's elements; nothing is
    // added to the vector while this reference is in use.
    Item& item = items.back();
    const std::string piece = ALLTRIM(row.value(text_field).as_text());
    // One blank goes between pieces and none before the first; a row with blank text adds nothing
    // but still counts as the item's last row.
    if (!piece.empty()) item.text += (item.text.empty() ? "" : " ") + piece;
    item.last_recno = t.recno();
    if (valued) {
      item.has_values = true;
      // Closing here makes the next selected row start a new item, even when it repeats this
      // item's number.
      open = false;
    }
  }
  return items;
}

// The pieces of an item's text from its first shown character, width characters each;
// one empty piece for an empty text, so the item still takes its line.
std::vector<std::string> pieces_of(const std::string& text, int first_char, int width) {
  // Positions count from 1, so a start of 0 or less is raised to 1. A start past the end of the
  // text leaves nothing to show and leads to the single empty piece below.
  const std::string shown = SUBSTR(text, std::max(1, first_char));
  std::vector<std::string> out;
  // A text of 200 characters at width 90 gives pieces of 90, 90 and 20. The cut falls at the exact
  // column, even inside a word. The width must be above 0, as it is what moves the loop on.
  for (std::size_t at = 0; at < shown.size(); at += static_cast<std::size_t>(width))
    out.push_back(RTRIM(shown.substr(at, static_cast<std::size_t>(width))));
  if (out.empty()) out.emplace_back();
  return out;
}

// Country names of the country table, looked up once each.
class Countries {
 public:
  std::string name(const std::string& code) {
    if (auto it = names_.find(code); it != names_.end()) return it->second;
    std::string found;
    CatalogueTable table(table::countries, CatalogueTable::keep_if_open);
    if (table && seek_found(*table, Value(code))) found = RTRIM(table->get("NOMPAIS").as_text());
    // An unknown code, or a table that could not be opened, is kept as an empty name too, so the
    // same code is not looked up again during this printout.
    return names_[code] = found;
  }

 private:
  std::map<std::string, std::string> names_;
};

// The country line of an asset at column 20.
void country_line(Countries& countries, const RowFields& row, bool has_values) {
  // An empty code stands for Brazil in the authority's layout and prints nothing in the office's.
  // For other codes, an item with values shows the country's name alone and one without values
  // shows the code in front of it.
  const std::string code = ALLTRIM(row.text("I7_8"));
  std::string shown;
  if (code.empty())
    shown = authority_layout() ? (has_values ? "BRASIL" : "105 BRASIL") : "";
  else
    shown = has_values ? countries.name(code) : code + " " + countries.name(code);
  // The line is used up even when the text is empty, so the complement lines start one line lower
  // in every case.
  put_at(20, shown);
  next_line();
}

int asset_code(const RowFields& row) {
  // Group and code become one number: group 01 with code 14 gives 114, group 99 with code 2 gives
  // 9902. The lists and ranges in complement_lines are written in this form.
  return static_cast<int>(VAL(row.text("GRPO")) * 100 + VAL(row.text("CODB")));
}

bool in_list(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

void real_estate_lines(const RowFields& row, int code) {
  // The block prints four to seven lines with no further check, so room is asked for here with a
  // larger reserve than usual, before its first line.
  section_page_check(3, 5);
  if (code == 114) {
    put_at(2, "NIRF:");
    put_at(8, row.text("REG_NIRF"));
    next_line();
  }
  put_at(2, "LOGRADOURO");
  put_at(13, row.text("ENDEIMO"));
  put_at(44, "NRO.");
  put_at(50, row.text("NUMIMO"));
  put_at(56, "COMPL.");
  put_at(63, row.text("COMPIMO"));
  put_at(94, "BAIRRO");
  put_at(101, row.text("BAIRIMO"));
  next_line();
  put_at(2, "UF");
  put_at(5, row.text("UFIMO"));
  put_at(11, "MUNICIPIO");
  put_at(22, row.text("MUNICIMO"));
  put_at(72, "CEP:");
  put_at(78, pic(row.value("CEPIMO"), "@R 99999-999"));
  next_line();
  put_at(2, "Nro. IPTU");
  put_at(14, row.text("REG_IPTU"));
  put_at(42, "Data Aquisicao");
  put_at(57, day(row.value("DATA_IMO")));
  put_at(82, "AREA");
  put_at(87, pic(row.value("AREAIMO"), "@ 999,999.9"));
  put_at(97, row.yes("UNIDADE") ? "m2" : "ha");
  next_line();
  put_at(2, "REGISTRADO");
  // Three layouts follow: "S" takes two lines, "N" one, and anything else three, with empty boxes
  // to be marked by hand. Each branch leaves its last line open for the shared next_line at the
  // end.
  const std::string registered = ALLTRIM(row.text("REGISTRO"));
  if (registered == "S") {
    put_at(16, "Sim");
    put_at(30, "Nome do Cartorio:");
    put_at(48, row.text("CARTORIO"));
    next_line();
    put_at(2, "Matricula:");
    put_at(12, row.text("MATRICU"));
  } else if (registered == "N") {
    put_at(16, "Nao");
    put_at(30, "Registro:");
    put_at(40, row.text("LIVRORG"));
  } else {
    put_at(14, "(  )Sim (  )Nao");
    put_at(30, "Registro:");
    next_line();
    put_at(30, "Nome do Cartorio:");
    put_at(48, row.text("CARTORIO"));
    next_line();
    put_at(2, "Matricula:");
    put_at(12, row.text("MATRICU"));
  }
  next_line();
}

// The complement lines of an asset by its code number; codes not listed print none.
void complement_lines(const RowFields& row) {
  // The branches are tried in order and the first that fits prints. Codes above 100 and below 200
  // share the real estate block.
  const int code = asset_code(row);
  // I7_7 marks an asset held abroad; a blank counts as Brazil.
  const bool brazil = !row.yes("I7_7");
  if (code >= 201 && code <= 203) {
    static constexpr const char* kLabels[] = {
        "Nro. do Renavam:", "Nro. do Registro da Aeronave:", "Nro. do Registro da Embarcacao:"};
    static constexpr const char* kFields[] = {"RENAVAM", "REG_AVI", "REG_BAR"};
    // The code less 201 indexes both arrays, so their order must match: 202 gives index 1, the
    // aircraft label with REG_AVI. The value stands at column 19 after the short first label and
    // at 35 after the two long ones.
    put_at(2, kLabels[code - 201]);
    put_at(code == 201 ? 19 : 35, row.text(kFields[code - 201]));
    put_at(81, "Data Aquisicao:");
    put_at(97, day(row.value("DATA_IMO")));
    next_line();
  } else if (code == 401 || code == 601) {
    put_at(2, "Agencia:");
    put_at(12, row.text("AGENCBAN"));
    put_at(18, "Conta:");
    put_at(25, row.text("CONTABAN"));
    put_at(39, "-");
    put_at(40, row.text("DVBAN"));
    if (brazil) {
      put_at(62, "CNPJ:");
      put_at(67, cnpj_text(row.text("CPF_CNPJ")));
    }
    next_line();
  } else if (code == 501 || code == 502) {
    if (brazil) {
      put_at(2, "CPF ou CNPJ do Devedor:");
      put_at(28, row.text("CPF_CNPJ"));
    }
    // Outside the condition on purpose of layout: an asset abroad prints no debtor but still takes
    // a blank line here, while the branch below moves on only after printing something.
    next_line();
  } else if (in_list(code,
                     {301, 302, 399, 405, 504, 599, 699, 701, 702, 703, 704, 995, 996, 997, 999})) {
    if (brazil) {
      put_at(2, "CNPJ:");
      put_at(8, cnpj_text(row.text("CPF_CNPJ")));
      next_line();
      // The two option lines below are for assets abroad; one held in Brazil ends with its CNPJ
      // line.
      return;
    }
    if (in_list(code, {301, 302, 399, 999}) && row.yes("ART_11")) {
      put_at(1, "Trust serao feitos individualmente:");
      put_at(38, row.text("ART_11"));
      next_line();
    }
    if (row.yes("ART_14")) {
      put_at(1, "Opcao pela atualizacao do valor:");
      put_at(35, row.text("ART_14"));
      next_line();
    }
  } else if (in_list(code, {801, 802, 803, 810})) {
    // Code 810 has no self-custody question, so its AUTOCUSTO field is ignored whatever it holds.
    const bool self_custody = code != 810 && row.yes("AUTOCUSTO");
    if (code != 810) {
      put_at(2, "Autocustodiante:");
      put_at(18, row.text("AUTOCUSTO"));
    }
    // The CNPJ and the update option share column 20, so at most one of them prints. The option
    // gets its turn only when the asset is self-held or abroad.
    if (!self_custody && brazil) {
      put_at(20, "CNPJ:");
      put_at(25, row.text("CPF_CNPJ"));
    } else if (row.yes("ART_14")) {
      put_at(20, "Opcao pela atualizacao do valor:");
      put_at(52, row.text("ART_14"));
    }
    if (code == 802) {
      put_at(53, "Codigo Alcoin:");
      put_at(67, row.text("CODALTC"));
    } else if (code == 803) {
      put_at(53, "Codigo STABLE COIN:");
      put_at(72, row.text("CODSTAB"));
    }
    next_line();
  } else if (code > 100 && code < 200) {
    real_estate_lines(row, code);
  }
}

// The heirs' shares of one asset of a final estate (their link REFEREN is the asset's I7_6).
void heir_shares(int link) {
  // The heading is printed before the shares are looked up, so it appears even when no heir is
  // linked to this asset.
  put_at(10, "Nome                                       CPF/CNPJ            %Participacao");
  next_line();
  dbf::Table* shares = decl().copy(table::heir_shares);
  if (!shares) return;
  for (shares->go_top(); !shares->eof(); shares->skip(1)) {
    const RowFields row{*shares};
    // All the shares are read through for each asset, since only this comparison ties them to it;
    // one heir may have rows under several assets.
    if (static_cast<int>(row.number("REFEREN")) != link) continue;
    put_at(1, row.text("NOMEDEPEN"));
    put_at(50, row.text("CPFHERDE"));
    put_at(77, STR(row.number("PERCENT"), 6, 2));
    next_line();
    // Checked after every heir, as the list has no fixed length and may run over the page.
    section_page_check(3);
  }
}

std::string two_digits(int n) { return STRZERO(n, 2); }

}  // namespace

// The texts live with the report sheet, so that set_asset_heads can fill them once and both
// heading printers can read them on each page.
AssetHeads& asset_heads() { return report_sheet().part<AssetHeads>(); }

void set_asset_heads() {
  // Expected as two digits, since "20" is put in front. For "24" the earlier date is 31/12/2023
  // and the later one 31/12/2024.
  const int base = static_cast<int>(VAL(text_value(var::CANOANTER)));
  const std::string before = " 31/12/20" + two_digits(base - 1);
  const std::string current = " 31/12/20" + two_digits(base) + " ";
  AssetHeads& h = asset_heads();
  // Set outside the branches: the debts' opening column keeps the year-end date even in a final or
  // a departure declaration.
  h.cdivan = "31/12/20" + two_digits(base - 1) + " ";
  // The final declaration is tested first and wins if DECSAIDA is also set. The blanks inside
  // these texts place them under their columns, so a change of length shifts the headings.
  if (yes("DECFINAL")) {
    h.canoan = "Data Partilha";
    h.cdivba = " Data Partilha";
    h.canoba = " Val. Transf. ";
  } else if (yes("DECSAIDA")) {
    h.canoan = before + "  ";
    h.canoba = " Dt.Nao Resid.";
    h.cdivba = " Dt.Nao Resid.";
  } else {
    h.canoan = before + " ";
    h.canoba = current;
    h.cdivba = current;
  }
}

void print_asset_heads() {
  const AssetHeads& h = asset_heads();
  put_at(0, std::string(1, kCondensedPitch) + page().lin_div3);
  put_line(115, "SITUACAO EM");
  put_at(0, "ITEM Grp Cod");
  put_at(32, "DISCRIMINACAO");
  put_at(106, h.canoan);
  put_line(119, h.canoba);
}

void print_debt_heads() {
  const AssetHeads& h = asset_heads();
  // The rule is cut at 92 characters to leave the line free for the words at column 97.
  put_at(0, std::string(1, kCondensedPitch) + LEFT(page().lin_div3, 92));
  put_line(97, "SITUACAO EM         -----------------");
  put_at(2, "ITEM CODIGO");
  put_at(32, "DISCRIMINACAO");
  put_at(92, h.cdivan);
  put_at(105, h.cdivba);
  put_line(120, "Pagos no Ano");
}

void IDENTIFICA() {
  const PageState& p = page();
  // "EX" in place of a state means an address abroad. It swaps the state for the country and post
  // codes, CEP for ZIP and DDD for DDI further down.
  const bool abroad = txt(var::UF) == "EX";
  put_line(0, "IDENTIFICACAO DO CONTRIBUINTE");
  put_pitch_line(1, p.lin_div2);

  put_at(0, "CPF:");
  put_at(6, cpf_text(ALLTRIM(decl().text(var::CPF))));
  put_at(38, "Nome:");
  put_at(43, txt("NOMECONTR"));
  put_at(102, "Status:");
  put_at(109, field_pic("ESTATUS", "@z 99"));
  put_at(112, ALLTRIM(decl().text(var::NOMEAG)));
  next_line();

  put_at(0, "Data de nascimento:");
  put_at(20, day(decl().get(var::NASCIMENTO)));
  put_at(38, "Titulo Eleitoral:");
  put_at(55, field_pic("TITULO", "@R !!!!!!!!!!!-!!"));
  next_line();

  put_at(0, "Houve mudanca de endereco?");
  put_at(27, yes("NOVOEND") ? "SIM" : "NAO");
  next_line();

  // The address words follow each other two columns apart.
  put_at(0, "Endereco:");
  int col = 9;
  for (const std::string& word :
       {ALLTRIM(decl().text(var::TIPOEND)), ALLTRIM(decl().text(var::ENDERECO)), std::string(","),
        ALLTRIM(decl().text(var::NUMERO))}) {
    put_at(col, word);
    // The start at 9 is the length of "Endereco:". "RUA" goes to column 9, a street of ten letters
    // to 14, the comma to 26 and the number to 29. An empty word still moves the next one by two
    // columns.
    col += static_cast<int>(word.size()) + 2;
  }
  put_at(94, "Complemento:");
  put_at(106, txt(var::COMPLEM));
  next_line();

  put_at(0, "Bairro/Distrito:");
  put_at(16, txt("BAIRRO"));
  put_at(38, "Municipio:");
  put_at(48, txt(var::MUNICIPIO));
  if (abroad) {
    put_at(107, "Pais:");
    put_at(112, txt(var::CODPAIS));
    put_at(116, "Cod. Ext:");
    put_at(125, txt(var::CODEMB));
  } else {
    put_at(120, "UF:");
    put_at(124, txt(var::UF));
  }
  next_line();

  put_at(0, abroad ? "ZIP:" : "CEP:");
  put_at(6, field_pic("CEP", "@r 99999-999"));
  put_at(38, std::string("DD") + (abroad ? "I" : "D") + "/Telefone:");
  put_at(51, field_pic("DDDTEL", "@r (##99)"));
  put_at(58, field_pic(var::TELEFO, "@R #9999-9999"));
  put_at(69, "DDD/Celular:");
  put_at(81, field_pic("DDDFAX", "@R (99)"));
  put_at(86, field_pic("TELCELU", "@R #9999-9999"));
  next_line();

  put_at(0, "Correio Eletronico(e-mail):");
  put_at(27, txt(var::EMAIL));
  next_line();

  put_at(0, "Natureza da ocupacao:");
  put_at(21, field_pic("CODAT", "99"));
  put_at(28, txt("DESCRAT"));
  next_line();
  put_at(0, "Ocupacao principal:");
  put_at(19, field_pic("CDPRO", "999"));
  put_at(28, txt("OCUPACAO"));
  next_line();
  put_at(0, "Registro Profissional:");
  put_at(24, txt(var::REGPROF));
  put_at(44, "Nit/Pis/Pasep:");
  put_at(59, txt(var::NIT_TIT));
  next_line();

  put_at(0, yes("DECFINAL") ? "CPF do Meeiro:" : "  CPF conjuge:");
  put_at(15, cpf_text(ALLTRIM(decl().text(var::CPFCONJU))));
  put_at(54, "Retificadora?");
  if (yes("RETIFICA")) {
    put_at(68, "SIM");
    put_at(72, "Numero do recibo da declaracao anterior:");
    put_at(112, field_pic("NRORECIBO", "@R 99.99.99.99.99-99"));
  } else {
    put_at(68, "NAO");
  }
  next_line();

  put_at(0, "Numero do ultimo recibo de 20" + ALLTRIM(text_value(var::CANOANTER)) + ":");
  put_at(34, field_pic("RECIBOANT", "@R 99.99.99.99.99-99"));
  put_at(53, "Numero do recibo de 20" + ALLTRIM(text_value(var::CANOATUAL)) + ":");
  put_at(79, field_pic("RECIBOATU", "@R 99.99.99.99.99-99"));
  next_line();

  const int choice = page_choice();
  // The bank line belongs to the complete form, and there only to the office's layout or to page
  // choices 1 and 9.
  if (complete_form() && (int_value(var::QUEIMP) == 2 || choice == 1 || choice == 9)) {
    static constexpr const char* kAccounts[] = {"Tipo Conta corrente", "Tipo Conta poupanca",
                                                "Tipo Conta pagamento"};
    const int account = static_cast<int>(num(var::TIPOCONTA));
    put_at(0, "Banco");
    put_at(7, field_pic(var::BANCO, "@R ###"));
    put_at(12, "Agencia");
    put_at(21, field_pic("AGENCIA", "@R #####-#"));
    // Checked before use as an index, because the account type counts from 1 and the labels from
    // 0; with another type the label is left blank and the rest of the line still prints.
    if (account >= 1 && account <= 3) put_at(30, kAccounts[account - 1]);
    put_at(51, "Nro. Conta ");
    put_at(62, field_pic(var::CONTACO, "@R !!!!!!!!!!!!!-!!"));
    put_at(78, "Deb. Automatico");
    put_at(95, yes("DEBITAUT") ? "SIM" : "NAO");
    next_line();
  }
  put_pitch_line(1, p.lin_div2);
}

void RASCBENS(int first_char) {
  Declaration& d = decl();
  const PageState& p = page();
  // The page choice of assets and debts may print a range of groups or only the assets
  // with pending findings; every other printout takes all of them.
  const int selection = page_choice() == 8 ? option_number("CSOPAG") : 1;
  const int first_group = option_number("NDESINI"), last_group = option_number("NDESFIM");
  const auto selected = [&](const RowFields& row) {
    if (selection == 2) {
      const int group = static_cast<int>(VAL(row.text("GRPO")));
      // Both ends belong to the range: 1 to 3 takes groups 01, 02 and 03.
      return group >= first_group && group <= last_group;
    }
    if (selection == 3) return !row.yes("JA_FEZ");
    return true;
  };

  put_pitch_line(0, "DECLARACAO DE BENS E DIREITOS");
  dbf::Table* assets = d.copy(table::assets);
  // Leaves before the headings and the subtotals are touched, so the block is only a title and one
  // message.
  if (!assets || assets->record_count() == 0) {
    put_pitch_line(1, p.lin_div2);
    put_line(0, selection == 2   ? "Sem Bens na condicao pedida! "
                : selection == 3 ? "Sem Bens com pendencia!"
                                 : "Sem Bens na declaracao ");
    put_line(0, p.lin_div2);
    return;
  }
  print_asset_heads();
  put_line(0, p.lin_div2);
  Subtotals& sub = subtotals();
  // Cleared before the first item, because the section may be printed more than once and the sums
  // would otherwise carry on from the last time.
  sub.i7_3 = 0;
  sub.i7_4 = 0;

  Countries countries;
  const std::vector<Item> items = items_of(*assets, {"I7_3", "I7_4"}, "I7_1", "I7_2", selected);
  for (const Item& item : items) {
    assets->go_to(item.last_recno);
    const RowFields last{*assets};
    // Both amounts must be read before the table goes back to the first row; after that move, last
    // would read the first row as well.
    const double before = last.number("I7_3"), after = last.number("I7_4");
    assets->go_to(item.first_recno);
    const RowFields row{*assets};
    put_at(1, pic(Value(item.number), "@EZ 999"));
    put_at(5, pic(row.value("GRPO"), "@ !!"));
    put_at(8, pic(row.value("CODB"), "@ !!"));
    const std::vector<std::string> pieces = pieces_of(item.text, first_char, 90);
    // The amounts stand beside the last piece: a text cut into three shows them on its third line.
    // A piece of 90 from column 11 ends at column 100, clear of the amounts at 102.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      put_at(11, pieces[i]);
      if (i + 1 < pieces.size()) {
        next_line();
        section_page_check(3);
        continue;
      }
      put_at(102, money15(before));
      put_at(119, money15(after));
      next_line();
    }
    country_line(countries, row, item.has_values);
    complement_lines(row);
    if (yes("DECFINAL")) heir_shares(static_cast<int>(row.number("I7_6")));
    put_line(0, p.lin_div2);
    // Added only once the item is finished, so a break in the middle of its text finds the sum of
    // the items before it; the check comes after the sum, so a break there includes this item.
    sub.i7_3 += before;
    sub.i7_4 += after;
    section_page_check(3);
  }
  if (!items.empty() && !items.back().has_values) {
    // When the last item ended without values, a closing country line is taken from its last row,
    // in the form used for items with values, and is followed by a rule.
    assets->go_to(items.back().last_recno);
    country_line(countries, RowFields{*assets}, true);
    put_line(0, p.lin_div2);
  }
  // These figures do not depend on the selection, so under a group range or the pending choice
  // they need not equal the sum of the assets listed.
  put_at(2, "TOTAL ");
  // The totals are the recomputation's (the assets and debts step), kept in its summary.
  put_at(102, money15(tax::summary().assets_before));
  put_line(119, money15(tax::summary().assets_now));
}

void RASCDIV(int first_char) {
  Declaration& d = decl();
  const PageState& p = page();
  put_pitch_line(0, "DIVIDAS E ONUS REAIS");
  dbf::Table* debts = d.copy(table::debts);
  if (!debts || debts->record_count() == 0) {
    put_pitch_line(1, p.lin_div2);
    put_line(0, "Sem Informacoes");
    put_line(0, p.lin_div2);
    return;
  }
  print_debt_heads();
  Subtotals& sub = subtotals();
  sub.i8_3 = 0;
  sub.i8_4 = 0;
  sub.i8_7 = 0;

  const std::vector<Item> items = items_of(*debts, {"I8_3", "I8_4", "I8_7"}, "I8_1", "I8_2",
                                           [](const RowFields&) { return true; });
  for (const Item& item : items) {
    // The debt code stands on the item's first row, or on the row with the values.
    debts->go_to(item.first_recno);
    // Read into a number of its own before the table moves on to the last row.
    double code = RowFields{*debts}.number("I8_5");
    debts->go_to(item.last_recno);
    // Unlike the assets, the table stays on the last row here, so the three amounts and their
    // subtotals can be read straight from it.
    const RowFields row{*debts};
    if (code == 0) code = row.number("I8_5");
    put_at(2, pic(Value(item.number), "@Z 999"));
    // With no code on either row the column is left empty.
    if (code != 0) put_at(7, pic(Value(code), "@EZ 99"));
    // Narrower than for the assets because three amounts follow: 75 characters from column 11 end
    // at 85, before the first amount at 89.
    const std::vector<std::string> pieces = pieces_of(item.text, first_char, 75);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      put_at(11, pieces[i]);
      if (i + 1 < pieces.size()) {
        next_line();
        section_page_check(4);
        continue;
      }
      put_at(89, money14(row.number("I8_3")));
      put_at(104, money14(row.number("I8_4")));
      put_at(119, money14(row.number("I8_7")));
      next_line();
    }
    put_line(0, p.lin_div2);
    sub.i8_3 += row.number("I8_3");
    sub.i8_4 += row.number("I8_4");
    sub.i8_7 += row.number("I8_7");
    section_page_check(4);
  }
  put_at(2, "TOTAL ");
  put_at(89, money14(tax::summary().debts_before));
  put_at(104, money14(tax::summary().debts_now));
  put_line(119, money14(tax::summary().debts_paid));
}

namespace {

// The column of the uses' values: a blank after the longest label (23 columns from 41)
// even when a value fills its whole picture.
constexpr int kUsesColumn = 65;

void two_sides(std::string_view receipt, double receipt_value, std::string_view outgoing,
               double outgoing_value, bool has_outgoing = true) {
  put_at(0, receipt);
  put_at(25, money15(receipt_value));
  // Without an outgoing the right half stays empty instead of showing a zero amount with no label.
  if (has_outgoing) {
    put_at(41, outgoing);
    put_at(kUsesColumn, money15(outgoing_value));
  }
  next_line();
}

}  // namespace

void MOSBALAN() {
  Declaration& d = decl();
  const PageState& p = page();
  // Cleared before the recomputation below, so that no figure of an earlier balance is left in
  // them; RECEITA, DESPESA and NREC are read back afterwards for the lines of the sheet.
  for (const char* name : {"RECEITA", "DESPESA", "SALDO", "NREC"}) d.put(name, Value(0.0));
  // The payments and the balance are counted again from the rows of the taxpayer being
  // printed; what the tax has to tell was told as the declaration was computed. The sheet
  // states the summary that recomputation leaves.
  static_cast<void>(recompute(Change::payments));
  // To be read after the recomputation, because the lines below mix its figures with fields of the
  // declaration and both must belong to the same count.
  const tax::Summary& s = tax::summary();
  d.put("NEXIGI", Value(s.suspended_income));

  put_pitch_line(0, p.lin_div1);
  put_line(0, "                           B A L A N C O");
  put_line(0, "   R E C E I T A S                         D E S P E S A S                      ");
  two_sides("Rendimentos tributaveis ", num(var::I13_08), "Impostos pagos no ano", s.taxes_paid);
  two_sides("Rendimentos isentos", num(var::I13_44), "Imposto de anos anteri.", num("IMPOANTER"));
  two_sides("Rend.tributado na fonte ", s.exclusive_with_gains_tax, "Despesas declaradas",
            s.deductions_in_uses);
  two_sides("Ganho na Renda Variavel", s.variable_income_gains, "Perda na Renda Variavel",
            num("PREJRVA"));
  two_sides("Renda oficial do Conjuge", num("I9_2"), "Custo p/manter os Bens", num("DESPNAO"));
  two_sides("Sobras do Conjuge", num("NREC"), "Perdas na venda de Bens", num("PREJVEN1"));
  two_sides("Emprestimos", num("EMPREST"), "Prejuizo na Ativ. Rural", num("PREJRUR"));
  two_sides("Emprestimos Ativ.Rural", num("EMPRUR"), "Amortiz. Dividas Rural ", num("AMORUR"));
  two_sides("Entradas no G.de Capital", num("ENTRADGP"), "Custo dos Bens vendidos",
            num("CUSTOANT"));
  // Shown with its sign turned, as a deduction on the receipts side: a stored 500 prints as -500.
  two_sides("Abat.Isento e Trib. GC", -num("ISENTNAO"), "Custo ano Bens vendidos", num("CUSTOANO"));
  two_sides("Diminuicao patrimonial", s.patrimony_decrease, "Aumento  Patrimonial",
            s.patrimony_increase);
  two_sides("Exigibilidade suspensa", s.suspended_income, "Gastos pessoais  ", num(var::OUTRDES));
  two_sides("Outras receitas         ", num(var::OUTREC), "", 0, false);
  // Any value but "N", a blank included, puts the gain to be received among the receipts above the
  // totals. With "N" it moves below them, to the left of the balance.
  const bool gain_summed = txt("SOMAG") != "N";
  if (gain_summed) two_sides("G.Capital a receber ", num("VALFUTUR"), "", 0, false);
  two_sides("Total das RECEITAS......", num("RECEITA"), "Total das DESPESAS.....", num("DESPESA"));

  const double saldo = s.balance;
  d.put("SALDO", Value(saldo));
  if (!gain_summed) {
    put_at(0, "G.Capital a receber ");
    put_at(25, money15(num("VALFUTUR")));
  }
  // Both words are seven characters wide, so the dots keep their column. Only a balance above 0 is
  // called Saldo; one of exactly 0 takes the other word but does not bring the warning at the end.
  put_at(48, std::string(saldo > 0 ? "Saldo  " : "Deficit") + ".......");
  put_line(kUsesColumn, money15(saldo));
  put_at(41, "Renda media mensal");
  put_line(kUsesColumn, money15(s.monthly_receipts));
  put_at(41, "Saldo mensal medio");
  put_line(kUsesColumn, money15(s.monthly_balance));
  put_pitch_line(0, p.lin_div1);
  if (saldo < 0) {
    put_line(0, "*  MUITA ATENCAO!!  DECLARACAO COM PROBLEMAS DE CAIXA *");
    put_line(0, p.lin_div1);
  }
}

}  // namespace kv
