// Field rules of the capital-gain form (see gainrules.h).
#include "capgain/gainrules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "fields/identification.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/frames.h"
#include "screens/gainpanel.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "tax/gain_totals.h"
#include "tax/values.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/colourroles.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv::capgain {
namespace {

// Serves both the form's columns and the amounts quoted in messages. Messages wrap it in ALLTRIM,
// since the picture gives a fixed-width text.
constexpr std::string_view kMoney = "@Ez 999,999,999.99";
constexpr std::string_view kRate = "@R 99.999999%";

void put(std::string_view name, Value v) { put_value(name, std::move(v)); }
// Text variables are stored at the width of their field, so that the Get that edits them and the
// record that receives them see a constant length.
void put_text(std::string_view name, std::string_view text, int width) {
  put_value(name, Value(PADR(text, width)));
}

int kind() { return tax::integer(var::TIPO_BEM); }
// BEMBRASIL counts for movable assets alone. A value "N" left from a movable asset's page must not
// turn a property or a participation into an asset abroad.
bool abroad() { return kind() == kMovable && tax::txt(var::BEMBRASIL) == "N"; }
bool final_estate() { return tax::txt(var::DECFINAL) == "S"; }
// CANOANTER holds the two last digits of the base year: "15" gives 2015. The sale-date rules
// compare whole years against this number.
int base_year() { return 2000 + static_cast<int>(VAL(text_value(var::CANOANTER))); }
bool earlier_sale() { return tax::txt("VENDAANT") == "S"; }
bool lots() { return tax::txt("PARCOMPRA") == "S"; }
bool holder_sale() { return tax::txt("CPFALIEN") == tax::txt(var::CPF); }

// Writes on the form (the frame stands at row 0, column 0 of the screen).
void say(int row, int col, std::string_view text) {
  // Without a terminal the rules still store and compute. Only the painting is left out, so each
  // rule may call say() without a test of its own.
  if (RT().terminal == nullptr) return;
  toolkit_terminal().write(row, col, std::string(text));
}
void say_money(int row, int col, double v) { say(row, col, TRANSFORM(Value(v), kMoney)); }

// ---- operation lists

constexpr std::array<const char*, 15> kOperations = {
    "Venda",
    "Desapropriacao",
    "Dacao em pagamento",
    "Doacao em Adianta.da Legitima",
    "Outras Doacoes",
    "Procuracao em Causa Propria",
    "Promessa de Compra e Venda",
    "Cessao de Direitos/Creditos",
    "Dissolucao Sociedade Conjugal",
    "Outros",
    "Permuta com Recebime.de Torna",
    "Transmissao Causa Mortis",
    "Credito de Juros de Aplicacao",
    "Alienacao de Acoes em Bolsa",
    "Alienacao de Acoes em Balcao",
};
// The code typed is the place in this list plus one, and kParticipationClass runs parallel to it.
// An entry added or moved here has to be added or moved there too, and the literal 7 in
// show_code_list and MOSTRANAT follows the size.
constexpr std::array<const char*, 7> kParticipations = {
    "Acoes",
    "Quotas",
    "FII (Fundo Inves.Imobiliario)",
    "Fundos de Inves.Participacoes",
    "FI.Cotas de Inv.Fundos Partic",
    "FInves em Empresas Emergentes",
    "Outros",
};
// What MOSTRANAT stores in TIPOPART for each participation code: code 3 gives 3, codes 4 to 6
// share class 2 with the quotas, code 7 gives 4. Class 1 is the one that CHECK_VAL measures
// against the 20000 limit instead of 35000.
constexpr std::array<int, 7> kParticipationClass = {1, 2, 3, 2, 2, 2, 4};
// The code is the place plus one, so a new currency put in the middle would change the meaning of
// the codes after it. The bound 47 is repeated in show_code_list and MOSTRANAT.
constexpr std::array<const char*, 47> kCurrencies = {
    "Bolivar (Venezuela)",
    "Boliviano (Bolivia)",
    "Coroa (Suecia)",
    "Coroa Dinamarquesa (Dinamarca)",
    "Coroa Eslovaca (Republica Eslovaca)",
    "Coroa Norueguesa (Noruega)",
    "Coroa Tcheca (Republica Theca)",
    "Dolar (Australia)",
    "Dolar (Canada)",
    "Dolar (Estados Unidos)",
    "Escudo (Portugal)",
    "Euro (Uniao Europeia)",
    "Florim (Hungria)",
    "Florim Holandes (Holanda)",
    "Franco (Belgica)",
    "Franco (Franca)",
    "Franco (Luxemburgo)",
    "Franco (Suica)",
    "Guarani (Paraguai)",
    "Iene (Japao)",
    "Iuan Renmimbi (China)",
    "Libra (Egito)",
    "Libra Esterlina (Reino Unido)",
    "Lira (Italia)",
    "Marco (Alemanha)",
    "Marco Finlandes (Finlandia)",
    "Novo Sol (Peru)",
    "Outra moeda 1",
    "Outra moeda 2",
    "Outra moeda 3",
    "Outra moeda 4",
    "Outra moeda 5",
    "Peseta (Espanha)",
    "Peso (Argentina)",
    "Peso (Chile)",
    "Peso (Colombia)",
    "Peso (Filipinas)",
    "Peso (Mexico)",
    "Peso (Uruguai)",
    "Rand (Africa do Sul)",
    "Rublo (Russia)",
    "Rupia (India)",
    "Shekel (Israel)",
    "Sucre (Equador)",
    "Won (Coreia do Norte)",
    "Won (Coreia do Sul)",
    "Xelim (Austria)",
};
// Each text carries its own number and is 32 characters wide, so painting a short one wipes a
// longer one. Place 2 is blank because QUENATUR changes code 2 to 1 outside a final estate
// declaration, and kDeathNature is painted inside one.
constexpr std::array<const char*, 4> kNatures = {
    "1 Alienacao/Resgate e outros    ",
    "2                               ",
    "3 Doacao em Adianta. da Legitima",
    "4 Dissolucao Sociedade Conjugal ",
};
constexpr std::string_view kDeathNature = "2 Transmissao Causa Mortis      ";
constexpr std::string_view kDeath = "Transmissao Causa Mortis     ";

// The operation text of a code of kind 1 or 2 ("" for an empty entry of the list).
std::string operation_text(int code, bool movable_brazil, bool movable_abroad) {
  // One code can mean different things by kind. Code 11 is the exchange for real estate, "Resgate
  // Aplicacao Financeira" for an asset abroad and an empty entry for a movable asset in Brazil.
  // Codes 13 to 15 exist abroad alone. MOSTRANAT treats the empty result as a refused code.
  if (code < 1 || code > 15) return {};
  if (code > 12 && !movable_abroad) return {};
  if (code == 11 && movable_brazil) return {};
  if (code == 11 && movable_abroad) return "Resgate Aplicacao Financeira";
  return kOperations[std::size_t(code - 1)];
}

// The code is right-aligned in two places so that the signs line up: code 3 starts as " 3 = ",
// code 12 as "12 = ".
std::string list_entry(int code, std::string_view text, int width) {
  return PADR(PADL(std::to_string(code), 2) + " = " + std::string(text), width);
}

// The list of codes of the open gain's kind, in a box.
void show_code_list() {
  // The choice of list follows the same order of tests as MOSTRANAT, so that the codes shown are
  // the ones accepted there: currencies first, then participations, then the single code of a
  // final estate, then the operations.
  std::vector<std::string> lines;
  const int k = kind();
  if (k == kForeignCash) {
    for (int c = 1; c <= 47; ++c)
      lines.push_back(STRZERO(double(c), 2) + " = " + kCurrencies[std::size_t(c - 1)]);
  } else if (k == kParticipation) {
    for (int c = 1; c <= 7; ++c)
      lines.push_back(list_entry(c, kParticipations[std::size_t(c - 1)], 34));
  } else if (final_estate()) {
    lines.push_back(list_entry(12, "Transmissao Causa Mortis", 34));
  } else {
    const int last = abroad() ? 15 : 12;
    for (int c = 1; c <= last; ++c)
      lines.push_back(list_entry(c, operation_text(c, k == kMovable && !abroad(), abroad()), 34));
  }
  inform(MessageText(lines), box("Natureza da operação"));
}

// Null when no declaration is open, so callers test the pointer before they use the table.
dbf::Table* copy_table(int n) {
  Declaration* d = open_declaration();
  return d ? d->copy(n) : nullptr;
}

// Runs over the rows of a table and puts its current row back.
template <class F>
void each_row(dbf::Table& t, F f) {
  // The callback returns false to end the run early. Deleted rows are passed over before it is
  // called. Callers may be in the middle of reading a row of the same table, which is why the
  // position is put back at the end.
  const std::int64_t at = t.recno();
  for (t.go_top(); !t.eof(); t.skip())
    if (!t.deleted() && !f(t)) break;
  t.go_to(at);
}

// A piece of a row of the form's frame painted again as the frame has it (in the frame's
// colours): the caption of an exchange's cost stands on a frame line, which comes back
// when the operation is no exchange.
void restore_frame_row(int row, int col, int width) {
  if (RT().terminal == nullptr) return;
  const PageTemplate frame = frame_template(kMtela5, 9, kind());
  if (row < 0 || row >= static_cast<int>(frame.rows.size())) return;
  // The row is converted to cp850 before it is cut, so that one byte is one screen cell and col
  // counts cells. SUBSTR counts from 1, hence col + 1.
  const std::string cells = SUBSTR(cp850(frame.rows[std::size_t(row)]), col + 1, width);
  term::Terminal& t = toolkit_terminal();
  // Written cell by cell because blanks take one colour role and the frame's characters another.
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    const unsigned char c = static_cast<unsigned char>(cells[std::size_t(i)]);
    t.write(row, col + i, std::string(1, char(c)),
            role_attribute(c == ' ' ? var::COR_TEL1 : var::COR_TEL2));
  }
}

