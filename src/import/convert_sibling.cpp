// The sibling cash-book program's taxpayers (register, carnê-leão months or dated cash
// book, rural activity with its properties, result, bank accounts and rural cash book)
// and the rural part of the previous-year conversion.
#include "dbf/table.h"
#include "import/convert_parts.h"
#include "rt/number.h"
#include "rt/text.h"

namespace kv::conversion {
namespace {

// Writes one taxpayer's rows into the destination tables, from the sibling program's tables or,
// for rural tables 15 to 18, from the previous edition's. convert_sibling writes the register
// first, because setting the rural flags seeks that row, then the carnê-leão, the cash book and,
// when TEMRURAL is "S", the rural activity. The steps share the Run and the current row of its
// tables: an update fills the row that the last seek, go_to or append left current. A refused
// write throws WriteRefused, which is not caught here, so the taxpayer's remaining steps are
// skipped.
std::string month2(int m) { return STRZERO(m, 2); }

// The first source row of the CPF is current; false when he has none there.
bool first_row(Source* s, const std::string& cpf) {
  // Covers both a table the run does not have (null) and a CPF without rows, so callers can pass
  // run.source(n) unchecked. On false the source stays on the row it was on.
  if (!s || s->rows_of(cpf).empty()) return false;
  s->at(s->rows_of(cpf).front());
  return true;
}

// update writes to the current row, so the seek must come first; without a register row nothing is
// written.
void set_rural_flags(Run& run, const std::string& cpf) {
  if (run.seek_register(cpf)) run.update(9, {{"TEMRURAL", Value("S")}, {"ATV_BRASIL", Value("S")}});
}

// Builds the whole list of fields before choosing between update and append, so a replaced row and
// a new one get the same values.
void sibling_register(Run& run, Source& reg, const std::string& cpf, bool existing) {
  Fields f;
  // These fields have the same name on both sides; the ones that follow a rule are put one by one
  // below.
  carry(f, reg,
        {"NOMECONTR", "TIPOEND",   "ENDERECO", "NUMERO",     "COMPLEM",    "BAIRRO",   "CEP",
         "CODMUNI",   "MUNICIPIO", "CODEMB",   "NASCIMENTO", "CGCPAGADOR", "CPFCONJU", "BANCO",
         "CONTACO",   "TITULO",    "TEMRURAL", "CDPRO",      "OCUPACAO",   "CODAT",    "DESCRAT",
         "TELEFO",    "NROFAX",    "REGPROF",  "EMAIL"});
  f.emplace_back("CPF", Value(cpf));
  // Derived from the spouse's CPF: a blank one gives "N".
  f.emplace_back("TEMCONJU", Value(reg.trimmed("CPFCONJU").empty() ? "N" : "S"));
  f.emplace_back("AGENCIA", Value(normalised_agency(reg.value("AGENCIA"))));
  f.emplace_back("DDDTEL", Value(reg.trimmed("DDDTEL")));
  // Put only when filled, so replacing a register row with a blank source DDDFAX leaves the
  // destination's own value standing.
  if (!reg.trimmed("DDDFAX").empty()) f.emplace_back("DDDFAX", Value(reg.trimmed("DDDFAX")));
  // "EX" in UF stands for abroad and is not kept as a state: it gives EXTERIOR "S", EBRASIL "N"
  // and an empty UF, while "AC" gives "N", "S" and "AC".
  const bool abroad = reg.trimmed("UF") == "EX";
  f.emplace_back("EXTERIOR", Value(abroad ? "S" : "N"));
  f.emplace_back("EBRASIL", Value(abroad ? "N" : "S"));
  f.emplace_back("UF", Value(abroad ? std::string() : reg.text("UF")));
  for (const char* blank : {"RETIFICA", "NOVOEND", "IMPRE"}) f.emplace_back(blank, Value(""));
  // Written as explicit zeros so that an existing row is reset too.
  for (const char* zero : {"TEM_USO", "TAM_USO", "ORDEM", "I9_2", "I9_3"})
    f.emplace_back(zero, Value(0.0));
  f.emplace_back("NOVO", Value("S"));
  f.emplace_back("ESTATUS", Value(4.0));
  f.emplace_back("I9_5", Value("N"));
  f.emplace_back("USAPADRAO", Value("N"));
  // The caller already knows whether the row exists; seeking again makes it current for the
  // update.
  if (existing && run.seek_register(cpf)) {
    run.update(9, f);
  } else {
    run.append(9, f);
  }
  run.written(9);
}

// The taxpayer's one row of destination table n (the holder's, for table 12), appended
// when missing; it is current afterwards.
void own_row(Run& run, int n, const std::string& cpf) {
  // Rows of table 12 with CPFDEPEN filled are passed over. Returning from inside the loop leaves
  // row r current, and that is the row the caller's next update fills.
  dbf::Table& t = run.dest(n);
  for (std::int64_t r : run.rows_of(n, cpf)) {
    if (!t.go_to(r)) continue;
    if (n != 12 || TRIM(t.get("CPFDEPEN").as_text()).empty()) return;
  }
  run.append(n, {{"CPF", Value(cpf)}});
}

void carne_leao(Run& run, const std::string& cpf) {
  Source* settings = run.source(1);
  // first_row also guards the pointer: without table 1 or a row in it the answer is false, and
  // CAL_AUTO becomes 3 instead of 2.
  const bool totals_only = first_row(settings, cpf) && settings->logical("CAL_AUTO");
  own_row(run, 1, cpf);
  run.update(1, {{"CAL_AUTO", Value(totals_only ? 2.0 : 3.0)}});
  run.written(1);
  // The month totals.
  Source* months = run.source(16);
  // The test does not look at totals_only: month totals are carried in both modes.
  if (months && !months->rows_of(cpf).empty()) {
    own_row(run, 12, cpf);
    Fields f;
    for (std::int64_t r : months->rows_of(cpf)) {
      months->at(r);
      const int m = static_cast<int>(months->num("MES"));
      // The month becomes part of a column name, so a row outside 1 to 12 has no column to go to.
      if (m < 1 || m > 12) continue;
      // Turns rows into columns: the row with MES 3 puts its I2_1 into I2_103 and its I2_6 into
      // I2_603. The months gather in f and reach table 12 in one update.
      for (int col = 1; col <= 6; ++col)
        f.emplace_back("I2_" + std::to_string(col) + month2(m),
                       months->value("I2_" + std::to_string(col)));
    }
    run.update(12, f);
    run.written(12);
  }
}

// The rows of the cash book a sibling conversion writes: the monthly kinds, and the dated
// rows of individuals (the previous year's payers of kind "F" carry no date and stay).
bool kept_by_cash_book(dbf::Table& t) {
  // False for L, I, E and P and for an F with a date; true for an undated F and for other kinds,
  // such as J.
  const std::string kind = TRIM(t.get("I1_1").as_text());
  if (kind == "L" || kind == "I" || kind == "E" || kind == "P") return false;
  return !(kind == "F" && t.get("DT_LC").as_date() != Date{});
}

void cash_book(Run& run, const std::string& cpf) {
  // Done before the appends, so that converting the same taxpayer again does not double his
  // entries.
  run.remove(2, cpf, kept_by_cash_book);
  Source* s = run.source(2);
  if (s) {
    for (std::int64_t r : s->rows_of(cpf)) {
      s->at(r);
      const std::string kind = s->trimmed("I1_1");
      const bool dated = kind == "F" || kind == "L" || kind == "E";
      // Other kinds are not for this table; the rural "R" rows are picked up by CONV_QVT_ZUT.
      if (!dated && kind != "I" && kind != "P") continue;
      // An undated F row would also pass for a previous-year payer in kept_by_cash_book, and the
      // next conversion would add it a second time.
      if (dated && s->date("DT_LC") == Date{}) continue;
      Fields f{{"CPF", Value(cpf)}};
      carry(f, *s, {"I1_1", "I1_2", "I1_3"});
      // Carries I1_401 to I1_412. The name is a temporary that lasts until the end of the
      // statement, so its pointer must not be held beyond the carry call.
      if (!dated)
        for (int m = 1; m <= 12; ++m) carry(f, *s, {("I1_4" + month2(m)).c_str()});
      // Column 13 of each group goes to the destination's field without a suffix: I1_413 to I1_4,
      // I1_513 to I1_5.
      f.emplace_back("I1_4", s->value("I1_413"));
      f.emplace_back("I1_5", s->value("I1_513"));
      f.emplace_back("I1_6", s->value("I1_613"));
      f.emplace_back("I1_7", s->value("I1_713"));
      f.emplace_back("I1_40", s->value("CPFBENF"));
      carry(f, *s, {"I1_8"});
      f.emplace_back("I1_11", Value("S"));
      if (dated) {
        carry(f, *s, {"TIPOCR", "DT_LC"});
        std::string nature = s->trimmed("I1_41");
        // The row's own I1_41 wins; the account is consulted only when it is blank, 1001 giving
        // "T" and 1002 "A".
        if (nature.empty()) {
          const std::string account = s->trimmed("CDCONTA");
          nature = account == "1001" ? "T" : account == "1002" ? "A" : "";
        }
        f.emplace_back("I1_41", Value(nature));
      }
      run.append(2, f);
    }
  }
  run.written(2);
}

// CONV_QVT_ZUT: the rural activity of one taxpayer from the sibling program.
void CONV_QVT_ZUT(Run& run, const std::string& cpf) {
  // Precondition: the register table is there and holds the CPF, as convert_sibling has checked;
  // reg is used without a test.
  Source* reg = run.source(9);
  first_row(reg, cpf);
  // A starting value only: a row of table 1 further down overrides it.
  double kind = reg->num("TIPO_LANCA");
  Source* properties = run.source(15);
  // Without a property the whole rural part is left out: flags, result, accounts and entries.
  if (!properties || properties->rows_of(cpf).empty()) return;
  set_rural_flags(run, cpf);
  // The properties: replaced when the user said so, and always brought to a taxpayer
  // who has none yet.
  if (run.answers.replace_properties || run.rows_of(16, cpf).empty()) {
    run.remove(16, cpf);
    for (std::int64_t r : properties->rows_of(cpf)) {
      properties->at(r);
      Fields f{{"CPF", Value(cpf)}, {"ATV_BRASIL", Value("S")}};
      for (int i = 1; i <= 7; ++i)
        f.emplace_back("I2R_0" + std::to_string(i), properties->value("I2_0" + std::to_string(i)));
      carry(f, *properties,
            {"CAEPF", "INSCR_ES", "NUM_IMR", "COMP_IMR", "DISTR_IMR", "UF_IMR", "CODM_IMR",
             "CEP_IMR", "TIPO_CONTR", "CPF_CONTR", "NOME_CONTR", "PERC_CONTR"});
      run.append(16, f);
    }
    run.written(16);
  }
  // The rural result of the activity in Brazil.
  dbf::Table& result = run.dest(15);
  bool found = false;
  // Breaking out leaves the Brazil row current for the update of table 15 below; when none is
  // found, the append makes the new row current instead.
  for (std::int64_t r : run.rows_of(15, cpf)) {
    if (result.go_to(r) && TRIM(result.get("ATV_BRASIL").as_text()) == "S") {
      found = true;
      break;
    }
  }
  if (!found) {
    run.append(15, {{"CPF", Value(cpf)}, {"ATV_BRASIL", Value("S")}});
  }
  Fields f{{"ATV_BRASIL", Value("S")}};
  if (Source* rural = run.source(10); first_row(rural, cpf)) {
    f.emplace_back("I4R_04", rural->value("I4_04"));
    f.emplace_back("I4R_07", rural->value("I4_07"));
    carry(f, *rural, {"I5_09", "I5_10"});
    // A source without the OPTA column brings only I4_04, I4_07, I5_09, I5_10 and the months.
    if (rural->has("OPTA")) {
      for (const char* n : {"01", "02", "03", "05", "06"})
        f.emplace_back(std::string("I4R_") + n, rural->value(std::string("I4_") + n));
      f.emplace_back("OPT_20", rural->value("OPTA"));
    }
    for (int m = 1; m <= 12; ++m)
      for (const char* side : {"OR", "OD"}) {
        const std::string name = "I3_" + month2(m) + side;
        f.emplace_back(name, rural->value(name));
      }
  }
  if (Source* settings = run.source(1); first_row(settings, cpf)) {
    // Tells a stored 0 from a field that is missing or not numeric. A number here replaces the
    // register's kind, a row without one gives 1, and no row at all keeps the register's.
    if (settings->value("TIPO_LANCA").is_number()) {
      kind = settings->num("TIPO_LANCA");
      carry(f, *settings, {"NOME_CONT", "CPFCNPJ_CO", "CRC_CONT", "EMAIL_CONT", "FONE_CONT"});
    } else {
      kind = 1;
    }
  }
  f.emplace_back("TIPO_LANCA", Value(kind));
  run.update(15, f);
  run.written(15);
  // The daily cash book and the digital cash book keep the accounts and the entries.
  const int k = static_cast<int>(kind);
  // Kind 1, for example, ends here, leaving tables 21 and 19 as they are.
  if (k != 0 && k != 2) return;
  run.remove(21, cpf);
  if (Source* accounts = run.source(17)) {
    for (std::int64_t r : accounts->rows_of(cpf)) {
      accounts->at(r);
      Fields a{{"CPF", Value(cpf)}};
      carry(a, *accounts,
            {"ATV_BRASIL", "COD_CONTA", "NRO_BANCO", "NOM_BANCO", "NRO_AGENC", "NRO_CONTA",
             "PAIS_CTA"});
      run.append(21, a);
    }
  }
  run.written(21);
  run.remove(19, cpf);
  if (Source* book = run.source(2)) {
    for (std::int64_t r : book->rows_of(cpf)) {
      book->at(r);
      // An "R" row whose I1_413 is zero has no amount to enter and is left out.
      if (book->trimmed("I1_1") != "R" || book->num("I1_413") == 0) continue;
      Fields e{{"CPF", Value(cpf)},
               {"ATV_BRASIL", Value("S")},
               {"DT_LC", book->value("DT_LC")},
               {"DESCR", book->value("I1_2")},
               {"VALOR", book->value("I1_413")},
               {"ID_PARTIC", book->value("I1_3")}};
      carry(e, *book, {"TIPOCR", "TIPODOC", "COD_CONTA", "NUM_DOC", "NROIMO"});
      run.append(19, e);
    }
  }
  run.written(19);
}

}  // namespace

bool convert_sibling(Run& run, const std::string& cpf) {
  Source* reg = run.source(9);
  if (!first_row(reg, cpf)) return false;
  // Asked before the first write: once sibling_register has run, the CPF is found either way.
  const bool existing = run.seek_register(cpf);
  sibling_register(run, *reg, cpf, existing);
  carne_leao(run, cpf);
  cash_book(run, cpf);
  // Every taxpayer converted gets his rural activity, whatever was answered about the
  // cash books of those converted before.
  first_row(reg, cpf);
  if (reg->trimmed("TEMRURAL") == "S") CONV_QVT_ZUT(run, cpf);
  return true;
}

// Appends without removing first, unlike CONV_QVT_ZUT, so the CPF must have no rows in tables 15
// to 18 beforehand or they would be doubled.
bool CONV_DRAVENCOAR(Run& run, const std::string& cpf) {
  set_rural_flags(run, cpf);
  if (!first_row(run.source(9), cpf)) return false;
  // PREPRZUT: the previous edition's rural tables 15 to 18 beside the new ones.
  if (Source* s = run.source(16)) {
    for (std::int64_t r : s->rows_of(cpf)) {
      s->at(r);
      Fields f{{"CPF", Value(cpf)}};
      carry(f, *s, {"I2R_00",    "I2R_01",     "I2R_02",     "I2R_03",     "I2R_04",   "I2R_05",
                    "I2R_06",    "I2R_07",     "ATV_BRASIL", "CAEPF",      "INSCR_ES", "NUM_IMR",
                    "COMP_IMR",  "DISTR_IMR",  "UF_IMR",     "CODM_IMR",   "CEP_IMR",  "TIPO_CONTR",
                    "CPF_CONTR", "NOME_CONTR", "PERC_CONTR", "CPFPJ_CONT", "CPF_NOME"});
      run.append(16, f);
    }
  }
  // Called even when the origin lacks the table, so the hook sees the same sequence of tables.
  run.written(16);
  if (Source* s = run.source(15)) {
    for (std::int64_t r : s->rows_of(cpf)) {
      s->at(r);
      Fields f{{"CPF", Value(cpf)}};
      carry(f, *s,
            {"ATV_BRASIL", "TIPO_LANCA", "NOME_CONT", "CPFCNPJ_CO", "CRC_CONT", "EMAIL_CONT",
             "FONE_CONT", "I7_V1"});
      f.emplace_back("I4R_04", s->value("I5_08"));  // the loss carried forward
      f.emplace_back("I5_10", s->value("I5_09"));   // the advances received
      // The herd at the end of the year is the new year's opening herd.
      const bool fifth = !s->trimmed("I7_V1").empty();
      for (const char* kind : {"A", "B", "C", "S", "V1"}) {
        const auto col = [&](int n) { return s->num("I7_" + std::to_string(n) + kind); };
        // Opening herd plus columns 2 and 3, less columns 4 and 5: 100 + 20 + 10 - (5 + 30) = 95.
        // For V1 the result counts only when I7_V1 names a kind.
        const double herd = col(1) + col(2) + col(3) - (col(4) + col(5));
        f.emplace_back(std::string("I7_1") + kind,
                       Value(std::string(kind) == "V1" && !fifth ? 0.0 : herd));
      }
      run.append(15, f);
    }
  }
  run.written(15);
  if (Source* s = run.source(17)) {
    int item = 0;
    for (std::int64_t r : s->rows_of(cpf)) {
      s->at(r);
      if (static_cast<int>(s->num("I8R_4")) == 1) continue;
      // Counted after the skip, so the numbers have no gaps: the second row kept is ITEM 2 with
      // I8R_0 20, whatever was left out between.
      ++item;
      Fields f{{"CPF", Value(cpf)},
               {"ITEM", Value(static_cast<double>(item))},
               {"I8R_0", Value(10.0 * item)},
               {"I8R_2", s->value("I8R_5")}};
      // I8R_5 is carried under its own name as well, so 80000 ends up in both I8R_2 and I8R_5.
      carry(f, *s, {"I8R_1", "I8R_4", "I8R_5", "CODIGO", "ATV_BRASIL"});
      run.append(17, f);
    }
  }
  run.written(17);
  if (Source* s = run.source(18)) {
    int item = 0;
    for (std::int64_t r : s->rows_of(cpf)) {
      s->at(r);
      const double balance = s->num("I9R_3");
      // Debts with nothing left are dropped. For the others the old closing balance opens the
      // year: 4000 in I9R_3 becomes I9R_2 4000 and I9R_3 0.
      if (balance <= 0) continue;
      ++item;
      Fields f{{"CPF", Value(cpf)},
               {"ITEM", Value(static_cast<double>(item))},
               {"I9R_0", Value(10.0 * item)},
               {"I9R_2", Value(balance)},
               {"I9R_3", Value(0.0)}};
      carry(f, *s, {"I9R_1", "ATV_BRASIL"});
      run.append(18, f);
    }
  }
  run.written(18);
  return true;
}

}  // namespace kv::conversion
