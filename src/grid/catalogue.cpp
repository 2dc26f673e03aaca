// The screens of the grid catalogue. Each screen is built by one function from its column
// list; the texts are the ones the user reads, in UTF-8 (converted when drawn).
#include "grid/catalogue.h"

#include <algorithm>
#include <array>

namespace kv::grid {
namespace {

constexpr std::string_view M9 = "@Ez 999,999,999.99";   // nine whole digits
constexpr std::string_view M8 = "@Ez 99,999,999.99";    // eight
constexpr std::string_view M10 = "@EZ 9999,999,999.99"; // ten
constexpr std::string_view MD9 = "@ez   999,999,999.99";
constexpr std::string_view MMES = "@Ez 9999,999.99";
constexpr std::string_view CPF = "@R 999.999.999-99";

GridColumn col(std::string header, std::string field, std::string shown,
               std::string_view picture) {
  GridColumn c;
  c.header = std::move(header);
  c.field = std::move(field);
  c.shown = std::move(shown);
  c.picture = std::string(picture);
  return c;
}

GridColumn col(std::string header, std::string field, std::string_view picture) {
  return col(std::move(header), std::move(field), {}, picture);
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

GridScreen screen(int code, int variant, int table, GridWindow window) {
  GridScreen s;
  s.code = code;
  s.variant = variant;
  s.table = table;
  s.window = window;
  s.footing_separator = has_footing_separator(code);
  return s;
}

void finish(GridScreen& s, int ult_pos, int n_cam) {
  s.ult_pos = ult_pos;
  s.n_cam = n_cam;
}

// The 31 amount and text columns of the income from legal entities.
std::vector<GridColumn> legal_entity_columns(bool dependants) {
  return {
      col("Fonte pagadora", "I1_2", dependants ? "substr(I1_2,1,25)" : "substr(I1_2,1,34)",
          "@S40"),
      col("Rendimentos", "I1_4", M9),
      col("Previdência", "I1_6", M8),
      col("Imposto Fonte", "I1_5", M8),
      col("13ro salário=>", "I1_7", M8),
      col("IR 13ro Sal.", "I1_39", M8),
      col("CNPJ/CPF Fonte", "I1_3", "@S18"),
      col("I01-Bolsa Estudo", "I1_29", M8),
      col("I02-Bolsa Médico", "I1_24", M8),
      col("I04-Indenizações", "I1_30", M9),
      col("I09-Lucro Distr.", "I1_15", M9),
      col("I10-Apos.> 65", "I1_17", M8),
      col("I11-Apos. Moléstia", "I1_18", M8),
      col("I12-Poupanca", "I1_37", M9),
      col("E06-Aplicacao", "I1_38", M9),
      col(dependants ? "E10-J.C. Proprio" : "E10-J.Capital Proprio", "I1_32", M9),
      col("E11-Part. Lucros", "I1_33", M9),
      col("I18-Bonificação", "I1_14", M8),
      col("I13-Sócio ME/EPP", "I1_16", M8),
      col("I14-Doação/Heran", "I1_23", M8),
      col("I16-IR Compensado", "I1_31", M8),
      col("I17-75% Exter ", "I1_13", M8),
      col("I19-Divorcio", "I1_26", M8),
      col("I20-Ação <20mil", "I1_27", M9),
      col("I21-Ouro <20mil", "I1_28", M9),
      col("Descrição do outros", "I1_35", "SUBSTR(I1_35,1,18)", "@S18"),
      col("I99-Outros Isento", "I1_9", M9),
      col("E12-Outros Tributado", "I1_34", M9),
      col("I28-Pensão Alimenticia", "I1_44", M8),
      col("Exig. Suspensa", "I1_19", M8),
      col("Depo.Judicial", "I1_20", M8),
  };
}

GridScreen income_legal_entities(int code, const GridContext& cx) {
  GridScreen s = screen(code, 0, 22, {0, 0, 15, 78, 0});
  s.kind = code == 1 ? "J" : "D";
  s.filter = "I1_1 == M->I1_1";
  s.clear_filter_after = true;
  s.help_line = 2;
  const bool dependants = code == 2;
  if (dependants) s.columns.push_back(col("CPF Dependente", "I1_8", CPF));
  for (auto& c : legal_entity_columns(dependants)) s.columns.push_back(std::move(c));
  if (!dependants && cx.departure) s.columns.push_back(col("Data Saida", "DT_LC", "@D"));
  // Footings name the columns as help texts and findings refer to them: the dependants'
  // CPF column is column 00.
  for (std::size_t i = 0; i < s.columns.size(); ++i)
    s.columns[i].footing = "Coluna " + two(int(dependants ? i : i + 1));
  const int n = int(s.columns.size());
  finish(s, n, n);
  return s;
}

GridScreen persons(int option, const GridContext& cx) {
  if (option == 42) {
    GridScreen s = screen(3, option, 23, {5, 0, 20, 79, 1});
    s.filter = "codidepen >97 .AND. CODIDEPEN <100";
    s.help_line = 6;
    s.frozen = 1;
    s.columns = {col("Nro", "NRODEPEN", "@ez 99"),
                 col("Nome Completo do Alimentando", "NOMEDEPEN", "@S40"),
                 col("Cd", "CODIDEPEN", "@EZ 99"),
                 col("Nascim.", "DATADEPEN", "@d"),
                 col("CPF", "CPFDEPEN", CPF),
                 col("Tit", "TIT_DEPE", "@!"),
                 col("Responsavel", "CPFRESPON", CPF)};
    finish(s, 7, 7);
    return s;
  }
  if (option == 45) {
    GridScreen s = screen(3, option, 23, {5, 3, 20, 75, 1});
    s.filter = "codidepen >99";
    s.help_line = 6;
    s.columns = {col("Nome Completo do Herdeiro", "NomeDepen", "@S41"),
                 col("CPF/CNPJ", "CPFHERDE", "@s18"),
                 col("% Herdado", "PERCENT", "@Z999.99")};
    finish(s, 3, 3);
    return s;
  }
  GridScreen s = screen(3, 41, 23, {5, 0, 21, 79, 1});
  s.filter = "codidepen <98";
  s.help_line = 6;
  s.frozen = 1;
  const std::string width = cx.departure ? "26" : "39";
  s.columns = {col("N.", "NroDepen", "@ez 99"),
               col("Nome Completo do Dependente", "NomeDepen",
                   "SUBSTR(NomeDepen,1," + width + ")", "@S39"),
               col("Cód", "CODIDEPEN", "@EZ 99"),
               col("Nascim.", "DATADEPEN", "@d"),
               col("CPF", "CPFDEPEN", CPF),
               col("Mora", "MORAJUNT", "@!"),
               col("NIT/PIS", "NITDEPEN", "@R 999.99999.99-9"),
               col("Celular", "TEL_DEPEN", "@R (99)99999-9999"),
               col("E-mail - opcional", "EMAIL_DEPE", "@S20"),
               col("Nro. INSS", "NROBEND", "@ 99999999999"),
               col("SenhaGov", "SENGOVD", "@S20")};
  s.columns.back().secret = true;
  finish(s, 7, 11);
  if (cx.departure) {
    s.columns.push_back(col("Sai", "SAIUJUNT", "@!"));
    finish(s, 8, 12);
  }
  return s;
}

GridScreen payments() {
  GridScreen s = screen(4, 0, 26, {3, 0, 23, 79, 1});
  s.help_line = 1;
  s.columns = {col("Nome do beneficiário", "I6_1", "substr(I6_1,1,26)", "@S50"),
               col("Cod", "I6_3", "@99"),
               col("Nr", "I6_6", "@99"),
               col(" CPF/CNPJ/NIT", "I6_2", "@S18"),
               col("Total Pago", "I6_4", M8),
               col("N.Dedutível", "I6_5", "@Ez 9999,999.99"),
               col("Descricao", "I6_9", "substr(I6_9,1,50)", "@S50")};
  finish(s, 6, 7);
  return s;
}

std::string original(const GridContext& cx, std::string_view tail = " Original") {
  return "20" + cx.year_before + std::string(tail);
}

GridScreen assets(int code, const GridContext& cx) {
  const YearCaptions y = year_captions(cx);
  if (code == 8) {
    GridScreen s = screen(8, 0, 24, {1, 0, 24, 79, 0});
    s.help_line = 9;
    s.columns = {col("Discriminação, data da aquis. e venda ", "I7_2", "@S69"),
                 col("Gr", "GRPO", "@ 99"),
                 col("Cd", "CODB", "@ 99"),
                 col("OK", "ja_fez", "@!"),
                 col("Item", "I7_1", "@z 999"),
                 col(y.assets_earlier, "I7_3", M10),
                 col(y.assets_later, "I7_4", M10),
                 col("Ext.", "I7_7", "@!"),
                 col("País", "I7_8", "@S3"),
                 col("Linha", "I7_0", "@Z 9999"),
                 col(original(cx), "I7_9", M10)};
    finish(s, 1, 11);
    return s;
  }
  const bool single = code == 22;
  GridScreen s = screen(code, 0, 24, single ? GridWindow{1, 0, 21, 79, 0}
                                            : GridWindow{1, 0, 12, 79, 0});
  s.help_line = 3;
  const std::string_view code_picture = single ? "@ !!" : "@ 99";
  s.columns = {col("Item", "I7_1", "@Ez 999"),
               col("Discriminação, data aquisição ou venda ", "I7_2", "Substr(I7_2,1,39)",
                   single ? "@S73" : "@S72"),
               col(y.assets_earlier, "I7_3", M10),
               col(y.assets_later, "I7_4", M10),
               col("Gr", "GRPO", code_picture),
               col("Cod", "CODB", code_picture),
               col("OK", "JA_FEZ", "@!"),
               col("Ext.", "I7_7", "@!"),
               col("País", "I7_8", "@s3"),
               col("Linha", "I7_0", "@Z 9999"),
               col(original(cx), "I7_9", M10)};
  if (!single) s.columns.push_back(col("Cod.antigo", "i7_5", "I7_5", "@99"));
  finish(s, 7, single ? 11 : 12);
  return s;
}

GridScreen debts(int code, const GridContext& cx) {
  const YearCaptions y = year_captions(cx);
  const std::string paid = "Pago em 20" + cx.base_year;
  if (code == 9) {
    GridScreen s = screen(9, 0, 25, {1, 0, 24, 79, 0});
    s.help_line = 9;
    s.columns = {col("Discriminação", "I8_2", "@S73"),
                 col("Item", "I8_1", "@z 999"),
                 col("Cod.", "I8_5", "@ez 99"),
                 col(y.debts_earlier, "I8_3", M9),
                 col(y.debts_later, "I8_4", M9),
                 col(paid, "I8_7", M9),
                 col("Linha", "I8_0", "@Z 9999"),
                 col(original(cx), "I8_6", M9)};
    finish(s, 1, 7);
    return s;
  }
  const bool single = code == 23;
  GridScreen s = screen(code, 0, 25, single ? GridWindow{1, 0, 21, 79, 0}
                                            : GridWindow{13, 0, 21, 79, 0});
  s.help_line = 5;
  s.columns = {col("Item", "I8_1", "@Ez 999"),
               col(" Discriminação                         ", "I8_2", "substr(I8_2,1,39)",
                   "@S73"),
               col(y.debts_earlier, "I8_3", MD9),
               col(y.debts_later, "I8_4", MD9),
               col(single ? "total Pago Ano" : paid, "I8_7", MD9),
               col("Cod.", "I8_5", "@Z 99"),
               col("Linha", "I8_0", "@Z 9999"),
               col(original(cx, single ? " Original" : " original"), "I8_6", M9)};
  finish(s, 5, single ? 7 : 8);
  return s;
}

GridScreen monthly_values() {
  GridScreen s = screen(7, 0, 0, {5, 10, 21, 42, 0});
  s.array = true;
  s.frozen = 1;
  s.columns = {col(" Mês ", "", "@s10"), col("  REAL  ", "CALCUFIR", MMES),
               col("  DOLAR  ", "CALCUFIR", MMES)};
  finish(s, 3, 3);
  return s;
}

GridScreen notes(int variant) {
  GridScreen s = screen(11, variant, 31, {9, 2, 23, 78, 0});
  if (variant == 2) {
    s.filter = "CODERR==0";
    s.columns = {col("  Notas Pessoais", "NOTAS", "substr(NOTAS,1,70)", "@s70"),
                 col("OK", "IMPRE", "@ !")};
    finish(s, 1, 2);
    return s;
  }
  s.filter = "!empty(OBSERV)";
  s.columns = {col(variant == 0 ? "  Avisos do programa . Para notas pessoais use o TAB"
                                : "  Avisos do programa ",
                   "OBSERV", "@S77")};
  finish(s, 1, 1);
  return s;
}

GridScreen losses() {
  GridScreen s = screen(13, 0, 34, {1, 3, 10, 48, 6});
  s.columns = {col("Origem do Prejuizo", "DESCRICAO", "@S30"),
               col("Prejuizo", "PREJUIZO", M8)};
  s.columns[0].footing = "Total.....";
  finish(s, 2, 2);
  return s;
}

GridScreen maintenance() {
  GridScreen s = screen(15, 0, 30, {8, 10, 19, 73, 0});
  s.columns = {col("Descricao bem", "DESCRITEM", "@s25"), col("Tipo", "DESCDESP", "@S25"),
               col("V.Mensal ", "VALODESP", "@EZ 999,999.99")};
  finish(s, 3, 3);
  return s;
}

GridScreen carne_leao() {
  GridScreen s = screen(16, 0, 0, {5, 0, 22, 79, 0});
  s.array = true;
  s.help_line = 12;
  s.frozen = 1;
  const std::array<std::string_view, 8> keys = {"",       "RENPF",  "RENDEXT", "LCAIXA",
                                                 "DEPREVPEN", "LEOPAG", "LEODEV", "LEOCOR"};
  const std::array<std::string_view, 8> heads = {"Mês ",        "Pes.Física", "Exterior",
                                                 "Livro Caixa", "Dep+Pre+Pen", "Leão Pago",
                                                 "L. DEVIDO *", "Corrigido"};
  for (std::size_t i = 0; i < keys.size(); ++i)
    s.columns.push_back(col(std::string(heads[i]), std::string(keys[i]),
                            i == 0 ? std::string_view("@s6") : MMES));
  finish(s, 6, 8);
  return s;
}

// Screens 17 and 18 over the income rows behind one carnê-leão column.
std::string month_filter(bool dependant) {
  return dependant ? "(I1_1==m->I1_1 .AND. i1_11==M->I1_11 .AND. I1_8==M->CPFDEPEN)"
                   : "(I1_1==M->I1_1 .AND. i1_11==M->I1_11)";
}

GridScreen month_rows(int column, const GridContext& cx) {
  GridScreen s = screen(17, column, 22, {8, 2, 21, 55, 1});
  s.clear_filter_after = true;
  s.filter = month_filter(!cx.holder);
  s.start_column = 2;
  if (column == 2) {
    s.kind = "F";
    s.window = {8, 1, 21, 78, 1};
    s.columns = {col("Nome da fonte pagadora", "I1_2", "substr(I1_2,1,28)", "@s40"),
                 col(" Valor   ", "I1_4", MMES),
                 col("CPF Pagador", "I1_3", CPF),
                 col("Beneficiario", "I1_40", CPF),
                 col("Tipo", "I1_41", "@!")};
    finish(s, 5, 5);
    return s;
  }
  struct Kind {
    const char* kind;
    const char* name;
    const char* total;
    int bottom;
    int help;
  };
  static constexpr Kind kinds[] = {{"E", "Nome fonte no exterior", "Total R$  ", 21, 0},
                                   {"L", "Descrição da despesa", "Total R$ ", 21, 0},
                                   {"P", "Nome da Previdência", "Total R$ ", 16, 15},
                                   {"I", "Nome do Recebedor", "Total R$  ", 16, 0}};
  const Kind& k = kinds[std::clamp(column, 3, 6) - 3];
  s.variant = std::clamp(column, 3, 6);
  s.kind = k.kind;
  s.window.bottom = k.bottom;
  s.help_line = k.help;
  s.columns = {col(k.name, "I1_2", "@s40"), col(k.total, "I1_4", MMES)};
  finish(s, 3, 2);  // the wrap column lies past the last one: input never wraps
  return s;
}

GridScreen cash_book_rows(int column, const GridContext& cx) {
  GridScreen s = screen(18, column, 22, {8, 1, 21, 78, 1});
  s.clear_filter_after = true;
  s.filter = month_filter(!cx.holder);
  if (column == 3) {
    s.kind = "E";
    s.window.right = 65;
    s.columns = {col("Data", "DT_LC", "@D"), col("Nome da fonte pagadora", "I1_2", "@s40"),
                 col(" Valor   ", "I1_4", MMES)};
    finish(s, 3, 3);
    return s;
  }
  if (column == 4) {
    s.kind = "L";
    s.columns = {col("Data", "DT_LC", "@D"),
                 col("Descrição das despesas", "I1_2", "substr(I1_2,1,34)", "@S44"),
                 col("Valor ", "I1_4", MMES), col("CPF ou CNPJ", "I1_3", "@S18")};
    finish(s, 3, 4);
    return s;
  }
  s.variant = 2;
  s.kind = "F";
  s.columns = {col("Data", "DT_LC", "substr(dtoc(DT_LC),1,5)", "@D"),
               col("Nome da fonte pagadora", "I1_2", "substr(I1_2,1,22)", "@s40"),
               col(" Valor   ", "I1_4", MMES),
               col("CPF Pagador", "I1_3", CPF),
               col("Beneficiario", "I1_40", CPF),
               col("Tipo", "I1_41", "@!")};
  finish(s, 6, 6);
  return s;
}

GridScreen accumulated(int option) {
  const bool dependants = option == 14;
  GridScreen s = screen(20, dependants ? 14 : 12, 22, {1, 0, 14, 78, 0});
  s.kind = "A";
  s.filter = "(I1_1==M->I1_1 .AND. I1_11==M->I1_11)";
  s.clear_filter_after = true;
  s.help_line = 2;
  if (dependants) s.columns.push_back(col("CPF Dependente", "I1_8", CPF));
  std::vector<GridColumn> body = {
      col("Fonte pagadora", "I1_2", "substr(I1_2,1,32)", "@S40"),
      col("Rendimentos", "I1_4", M8),
      col("Previdência", "I1_6", M8),
      col("Imposto Fonte =>", "I1_5", M8),
      col("Isento 65 anos", "I1_17", M8),
      col("Juros Recebido", "I1_42", M8),
      col("CNPJ/CPF Fonte", "I1_3", "@S18"),
      col("Pensao Jud.", "I1_12", M8),
      col("CPF Aliment.", "I1_22", CPF),
      col("Mes ", "I1_36", "99"),
      col("AA/EF", "TIPOCR", "@!"),
      col("Qtd. meses", "I1_21", "@z999.9"),
      col("IR Devido", "I1_20", M8),
      col("Total Tributavel", "I1_25", M8)};
  if (dependants) {
    body[2].header = "Previdência =>";
    body[3].header = "Imposto Fonte";
  }
  for (auto& c : body) s.columns.push_back(std::move(c));
  const int n = int(s.columns.size());
  finish(s, n, n);
  return s;
}

GridScreen heirs_shares(int heirs) {
  GridScreen s = screen(21, heirs, 40, {5, 9, std::min(19, 5 + heirs + 3), 60, 1});
  s.frozen = 1;
  s.columns = {col("Nome Completo", "NomeDepen", "@S41"), col("Perct.", "PERCENT", "@Z999.99")};
  finish(s, 2, 2);
  return s;
}

GridScreen month_totals(int column, const GridContext& cx) {
  const bool inss = column == 5;
  GridScreen s = screen(24, inss ? 5 : 6, 22, {8, 20, 14, 55, 1});
  s.kind = inss ? "P" : "I";
  s.filter = month_filter(!cx.holder);
  s.clear_filter_after = true;
  s.help_line = inss ? 15 : 0;
  s.columns = {col("Nome", "I1_2", "substr(I1_2,1,15)", "@S15"),
               col(inss ? "Total INSS" : "Total Leao", "I1_4", M9)};
  finish(s, 2, 2);
  return s;
}

GridScreen instalments() {
  GridScreen s = screen(27, 0, 40, {5, 2, 17, 49, 6});
  s.filter = "referen==m->referen";
  s.clear_filter_after = true;
  s.columns = {col("Data", "DATPARCE", "@D"), col("Valor", "VALPARCE", M9),
               col("Observacao", "NOMEDEPEN", "@s20"), col("Ok", "PARCELAN", "@!")};
  s.columns[0].footing = "Total...";
  finish(s, 2, 4);
  return s;
}

GridScreen descriptions() {
  GridScreen s = screen(31, 0, 52, {3, 4, 14, 66, 6});
  s.help_line = 19;
  s.columns = {col("Descrição", "DESCRICAO", "@S55"), col("Cod.", "CODIGO", "@Z 999")};
  finish(s, 2, 2);
  return s;
}

}  // namespace

YearCaptions year_captions(const GridContext& cx) {
  const std::string before = "Em 31/12/20" + cx.year_before;
  const std::string base = "Em 31/12/20" + cx.base_year;
  YearCaptions y;
  y.assets_earlier = cx.final_estate ? " Data Partilha" : before;
  y.assets_later = cx.final_estate ? " Val. Transf. " : cx.departure ? "Dt.Não Resid." : base;
  y.debts_earlier = before + " ";
  y.debts_later = cx.final_estate ? " Data Partilha" : cx.departure ? "Dt.Não Resid." : base;
  return y;
}

bool has_footing_separator(int code) {
  static constexpr int codes[] = {1,  2,  3,  4,  5,  6,  8,  9,  10, 13, 17,
                                  18, 20, 22, 23, 24, 27, 34, 38, 40, 47};
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

std::optional<GridScreen> grid_screen(int code, int variant, const GridContext& cx) {
  switch (code) {
    case 1:
    case 2: return income_legal_entities(code, cx);
    case 3: return persons(variant == 42 || variant == 45 ? variant : 41, cx);
    case 4: return payments();
    case 5:
    case 8:
    case 22: return assets(code, cx);
    case 6:
    case 9:
    case 23: return debts(code, cx);
    case 7: return monthly_values();
    case 11: return notes(variant == 1 || variant == 2 ? variant : 0);
    case 13: return losses();
    case 15: return maintenance();
    case 16: return carne_leao();
    case 17: return month_rows(variant < 2 || variant > 6 ? 2 : variant, cx);
    case 18: return cash_book_rows(variant == 3 || variant == 4 ? variant : 2, cx);
    case 20: return accumulated(variant);
    case 21: return heirs_shares(std::max(variant, 1));
    case 24: return month_totals(variant == 6 ? 6 : 5, cx);
    case 27: return instalments();
    case 31: return descriptions();
    default: return std::nullopt;
  }
}

std::vector<ScreenKey> catalogue_keys() {
  return {{1, 0},  {2, 0},  {3, 41}, {3, 42}, {3, 45}, {4, 0},  {5, 0},  {6, 0},
          {7, 0},  {8, 0},  {9, 0},  {11, 0}, {11, 1}, {11, 2}, {13, 0}, {15, 0},
          {16, 0}, {17, 2}, {17, 3}, {17, 4}, {17, 5}, {17, 6}, {18, 2}, {18, 3},
          {18, 4}, {20, 12}, {20, 14}, {21, 3}, {22, 0}, {23, 0}, {24, 5}, {24, 6},
          {27, 0}, {31, 0}};
}

}  // namespace kv::grid