// The reduction column of the only property: "S" when the exemption applies.
void paint_only_property() {
  // USU_440 holds the opposite of what the column shows: a stored "N" means that the exemption
  // applies and is painted as "S".
  if (kind() != kRealEstate) return;
  say(1, 64, tax::txt("USU_440") == "N" ? "S" : "N");
}

// A sale that becomes an instalment sale: the months a single payment left (the whole
// sale in its month) are no receipts, and the instalment grid starts from empty months.
void start_instalments() {
  GainRecord g;
  // The test looks at the stored record, not at the form. A gain already stored as an instalment
  // sale keeps its months when the user passes the field again. Callers must therefore run this
  // before refresh_gain stores the new answer, or the months of the single payment would stay as
  // receipts.
  if (open_record(g) && g.instalment_sale()) return;
  // The month number is appended with two digits, so each family covers names such as REC_MES01 to
  // REC_MES12.
  for (const char* family : {"REC_MES", "VAL_TRI", "DIA_REC", "IMP_DEV", "IMP_PAG", "IMP_LEI",
                             "REC_USA", "VAL_USA", "VAL_COR", "VAL_A31"})
    for (int m = 1; m <= 12; ++m) put(std::string(family) + STRZERO(double(m), 2), Value(0.0));
  put("DATA_PAR", Value(Date()));
}

// The taxpayer's CPF punctuated and name, as acquirer.
void taxpayer_as_acquirer() {
  // The answer about several acquirers is set to "N" as well, because the two fields below then
  // hold a single document and a single name.
  put_text(var::MAISDE1, "N", 1);
  put_text("CPFADQ", cpf_form(digits_of(text_value(var::CPF))), 18);
  put_text("NOME_ADQ", tax::txt(var::NOMECONTR), 53);
}

}  // namespace

// ---- pieces without a screen

int next_gain_number(dbf::Table& gains) {
  // Marks the numbers in use and returns the lowest free one: with gains 1, 2 and 4 the next is 3.
  // The number of a deleted gain comes free again, since each_row passes over deleted rows. Index
  // 0 of the array stays unused.
  std::array<bool, kMostGains + 1> used{};
  each_row(gains, [&](dbf::Table& t) {
    const int n = static_cast<int>(t.get("BEM_NRO").as_number());
    // A number outside the range is ignored, as it would index past the array.
    if (n >= 1 && n <= kMostGains) used[std::size_t(n)] = true;
    return true;
  });
  for (int n = 1; n <= kMostGains; ++n)
    if (!used[std::size_t(n)]) return n;
  // Zero means that every number up to kMostGains is taken. It is no gain number, so the caller
  // must refuse the new gain.
  return 0;
}

int count_properties(dbf::Table& assets) {
  int count = 0;
  each_row(assets, [&](dbf::Table& t) {
    // Group and code are joined as text and then read as one number: group "1" with code "01"
    // gives 101. The range test below therefore covers the codes 01 to 99 of group 1.
    const int code =
        static_cast<int>(VAL(ALLTRIM(t.get("GRPO").as_text()) + ALLTRIM(t.get("CODB").as_text())));
    // Both amounts must be positive, so an item with a zero in either one is not counted.
    if (code >= 101 && code <= 199 && t.get("I7_3").as_number() > 0 &&
        t.get("I7_4").as_number() > 0)
      ++count;
    return true;
  });
  return count;
}

std::string clean_description(std::string_view text) {
  // Builds the text byte by byte, with at most 15 words and 60 characters. Punctuation goes, and
  // so do digits and blanks before the first kept character: "2 CASA, RUA X" becomes "CASA RUA X".
  // A date at the very start goes with those digits, because its slash has no kept digit before
  // it.
  const std::string typed = ALLTRIM(text);
  std::string out;
  int blanks = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(typed[i]);
    if (blanks >= 15) break;
    // The slashes of a date (10/05/2015, 05/2015) belong to the date, not to punctuation.
    const bool date_slash =
        c == '/' && !out.empty() && is_digit(static_cast<unsigned char>(out.back())) &&
        i + 1 < typed.size() && is_digit(static_cast<unsigned char>(typed[i + 1]));
    // Bytes from 128 up are left alone: they are the accented letters of cp850, which ispunct is
    // not asked about.
    const bool punctuation = c < 128 && std::ispunct(c) && !date_slash;
    if (punctuation) continue;
    if (is_digit(c) && out.empty()) continue;
    if (c == ' ') {
      // One blank between words; none at the start.
      if (out.empty() || out.back() == ' ') continue;
      ++blanks;
      // The 15th blank would begin a 16th word, so the text ends before it.
      if (blanks >= 15) break;
    }
    out.push_back(static_cast<char>(c));
  }
  // Padded back to 60 after the cut, so that painting the result also wipes what a longer
  // description left on the row.
  return PADR(LEFT(RTRIM(out), 60), 60);
}

bool cleaning_changed(std::string_view typed, std::string_view cleaned) {
  const std::string t = ALLTRIM(typed), c = RTRIM(cleaned);
  // Compares just the first part of the typed text, as long as the cleaned one. Text that was
  // merely shortened at its end counts as unchanged, while "CASA, RUA" against "CASA RUA" counts
  // as changed. A text that was cleaned away entirely is a change unless nothing had been typed.
  return t.compare(0, c.size(), c) != 0 || (c.empty() && !t.empty());
}

// ---- the form's values and the working copies

dbf::Table* gains_table() { return copy_table(table::gains); }
dbf::Table* costs_table() { return copy_table(table::gain_costs); }

// Shows the table's row to scatter and gather without its CPF column. The program variable of that
// name is the taxpayer's CPF, which loading a gain must not overwrite and storing one must not
// copy. The indexes seen from outside are places in fields_, not column numbers of the table.
FormRow::FormRow(const dbf::Table& gains) : gains_(gains) {
  for (int i = 0; i < gains.field_count(); ++i) {
    if (gains.field_name(i) != "CPF") fields_.push_back(i);
  }
}

std::string_view FormRow::field_name(int index) const {
  return gains_.field_name(fields_[std::size_t(index)]);
}

Value FormRow::field(int index) const { return gains_.field(fields_[std::size_t(index)]); }

// Values are collected in write_, and the table is untouched until store_form writes them in one
// go. A nil value is left out, so its column keeps what it holds.
void FormRow::set_field(int index, const Value& v) {
  if (!v.is_nil()) write_.set(field_name(index), v);
}

void load_form(const dbf::Table& gains) {
  scatter(FormRow(gains), RT().vars, Where::program, Store::assign);
}

// Works on the current row, which the caller must have made the open gain's. Returns an empty text
// when the gain was stored, otherwise the reason to show. The form's variables are written first
// and judged afterwards from the row itself, and a refused row gets its earlier values back.
std::string store_form(dbf::Table& gains) {
  if (gains.eof()) return "Ganho de Capital não existente";
  // Taken before the write, with the CPF column included, so that a refusal can put back the row
  // as it was.
  std::vector<Value> before;
  for (int i = 0; i < gains.field_count(); ++i) before.push_back(gains.field(i));
  FormRow form(gains);
  gather(form, RT().vars);
  const dbf::RowWrite& w = form.write();
  // A row that is already locked is accepted as it is. The table's own messages are cp850 and are
  // converted for the message boxes.
  if (!gains.row_locked() && !gains.lock_row()) return utf8_from_cp850(gains.error().message);
  if (!gains.write(w)) {
    const std::string why = utf8_from_cp850(gains.error().message);
    gains.unlock();
    return why;
  }
  // read_gain reads from the table, so the rule sees the values as the columns hold them and not
  // as they were typed. This is why the check can only follow the write.
  const std::string why = refusal(read_gain(gains));
  if (!why.empty()) {
    dbf::RowWrite back;
    for (int i = 0; i < gains.field_count(); ++i)
      back.set(std::string(gains.field_name(i)), before[std::size_t(i)]);
    // The refused values are already in the row: when they cannot be taken back the user
    // is told so with the refusal, and the table's reason why.
    if (!gains.write(back)) {
      const std::string kept = utf8_from_cp850(gains.error().message);
      gains.unlock();
      return why + " O ganho recusado ficou gravado e não pôde ser desfeito: " + kept;
    }
  }
  gains.unlock();
  return why;
}

