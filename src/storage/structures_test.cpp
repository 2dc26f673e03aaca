// Tests of the table structures: field counts and record lengths that files of other
// installations have, the order of the computed field families, the number-to-structure
// rules of the working copies, and seed and default rows that fit their tables.
#include "storage/structures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kv {
namespace {

// One expected line per created table. Field count and record length are checked together because
// either can stay right while the other changes: two widths that shift in opposite directions keep
// the length, and a widened field keeps the count.
struct Figures {
  int number;
  const char* stem;
  int fields;
  // One deletion-flag byte plus the widths of the fields, so ALTCOIN with its single 26-character
  // field gives 27.
  int record;
};

// Field count and record length (deletion flag included) of every created table.
const Figures kCreatedFigures[] = {
    {1, "IMP01", 178, 2631},  {2, "IMP02", 85, 1232},   {3, "IMP03", 33, 421},
    {4, "IMP04", 50, 1096},   {5, "IMP05", 9, 594},     {6, "IMP06", 21, 547},
    {7, "IMP07", 211, 2938},  {8, "IMP08", 23, 231},    {9, "IMP09", 121, 1494},
    {10, "IMP10", 5, 80},     {11, "IMP11", 9, 175},    {12, "IMP12", 93, 1388},
    {13, "IMP13", 11, 176},   {14, "IMP14", 3, 67},     {15, "IMP15", 72, 888},
    {16, "IMP16", 32, 674},   {17, "IMP17", 10, 571},   {18, "IMP18", 9, 592},
    {19, "IMP19", 12, 122},   {20, "IMP20", 38, 1044},  {21, "IMP21", 8, 72},
    {42, "CONFIG", 40, 808},  {43, "DEFINE", 46, 653},  {44, "IMPCORRIG", 8, 134},
    {50, "DIRET", 2, 82},     {52, "AUXBENS", 2, 516},  {53, "AUXPAG", 3, 71},
    {54, "LisErro", 4, 66},   {56, "CORES", 18, 110},   {57, "ListaIMP", 5, 127},
    {63, "FOLHAPG", 29, 557}, {66, "STATUS", 2, 16},    {67, "BOLETO", 7, 83},
    {68, "DETALH", 4, 74},    {70, "LISNOME", 6, 257},  {72, "AGENDA", 5, 97},
    {73, "USOLOG", 7, 119},   {74, "AUXFON", 2, 69},    {77, "AuxBanco", 6, 71},
    {78, "DECBENS", 32, 979}, {80, "ULTANOS", 18, 256}, {91, "ALTCOIN", 1, 27},
    {92, "STBCOIN", 1, 27},
};

TEST(Structures, EveryCreatedTableHasItsFieldCountAndRecordLength) {
  // The loop below only visits tables listed in kCreatedFigures. Comparing the sizes is what makes
  // a newly created table fail here until its figures are added.
  EXPECT_EQ(created_tables().size(), std::size(kCreatedFigures));
  for (const auto& f : kCreatedFigures) {
    const TableDef* t = table_structure(f.number);
    // ASSERT rather than EXPECT, since the next lines dereference t and a null would crash the
    // test program instead of reporting the number.
    ASSERT_NE(t, nullptr) << f.number;
    EXPECT_EQ(t->stem, f.stem);
    EXPECT_EQ(static_cast<int>(t->fields.size()), f.fields) << f.stem;
    EXPECT_EQ(record_length(*t), f.record) << f.stem;
    // Compares addresses, not contents: lookup by stem and lookup by number must lead to the same
    // TableDef object.
    EXPECT_EQ(table_structure(f.stem), t) << f.stem;
  }
}

TEST(Structures, FieldNamesFitTheFileHeaderAndTypesAreValid) {
  auto check = [](const TableDef& t) {
    // Created afresh for each table, because a field name must be unique only within its own
    // table.
    std::set<std::string> seen;
    for (const auto& f : t.fields) {
      EXPECT_GE(f.name.size(), 1u) << t.stem;
      EXPECT_LE(f.name.size(), 10u) << t.stem << " " << f.name;
      // Rejects only the letters a to z, so digits and underscores, as in I3_04GCPV, pass.
      for (char ch : f.name) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << t.stem << " " << f.name;
      EXPECT_NE(std::string_view("CNDLM").find(f.type), std::string_view::npos) << f.name;
      if (f.type == 'D') {
        EXPECT_EQ(f.width, 8) << f.name;
      }
      if (f.type == 'L') {
        EXPECT_EQ(f.width, 1) << f.name;
      }
      if (f.type == 'N') {
        // The decimals are part of the width of an N field, so they must stay below it. Other
        // types must declare zero decimals.
        EXPECT_LT(f.decimals, f.width) << f.name;
      } else {
        EXPECT_EQ(f.decimals, 0) << f.name;
      }
      // BOLETO's second NRODOCUM column is kept: existing files have it.
      if (!seen.insert(std::string(f.name)).second) {
        EXPECT_TRUE(t.stem == "BOLETO" && f.name == "NRODOCUM") << t.stem << " " << f.name;
      }
    }
  };
  for (const auto& t : created_tables()) check(t);
  for (const auto& t : shipped_tables()) check(t);
}

TEST(Structures, ComputedFamiliesKeepTheirFileOrder) {
  struct Case {
    int number;
    int position;
    const char* name;
  };
  // Positions are picked at the edges of each repeating group, where a wrong loop order or count
  // shows. In table 1, I3 and I4 alternate up to 12, so I4_12 is at 2 * 12 = 24; from I3_13 on, I3
  // stands alone and reaches I3_26 at 38. In table 7 a month takes ten fields: REC_MES01 at 91,
  // REC_MES02 at 101, and the twelfth group ends at 91 + 12 * 10 - 1 = 210, the last of its 211
  // fields.
  const Case cases[] = {
      {1, 0, "CPF"},         {1, 1, "I3_01"},       {1, 2, "I4_01"},      {1, 24, "I4_12"},
      {1, 25, "I3_13"},      {1, 38, "I3_26"},      {1, 39, "I3_04GCPV"}, {1, 177, "NOVREG"},
      {2, 49, "I1_401"},     {2, 51, "I1_601"},     {2, 52, "I1_402"},    {2, 84, "I1_612"},
      {6, 9, "I6_401"},      {6, 20, "I6_412"},     {7, 91, "REC_MES01"}, {7, 100, "VAL_A3101"},
      {7, 101, "REC_MES02"}, {7, 210, "VAL_A3112"}, {12, 2, "I2_101"},    {12, 8, "I2_701"},
      {12, 9, "I2_102"},     {12, 92, "I2_713"},    {15, 2, "I3_01OR"},   {15, 3, "I3_01OD"},
      {15, 39, "I7_1A"},     {15, 43, "I7_1V1"},    {15, 63, "I7_5V1"},
  };
  for (const auto& c : cases) {
    const TableDef* t = table_structure(c.number);
    ASSERT_NE(t, nullptr);
    // Indexing a span is not bounds checked, so a table that became too short must stop the test
    // before the next line reads past its end.
    ASSERT_LT(c.position, static_cast<int>(t->fields.size()));
    EXPECT_EQ(t->fields[c.position].name, c.name) << c.number << ":" << c.position;
    // The reverse lookup must return the same position, which ties field_position to the file
    // order.
    EXPECT_EQ(field_position(*t, c.name), c.position) << c.name;
  }
}

TEST(Structures, NumbersMapToTheirStructures) {
  struct Case {
    int number;
    const char* stem;  // nullptr: no definition
  };
  // Covers both sides of each boundary: 21 is still a year table, while 22 is already the working
  // copy of 22 - 20 = 2, and 41 is the last copy before 42 starts the program-folder tables. 46,
  // 64 and 75 are gaps in the numbering; -1, 0 and 93 lie outside it.
  const Case cases[] = {
      {9, "IMP09"},  {29, "IMP09"},  {21, "IMP21"},   {22, "IMP02"}, {40, "IMP20"},
      {41, "IMP21"}, {42, "CONFIG"}, {92, "STBCOIN"}, {0, nullptr},  {46, nullptr},
      {64, nullptr}, {75, nullptr},  {93, nullptr},   {-1, nullptr},
  };
  for (const auto& c : cases) {
    const TableDef* t = table_structure(c.number);
    if (c.stem == nullptr) {
      EXPECT_EQ(t, nullptr) << c.number;
    } else {
      ASSERT_NE(t, nullptr) << c.number;
      EXPECT_EQ(t->stem, c.stem) << c.number;
    }
  }
  EXPECT_EQ(table_structure("liserro"), table_structure(54));
  // The created and shipped tables are looked up separately: a stem of one group must not be found
  // through the function of the other.
  EXPECT_EQ(table_structure("CODBENS"), nullptr);
  ASSERT_NE(shipped_structure("codbens"), nullptr);
  EXPECT_EQ(shipped_structure("CONFIG"), nullptr);
}

// Every default names a field of its table and carries the value kind of that field.
void expect_row_fits(const SeedRow& row, const TableDef& t) {
  for (const auto& v : row) {
    const int pos = field_position(t, v.field);
    // A failed ASSERT leaves only this helper, not the calling test, and it needs a void return
    // type. It has to come before pos is used as an index.
    ASSERT_GE(pos, 0) << t.stem << " " << v.field;
    const dbf::FieldDef& f = t.fields[pos];
    switch (f.type) {
      case 'C': {
        // Checked first because std::get throws when the variant holds another alternative.
        ASSERT_TRUE(std::holds_alternative<std::string>(v.value)) << v.field;
        EXPECT_LE(std::get<std::string>(v.value).size(), static_cast<size_t>(f.width)) << v.field;
        break;
      }
      case 'D': {
        ASSERT_TRUE(std::holds_alternative<std::string>(v.value)) << v.field;
        const auto& d = std::get<std::string>(v.value);
        EXPECT_EQ(d.size(), 8u) << v.field << " " << d;
        // Together with the size check this proves eight digits, not that the date exists in the
        // calendar.
        EXPECT_EQ(d.find_first_not_of("0123456789"), std::string::npos) << v.field << " " << d;
        break;
      }
      case 'N': EXPECT_TRUE(std::holds_alternative<double>(v.value)) << v.field; break;
      case 'L': EXPECT_TRUE(std::holds_alternative<bool>(v.value)) << v.field; break;
      // Any other field type ends here, memo fields included, so seeding an M field needs a new
      // case first.
      default: ADD_FAILURE() << v.field;
    }
  }
}

// Leaves year "24", previous_year "23" and the '/' separator at their defaults; the dates and
// paths expected below depend on them.
SeedContext linux_context() {
  SeedContext c;
  c.terminal = "07";
  c.program_folder = "/srv/kv24";
  c.environment_folder = "/home/ana";
  c.today = "20240315";
  c.install_base = "/opt/KV20";
  c.authority_base = "/opt/IRPF20";
  return c;
}

TEST(Structures, SeedRowsOfANewProgramFolder) {
  const SeedContext c = linux_context();
  const auto define = seed_rows(43, c);
  ASSERT_EQ(define.size(), 1u);
  expect_row_fits(define[0], *table_structure(43));
  // Finds a value by field name, so these checks do not depend on the order of the row. Both
  // returns must have the same variant type for the lambda's return type to be deduced.
  auto value_of = [&](std::string_view field) {
    for (const auto& v : define[0])
      if (v.field == field) return v.value;
    ADD_FAILURE() << field;
    return std::variant<std::string, double, bool>{};
  };
  const std::pair<const char*, const char*> due_dates[] = {
      {"VCTO1", "20240531"}, {"VCTO2", "20240628"}, {"VCTO3", "20240731"}, {"VCTO4", "20240830"},
      {"VCTO5", "20240930"}, {"VCTO6", "20241031"}, {"VCTO7", "20241129"}, {"VCTO8", "20241230"},
  };
  for (const auto& [field, date] : due_dates)
    EXPECT_EQ(std::get<std::string>(value_of(field)), date) << field;
  EXPECT_DOUBLE_EQ(std::get<double>(value_of("VAL_DOLAR")), 5.2171);
  EXPECT_DOUBLE_EQ(std::get<double>(value_of("TEMP_SAL")), 15);

  SeedContext next_year = c;
  next_year.year = "25";
  // Depends on a due date being the first value of the row. Only the year follows the context:
  // "20" + "25" with the month and day kept as 0531.
  EXPECT_EQ(std::get<std::string>(seed_rows(43, next_year)[0][0].value), "20250531");

  struct Coins {
    int number;
    size_t rows;
    const char* first;
    const char* last;
  };
  const Coins coins[] = {
      {91, 16, "ETH - Ether", "999 - Outras Altcoins"},
      {92, 11, "USDT - Tether", "999 - Outras Stablecoins"},
  };
  for (const auto& k : coins) {
    const auto rows = seed_rows(k.number, c);
    // Must hold before front() and back() are called, which are undefined on an empty vector.
    ASSERT_EQ(rows.size(), k.rows) << k.number;
    for (const auto& r : rows) expect_row_fits(r, *table_structure(k.number));
    EXPECT_EQ(std::get<std::string>(rows.front()[0].value), k.first);
    EXPECT_EQ(std::get<std::string>(rows.back()[0].value), k.last);
  }
  // The seeded name is already cut to the 26 characters of the field, so it ends in the middle of
  // a word.
  EXPECT_EQ(std::get<std::string>(seed_rows(92, c)[2][0].value), "BRZ - Brazilian Digital To");
  EXPECT_TRUE(seed_rows(42, c).empty());
  EXPECT_TRUE(seed_rows(9, c).empty());
}

TEST(Structures, DefaultRowsOfANewTerminal) {
  const SeedContext c = linux_context();
  const SeedRow config = configuration_defaults(c);
  expect_row_fits(config, *table_structure(42));
  const SeedRow colours = colour_defaults(c);
  expect_row_fits(colours, *table_structure(56));
  // expect_row_fits accepts a row that leaves fields out; the size check catches that.
  EXPECT_EQ(colours.size(), 18u);  // the terminal and its seventeen colour values

  struct Case {
    const char* field;
    std::variant<std::string, double, bool> value;
  };
  // Values are written as std::string, double or bool because variants compare equal only when
  // they hold the same alternative. The two-digit year is appended straight to the base:
  // "/opt/KV20" gives /opt/KV2024 for DIRINST, and with the previous year /opt/KV2023 for
  // ROTAANTER.
  const Case cases[] = {
      {"NRO_TERM", std::string("07")},
      {"ROTAANTER", std::string("/opt/KV2023")},
      {"ROTADOANO", std::string("/srv/kv24")},
      {"ROTARECEI", std::string("/opt/IRPF2024/APLICACAO/DADOS")},
      {"ROTAJAVA", std::string("/opt/IRPF2024/APLICACAO/DADOS")},
      {"ROTAREANT", std::string("/opt/IRPF2023/TRANSMITIDAS")},
      {"DIRPROV", std::string("/home/ana")},
      {"DIRINST", std::string("/opt/KV2024")},
      {"ULTBACK", std::string("20240315")},
      {"NRO_LIN", 60.0},
      {"OPC_TRAN", 7.0},
      {"QUERSEN", false},
      {"OPCIRPF", std::string("J")},
  };
  for (const auto& k : cases) {
    // Without this flag, a field missing from the row would pass unnoticed, as the comparison
    // would never run.
    bool found = false;
    for (const auto& v : config)
      if (v.field == k.field) {
        found = true;
        EXPECT_EQ(v.value, k.value) << k.field;
      }
    EXPECT_TRUE(found) << k.field;
  }

  // Only the bases and the separator change, so the expected path shows that the folders after the
  // year are joined with context.separator and not with a fixed slash.
  SeedContext windows = c;
  windows.install_base = "C:\\KV20";
  windows.authority_base = "C:\\ARQUIVOS DE PROGRAMAS RFB\\IRPF20";
  windows.separator = '\\';
  for (const auto& v : configuration_defaults(windows))
    if (v.field == "ROTARECEI") {
      EXPECT_EQ(std::get<std::string>(v.value),
                "C:\\ARQUIVOS DE PROGRAMAS RFB\\IRPF2024\\APLICACAO\\DADOS");
    }
}

}  // namespace
}  // namespace kv
