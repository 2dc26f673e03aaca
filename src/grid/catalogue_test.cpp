// Every column of every grid screen is checked against the structure of the table the
// screen browses: the input field exists, its picture can hold the field's values
// without cutting them (type, width, decimals), and the display expression compiles.
#include "grid/catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "rt/expr.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "storage/catalogue.h"
#include "storage/structures.h"

namespace kv::grid {
namespace {

struct StructureBinder : FieldBinder {
  const TableDef& def;
  explicit StructureBinder(const TableDef& d) : def(d) {}
  int field_index(std::string_view name) const override { return field_position(def, name); }
};

// Input positions of a template for a value of the given type.
int template_slots(const Picture& p, char type) {
  int n = 0;
  for (char c : p.mask) n += Picture::is_mask_char(c, type) ? 1 : 0;
  return n;
}

// Why the picture cannot hold the field ("" when it can).
std::string picture_fault(const dbf::FieldDef& f, std::string_view picture) {
  const Picture p = parse_picture(picture);
  switch (f.type) {
    case 'C': {
      if (p.date) return "date picture on a text field";
      if (p.mask.empty()) return "";
      const int slots = template_slots(p, 'C');
      if (slots > f.width)
        return "template takes " + std::to_string(slots) + " characters, field holds " +
               std::to_string(f.width);
      return "";
    }
    case 'N': {
      if (p.date) return "date picture on a number";
      if (p.mask.empty()) return "";
      const auto point = p.mask.find('.');
      const std::string whole = p.mask.substr(0, point);
      const std::string decimals = point == std::string::npos ? "" : p.mask.substr(point + 1);
      int whole_digits = 0, decimal_digits = 0;
      for (char c : whole) whole_digits += (c == '9' || c == '#') ? 1 : 0;
      for (char c : decimals) decimal_digits += (c == '9' || c == '#') ? 1 : 0;
      if (decimal_digits > f.decimals) return "more decimals than the field";
      const int room = f.width - (f.decimals > 0 ? f.decimals + 1 : 0);
      if (whole_digits > room)
        return std::to_string(whole_digits) + " whole digits, field holds " + std::to_string(room);
      return "";
    }
    case 'D': return p.date || picture.empty() ? "" : "a date needs @D";
    case 'L': return p.mask.size() <= 1 ? "" : "logical picture wider than one position";
    default: return std::string("unexpected field type ") + f.type;
  }
}

// The contexts that change a screen's columns.
std::vector<GridContext> contexts() {
  std::vector<GridContext> all;
  for (int i = 0; i < 8; ++i) {
    GridContext cx;
    cx.departure = i % 2 == 1;
    cx.final_estate = i == 2;
    cx.gain_kind = std::array{1, 2, 3, 5}[std::size_t(i % 4)];
    cx.asset_in_brazil = i < 4;
    cx.participation = i % 3 == 0 ? 1 : 0;
    cx.brokerage = i % 2 == 0 ? 100 : 0;
    cx.reinvested = i < 4 ? 50 : 0;
    cx.rural_brazil = i < 4;
    cx.rural_entry = i % 2 == 0 ? 0 : 2;
    cx.holder = i % 3 != 1;
    cx.menu_code = std::array{16, 32, 22, 26}[std::size_t(i % 4)];
    all.push_back(cx);
  }
  return all;
}

// The fields a screen's abilities write or read besides its columns: line and item
// numbers, new-row values, footing sums, subtotals, marks, the numbered new row and the
// sort keys' columns.
std::vector<std::string> ability_fields(const GridScreen& s) {
  std::vector<std::string> fields;
  for (const std::string* f :
       {&s.line_field, &s.item_field, &s.subtotal_field, &s.numbered_new_row})
    if (!f->empty()) fields.push_back(*f);
  for (const auto& [field, value] : s.new_row_values) fields.push_back(field);
  for (const auto& [field, name] : s.new_row_from_values) fields.push_back(field);
  for (const auto& [field, value] : s.inserted_values) fields.push_back(field);
  for (const std::string& f : s.mark_fields) fields.push_back(f);
  for (const SortKey& k : s.sort_keys) fields.push_back(k.field);
  for (const GridColumn& c : s.columns)
    if (!c.footing_sum.empty()) fields.push_back(c.footing_sum);
  return fields;
}

TEST(GridCatalogue, EveryColumnFitsItsTableStructure) {
  ScopedRuntime runtime;
  // The status names of the office lists come from the workspace's look-up.
  register_function("VE_STAT",
                    NativeFunction{[](std::span<const Value>) { return Value(""); }, 2, 2});
  for (const GridContext& cx : contexts()) {
    for (const ScreenKey key : catalogue_keys()) {
      const auto screen = grid_screen(key.code, key.variant, cx);
      ASSERT_TRUE(screen) << key.code << "/" << key.variant;
      SCOPED_TRACE("screen " + std::to_string(key.code) + "/" + std::to_string(key.variant));
      EXPECT_GE(int(screen->columns.size()), screen->n_cam);
      EXPECT_GE(screen->ult_pos, 1);
      if (screen->array || screen->table == 0) continue;  // a matrix, or the caller's table
      const TableDef* def = structure_for(screen->table);
      if (def == nullptr && catalogue_entry(screen->table))  // a code table that is shipped
        def = shipped_structure(catalogue_entry(screen->table)->stem);
      ASSERT_NE(def, nullptr) << "table " << screen->table;
      StructureBinder binder(*def);
      for (const GridColumn& c : screen->columns) {
        SCOPED_TRACE("column " + c.header + " " + c.field);
        const Compiled shown = compile(c.display(), &binder);
        EXPECT_TRUE(shown) << c.display() << ": " << shown.error.message;
        if (c.calculated) continue;
        const int at = field_position(*def, c.field);
        ASSERT_GE(at, 0) << "no field " << c.field << " in " << def->stem;
        EXPECT_EQ(picture_fault(def->fields[at], c.picture), "") << c.picture;
      }
      if (!screen->filter.empty()) {
        const Compiled filter = compile(screen->filter, &binder);
        EXPECT_TRUE(filter) << screen->filter << ": " << filter.error.message;
      }
      for (const std::string& field : ability_fields(*screen))
        EXPECT_GE(field_position(*def, field), 0) << "no field " << field << " in " << def->stem;
      for (const SortKey& k : screen->sort_keys) {
        const Compiled key = compile(k.key, &binder);
        EXPECT_TRUE(key) << k.key << ": " << key.error.message;
      }
    }
  }
}

// Array screens edit a named matrix; table screens name none.
TEST(GridCatalogue, ArrayScreensNameTheirMatrix) {
  for (const GridContext& cx : contexts())
    for (const ScreenKey key : catalogue_keys()) {
      const auto screen = grid_screen(key.code, key.variant, cx);
      ASSERT_TRUE(screen);
      EXPECT_EQ(screen->array, !screen->matrix.empty()) << key.code << "/" << key.variant;
    }
}

// Numbers with decimals read in Brazilian notation in every grid: a picture with decimal
// places carries the E function (comma for the decimals, points between thousands), unless
// it is a fixed layout (R) such as a CPF or a code.
TEST(GridCatalogue, DecimalColumnsUseBrazilianNotation) {
  ScopedRuntime runtime;
  for (const GridContext& cx : contexts()) {
    for (const ScreenKey key : catalogue_keys()) {
      const auto screen = grid_screen(key.code, key.variant, cx);
      ASSERT_TRUE(screen);
      for (const GridColumn& c : screen->columns) {
        const std::string& p = c.picture;
        if (p.empty() || p[0] != '@') continue;
        const std::size_t space = p.find(' ');
        std::string functions = p.substr(1, space == std::string::npos ? p.npos : space - 1);
        std::string layout = space == std::string::npos ? "" : p.substr(space + 1);
        if (space == std::string::npos) {  // "@Z999.99": the layout follows the letters
          const std::size_t digit = functions.find_first_of("9#");
          if (digit != std::string::npos) {
            layout = functions.substr(digit);
            functions.resize(digit);
          }
        }
        const std::size_t point = layout.find('.');
        if (point == std::string::npos || point + 1 >= layout.size() || layout[point + 1] != '9')
          continue;
        if (functions.find_first_of("Rr") != std::string::npos) continue;
        EXPECT_NE(functions.find_first_of("Ee"), std::string::npos)
            << "screen " << key.code << "/" << key.variant << " column " << c.header << ": " << p;
      }
    }
  }
}

// The checker itself must refuse what would cut or misread a value.
TEST(GridCatalogue, PictureCheckRefusesWhatDoesNotFit) {
  struct Case {
    dbf::FieldDef field;
    const char* picture;
    bool fits;
  };
  const Case cases[] = {
      {{"V", 'N', 15, 2}, "@Ez 999,999,999.99", true},
      {{"V", 'N', 6, 2}, "@Z999.99", true},
      {{"V", 'N', 6, 2}, "@Z9999.99", false},  // four whole digits in room for three
      {{"V", 'N', 5, 1}, "@z999.99", false},   // two decimals in a field of one
      {{"C", 'C', 11, 0}, "@R 999.999.999-99", true},
      {{"C", 'C', 10, 0}, "@R 999.999.999-99", false},
      {{"C", 'C', 3, 0}, "@S40", true},  // scrolls, takes what the field holds
      {{"D", 'D', 8, 0}, "@d", true},
      {{"D", 'D', 8, 0}, "@!", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(picture_fault(c.field, c.picture).empty(), c.fits) << c.picture;
}

TEST(GridCatalogue, YearCaptionsFollowTheDeclarationKind) {
  struct Case {
    bool final_estate, departure;
    const char *a_earlier, *a_later, *d_later;
  };
  const Case cases[] = {
      {false, false, "Em 31/12/2022", "Em 31/12/2023", "Em 31/12/2023"},
      {true, false, " Data Partilha", " Val. Transf. ", " Data Partilha"},
      {false, true, "Em 31/12/2022", "Dt.Não Resid.", "Dt.Não Resid."},
  };
  for (const Case& c : cases) {
    GridContext cx;
    cx.final_estate = c.final_estate;
    cx.departure = c.departure;
    const YearCaptions y = year_captions(cx);
    EXPECT_EQ(y.assets_earlier, c.a_earlier);
    EXPECT_EQ(y.assets_later, c.a_later);
    EXPECT_EQ(y.debts_earlier, "Em 31/12/2022 ");
    EXPECT_EQ(y.debts_later, c.d_later);
    EXPECT_EQ(grid_screen(5, 0, cx)->columns[3].header, c.a_later);
  }
}

TEST(GridCatalogue, DepartureAddsColumnsAndShortensNames) {
  GridContext cx;
  cx.departure = true;
  const auto income = grid_screen(1, 0, cx);
  ASSERT_EQ(income->columns.size(), 32u);
  EXPECT_EQ(income->columns.back().header, "Data Saida");
  EXPECT_EQ(income->columns.back().footing, "Coluna 32");
  EXPECT_EQ(income->n_cam, 32);
  const auto persons = grid_screen(3, 41, cx);
  EXPECT_EQ(persons->columns[1].shown, "SUBSTR(NomeDepen,1,26)");
  EXPECT_EQ(persons->columns.back().field, "SAIUJUNT");
  EXPECT_EQ(persons->ult_pos, 8);
  EXPECT_EQ(grid_screen(2, 0, cx)->columns.size(), 32u);  // no departure column there
  EXPECT_EQ(grid_screen(2, 0, cx)->columns[0].footing, "Coluna 00");
  EXPECT_EQ(grid_screen(9, 0, cx)->n_cam, 7);  // eight defined, seven shown
}

TEST(GridCatalogue, GainAndRuralLayoutsFollowTheDeclaration) {
  struct Case {
    const char* what;
    int code;
    std::function<void(GridContext&)> set;
    int columns;
    const char* last_header;
  };
  const Case cases[] = {
      {"shares", 10,
       [](GridContext& c) {
         c.gain_kind = 3;
         c.shares = true;
       },
       7, "Custo Total"},
      {"real estate", 10, [](GridContext& c) { c.gain_kind = 1; }, 8, "Custo "},
      {"brokerage used up, reinvestment left", 12,
       [](GridContext& c) {
         c.gain_kind = 1;
         c.brokerage = c.brokerage_used = 100;
         c.reinvested = 80;
         c.reinvested_used = 20;
       },
       7, "Aplicado"},
      {"both left", 12,
       [](GridContext& c) {
         c.gain_kind = 1;
         c.brokerage = 5;
         c.reinvested = 8;
       },
       8, "Aplicado"},
      {"movable abroad with brokerage", 12,
       [](GridContext& c) {
         c.gain_kind = 2;
         c.asset_in_brazil = false;
         c.brokerage = 9;
       },
       9, "Corretagem US$"},
      {"shares of kind 1", 12,
       [](GridContext& c) {
         c.gain_kind = 3;
         c.participation = 1;
       },
       7, "I.Lei 11.033"},
      {"rural abroad", 34, [](GridContext& c) { c.rural_brazil = false; }, 14,
       "CPF(s) e Nome(s) do(s) participante(s) separados por virgula"},
      {"rural in Brazil", 34, [](GridContext& c) { c.rural_brazil = true; }, 9,
       "CPF(s) e Nome(s) do(s) participante(s) separados por virgula"},
      {"day trade", 14, [](GridContext& c) { c.day_trade = ""; }, 13, "Dezembro"},
  };
  for (const Case& c : cases) {
    GridContext cx;
    c.set(cx);
    const auto s = grid_screen(c.code, 0, cx);
    ASSERT_TRUE(s) << c.what;
    EXPECT_EQ(int(s->columns.size()), c.columns) << c.what;
    EXPECT_EQ(s->n_cam, c.columns) << c.what;
    EXPECT_EQ(s->columns.back().header, c.last_header) << c.what;
  }
  GridContext quotas;
  quotas.gain_kind = 3;
  quotas.shares = false;
  EXPECT_EQ(grid_screen(10, 0, quotas)->columns[5].header, "Qtd.Quotas");
  GridContext totals_only;
  totals_only.rural_entry = 1;
  EXPECT_TRUE(grid_screen(38, 0, totals_only)->closed);
  EXPECT_EQ(grid_screen(14, 0, {})->columns[0].header, "Mercado/Ativo em Operacao Comum");
}

TEST(GridCatalogue, SelectionListsFollowTheMenuOption) {
  struct Case {
    int menu, table;
    const char *title, *mark;
  };
  const Case cases[] = {{16, 9, "Excluir declaração", "Elim."},
                        {62, 9, "Seleciona declaração", "Sele."},
                        {22, 29, "Transfere declaração", "Trans"},
                        {26, 9, "Envia para Nuvem", "Trans"}};
  for (const Case& c : cases) {
    GridContext cx;
    cx.menu_code = c.menu;
    const auto s = grid_screen(51, 0, cx);
    EXPECT_EQ(s->table, c.table);
    EXPECT_EQ(s->dialog_title, c.title);
    EXPECT_EQ(s->columns[3].header, c.mark);
  }
  EXPECT_TRUE(grid_screen(52, 0, {})->columns[8].secret);  // the government password
}

// The payer's CPF of an income row is stored punctuated by the income form; the windows of
// rows behind a month show it as stored, and the beneficiary's (digits only) through the
// CPF template.
TEST(GridCatalogue, MonthRowWindowsShowThePayersCpfAsStored) {
  GridContext cx;
  for (int code : {17, 18}) {
    const auto s = grid_screen(code, 2, cx);
    ASSERT_TRUE(s) << code;
    bool payer = false, beneficiary = false;
    for (const GridColumn& c : s->columns) {
      if (c.field == "I1_3") {
        payer = true;
        EXPECT_EQ(TRANSFORM(Value("678.912.345-82"), c.picture), "678.912.345-82") << code;
      }
      if (c.field == "I1_40") {
        beneficiary = true;
        EXPECT_EQ(TRANSFORM(Value("67891234582"), c.picture), "678.912.345-82") << code;
      }
    }
    EXPECT_TRUE(payer && beneficiary) << code;
  }
}

}  // namespace
}  // namespace kv::grid