// Reads the gain whose number the form holds, from the working copy and not from the form's
// variables. Values typed since the last refresh_gain are not in it. The table's position is put
// back, so it can be called in the middle of other work on the gains.
bool open_record(GainRecord& g) {
  dbf::Table* t = gains_table();
  if (!t) return false;
  const std::int64_t at = t->recno();
  const bool found = find_gain(*t, tax::integer(var::BEM_NRO), g);
  t->go_to(at);
  return found;
}

namespace {
// The open gain's row of the gains copy made current; false when it is gone.
bool to_open_row(dbf::Table& t) {
  GainRecord g;
  return find_gain(t, tax::integer(var::BEM_NRO), g);
}
}  // namespace

// The step that nearly every rule ends with: store the form, compute the gain in the tables, load
// the result back into the form and paint it. On a refusal the user has already been told and
// false goes back to the field's rule, with the typed values still in the form.
bool refresh_gain() {
  dbf::Table* t = gains_table();
  if (!t || !to_open_row(*t)) return false;
  if (const std::string why = store_form(*t); !why.empty()) {
    AVISOSN(box(why), AV_ERROR);
    return false;
  }
  Warnings w;
  std::string refused;
  if (!recompute_gain(tax::integer(var::BEM_NRO), w, refused)) {
    AVISOSN(box(refused), AV_ERROR);
    return false;
  }
  // The computation works on the tables by number, so the row is looked up again before it is
  // loaded instead of trusting the current position.
  if (to_open_row(*t)) load_form(*t);
  // With a single purchase the cost field mirrors CUS_ATUAL, so a rule that changes VALOR_CUST
  // must set CUS_ATUAL before it calls refresh_gain or the typed cost is lost here. With several
  // lots the costs are in the cost rows.
  if (!lots() && kind() <= kMovable) put("VALOR_CUST", Value(tax::num("CUS_ATUAL")));
  paint_results();
  return true;
}

// Paints from the stored record and its cost rows, so the form has to be stored first. If the
// record or the cost table is not there, nothing is painted. Each kind has its own rows, matching
// the layout of its frame.
void paint_results() {
  GainRecord g;
  dbf::Table* costs = costs_table();
  if (!open_record(g) || !costs) return;
  std::vector<CostRow> rows = cost_rows(*costs, g.bem_nro);
  // The computation runs again for the figures that are shown but taken from no field of the
  // record, such as the cost total, the partial results and the exemption that was chosen.
  const GainFigures f = FCALGAN(g, rows, declaration_context());
  const double net = g.val_ali - g.val_corr;
  auto rate = [&](int row, int col) { say(row, col, TRANSFORM(Value(g.perimp), kRate)); };
  switch (g.tipo_bem) {
    case kRealEstate: {
      say_money(10, 65, net);
      say_money(11, 65, f.cost_total);
      say_money(12, 65, f.result1);
      // A reduction percentage is shown for a single purchase. With several lots each row has its
      // own, so zero is passed, as it is when there is no cost row yet.
      say(13, 60,
          TRANSFORM(Value(!g.lots() && !rows.empty() ? rows.front().per_red : 0), "@Z 999"));
      say_money(13, 65, g.reducao);
      say_money(14, 65, f.result2);
      // The factor is kept as a fraction and shown as a percentage: 0.25 is painted as 25.
      say(15, 54, TRANSFORM(Value(g.fr1 * 100), "@z 99.999999"));
      say_money(15, 65, g.fator1);
      say_money(16, 65, f.result3);
      say(17, 54, TRANSFORM(Value(g.fr2 * 100), "@z 99.999999"));
      say_money(17, 65, g.fator2);
      say_money(18, 65, f.result4);
      // One caption for the reduction, chosen in order: reinvestment, then small value, then the
      // only property. The blank one has the same 19 characters, so it wipes a caption that no
      // longer holds.
      const char* caption = g.perart31 > 0                            ? "Aplic.em outro Imov"
                            : f.exemption == Exemption::small_value   ? "Reducao Peq. valor "
                            : f.exemption == Exemption::only_property ? "Reducao Unic Imovel"
                                                                      : "                   ";
      say(19, 45, caption);
      say_money(19, 65, f.reinvested_reduction);
      say_money(20, 65, g.gan_triv);
      rate(21, 54);
      say_money(21, 65, g.val_imposv);
      say_money(23, 65, g.val_naotri);
      // An exchange uses row 7 for its cost and renames the sale value. The other branch restores
      // the caption of row 8; the frame line of row 7 is put back by MOSTRANAT when the code
      // changes.
      if (g.codnatur == 11) {
        say(7, 45, "Custo da Torna     ");
        say_money(7, 65, f.cus_torna);
        say(8, 45, "Valor da Torna    ");
      } else {
        say(8, 45, "Valor da Alienacao");
      }
      break;
    }
    case kMovable:
      // Abroad the gain is kept in two parts, one for each origin of the money, with their own
      // sale, cost and gain figures. The two are painted one under the other before the joint
      // result.
      if (g.abroad()) {
        // Both amounts are in the foreign currency here. CHECK_VAL turns them into the VAL_ALI in
        // reais.
        say_money(10, 65, g.valalius - g.val_corr);
        say_money(11, 65, g.alie_us);
        say_money(12, 65, g.aqui_us);
        say_money(13, 65, max0(g.alie_us - g.aqui_us));
        say_money(14, 65, g.gcap_us);
        say_money(15, 65, g.alie_br);
        say_money(16, 65, cut(g.alie_br * g.dolarven));
        say_money(17, 65, cut(g.aqui_br * g.dolaraqu));
        say_money(18, 65, g.gcap_br);
        say_money(19, 65, f.result1);
        rate(20, 54);
        say_money(20, 65, g.val_imposv);
        say_money(22, 65, max0(g.val_imposv - g.imp_pagex));
        say_money(23, 30, g.val_naotri);
        say(12, 30, TRANSFORM(Value(f.cpor_br), "@e 999.999999999"));
        say(13, 30, TRANSFORM(Value(f.cpor_us), "@e 999.999999999"));
      } else {
        say_money(10, 65, net);
        say_money(11, 65, f.cost_total);
        say_money(12, 65, f.result1);
        say(13, 45,
            f.exemption == Exemption::small_value ? "Reducao Peq. valor " : "                   ");
        // For a small sale the reduction equals the whole result, so the same figure stands on
        // both rows. Otherwise zero is painted.
        say_money(13, 65, f.exemption == Exemption::small_value ? f.result1 : 0);
        rate(14, 54);
        say_money(14, 65, g.val_imposv);
        say_money(16, 65, g.val_naotri);
      }
      break;
    case kParticipation:
      say_money(12, 65, net);
      say_money(13, 65, f.cost_total);
      say_money(14, 65, f.result1);
      rate(15, 54);
      say_money(15, 65, g.val_imposv);
      if (g.shares()) say_money(16, 65, g.lei_11083);
      // The deduction may exceed the tax, so the difference stops at zero.
      say_money(17, 65, max0(g.val_imposv - g.lei_11083));
      say_money(19, 65, g.val_naotri);
      break;
    case kForeignCash:
      say_money(7, 65, f.cost_total);
      say_money(8, 65, f.result1);
      rate(9, 54);
      say_money(9, 65, g.val_imposv);
      break;
    default: break;
  }
  if (g.tipo_bem != kForeignCash) {
    // The taxable share of the sale ("%diferimento") is what each instalment is taxed by:
    // a sale paid at once defers nothing, and its place stays blank.
    const bool deferred = g.instalment_sale() || g.earlier_sale();
    // The ten blanks wipe a percentage left from before the sale became a single payment.
    say(g.tipo_bem == kParticipation ? 8 : 10, 13,
        deferred ? TRANSFORM(Value(g.per_tri), "@ez 999.999999") : std::string(10, ' '));
    // The earlier-sale block: the sale value, what was still to be received at the start
    // of the year, what was received in it and what is left for the next year.
    const int top = g.tipo_bem == kRealEstate ? 20
                    : g.abroad()              ? 19
                    : g.tipo_bem == kMovable  ? 16
                                              : 15;
    // What is left depends on the year of the sale. Sold this year for 100000 with 30000 received,
    // 70000 is left. Sold earlier for 100000 with 60000 still open at the start of the year and
    // 25000 received, 35000 is left. Receipts above the open amount give zero.
    double received = 0;
    for (const GainMonth& m : g.months) received += m.rec_mes;
    const double sale = g.earlier_sale() ? g.val_ante : g.val_ali;
    const double start = g.earlier_sale() ? g.val_dife : 0;
    const double left = g.earlier_sale() ? max0(start - received) : max0(sale - received);
    say_money(top, 30, sale);
    say_money(top + 1, 30, start);
    say_money(top + 2, 30, received);
    // A sale paid at once leaves nothing for the next year, so the row stays at zero even when the
    // months do not add up to the sale value.
    say_money(top + 3, 30, g.instalment_sale() ? left : 0);
  }
}

