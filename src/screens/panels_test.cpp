// Side panels by panel, variant and asset code: the rows each combination shows, where the
// panel stands, and the combinations that have no panel.
#include "screens/panels.h"

#include <gtest/gtest.h>

#include "rt/text.h"

namespace kv {
namespace {

// The row lists are compared whole, so a missing row, an extra row and a changed order fail alike,
// and the expected frame lines are part of the list.
TEST(SidePanels, RowsFollowTheAssetCode) {
  struct Case {
    const char* what;
    SidePanel panel;
    std::vector<std::string> rows;  // trimmed
  };
  const std::string top = "┌─────────────────────────────────────┐";
  const std::string bottom = "└─────────────────────────────────────┘";
  const std::string list_bottom = "└─── AltB - Mostra a minha Lista ─────┘";
  // Builds an expected inner row: 37 cells of text between two bars give the 39 cells of a panel.
  // fit_cells pads by cell and not by byte, so a row with accents ends in the same column as a
  // plain one.
  auto r = [](std::string_view text) { return "│" + fit_cells(text, 37) + "│"; };
  // The first three cases keep kind 6 and variant 6 and change the code or the abroad flag, which
  // shows that the rows depend on more than the variant: 0404 loses its CNPJ row abroad.
  const Case cases[] = {
      {"investment 0404 in Brazil",
       {.panel = 6, .variant = 6, .code = "0404"},
       {top, r(" CNPJ"), r("Banco "), r("Negociado Bolsa    Cod."), r(" CPF do Dependente"),
        list_bottom}},
      {"investment 0404 abroad",
       {.panel = 6, .variant = 6, .code = "0404", .abroad = true},
       {top, r("Banco "), r("Negociado Bolsa    Cod."), r(" CPF do Dependente"), list_bottom}},
      {"participation 0302 abroad",
       {.panel = 6, .variant = 6, .code = "0302", .abroad = true},
       {top, r(" Nome "), r(""), r("Trust serão feitos individualmente"),
        r("Opcão pela atualização do valor"), r(" CPF do Dependente"), bottom}},
      {"vehicle in Brazil",
       {.panel = 6, .variant = 2, .code = "0201"},
       {top, r(" Renavam"), r(" Data Aquisicão            (opcional)"), bottom}},
      {"trust code abroad before its kind",
       {.panel = 6, .variant = 5, .code = "9999", .abroad = true},
       {top, r("Trust serão feitos individualmente"), r("Opcão pela atualização do valor"),
        r(" CPF do Dependente"), bottom}},
      {"stablecoin abroad",
       {.panel = 6, .variant = 8, .code = "0803", .abroad = true},
       {top, r("Cod.Stablecoin"), r("Autocustodiante?"), r("Opcão pela atualização do valor"),
        r("CPF do Dependente"), bottom}},
      {"income of 0301 in mode 1: the first income row only, with the dependant",
       {.panel = 1, .variant = 1, .code = "0301", .dependant = "22233344405"},
       {top, r(" CNPJ"), r(" Nome"), r("I09-Lucro distribuido"), r(" CPF do Dependente"), bottom}},
      {"estate question only",
       {.panel = 5, .variant = 2, .final_estate = true, .remaining = true},
       {top, r("Será alterado  nesse bem o percentual"), r("padrão de participação herdeiros?"),
        r("Bem ainda a ser inventariado?"), bottom}},
      {"registered property in Brazil",
       {.panel = 5, .variant = 4, .code = "0111", .registered = true},
       {top, r("Dados sobre o imóvel    CEP"), r("Ender."), r("Nro.       Compl."), r("Bairro"),
        r("UF    Município:"), r("IPTU"), r("Data de aquisição:"),
        r("Area do imóvel          M2( )ou Ha( )"), r("Registrado no cartório de imóveis?"),
        "├─────────────────────────────────────┤", r("Nome cartório"), r("Matricula"), bottom}},
  };
  // An EXPECT failure does not end the test, so the remaining panels are still checked, and `what`
  // in the message tells which case failed.
  for (const Case& c : cases) {
    const PageTemplate t = side_panel(c.panel);
    std::vector<std::string> got;
    for (const std::string& row : t.rows) got.push_back(row);
    EXPECT_EQ(got, c.rows) << c.what;
    EXPECT_EQ(t.width, 39) << c.what;
    EXPECT_EQ(t.left, 40) << c.what;
  }
}

TEST(SidePanels, PlaceAndAbsence) {
  // Asset panels of a final estate declaration stand one row higher.
  EXPECT_EQ(side_panel({.panel = 5, .variant = 0, .code = "0111", .final_estate = true}).top, 4);
  // The shift to row 4 belongs to the asset panels. The income panel gets the same final_estate
  // flag here and has to stay at row 5.
  EXPECT_EQ(side_panel({.panel = 1, .variant = 0, .code = "0401", .final_estate = true}).top, 5);
  // A property abroad is never shown as registered in Brazil.
  EXPECT_EQ(
      side_panel({.panel = 5, .variant = 4, .code = "0111", .abroad = true, .registered = true})
          .rows.size(),
      10u);
  // Codes 0299 and 9901-9904 in Brazil have no panel.
  EXPECT_TRUE(side_panel({.panel = 6, .variant = 5, .code = "9902"}).rows.empty());
  // A combination without a panel is reported by an empty row list, not by an error, so callers
  // test for empty rows.
  EXPECT_TRUE(side_panel({.panel = 6, .variant = 7, .code = "0299"}).rows.empty());
  // Mode 2 of the income panel keeps a free row under it.
  const PageTemplate mode2 = side_panel({.panel = 1, .variant = 2, .code = "0301"});
  // Height and row count must differ by exactly one in this mode, so a row added to the panel has
  // to raise the height with it.
  EXPECT_EQ(mode2.height, static_cast<int>(mode2.rows.size()) + 1);
}

}  // namespace
}  // namespace kv
