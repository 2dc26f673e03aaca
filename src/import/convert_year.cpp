// The previous-year conversion of one taxpayer: his register, totals, income, dependants,
// payments, assets and debts, capital gains, notes, heirs' shares and rural activity
// carried from the previous edition's tables into the new year's, with the values that
// must be typed again set to the marker 0.01.
#include <algorithm>
#include <map>
#include <set>

#include "dbf/table.h"
#include "import/age.h"
#include "import/convert_parts.h"
#include "import/posting.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"

namespace kv::conversion {
namespace {

// Moves one taxpayer from the source tables to the destination tables, one helper per table or
// pair of tables. CONV_DRAVENCOIR drives them: it reads the estate flags, asks for confirmation,
// and writes only after a yes. Sources work as cursors, so a row must be selected with at() before
// its fields are read. The order of steps matters: the dependants' renumbering feeds the payments,
// the gains update the register row written first, and the totals' future value and the gains'
// count end in the notes. kMarker goes only where the old amount was not zero.
constexpr double kMarker = 0.01;

std::string month2(int m) { return STRZERO(m, 2); }

// The source rows of the CPF in the order of a numeric field (the table's own order).
std::vector<std::int64_t> ordered_rows(Source& s, const std::string& cpf, const char* field) {
  // The sort is stable, so rows with equal keys stay in table order; a null field gives each row
  // the key 0 and leaves that order untouched. Building the keys moves the source's cursor, so
  // callers must call at() again for each row they read.
  std::vector<std::pair<double, std::int64_t>> keyed;
  for (std::int64_t r : s.rows_of(cpf)) {
    s.at(r);
    keyed.emplace_back(field ? s.num(field) : 0, r);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::int64_t> rows;
  for (const auto& k : keyed) rows.push_back(k.second);
  return rows;
}

// Flags read from the first totals row of the taxpayer; they stay false when there is none.
// sharing() needs both flags, because INDSFIM counts only on a final declaration.
struct Estate {
  bool final_declaration = false;  // DECFINAL "S"
  bool to_share = false;           // INDSFIM "S": assets still to be shared
  bool departure = false;          // DECSAIDA "S"
  bool sharing() const { return final_declaration && to_share; }
};

// Picks at most one question. The sharing case is tested first because it is also a final
// declaration and would otherwise get the question for a closed estate. An ordinary declaration
// returns true without asking, and a refusal stops the conversion before a row is written.
bool confirmed(Run& run, const Estate& e) {
  if (e.sharing())
    return run.watch->ask({cp1252("Essa e uma declaração final de espólio"),
                           cp1252("com bem(ns) ainda para ser(em) partilhado(s)"),
                           cp1252("Deseja convertê-la para encerrar essa declaração?")});
  if (e.final_declaration)
    return run.watch->ask({cp1252("Essa e uma declaração final de espólio encerrada."),
                           cp1252("Deseja convertê-la para uma retificação?")});
  if (e.departure)
    return run.watch->ask({cp1252("Essa foi uma declaração saída definitiva."),
                           cp1252("Deseja convertê-la para uma retificação?")});
  return true;
}

// Builds the new register row from three kinds of field: those carried unchanged, those derived
// from old ones, and those reset for the new year. It must run before gains(), which looks this
// row up to fill in sale dates.
void register_row(Run& run, Source& reg, const std::string& cpf) {
  Fields f;
  carry(f, reg, {"CPF",        "NOMECONTR",  "TIPOEND",    "ENDERECO",  "NUMERO",   "COMPLEM",
                 "BAIRRO",     "CEP",        "CODMUNI",    "MUNICIPIO", "EXTERIOR", "EBRASIL",
                 "UF",         "PROCBRASIL", "ZUT_EXTER",  "TIPOCONTA", "TIPOREL",  "CODEMB",
                 "NASCIMENTO", "CGCPAGADOR", "CPFCONJU",   "BANCO",     "CONTACO",  "TITULO",
                 "TEMRURAL",   "CDPRO",      "OCUPACAO",   "CODAT",     "DESCRAT",  "TELEFO",
                 "NROFAX",     "REGPROF",    "EMAIL",      "USAPADRAO", "CONJPAD",  "I9_4",
                 "I9_5",       "TELCELU",    "TELESCR",    "TELSECR",   "ULTRESI",  "ULTIMOV",
                 "CODPAIS",    "VALOREC",    "E_INVALIDO", "NROBEN1",   "NROBEN2",  "SENACESSO",
                 "VALIDSENA",  "CODACESSO",  "NIT_TIT",    "EMPRESA",   "NOMEAG"});
  f.emplace_back("CPF", Value(cpf));
  // Last year's receipt is the previous receipt of the new declaration.
  f.emplace_back("RECIBOANT", reg.value("RECIBOATU"));
  f.emplace_back("DDDTEL", Value(reg.trimmed("DDDTEL")));
  if (!reg.trimmed("DDDFAX").empty()) f.emplace_back("DDDFAX", Value(reg.trimmed("DDDFAX")));
  // Derived from the spouse's CPF instead of copied, so the flag and the number agree in the new
  // row.
  f.emplace_back("TEMCONJU", Value(reg.trimmed("CPFCONJU").empty() ? "N" : "S"));
  f.emplace_back("AGENCIA", Value(normalised_agency(reg.value("AGENCIA"))));
  for (const char* blank : {"RETIFICA", "NOVOEND", "IMPRE"}) f.emplace_back(blank, Value(""));
  for (const char* zero : {"TEM_USO", "TAM_USO", "ORDEM", "I9_2", "I9_3"})
    f.emplace_back(zero, Value(0.0));
  f.emplace_back("ESTATUS", Value(1.0));
  f.emplace_back("NOVO", Value("S"));
  run.append(9, f);
  run.written(9);
}

// Returns VALFUTUR for the closing note, or 0 without a totals row. In that case totals may be
// null and is not touched; the new row then holds just CPF and SO_REC. Otherwise the caller must
// already have placed both sources on the taxpayer's rows.
double totals_row(Run& run, Source& reg, Source* totals, bool has_totals, const Estate& e,
                  const std::string& cpf) {
  Fields f{{"CPF", Value(cpf)}};
  double future = 0;
  if (has_totals) {
    carry(f, *totals, {"DESPALIM", "OUTRDES", "CAL_AUTO", "INDALERTA", "DESPNAO"});
    // Last year's result: tax to pay is remembered, a refund becomes the refund received.
    const double result = reg.num("IMPPGRE");
    // The sign of the result decides which field is filled, and the other gets 0. A result of 500
    // gives IMPOANTER 500 and I3_23 0; a result of -350 gives IMPOANTER 0 and I3_23 350, stored as
    // a positive amount.
    f.emplace_back("IMPOANTER", Value(result > 0 ? result : 0.0));
    f.emplace_back("I3_23", Value(result < 0 ? -result : 0.0));
    if (e.sharing()) {
      carry(f, *totals, {"CPFINVENT", "NOMINVENT", "DATAPARTI", "DATADECIS", "NROPROCES",
                         "VARACIVIL", "COMARCA",   "UFPROCES",  "ANOOBITO",  "DECFINAL",
                         "DECJUDI",   "DATALAVRA", "NOMECARTO", "CNPJCARTO", "MUNICARTO",
                         "LIVRCARTO", "FOLHCARTO", "MORTE2",    "INVCONJ",   "MEEIRO"});
      // The inventory data is written twice, once under its own names and once under the names
      // ending in 2. DECFINAL is carried, but INDSFIM is set to "N" below, so the new row no
      // longer meets the test in sharing().
      f.emplace_back("CPFINVENT2", totals->value("CPFINVENT"));
      f.emplace_back("NOMINVENT2", totals->value("NOMINVENT"));
      f.emplace_back("VARACIVIL2", totals->value("VARACIVIL"));
      f.emplace_back("COMARCA2", totals->value("COMARCA"));
      f.emplace_back("UFPROCES2", totals->value("UFPROCES"));
      f.emplace_back("INDSOBRE", Value("S"));
      f.emplace_back("INDPES", Value("N"));
      f.emplace_back("INDSFIM", Value("N"));
    }
    future = totals->num("VALFUTUR");
  }
  f.emplace_back("SO_REC", Value(true));
  run.append(1, f);
  run.written(1);
  return future;
}

constexpr const char* kIncomeValues[] = {"I1_4",  "I1_15", "I1_16", "I1_17", "I1_18", "I1_9",
                                         "I1_32", "I1_33", "I1_34", "I1_37", "I1_38"};

void income(Run& run, const std::string& cpf) {
  Source* s = run.source(2);
  if (!s) return;
  for (std::int64_t r : s->rows_of(cpf)) {
    s->at(r);
    const std::string kind = s->trimmed("I1_1");
    // Rows of these five kinds are not carried over at all, whatever amounts they hold.
    if (kind == "R" || kind == "P" || kind == "E" || kind == "I" || kind == "L") continue;
    // A source of income whose listed values were all zero is dropped, so the user does not get an
    // empty payer to fill in.
    bool any = false;
    for (const char* v : kIncomeValues) any = any || s->num(v) != 0;
    if (!any) continue;
    Fields f{{"CPF", Value(cpf)}};
    if (kind == "F") {
      // The individuals who paid: none, only the tenants, or all, as the user answered.
      if (run.answers.individuals == '1') continue;
      if (run.answers.individuals == '2' && s->trimmed("I1_41") != "A") continue;
      carry(f, *s, {"I1_1", "I1_2", "I1_3", "I1_8", "I1_11", "TIPOCR", "I1_41"});
    } else {
      carry(f, *s, {"I1_1", "I1_2", "I1_3", "I1_8", "I1_11", "I1_41"});
      f.emplace_back("I1_5", Value(0.0));
      // The old amount shows only that this kind of income existed. With I1_4 at 30000 and I1_15
      // at 0, the new row gets I1_4 = 0.01 and no entry for I1_15.
      for (const char* v : kIncomeValues)
        if (s->num(v) > 0) f.emplace_back(v, Value(kMarker));
      if (s->num("I1_9") > 0 || s->num("I1_34") > 0) f.emplace_back("I1_35", s->value("I1_35"));
    }
    f.emplace_back("CPF", Value(cpf));
    run.append(2, f);
  }
  run.written(2);
}

// The dependants numbered again; old numbers map to new ones, and the numbers of those
// left out are kept so that their payments are left out too.
struct Dependants {
  // Old number to new number. With old dependants 1, 2 and 3 and number 2 left out, this holds 1
  // to 1 and 3 to 2, while left_out holds 2 with the name.
  std::map<int, int> renumbered;
  std::map<int, std::string> left_out;  // old number -> name
};

Dependants dependants(Run& run, const std::string& cpf, const Estate& e) {
  Dependants out;
  Source* s = run.source(3);
  if (!s) return out;
  int base_year = static_cast<int>(number_value(var::NANOANTER));
  // Fallback when the variable holds no year: the run's two-digit year is added to 2000, so "07"
  // gives 2007.
  if (base_year <= 0) base_year = 2000 + static_cast<int>(VAL(run.base_year));
  int next = 0;
  for (std::int64_t r : ordered_rows(*s, cpf, "NRODEPEN")) {
    s->at(r);
    const int code = static_cast<int>(s->num("CODIDEPEN"));
    const int old = static_cast<int>(s->num("NRODEPEN"));
    Fields f{{"CPF", Value(cpf)}};
    // An heir of an estate still being shared is carried with his share and skips the age check
    // that the other dependants go through.
    if (e.sharing() && code == 100) {
      carry(f, *s, {"NOMEDEPEN", "CODIDEPEN", "CPFHERDE", "PERCENT"});
    } else {
      // Lets the age check talk to the user. A question returns the user's reply; a plain message
      // is shown and counts as a yes, so it does not by itself leave the dependant out.
      const AgeAnswer answer = [&run](const std::vector<std::string>& lines, bool question) {
        if (question) return run.watch->ask(lines);
        run.watch->tell(lines);
        return true;
      };
      // A false answer leaves the dependant out. His old number is recorded before the continue,
      // and next is not advanced, so the new numbers run from 1 without gaps.
      if (!VE_IDADE(code, YEAR(s->date("DATADEPEN")), base_year, s->text("NOMEDEPEN"), answer)) {
        out.left_out[old] = s->trimmed("NOMEDEPEN");
        continue;
      }
      carry(f, *s, {"NOMEDEPEN", "CODIDEPEN", "DATADEPEN", "CPFDEPEN"});
      if (code < 98)
        carry(f, *s, {"NITDEPEN", "MORAJUNT", "TEL_DEPEN", "EMAIL_DEPE"});
      else if (code == 98 || code == 99)
        carry(f, *s, {"TIT_DEPE", "CPFRESPON"});
    }
    f.emplace_back("NRODEPEN", Value(static_cast<double>(++next)));
    out.renumbered[old] = next;
    run.append(3, f);
  }
  run.written(3);
  return out;
}

// Needs the finished maps from dependants(), since I6_6 holds a dependant's number and those
// numbers may have changed. The payee and code are carried, while the amount in I6_4 restarts at
// 0.
void payments(Run& run, const std::string& cpf, const Dependants& deps) {
  Source* s = run.source(6);
  if (!s) return;
  for (std::int64_t r : s->rows_of(cpf)) {
    s->at(r);
    const int code = static_cast<int>(s->num("I6_3"));
    if (code == 0 || code == 39) continue;
    int person = static_cast<int>(s->num("I6_6"));
    // Zero skips both lookups and is written back as 0. A positive number found in neither map is
    // kept as it was.
    if (person > 0) {
      if (const auto gone = deps.left_out.find(person); gone != deps.left_out.end()) {
        // A payment for a dependant who left the list would point at another person.
        const std::string note = "Pagamento a " + s->trimmed("I6_1") +
                                 " nao convertido: " + gone->second + " saiu dos dependentes";
        run.notes.push_back(cpf + ": " + cp850_to_cp1252(note));
        // The table row gets the note cut to 75 characters, while run.notes keeps the full text
        // converted to code page 1252. This row enters table 11 before notes() adds its own.
        run.append(11, {{"CPF", Value(cpf)}, {"NOTAS", Value(LEFT(note, 75))}});
        continue;
      }
      if (const auto moved = deps.renumbered.find(person); moved != deps.renumbered.end())
        person = moved->second;
    }
    Fields f{{"CPF", Value(cpf)}};
    carry(f, *s, {"I6_1", "I6_2", "I6_3"});
    f.emplace_back("I6_6", Value(static_cast<double>(person)));
    f.emplace_back("I6_4", Value(0.0));
    run.append(6, f);
  }
  run.written(6);
}

// ---- assets and debts ------------------------------------------------------------------

bool marked_value_group(const Source& s) {
  // The two codes are joined as text before being read as a number, so "04" and "01" give 401,
  // which is inside the first range. Both ends of each range are included.
  const int code = static_cast<int>(VAL(s.trimmed("GRPO") + s.trimmed("CODB")));
  return (code >= 401 && code <= 509) || (code >= 601 && code <= 799);
}

constexpr std::initializer_list<const char*> kAssetFirstRow = {
    "GRPO",     "CODB",    "I7_6",    "JA_FEZ",   "ENDEIMO",  "NUMIMO",   "COMPIMO",
    "BAIRIMO",  "CEPIMO",  "UFIMO",   "MUNICIMO", "CODMIMO",  "REGISTRO", "MATRICU",
    "LIVRORG",  "AREAIMO", "UNIDADE", "CARTORIO", "DATA_IMO", "REG_IPTU", "REG_NIRF",
    "RENAVAM",  "REG_AVI", "REG_BAR", "AGENCBAN", "CONTABAN", "DVBAN",    "CPF_CNPJ",
    "NROBANCO", "CPFDEP",  "PERCENT", "BOLSA",    "CODNEGO"};

// TRANS_BLO: the asset ("7") or debt ("8") rows of the taxpayer, block by block. A block
// ends at a row with values; a sold asset's block is left out when the user said so, and
// the later item numbers close the gap.
std::vector<Fields> TRANS_BLO(Run& run, const std::string& cpf, char kind, const Estate& e) {
  std::vector<Fields> out;
  Source* s = run.source(kind == '7' ? 4 : 5);
  if (!s) return out;
  const std::string p = kind == '7' ? "I7_" : "I8_";
  // Assets and debts share the same field suffixes, so one routine serves both: F("4") is I7_4 for
  // kind '7' and I8_4 for kind '8'.
  const auto F = [&p](const char* n) { return p + n; };
  const std::vector<std::int64_t> rows = ordered_rows(*s, cpf, F("0").c_str());
  int left_out = 0;       // d
  int last_written = 0;   // the last item number written
  int current_item = -1;  // the item being read
  std::size_t first_open = 0;

  const auto copy = [&](std::size_t from, std::size_t to) {  // rows [from, to]
    s->at(rows[from]);
    // When an estate is being shared, the first row of an asset block decides for the whole block:
    // without FLAG2 none of its rows is copied.
    if (kind == '7' && e.sharing() && !s->logical("FLAG2")) return;
    Fields first;
    if (kind == '7') {
      carry(first, *s, kAssetFirstRow);
      // A municipality typed without its code gets the code of the municipality table.
      if (s->trimmed("CODMIMO").empty() && !s->trimmed("MUNICIMO").empty()) {
        const std::string code = run.municipality_code(s->trimmed("MUNICIMO"), s->trimmed("UFIMO"));
        if (!code.empty()) first.emplace_back("CODMIMO", Value(code));
      }
    }
    // This must be read while the cursor is still on the block's first row, because the loops
    // below move it. The group of that row applies to the whole block.
    const bool marker = kind == '7' && marked_value_group(*s);
    Value mark7, mark8;
    // A first pass over the block finds I7_7 and I7_8, whichever row holds them, so that each row
    // written gets the same pair. If several rows have a value, the last one wins.
    for (std::size_t i = from; i <= to; ++i) {
      s->at(rows[i]);
      if (!s->trimmed("I7_7").empty()) mark7 = s->value("I7_7");
      if (!s->trimmed("I7_8").empty()) mark8 = s->value("I7_8");
    }
    for (std::size_t i = from; i <= to; ++i) {
      s->at(rows[i]);
      Fields f{{"CPF", Value(cpf)}};
      f.emplace_back(F("0"), Value(imp::line_number(out.size() + 1)));
      int item = static_cast<int>(s->num(F("1")));
      // Closes the gaps left by sold items. With items 1, 2 and 3 and item 2 sold, item 3 is above
      // the last written 1, so it becomes 3 - 1 = 2. Item 0, a continuation row, keeps its 0, and
      // a number not above the last one written is not shifted.
      if (item != 0 && item > last_written) {
        item -= left_out;
        last_written = item;
      }
      f.emplace_back(F("1"), Value(static_cast<double>(item)));
      f.emplace_back(F("2"), s->value(F("2")));
      f.emplace_back(F("5"), s->value(F("5")));
      const double end_of_year = s->num(F("4"));
      // The old closing value becomes the new opening value. A closing value of 5000 in a marked
      // group gives I7_3 = 5000 and I7_4 = 0.01; in another group both are 5000. A zero stays
      // zero, so the rows of a block that carry only text get no marker.
      f.emplace_back(F("3"), Value(end_of_year));
      f.emplace_back(F("4"), Value(marker && end_of_year != 0 ? kMarker : end_of_year));
      if (kind == '8') {
        f.emplace_back("I8_6", Value(end_of_year));
      } else {
        f.insert(f.end(), first.begin(), first.end());
        f.emplace_back("I7_7", mark7.is_nil() ? Value("") : mark7);
        f.emplace_back("I7_8", mark8.is_nil() ? Value("") : mark8);
        f.emplace_back("I7_9", Value(end_of_year));
      }
      out.push_back(std::move(f));
    }
  };

  for (std::size_t i = 0; i < rows.size(); ++i) {
    s->at(rows[i]);
    const int item = static_cast<int>(s->num(F("1")));
    // Only a higher number starts a new item. Continuation rows numbered 0 fall through and stay
    // in the block that is open.
    if (item > current_item) {
      // Rows without values left from the previous item go with it.
      if (first_open < i) copy(first_open, i - 1);
      first_open = i;
      current_item = item;
      // copy() moves the cursor over the previous rows, so it must be put back before this row's
      // values are read.
      s->at(rows[i]);
    }
    const double before = s->num(F("3")), after = s->num(F("4"));
    // first_open is not moved here, so text rows pile up until a row with values arrives. If rows
    // 0 and 1 are empty and row 2 holds 100 and 120, copy(0, 2) takes all three.
    if (before == 0 && after == 0) continue;  // waits for the block's end
    if (before != 0 && after == 0 && !run.answers.carry_sold) {
      ++left_out;  // sold (or settled) in the base year
    } else {
      copy(first_open, i);
    }
    // The next block starts after this row whether the block was copied or left out, so the text
    // rows of a sold asset do not slip into the following one.
    first_open = i + 1;
  }
  return out;
}

// Split asset rows of this taxpayer joined: a row without values followed by a
// continuation row (item 0) takes its description and values.
void join_split_rows(std::vector<Fields>& rows) {
  // Searches from the end because set appends instead of replacing: the latest value of a repeated
  // name is the current one.
  const auto get = [](const Fields& f, const char* name) -> Value {
    for (auto it = f.rbegin(); it != f.rend(); ++it)
      if (it->first == name) return it->second;
    return Value();
  };
  const auto set = [](Fields& f, const char* name, Value v) { f.emplace_back(name, std::move(v)); };
  for (std::size_t i = 0; i + 1 < rows.size();) {
    Fields& a = rows[i];
    const Fields& b = rows[i + 1];
    // Both values of the first row must be zero and the next row must have item number 0, so a row
    // that starts another item is never absorbed.
    if (get(a, "I7_3").as_number() == 0 && get(a, "I7_4").as_number() == 0 &&
        get(b, "I7_1").as_number() == 0) {
      set(a, "I7_2", Value(TRIM(get(a, "I7_2").as_text()) + get(b, "I7_2").as_text()));
      set(a, "I7_3", get(b, "I7_3"));
      set(a, "I7_4", get(b, "I7_4"));
      set(a, "I7_9", get(b, "I7_9"));
      // The index stays put after a join, so a further continuation row is tested against the same
      // row. It joins too if the values are still zero, which lets a description spread over three
      // or more rows collapse into one.
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

// Only assets go through the joining step and are renumbered after it, since each join removes a
// row; debts are written as TRANS_BLO returns them.
void assets_and_debts(Run& run, const std::string& cpf, const Estate& e) {
  std::vector<Fields> assets = TRANS_BLO(run, cpf, '7', e);
  join_split_rows(assets);
  for (std::size_t i = 0; i < assets.size(); ++i) {
    // The rows joined above are numbered again: lines 10, 20, 30 ... as every importer
    // and the save write them.
    assets[i].emplace_back("I7_0", Value(imp::line_number(i + 1)));
    run.append(4, assets[i]);
  }
  run.written(4);
  for (const Fields& f : TRANS_BLO(run, cpf, '8', e)) run.append(5, f);
  run.written(5);
}

// ---- capital gains ---------------------------------------------------------------------

constexpr std::initializer_list<const char*> kGainFields = {
    "UNIC_IMOV", "CPFALIEN",  "RVAR_NRO",   "DAY_TRADE", "TIPO_BEM",  "NRO_ITEM",  "CPFADQ",
    "CPF_DEPE",  "MAISDE1",   "CPFNOME",    "PER_TRI",   "NOME_ADQ",  "ESPC_BEM",  "RUAIMO",
    "ENDEIMO",   "NUMIMO",    "COMPIMO",    "BAIRIMO",   "CEPIMO",    "MUNICIMO",  "UFIMO",
    "DATA_ALI",  "DATA_ADQ",  "NOME_SOCIE", "CGC_SOCIE", "CID_SOCIE", "EST_SOCIE", "IND_ALI",
    "VAL_ALI",   "VAL_CORR",  "CUS_ATUAL",  "PEQ_VALOR", "VEN_PRAZO", "NATUOPER",  "PARCOMPRA",
    "PERART31",  "USA_ART31", "USU_440",    "VAL_PARTE", "OUTRAVEN",  "VALALIUS",  "DOLARAQU",
    "DOLARVEN",  "AQUI_US",   "AQUI_BR",    "ALIE_US",   "ALIE_BR",   "GCAP_US",   "GCAP_BR",
    "CODEXTE",   "BEMBRASIL", "CM_PONDER",  "MOV_ACAO"};
constexpr const char* kMonthSets[] = {"REC_MES", "VAL_TRI", "DIA_REC", "IMP_DEV", "IMP_PAG",
                                      "IMP_LEI", "REC_USA", "VAL_USA", "VAL_COR", "VAL_A31"};
constexpr std::initializer_list<const char*> kCostFields = {
    "RVAR_NRO",   "DAY_TRADE", "VALOR_REDU", "VALOR_CUST", "DATA_CUST", "IND_CUST",   "PER_RED",
    "PER_RED1",   "PER_RED2",  "PER_CUST",   "RESUL_2",    "RESUL_3",   "SALDO_COEF", "CM_PONDER",
    "SALDO_ACAO", "MOV_ACAO",  "CUST_UNI",   "CMED_COEF",  "TIPO_OPER", "TIPO_ACAO",  "LOTE"};

double sum_months(const Source& s, const char* set) {
  double total = 0;
  for (int m = 1; m <= 12; ++m) total += s.num(std::string(set) + month2(m));
  return total;
}

struct GainsCarried {
  int count = 0;
  bool last_earlier_year = false;
};

// The register's dates of the last sale of a home (reinvested) or of real estate.
void sale_dates(Run& run, const std::string& cpf, const Source& g) {
  // Applies to rows with TIPO_BEM 1 and a sale date. PERART31 above zero selects ULTRESI,
  // otherwise ULTIMOV.
  if (static_cast<int>(g.num("TIPO_BEM")) != 1 || g.date("DATA_ALI") == Date{}) return;
  const char* field = g.num("PERART31") > 0 ? "ULTRESI" : "ULTIMOV";
  if (!run.seek_register(cpf)) return;
  // A date already in the new register row is kept, whether it was carried from the old register
  // or set by an earlier row of this loop.
  if (run.dest(9).get(field).as_date() != Date{}) return;
  run.update(9, {{field, g.value("DATA_ALI")}});
}

// The December loss of a variable-income line becomes the new year's loss to offset.
void loss_line(Run& run, const std::string& cpf, const Source& g) {
  if (static_cast<int>(g.num("TIPO_BEM")) != 4) return;
  const double december = g.num("REC_MES12");
  if (december >= 0) return;
  const bool fund = g.trimmed("DAY_TRADE") == "3";
  const int line = static_cast<int>(g.num("RVAR_NRO"));
  if (line != (fund ? 4 : 17)) return;
  Fields f{{"CPF", Value(cpf)},
           {"BEM_NRO", Value(0.0)},
           {"TIPO_BEM", Value(4.0)},
           {"CPF_DEPE", g.value("CPF_DEPE")},
           {"DAY_TRADE", g.value("DAY_TRADE")},
           {"RVAR_NRO", Value(fund ? 2.0 : 15.0)}};
  for (int m = 1; m <= 12; ++m) f.emplace_back("REC_MES" + month2(m), Value(december));
  run.append(7, f);
}

GainsCarried gains(Run& run, const std::string& cpf) {
  GainsCarried carried;
  Source* s = run.source(7);
  if (!s) return carried;
  Source* costs = run.source(8);
  const int base_year = 2000 + static_cast<int>(VAL(run.base_year));
  for (std::int64_t r : s->rows_of(cpf)) {
    s->at(r);
    // These two run before the filter below, so a row that is not itself carried can still set a
    // sale date or pass on its loss. Rows added by loss_line have BEM_NRO 0 and do not enter the
    // count.
    sale_dates(run, cpf, *s);
    loss_line(run, cpf, *s);
    const bool instalments =
        s->trimmed("VEN_PRAZO") == "S" && s->num("VAL_RECOL") < s->num("VAL_ALI");
    const bool earlier = s->trimmed("VENDAANT") == "S";
    const bool this_year = YEAR(s->date("DATA_ALI")) == base_year;
    // A row is carried if it meets one of three tests: a sale in instalments not yet fully
    // received, a sale already marked as earlier, or a sale dated in the base year.
    if (!instalments && !earlier && !this_year) continue;
    Fields f{{"CPF", Value(cpf)}};
    carry(f, *s, kGainFields);
    double corr = 0, applied = 0;
    // A sale of the base year starts with zeroed accumulators and keeps its monthly values. An
    // older sale has its months folded into the accumulated totals instead: CORR_ANTE 300 with
    // months adding up to 200 becomes 500.
    if (this_year) {
      for (const char* zero : {"CORR_ANTE", "APLI_ANTE", "VAL_RECOL", "VAL_ANTE", "GANHOAN"})
        f.emplace_back(zero, Value(0.0));
      f.emplace_back("VENDAANT", Value("N"));
      for (const char* set : kMonthSets)
        for (int m = 1; m <= 12; ++m) {
          const std::string name = std::string(set) + month2(m);
          f.emplace_back(name, s->value(name));
        }
    } else {
      // Fully received already: nothing left to carry.
      if (s->num("VAL_DIFE") > 0 && s->num("VAL_DIFE") == s->num("VAL_RECOL")) continue;
      corr = s->num("CORR_ANTE") + sum_months(*s, "VAL_COR");
      applied = s->num("APLI_ANTE") + sum_months(*s, "VAL_A31");
      f.emplace_back("CORR_ANTE", Value(corr));
      f.emplace_back("APLI_ANTE", Value(applied));
      f.emplace_back("GANHOAN", s->value("VAL_TRIBU"));
      f.emplace_back("VAL_ANTE", s->value("VAL_RECOL"));
      f.emplace_back("VENDAANT", Value("S"));
    }
    // What is still to be received. With VAL_DIFE 60000 and VAL_RECOL 20000 it is 40000. If that
    // gives nothing positive, it is rebuilt from the sale value: 100000 less corr 2000 and applied
    // 8000 gives 90000. Goods with TIPO_BEM 2 and BEMBRASIL "N" use VAL_RECUS and VALALIUS
    // instead.
    double balance;
    if (s->trimmed("BEMBRASIL") == "N" && static_cast<int>(s->num("TIPO_BEM")) == 2) {
      balance = s->num("VAL_DIFE") - s->num("VAL_RECUS");
      if (balance <= 0) balance = s->num("VALALIUS") - s->num("VAL_CORR");
    } else {
      balance = s->num("VAL_DIFE") - s->num("VAL_RECOL");
      if (balance <= 0) balance = s->num("VAL_ALI") - corr - applied;
    }
    f.emplace_back("VAL_DIFE", Value(ROUND(balance, 2)));
    // Counted only after the skips above, so the new numbers are consecutive. last_earlier_year is
    // overwritten on each pass and describes the last row carried.
    const int number = ++carried.count;
    carried.last_earlier_year = !this_year;
    f.emplace_back("BEM_NRO", Value(static_cast<double>(number)));
    const double old_number = s->num("BEM_NRO");
    run.append(7, f);
    if (costs && s->trimmed("PARCOMPRA") == "S") {
      for (std::int64_t c : costs->rows_of(cpf)) {
        costs->at(c);
        // Cost rows point to their gain by BEM_NRO. They are matched on the old number and written
        // with the new one; copying the old number would attach them to another gain.
        if (costs->num("BEM_NRO") != old_number) continue;
        Fields cf{{"CPF", Value(cpf)}, {"BEM_NRO", Value(static_cast<double>(number))}};
        carry(cf, *costs, kCostFields);
        run.append(8, cf);
      }
    }
  }
  run.written(7);
  run.written(8);
  return carried;
}

void notes(Run& run, const std::string& cpf, const GainsCarried& carried, double future) {
  if (Source* s = run.source(11)) {
    for (std::int64_t r : s->rows_of(cpf)) {
      s->at(r);
      if (s->num("CODERR") != 0) continue;  // a finding of the checker, not a note
      run.append(11, {{"CPF", Value(cpf)}, {"NOTAS", s->value("NOTAS")}});
    }
  }
  if (carried.count > 0) {
    // The plural letters are added to both the verb and the noun: two gains and no future value
    // give "Existem ganhos". A single gain also takes the plural when there is a future value and
    // the last gain carried came from an earlier year.
    const bool plural = carried.count > 1 || (future > 0 && carried.last_earlier_year);
    const std::string m = plural ? "m" : "", s = plural ? "s" : "";
    const std::string text =
        future == 0
            ? "Existe" + m + " ganho" + s + " de capital a receber com data anterior ao ano base"
            : "Existe" + m + " ganho" + s + " de capital a receber R$ " +
                  TRANSFORM(Value(future), "@Ez 999,999,999.99");
    run.append(11, {{"CPF", Value(cpf)}, {"OBSERV", Value(text)}});
  }
  run.written(11);
}

void heirs(Run& run, const std::string& cpf) {
  Source* s = run.source(20);
  if (!s) return;
  const dbf::Table& dest = run.dest(20);
  for (std::int64_t r : s->rows_of(cpf)) {
    s->at(r);
    Fields f;
    // The field list comes from the destination table, so a column that exists only in the source
    // is not copied.
    for (const dbf::Field& field : dest.fields()) f.emplace_back(field.name, s->value(field.name));
    run.append(20, f);
  }
  run.written(20);
}

}  // namespace

// Returns false, with nothing written, when the taxpayer has no register row or the user declines;
// a missing totals row does not stop the conversion. The rural part runs last and only for those
// whose register says "S" in TEMRURAL.
bool CONV_DRAVENCOIR(Run& run, const std::string& cpf) {
  Source* reg = run.source(9);
  if (!reg || reg->rows_of(cpf).empty()) return false;
  Source* totals = run.source(1);
  const bool has_totals = totals && !totals->rows_of(cpf).empty();
  Estate e;
  if (has_totals) {
    totals->at(totals->rows_of(cpf).front());
    e.final_declaration = totals->trimmed("DECFINAL") == "S";
    e.to_share = totals->trimmed("INDSFIM") == "S";
    e.departure = totals->trimmed("DECSAIDA") == "S";
  }
  if (!confirmed(run, e)) return false;
  reg->at(reg->rows_of(cpf).front());
  register_row(run, *reg, cpf);
  const double future = totals_row(run, *reg, totals, has_totals, e, cpf);
  income(run, cpf);
  const Dependants deps = dependants(run, cpf, e);
  payments(run, cpf, deps);
  assets_and_debts(run, cpf, e);
  const GainsCarried carried = gains(run, cpf);
  notes(run, cpf, carried, future);
  heirs(run, cpf);
  // The cursor is set again so that the TEMRURAL test does not depend on where the steps above
  // left this source.
  reg->at(reg->rows_of(cpf).front());
  if (reg->trimmed("TEMRURAL") == "S") CONV_DRAVENCOAR(run, cpf);
  return true;
}

}  // namespace kv::conversion