// Makes sure that the open gain has a cost row for the computation to work on, built from the cost
// and purchase date on the form. False means that the rows could not be written and the user has
// been told.
bool ensure_first_cost_row() {
  dbf::Table* costs = costs_table();
  if (!costs) return false;
  const int number = tax::integer(var::BEM_NRO);
  std::vector<CostRow> rows = cost_rows(*costs, number);
  // The rows as they were read, handed to write_cost_rows together with the changed ones.
  const std::vector<CostRow> before = rows;
  if (rows.empty()) {
    CostRow r;
    r.cpf = text_value(var::CPF);
    r.bem_nro = number;
    r.valor_cust = tax::num("VALOR_CUST");
    r.data_cust = tax::date("DATA_ADQ");
    rows.push_back(r);
  } else {
    // Existing rows keep what they hold. An empty date or a zero cost of the first row is filled
    // in from the form, and the later rows are not touched.
    if (rows.front().data_cust.empty()) rows.front().data_cust = tax::date("DATA_ADQ");
    if (rows.front().valor_cust == 0) rows.front().valor_cust = tax::num("VALOR_CUST");
  }
  if (const std::string why = write_cost_rows(*costs, rows, &before); !why.empty()) {
    AVISOSN(box(why), AV_ERROR);
    return false;
  }
  return true;
}

// Removes the cost rows of a gain. With keep_first the first one in the table's order stays, which
// is what a change from several lots to a single purchase needs. Without a cost table there is
// nothing to remove, and the answer is true.
bool delete_cost_rows(int number, bool keep_first) {
  dbf::Table* costs = costs_table();
  if (!costs) return true;
  bool first = true, ok = true;
  each_row(*costs, [&](dbf::Table& t) {
    if (static_cast<int>(t.get("BEM_NRO").as_number()) != number) return true;
    if (keep_first && first) {
      first = false;
      return true;
    }
    if (!t.lock_row() || !t.delete_row()) {
      show_failure(t.error());
      ok = false;
    }
    // The row is unlocked whether the deletion worked or not, and a failure then ends the run.
    t.unlock();
    return ok;
  });
  return ok;
}

bool delete_gain(int number) {
  dbf::Table* gains = gains_table();
  if (!gains) return false;
  GainRecord g;
  if (!find_gain(*gains, number, g)) return false;
  if (Declaration* d = open_declaration(); d && !g.data_ali.empty()) {
    // The two dates of the declaration are cleared only where they equal this gain's sale date,
    // because another date belongs to some other sale. CHECK_VAL and AVISO_ART31 measure their
    // five years from them, so a deleted sale must not go on blocking a later one.
    if (d->date("ULTRESI") == g.data_ali) d->put("ULTRESI", Value(Date()));
    if (d->date("ULTIMOV") == g.data_ali) d->put("ULTIMOV", Value(Date()));
  }
  // The cost rows go first: a gain whose rows could not be removed stays whole.
  if (!delete_cost_rows(number, false)) return false;
  // The lock and the deletion act on the current row, so the gain's row is made current again
  // after the work on the cost rows.
  if (!find_gain(*gains, number, g)) return false;
  if (!gains->lock_row() || !gains->delete_row()) {
    show_failure(gains->error());
    gains->unlock();
    return false;
  }
  gains->unlock();
  return true;
}

Date partition_date() {
  // Both answers must be "S" for the complementary partition to count. It then has its own pair of
  // dates, and partition_date_name makes the same test so that the message names the matching
  // field.
  const bool complementary = tax::txt(var::INDSOBRE) == "S" && tax::txt(var::INDSFIM) == "S";
  if (complementary)
    return tax::txt("DECJUDI2") == "S" ? tax::date("DATADECIS2") : tax::date("DATALAVRA2");
  return tax::txt(var::DECJUDI) == "S" && tax::txt("DECJUDI2") == "S" ? tax::date(var::DATADECIS)
                                                                      : tax::date(var::DATALAVRA);
}

std::string partition_date_name() {
  const bool complementary = tax::txt(var::INDSOBRE) == "S" && tax::txt(var::INDSFIM) == "S";
  if (complementary)
    return tax::txt("DECJUDI2") == "S" ? "Data trânsito em julgado da Sobrepartilha"
                                       : "Data da Lavratura da Sobrepartilha no Cartório";
  return tax::txt(var::DECJUDI) == "S" ? "Data trânsito em julgado da partilha"
                                       : "Data da Lavratura da partilha no Cartório";
}

// ---- valid rules

bool ACHA_BEM(int item) {
  // For a sale of an earlier year the data are those of that year's gain, so nothing is copied
  // from this declaration's assets.
  if (earlier_sale()) return true;
  // Item 0 means that the asset is described by hand. VE_CUST opens the cost field for it.
  if (item == 0) {
    inform({box("Digitando 0 o texto e o valor do custo deve ser "),
            box("igual ao declarado na relação dos bens")});
    return true;
  }
  // A description that is already there marks an item taken over before. Copying again would
  // replace what the user has edited since, so the gain is just computed anew.
  if (!tax::txt("ESPC_BEM").empty()) {
    refresh_gain();
    return true;
  }
  dbf::Table* assets = copy_table(table::assets);
  if (!assets) return false;
  const std::int64_t at = assets->recno();
  bool found = false;
  for (assets->go_top(); !assets->eof(); assets->skip())
    if (!assets->deleted() && static_cast<int>(assets->get("I7_1").as_number()) == item) {
      found = true;
      break;
    }
  // When the item is found the table stays on its row, because everything below reads from it.
  // Here the search has failed, so the old position is restored and the field is refused.
  if (!found) {
    assets->go_to(at);
    error_box(box("Item não localizado"));
    return false;
  }
  const std::string text = LEFT(assets->get("I7_2").as_text(), 60);
  put_value("ESPC_BEM", Value(PADR(clean_description(text), 100)));
  const int link = static_cast<int>(assets->get("I7_6").as_number());
  put(var::REFEREN, Value(link));
  if (dbf::Table* instalments = copy_table(table::heir_shares); instalments && link > 0) {
    // The run ends at the first instalment of this asset that has a value and is not yet marked as
    // posted. The answer goes into PARLAN, which LANCA_PARC reads later; the rows are not posted
    // here.
    bool pending = false;
    each_row(*instalments, [&](dbf::Table& t) {
      pending = static_cast<int>(t.get("REFEREN").as_number()) == link &&
                t.get("VALPARCE").as_number() > 0 && !t.get("PARCELAN").as_logical();
      return !pending;
    });
    if (pending)
      put_text(
          "PARLAN",
          ask({box("Esse imovel tem parcelas a serem lançadas!"), box("Deseja fazer isso agora?")})
              ? "S"
              : "N",
          1);
  }
  if (!lots()) {
    const std::int64_t chosen = assets->recno();
    double cost = assets->get("I7_3").as_number();
    // An item without a cost on its own row may have it on a row that follows. The search goes on
    // until a cost turns up or a row has a higher item number: item 5 with cost 0, followed by a
    // row numbered 0 with 80000, takes 80000, while a row of item 6 ends the search.
    for (assets->skip(); cost == 0 && !assets->eof(); assets->skip()) {
      if (assets->deleted()) continue;
      if (assets->get("I7_1").as_number() > item) break;
      cost = assets->get("I7_3").as_number();
    }
    // Back to the item's own row, as the address and the purchase date are read from it below.
    assets->go_to(chosen);
    if (cost == 0) inform(box("ATENÇÃO! Valor de aquisição não localizado."));
    // Both variables are set, because refresh_gain fills VALOR_CUST again from CUS_ATUAL.
    put("VALOR_CUST", Value(cost));
    put("CUS_ATUAL", Value(cost));
  }
  if (kind() == kRealEstate) {
    const std::string street = ALLTRIM(assets->get("ENDEIMO").as_text());
    const std::size_t blank = street.find(' ');
    // The first word of the street is taken as its type: "RUA DAS FLORES" is split into "RUA" and
    // "DAS FLORES". A street of one word has no type, and the whole of it goes to ENDEIMO.
    put_text(var::RUAIMO, blank == std::string::npos ? "" : street.substr(0, blank + 1), 11);
    put_text("ENDEIMO", blank == std::string::npos ? street : street.substr(blank + 1), 30);
    put_text("NUMIMO", ALLTRIM(assets->get("NUMIMO").as_text()), 6);
    put_text("COMPIMO", ALLTRIM(assets->get("COMPIMO").as_text()), 21);
    put_text("BAIRIMO", LEFT(ALLTRIM(assets->get("BAIRIMO").as_text()), 20), 20);
    put_text(var::CEPIMO, ALLTRIM(assets->get("CEPIMO").as_text()), 8);
    put_text(var::MUNICIMO, ALLTRIM(assets->get("MUNICIMO").as_text()), 30);
    put_text(var::UFIMO, ALLTRIM(assets->get("UFIMO").as_text()), 2);
    // The copied street type and municipality pass the look-ups of their fields: the type
    // becomes the catalogue's name ("R" finds "RUA"), the municipality the state's town
    // of that name. A value the asset left empty is left for its field to ask.
    if (!tax::txt(var::RUAIMO).empty())
      static_cast<void>(VELOGRA(tax::txt(var::RUAIMO), "M->RUAIMO", 12, 5));
    if (!tax::txt(var::MUNICIMO).empty() && !tax::txt(var::UFIMO).empty()) {
      // A municipality the state does not have stays as the asset gave it, for its field to ask.
      static_cast<void>(VEESTADO(tax::txt(var::UFIMO), "M->MUNICIMO", 3));
      say(15, 13, LEFT(text_value(var::MUNICIMO), 28));
    }
  }
  if (kind() == kRealEstate || kind() == kMovable) put("DATA_ADQ", assets->get("DATA_IMO"));
  assets->go_to(at);
  // An asset abroad has its costs in AQUI_BR and AQUI_US with their rates, so no cost row is made
  // from the asset.
  if (abroad()) return true;
  say_money(11, 65, tax::num("VALOR_CUST"));
  // The order matters. The form is stored first, then the first cost row is made, then pending
  // instalments are added after it, and the last refresh computes over all the rows written in
  // between.
  refresh_gain();
  ensure_first_cost_row();
  if (!tax::date("DATA_ADQ").empty()) LANCA_PARC();
  refresh_gain();
  return true;
}

bool LANCA_PARC() {
  // PARLAN "S" is the request to post the asset's instalments. Without it there is nothing to do,
  // and the answer is true in any case, so a posting that fails does not hold the user in the
  // field.
  if (tax::txt("PARLAN") != "S") return true;
  // Posted instalments become cost rows of their own, so the purchase has to count as one made in
  // lots.
  put_text("PARCOMPRA", "S", 1);
  dbf::Table* instalments = copy_table(table::heir_shares);
  dbf::Table* costs = costs_table();
  const int link = tax::integer(var::REFEREN);
  if (instalments && costs && link > 0) {
    std::vector<CostRow> rows = cost_rows(*costs, tax::integer(var::BEM_NRO));
    const std::vector<CostRow> before = rows;
    std::vector<std::int64_t> posted;
    each_row(*instalments, [&](dbf::Table& t) {
      // Instalments marked as posted are passed over, which keeps a second posting from adding the
      // same cost twice.
      if (static_cast<int>(t.get("REFEREN").as_number()) != link || t.get("PARCELAN").as_logical())
        return true;
      CostRow r;
      r.cpf = text_value(var::CPF);
      r.bem_nro = tax::integer(var::BEM_NRO);
      r.valor_cust = t.get("VALPARCE").as_number();
      r.data_cust = t.get("DATPARCE").as_date();
      rows.push_back(r);
      // The record numbers are kept so that the marks can be set after the cost rows are written.
      // If that write fails, no instalment is marked and all of them can be posted later.
      posted.push_back(t.recno());
      return true;
    });
    if (const std::string why = write_cost_rows(*costs, rows, &before); !why.empty()) {
      AVISOSN(box(why), AV_ERROR);
    } else {
      const std::int64_t at = instalments->recno();
      std::vector<std::string> unmarked;
      for (std::int64_t n : posted) {
        instalments->go_to(n);
        // An instalment left unmarked would be posted again by the next posting: the user
        // is told how many could not be marked, and why.
        if (!instalments->lock_row() ||
            !instalments->write(dbf::RowWrite{{"PARCELAN", Value(true)}}))
          unmarked.push_back(utf8_from_cp850(instalments->error().message));
        instalments->unlock();
      }
      instalments->go_to(at);
      if (!unmarked.empty())
        AVISOSN(box("Não foi possível marcar como lançadas " + std::to_string(unmarked.size()) +
                    " parcela(s) já lançadas no custo: " + unmarked.front()),
                AV_ERROR);
    }
  }
  // The request is used up. Otherwise CHECK_VAL, which posts whenever PARLAN is "S", would start
  // another posting.
  put_text("PARLAN", "N", 1);
  refresh_gain();
  return true;
}

namespace {
// Whether the exemption of the only property applies, from the answer and the sale value:
// USU_440 "N" when it does. The answer comes before the sale value on the form, so the
// sale value's rule decides again once the value is typed. The warning about the
// properties of the declaration's assets is shown when the exemption starts to apply.
void decide_only_property() {
  const double sale = tax::num("VAL_ALI");
  // The bounds leave out 35000 itself and take in 440000. Sales up to 35000 are handled by the
  // small-value question in CHECK_VAL. While the sale value is still zero the exemption does not
  // apply.
  const bool applies = tax::txt("UNIC_IMOV") == "S" && sale > 35000 && sale <= 440000;
  // Read before USU_440 is overwritten, so that the warning comes when the exemption starts to
  // apply and not on each pass through the field.
  const bool before = tax::txt("USU_440") == "N";
  put_text("USU_440", applies ? "N" : "S", 1);
  if (applies && !before && tax::integer("NIMOV") > 1)
    inform({box("Consta na Declaração de Bens a existência de " + STRZERO(tax::num("NIMOV"), 2) +
                " imóveis"),
            box("portanto não deveria ser utilizada essa opcão para o ganho de capital.")});
}
}  // namespace

// The answer is stored before the decision, because decide_only_property reads it from UNIC_IMOV.
// CHECK_VAL calls the same decision again when the sale value is typed.
bool VER_UNIC(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (!ESIMOUNAO(a)) return false;
  put_text("UNIC_IMOV", a, 1);
  decide_only_property();
  paint_only_property();
  return true;
}

// Checks the operation code against the list of the gain's kind and fills in the text that goes
// with it. A code out of range shows the list and is refused. In a final estate declaration the
// code is replaced instead of refused.
bool MOSTRANAT(int code) {
  const int k = kind();
  if (k == kForeignCash) {
    if (code < 1 || code > 47) {
      show_code_list();
      return false;
    }
    put_text("NATUOPER", kCurrencies[std::size_t(code - 1)], 30);
    // For foreign currency the name of the currency is also the description of the asset.
    put_text("ESPC_BEM", LEFT(kCurrencies[std::size_t(code - 1)], 36), 100);
    say(2, 48, PADR(kCurrencies[std::size_t(code - 1)], 30));
    return true;
  }
  if (k == kParticipation) {
    // Whatever was typed, the code becomes 2 with the text of the transfer by death, and the class
    // is that of code 2. The message appears just when another code had been typed.
    if (final_estate()) {
      if (code != 2) inform(box("Em declaração final de espólio somente código 2"));
      put(var::CODNATUR, Value(2));
      put_text("NATUOPER", kDeath, 30);
      put(var::TIPOPART, Value(kParticipationClass[1]));
      say(2, 48, PADR(kDeath, 30));
      return true;
    }
    if (code < 1 || code > 7) {
      show_code_list();
      return false;
    }
    put_text("NATUOPER", kParticipations[std::size_t(code - 1)], 30);
    put(var::TIPOPART, Value(kParticipationClass[std::size_t(code - 1)]));
    say(2, 48, PADR(kParticipations[std::size_t(code - 1)], 30));
    refresh_gain();
    return true;
  }
  const bool out = abroad();
  if (final_estate()) {
    if (code != 12) inform(box("Em declaração final de espólio somente código 12"));
    // The local code is changed as well as the field, since the tests and the text below go by it.
    code = 12;
    put(var::CODNATUR, Value(12));
  }
  if (code < 1 || code > (out ? 15 : 12)) {
    show_code_list();
    return false;
  }
  // Outside a final estate the code 12 is within range but refused with its own message, so this
  // test has to come after the replacement above.
  if (code == 12 && !final_estate()) {
    error_box({box("Use o número 12 = Transmissao Causa Mortis "),
               box("somente em declaração final de espólio.")});
    return false;
  }
  const std::string text = operation_text(code, k == kMovable && !out, out);
  if (text.empty()) {
    // An empty place of the list is no operation.
    show_code_list();
    return false;
  }
  if (k == kRealEstate) {
    put("LEHTORNA", Value(code == 11));
    say(8, 45, code == 11 ? "Valor da Torna    " : "Valor da Alienacao");
    if (code != 11) restore_frame_row(7, 45, 34);
  }
  // A redemption, credited interest and a sale on the stock exchange have no acquirer the user
  // could name, so the taxpayer is entered as one.
  if (out && (code == 11 || code == 13 || code == 14)) taxpayer_as_acquirer();
  put_text("NATUOPER", text, 30);
  say(2, 48, PADR(text, 30));
  return true;
}

bool QUENATUR(int code) {
  // In a final estate declaration the typed code is ignored and 2 is stored.
  if (final_estate()) {
    put("COD_OPER", Value(2));
    say(1, 38, std::string(kDeathNature));
    return true;
  }
  if (code >= 1 && code <= 4) {
    // Code 2 is corrected to 1 rather than refused, so the user goes on to the next field.
    if (code == 2) {
      inform(
          {box("Código 2 é usado para final de espólio"), box("código mudado para 1 - Alienação")});
      code = 1;
      put("COD_OPER", Value(1));
    }
    say(1, 38, kNatures[std::size_t(code - 1)]);
    return true;
  }
  std::vector<std::string> lines(kNatures.begin(), kNatures.end());
  lines.push_back("DIGITE UM DOS NUMEROS ACIMA     ");
  inform(MessageText(lines), box("Escolha a opção"));
  error_box(box("Preencha o código correto!"));
  return false;
}

bool SO_A_VISTA(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a != "S" && a != "N") {
    inform(box("Informe com S (sim) ou N (não)"), "Venda a prazo?");
    return false;
  }
  // Natures above 1 allow a single payment only. The answer is put back to "N" and accepted, so
  // the user is told but not held in the field.
  const int nature = tax::integer("COD_OPER");
  if (a == "S" && nature > 1) {
    put_text("VEN_PRAZO", "N", 1);
    // min() keeps the index inside the list for any larger code. The cut from position 2 drops the
    // digit at the start of the text.
    inform(box("Ganho " + SUBSTR(kNatures[std::size_t(std::min(nature, 4) - 1)], 2, 25) +
               " somente a vista"));
  } else if (a == "S") {
    start_instalments();
  }
  return true;
}

bool VARIOSCPF(std::string_view answer, bool* relayout) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a != "S" && a != "N") {
    error_box({box("Informe com S (Sim) ou N(Não)  "), box("se serão mais que um adquirente")});
    return false;
  }
  // GETANT holds the answer the fields were laid out for. A different answer is stored and the
  // caller is asked, through relayout, to build the fields again. The instructions below are shown
  // on the pass where the answer is unchanged. relayout may be null.
  if (a != tax::txt("GETANT")) {
    put_text("GETANT", a, 1);
    if (relayout) *relayout = true;
    return true;
  }
  if (a == "S")
    inform({box("Para vários adquirentes digite o CPF ou CNPJ com os pontos "),
            box("separando-o do nome com uma virgula (,) sem espaco."),
            box("Ex: 111.111.111-11,Fulano,222.222.222-22,Ciclano,")});
  return true;
}

bool CHECACPF(std::string_view doc, int mode) {
  const std::string punctuated = CONTAPONTO(ALLTRIM(doc));
  // Mode 1 also writes the punctuated number back to the field and the screen. The check itself
  // uses the punctuated form in every mode.
  if (mode == 1) {
    put_text("CPFADQ", punctuated, 18);
    say(4, 3, PADR(punctuated, 18));
  }
  return CPFCGC(punctuated, true);
}

bool VEJANON(std::string_view name) {
  const std::string n = ALLTRIM(name);
  // Just the first character is tested, as a cp850 letter, so an accented initial passes and a
  // name such as "3 IRMAOS" is refused.
  if (n.empty() || !is_letter_cp850(static_cast<unsigned char>(n[0]))) {
    error_box(
        {box("Nesse campo não deve ter números digitados!"), box("Coloque o nome do adquirente.")});
    return false;
  }
  return true;
}

bool FILTRA_TEXTO(int mode, std::string_view text) {
  const std::string cleaned = clean_description(text);
  put_text("ESPC_BEM", cleaned, 100);
  // The cleaned text is always 60 characters long, so it covers the whole of the earlier one. The
  // notice about the change is given in mode 1 alone.
  say(6, 1, cleaned);
  if (mode == 1 && cleaning_changed(text, cleaned))
    inform({box("Texto editado para tirar os caracteres especiais"),
            box("e/ou ajustado o tamanho para até 15 palavras e/ou "),
            box("reduzido para até sessenta (60) caracteres")});
  return true;
}

bool VER_REDU() {
  if (tax::date("DATA_ADQ").empty()) {
    error_box(box("Informe a data de aquisição."));
    return false;
  }
  const Date sale = tax::date("DATA_ALI");
  // A sale date not yet typed is no obstacle, and a purchase on the day of the sale is accepted.
  if (!sale.empty() && sale < tax::date("DATA_ADQ")) {
    error_box(box("Confira! A data de aquisição está posterior a da alienação!"));
    return false;
  }
  return refresh_gain();
}

// Takes the sale date and settles what follows from its year: an earlier sale, a sale of the base
// year or one after it. It sets VENDAANT, VEN_PRAZO, PARCOMPRA and NMESMOANO to match. Refusing
// the date or answering No to a question keeps the user in the field.
bool VEIND_VEN(Date sale) {
  if (sale.empty()) {
    error_box(box("Informe a data da alienação."));
    return false;
  }
  const int k = kind();
  if (final_estate()) {
    const Date partition = partition_date();
    put_text("CAUSA", "S", 1);
    const std::string name = partition_date_name();
    // Without a partition date there is nothing to compare with, so the user is warned and the
    // typed date goes on.
    if (partition.empty()) {
      inform({box("Preencha a " + name), box("Colocando outra data causará erro na Receita")});
    } else if (partition != sale) {
      inform({box("A data venda deve ser " + DTOC(partition)), box(name)});
      // The parameter is replaced along with the field, because all the tests below use it.
      sale = partition;
      put("DATA_ALI", Value(sale));
    }
  }
  const Date bought = tax::date("DATA_ADQ");
  // A sale before the purchase cannot be computed: the date is refused.
  if (!bought.empty() && sale < bought) {
    error_box(box("Confira! A data de aquisição está posterior a da alienação!"));
    return false;
  }
  const int year = YEAR(sale), base = base_year();
  if (year < base) {
    put("NMESMOANO", Value(false));
    // Asked once. VENDAANT "S" keeps the question from coming back when the field is passed again.
    if (!earlier_sale()) {
      std::vector<std::string> lines = {
          box("A data informada para esse ganho de capital    "),
          box("indica que esse bem foi vendido em outro exercício e "),
          box("parcelas estão sendo pagas este ano?                 ")};
      if (k == kMovable && !abroad()) {
        lines.push_back(box("Nesse caso deve apenas informar abaixo valor  do "));
        lines.push_back(box(" diferimento calculado no ano da venda anterior.   "));
      } else {
        lines.push_back(box("Nesse caso os dados de alienaçao e aquisição devem   "));
        lines.push_back(box("ser de acordo com a alienação do ano anterior.    "));
      }
      if (!ask(MessageText(lines))) {
        put_text("VENDAANT", "N", 1);
        return false;
      }
      put_text("VENDAANT", "S", 1);
    }
    // A sale of an earlier year can matter now only through its instalments, so it is turned into
    // an instalment sale. The months are emptied before refresh_gain below stores the new state.
    start_instalments();
    put_text("VEN_PRAZO", "S", 1);
    if (k == kParticipation) put_text("PARCOMPRA", "S", 1);
  } else if (year == base) {
    put_text("VENDAANT", "N", 1);
  } else {
    // With base year 2015, a sale in 2016 is accepted after confirmation and then treated as a
    // normal sale, not as an earlier one.
    if (!ask({box("Atenção! O cálculo do ganho de capital  só "),
              box("é válido até o ano base de 20" + text_value(var::CANOANTER)),
              box("Pode-se ser feito porém, ganho para o ano " + std::to_string(year)),
              box("apenas para cálcular o imposto e fazer o DARF desse ano."),
              box("Antes de transferir para a receita o ganho deve ser excluido"),
              box("ou data alterada para o ano base. Confirma a data?")}))
      return false;
    put_text("VENDAANT", "N", 1);
  }
  if (!bought.empty() && YEAR(bought) == year) {
    // Once PARCOMPRA is "S" the test on lots() fails, so the notice is not repeated.
    if (k == kRealEstate && !lots()) {
      inform({box("Atenção! Para compra e venda no mesmo exercício"),
              box("é necessário informar como aquisição parcelada "),
              box("mesmo que aquisição tenha apenas uma parcela.")});
      put_text("PARCOMPRA", "S", 1);
      say(16, 15, "S");
    } else if (k == kMovable && tax::integer("NRO_ITEM") > 0 && !flag_value("NMESMOANO")) {
      inform({box("Atenção! Para compra e venda no mesmo exercício"),
              box("Basta informar o valor no custo de aquisição")});
      // The flag opens the cost field in VE_CUST, although the asset was taken from the
      // declaration's list. It also keeps this notice from coming twice.
      put("NMESMOANO", Value(true));
    }
  } else if (year <= base) {
    put("NMESMOANO", Value(false));
  }
  return refresh_gain();
}

bool CHECK_PERCENT(double value) {
  // Both ends, 0 and 100, are accepted.
  if (value > 100) {
    error_box(box("O maior valor do diferimento é 100%!"));
    return false;
  }
  if (value < 0) {
    error_box(box("O percentual não pode ser negativo."));
    return false;
  }
  return true;
}

bool VEDIFE(Date sale, bool editable, int which) {
  // For a sale before the base year the caller's own condition decides whether the field opens.
  // For any other date, or none, field 1 is closed and the others are open.
  const bool before_base = !sale.empty() && YEAR(sale) < base_year();
  if (before_base) {
    if (which == 1 && tax::num("PER_TRI") > 100)
      inform(box("O maior valor do diferimento é 100%!"));
    return editable;
  }
  return which != 1;
}

bool VE_CUST() {
  const Date sale = tax::date("DATA_ALI");
  // For an earlier sale the cost can be typed when no deferral percentage was given or when the
  // purchase was a single one.
  if (!sale.empty() && YEAR(sale) < base_year()) return tax::num("PER_TRI") == 0 || !lots();
  if (kind() == kMovable && flag_value("NMESMOANO")) return true;
  // An asset described by hand has its cost typed here. AJUS_TORNA brings CUS_ATUAL and the
  // figures up to date before the field opens. A cost taken from the declaration's assets stays
  // closed.
  if (tax::integer("NRO_ITEM") == 0) {
    AJUS_TORNA();
    return true;
  }
  return false;
}

// The rule of the sale value, on which the exemptions hang. It brings the figures up to date, then
// tries the small-value exemption, which ends the rule when its question was asked, and finally,
// for real estate, the exemption of the only property.
bool CHECK_VAL() {
  const int k = kind();
  if (tax::num("VAL_ALI") < 0 || tax::num("VALALIUS") < 0) {
    error_box(box("O valor da alienação não pode ser negativo."));
    return false;
  }
  if (k == kRealEstate) {
    if (tax::txt("PARLAN") == "S") LANCA_PARC();
    refresh_gain();
    CHECK_CORR();
    AJUS_TORNA();
  }
  // The limit is 20000 for participations of class 1 and 35000 for everything else. A sale of
  // exactly the limit is still within it.
  const double limit = (k == kParticipation && tax::integer(var::TIPOPART) == 1) ? 20000 : 35000;
  if (abroad()) {
    const double rate = tax::num("DOLARVEN");
    // Sale and brokerage are converted and cut one by one. A sale of 1000 with brokerage of 100 at
    // a rate of 3.50 gives 3500 less 350, so VAL_ALI becomes 3150, already net of brokerage.
    put("VAL_ALI", Value(cut(tax::num("VALALIUS") * rate) - cut(tax::num(var::VAL_CORR) * rate)));
    // Code 13 is credited interest, which gets no small-value exemption and no question about
    // other sales of the month.
    if (tax::integer(var::CODNATUR) == 13) {
      put_text("PEQ_VALOR", "N", 1);
      refresh_gain();
      return true;
    }
  }
  const double sale = tax::num("VAL_ALI");
  if (sale > limit) put_text("PEQ_VALOR", "N", 1);
  // Once the exemption is granted PEQ_VALOR is "S" and the question is not asked again. "Yes"
  // means that the month's sales together pass the limit, so this sale loses the exemption despite
  // its own value.
  if (tax::txt("PEQ_VALOR") == "N" && sale <= limit && sale > 0) {
    const int month = MONTH(tax::date("DATA_ALI"));
    const bool above =
        ask({box("O valor do conjunto dos bens ou direitos da mesma natureza,"),
             box("alienados em " + STRZERO(double(month), 2) + "/20" + text_value(var::CANOANTER) +
                 ", é superior a " + " R$ " + ALLTRIM(TRANSFORM(Value(limit), kMoney)) + "?")});
    put_text("OUTRAVEN", above ? "S" : "N", 1);
    put_text("PEQ_VALOR", above ? "N" : "S", 1);
    if (k == kRealEstate) {
      say(1, 54, above ? "S" : "N");
      // The small-value range excludes the exemption of the only property, so it is switched off
      // whatever the answer was.
      put_text("USU_440", "S", 1);
      if (!above) {
        // An exempt sale has no tax for a reinvestment to reduce, so the reinvested amount is
        // cleared.
        ZERAPARTE();
        say(19, 45, "Red. Bem Peq. Valor");
      } else {
        say(19, 45, std::string(19, ' '));
      }
      paint_only_property();
      // The reinvested share is a percentage of the sale value, so it is computed again for the
      // new value.
      CHECK_PARTE(tax::num("VAL_PARTE"));
    }
    say(1, 78, tax::txt("PEQ_VALOR"));
    return refresh_gain();
  }
  if (k != kRealEstate) {
    if (abroad()) CALCPORC();
    return refresh_gain();
  }
  // Real estate: the taxpayer's only property, up to 440000, decided now that the sale
  // value is known.
  decide_only_property();
  if (sale <= 440000) {
    const Date last = date_value("ULTIMOV");
    const Date reinvested = date_value("ULTRESI");
    const Date when = tax::date("DATA_ALI");
    // The five years are counted by calendar year: after a sale in 2011, one in 2015 is caught
    // because 2015 is below 2016, and one in 2016 is not. A date equal to this sale's own is no
    // other sale.
    if (holder_sale() && tax::txt("UNIC_IMOV") == "S" && tax::txt("USU_440") == "N" &&
        !last.empty() && last != when && YEAR(when) < YEAR(last) + 5) {
      if (when > reinvested) {
        inform({box("ATENÇÃO! Embora sendo o único imóvel existe o registro "),
                box("de outra alienação em " + DTOC(last) + " feito a menos de 5 anos."),
                box("Logo ele não poderá usar o recurso da redução do único imóvel."),
                box("Confira essa informação na Tela F11")});
        put_text("USU_440", "S", 1);
      } else {
        AVISO_440("");
      }
    } else {
      // The date on record belongs to the taxpayer, so for a dependant's property the question
      // names the dependant.
      AVISO_440(holder_sale() ? "" : "no CPF desse dependente? ");
    }
  } else {
    put_text("USU_440", "S", 1);
  }
  paint_only_property();
  return refresh_gain();
}

bool AVISO_440(std::string_view extra) {
  // Asked when the property is declared as the only one and OUTRAVEN says that there was another
  // sale. The answer replaces OUTRAVEN, so after a "No" the question does not return.
  if (tax::txt("UNIC_IMOV") != "S" || tax::txt("OUTRAVEN") != "S") return true;
  std::vector<std::string> lines = {box("Nos últimos 5 anos foi efetuada outra alienação"),
                                    box("de imóvel a qualquer título, tributada ou não?")};
  if (!extra.empty()) lines.push_back(box(extra));
  const std::string answer = ask(MessageText(lines)) ? "S" : "N";
  put_text("OUTRAVEN", answer, 1);
  // The letter fits both fields: another sale in five years, "S", is also the "S" that means the
  // exemption does not apply.
  put_text("USU_440", answer, 1);
  put_text("PEQ_VALOR", "N", 1);
  paint_only_property();
  return true;
}

bool CHECK_CORR() {
  if (tax::num(var::VAL_CORR) < 0) {
    error_box(box("O valor da corretagem não pode ser negativo."));
    return false;
  }
  return refresh_gain();
}

bool AJUS_TORNA() {
  if (tax::num("VALOR_CUST") < 0) {
    error_box(box("O custo de aquisição não pode ser negativo."));
    return false;
  }
  // Has to come before refresh_gain, which overwrites VALOR_CUST with CUS_ATUAL.
  if (!lots() && kind() <= kMovable) put("CUS_ATUAL", Value(tax::num("VALOR_CUST")));
  bool ok = true;
  if (kind() == kRealEstate) {
    ok = refresh_gain();
    const double cost = tax::num("VALOR_CUST");
    // In an exchange VAL_ALI is the cash received. With 210000 received, no brokerage and a cost
    // of 100000, half is 105000 and the warning appears. It is advice only and does not refuse the
    // value.
    if (tax::integer(var::CODNATUR) == 11 && cost > 0 &&
        (tax::num("VAL_ALI") - tax::num(var::VAL_CORR)) / 2 > cost)
      inform({box("Atenção! Não pode ser uma permuta com torna quando"),
              box("o valor da torna for superior a 50% do bem permutado"),
              box("Deve ser usado código 03 Dação em pagamento")});
  } else {
    ok = refresh_gain();
  }
  return ok;
}

bool CHECK_PARTE(double value) {
  if (kind() != kRealEstate) return true;
  const double net = tax::num("VAL_ALI") - tax::num(var::VAL_CORR);
  // The small margin absorbs the rounding of binary fractions, so an amount equal to the net sale
  // is accepted.
  if (value > net + 0.001) {
    error_box(box(std::string("O valor não pode ser maior do que o da alienação") +
                  (tax::num(var::VAL_CORR) > 0 ? " menos a corretagem!" : "!")));
    return false;
  }
  if (value < 0) {
    error_box(box("O valor aplicado não pode ser negativo."));
    return false;
  }
  // With a net sale of 200000 and 50000 reinvested the share is 25. It is zero when EXTERIOR is
  // "S", and also when the net sale is not positive, which would otherwise divide by zero.
  const double percent = tax::txt(var::EXTERIOR) == "S" || net <= 0 ? 0 : value / net * 100;
  put("PERART31", Value(ROUND(percent, 6)));
  say(10, 31, TRANSFORM(Value(tax::num("PERART31")), "@Z 999.999999"));
  return refresh_gain();
}

// One rule for several yes/no fields, given the field's name. Anything but "S" is stored as "N",
// so the field cannot be left with another letter.
bool VE_LETRAN(std::string_view field) {
  const std::string name = UPPER(ALLTRIM(field));
  std::string value = UPPER(tax::txt(name));
  if (value != "S") value = "N";
  if (name == "PARCOMPRA" && value == "N") {
    dbf::Table* costs = costs_table();
    const int count =
        costs ? static_cast<int>(cost_rows(*costs, tax::integer(var::BEM_NRO)).size()) : 0;
    // A single purchase has one cost row, so the others must go before the answer is stored. If
    // the user declines or a deletion fails, PARCOMPRA keeps its value and the field is refused.
    if (count > 1) {
      // "Já" with a no-break space after it, as the question always read.
      const bool yes = ask(
          {box("Já\u00a0 existem ") + STR(count, 2) + box(" lançamentos de aquisição parcelada"),
           box("ao mudar para aquisição à vista esses lançamentos serão excluidos. "),
           box("         Confirma ? ")});
      if (!yes) return false;
      if (!delete_cost_rows(tax::integer(var::BEM_NRO), true)) return false;
    }
  }
  // Runs while the stored record still shows the old answer, which start_instalments checks. After
  // refresh_gain it would find an instalment sale and leave the months alone.
  if (name == "VEN_PRAZO" && value == "S") start_instalments();
  put_text(name, value, 1);
  return refresh_gain();
}

bool CONF_ANTE(int which, double value) {
  // What earlier years already deducted cannot exceed the total: the brokerage for which 1, the
  // reinvested amount for which 2. The margin of 0.001 lets equal amounts pass.
  if (which == 1 && value > tax::num(var::VAL_CORR) + 0.001) {
    error_box(
        box("O valor da corretagem anterior não pode ser maior que o valor da corretagem de R$" +
            ALLTRIM(TRANSFORM(Value(tax::num(var::VAL_CORR)), kMoney))));
    return false;
  }
  if (which == 2 && value > tax::num("VAL_PARTE") + 0.001) {
    error_box(box(
        "O valor da Aplicação anterior não pode ser maior que o valor Aplicado inicialmente R$" +
        ALLTRIM(TRANSFORM(Value(tax::num("VAL_PARTE")), kMoney))));
    return false;
  }
  return true;
}

// The rule of the earlier sale's amounts. After the checks it opens a small window over the form,
// where the parts already used in earlier years are typed or shown, and then has the gain computed
// with them. Without a terminal the window is left out and the computation still runs.
bool CALCINVER(double value, int mode) {
  if (value < 0) {
    error_box(box("O valor não pode ser negativo."));
    return false;
  }
  // Checked in mode 2 alone. Of a sale of 100000, no more than 100000 can still be open.
  if (mode == 2 && tax::num("VAL_DIFE") > tax::num("VAL_ANTE") + 0.001) {
    error_box(box("O valor a receber não pode ser maior que o valor da alienação anterior."));
    return false;
  }
  // The small window of the earlier sale: what earlier years received, and what they
  // already deducted (brokerage) or reinvested (real estate), asked when there is any.
  const bool real_estate = kind() == kRealEstate;
  const bool ask_brokerage = tax::num(var::VAL_CORR) > 0 && (real_estate || mode == 1);
  const bool ask_reinvested = real_estate && tax::num("VAL_PARTE") > 0;
  // Without brokerage its field is not offered, so an old value would go on being deducted with no
  // way to correct it.
  if (kind() == kMovable && tax::num(var::VAL_CORR) == 0) put(var::CORR_ANTE, Value(0.0));
  if (RT().terminal != nullptr) {
    // The window of page 21 over the form; the form's page index stays what it was, so
    // what the fields show afterwards still lands on the form.
    const PageTemplate tpl = earlier_years_template(kind(), tax::num(var::VAL_CORR) > 0,
                                                    real_estate && tax::num("VAL_PARTE") > 0);
    const Value page = named_value(var::NT);
    draw_template(tpl);
    put(var::NT, page);
    // Each label's value in the second half of its row, in the label's order.
    const int value_col = tpl.left + 17;
    // The template leaves out the labels that do not apply, so a row is found by its label and not
    // by a fixed number. The result -1 means that the window has no such row, which is why
    // brokerage and reinvestment are tested before they are used.
    auto row_of = [&](std::string_view label) {
      for (std::size_t i = 0; i < tpl.rows.size(); ++i)
        if (tpl.rows[i].rfind(label, 0) == 0) return tpl.top + static_cast<int>(i);
      return -1;
    };
    term::Terminal& t = toolkit_terminal();
    // Received in earlier years is the sale less what is still open: 100000 with 60000 open shows
    // 40000.
    t.write(row_of("Recebido"), value_col,
            TRANSFORM(Value(max0(tax::num("VAL_ANTE") - tax::num("VAL_DIFE"))), kMoney));
    const int brokerage_row = row_of("Corretagem"), reinvested_row = row_of("Apl.Outro");
    GetList gets;
    if (brokerage_row >= 0) {
      if (ask_brokerage) {
        gets.push_back(Get::variable(brokerage_row, value_col, "M->CORR_ANTE", kMoney));
        gets.back().valid = [](Get&) { return CONF_ANTE(1, tax::num(var::CORR_ANTE)); };
      } else {
        t.write(brokerage_row, value_col, TRANSFORM(Value(tax::num(var::CORR_ANTE)), kMoney));
      }
    }
    if (ask_reinvested && reinvested_row >= 0) {
      gets.push_back(Get::variable(reinvested_row, value_col, "M->APLI_ANTE", kMoney));
      gets.back().valid = [](Get&) { return CONF_ANTE(2, tax::num(var::APLI_ANTE)); };
    }
    if (!gets.empty()) {
      // Esc gives back what the fields held: a refused value never stays behind.
      const Value brokerage = named_value(var::CORR_ANTE), reinvested = named_value(var::APLI_ANTE);
      READMODAL(gets);
      if (LASTKEY() == K_ESC || tax::num(var::CORR_ANTE) > tax::num(var::VAL_CORR) + 0.001 ||
          tax::num(var::APLI_ANTE) > tax::num("VAL_PARTE") + 0.001) {
        put(var::CORR_ANTE, brokerage);
        put(var::APLI_ANTE, reinvested);
      }
    } else if (mode == 2) {
      // Nothing to type: the window stays until a key, the request on the row under it.
      const int below = tpl.top + tpl.height - 1;
      // The request is written on a row just below the labels, so the cells under it are saved and
      // put back before the window closes.
      const term::Saved under = t.save({below, tpl.left - 1, below, tpl.left + tpl.width - 2});
      t.write(below, tpl.left, cp850("Tecle algo para continuar"));
      t.inkey(0);
      t.restore(under);
    }
    FECHAJAN(tpl.slot);
  }
  SOMADIFE();
  return true;
}

bool SOMADIFE() {
  // The result is dropped on purpose of the return value: a refusal is shown by refresh_gain
  // itself, and the field is left all the same.
  refresh_gain();
  return true;
}

bool CALCPORC() {
  // All four are checked whichever field was typed, since the conversion to reais uses the rates
  // and both costs together.
  for (const char* name : {"DOLARAQU", "DOLARVEN", "AQUI_BR", "AQUI_US"})
    if (tax::num(name) < 0) {
      error_box(box("O valor não pode ser negativo."));
      return false;
    }
  return refresh_gain();
}

// ---- when rules

bool PODE_31() {
  // Decides whether the reinvestment field opens. It stays closed when EXTERIOR is "S", when
  // another exemption already covers the sale or when the user has declined the reinvestment.
  // Otherwise AVISO_ART31 has the last word.
  const double sale = tax::num("VAL_ALI");
  const bool only = tax::txt("UNIC_IMOV") == "S" && tax::txt("USU_440") == "N";
  const bool small = tax::txt("PEQ_VALOR") == "S";
  if (tax::txt(var::EXTERIOR) == "S" || only || (small && sale <= 35000) ||
      tax::txt("USA_ART31") == "N") {
    // A closed field must not keep an amount typed earlier, which would still reduce the tax.
    ZERAPARTE();
    return false;
  }
  return AVISO_ART31();
}

bool AVISO_ART31() {
  if (earlier_sale()) return true;
  GainRecord g;
  const double r1 = open_record(g) ? result_one(g) : 0;
  // The five-year rule is checked only when there is a gain to reduce.
  if (r1 > 0) {
    const Date last = date_value("ULTRESI");
    const Date sale = tax::date("DATA_ALI");
    // An earlier use blocks this one unless it is the same sale or lies up to 180 days before it:
    // 100 days passes, 200 days goes on to the five-year test, and so does an earlier use dated
    // after this sale.
    if (!last.empty() && last != sale && !(sale - last >= 0 && sale - last <= 180)) {
      // Sixty months after the last use. A sale on that very day is allowed, since the test is
      // strictly before.
      const Date free = ADDMES(last, 60);
      if (sale < free) {
        inform({box("A lei 11.119 não poderá ser usada nesse imóvel."),
                box("Esse recurso ou parte dele, só pode ser usado"),
                box("a cada 5 anos. Consta venda em " + DTOC(last)),
                box("O abatimento só poderá ser usado após " + DTOC(free)),
                box("Confira essa data na tela F11.")});
        ZERAPARTE();
        return false;
      }
    }
  }
  // Asked until the answer is "S". A "No" is stored, and PODE_31 then keeps the field closed
  // without asking again.
  if (tax::txt("USA_ART31") != "S") {
    const bool use = ask({box("Se esse imóvel é residencial e o recurso ou parte dele obtido"),
                          box("na venda for usado em até 180 dias, uma única vez nos "),
                          box("últimos 5 anos, para a aquisição de outro imóvel residencial"),
                          box("ele será isento de imposto ou tributado proporcionalmente"),
                          box("ao valor usado Art. 39 da lei 11.196.  Ele será usado ?")});
    put_text("USA_ART31", use ? "S" : "N", 1);
    if (!use) {
      ZERAPARTE();
      return false;
    }
  }
  return true;
}

// Amount and percentage are cleared together, because PERART31 is derived from VAL_PARTE. Only the
// form's variables change here; the record and the painted figures follow with the next
// refresh_gain.
void ZERAPARTE() {
  put("VAL_PARTE", Value(0.0));
  put("PERART31", Value(0.0));
}

}  // namespace kv::capgain
