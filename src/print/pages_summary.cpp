// Pages 3 to 5 of the declaration printout (assets, debts and the spouse; the summary
// with the bank data and the patrimony or the balance sheet; the cash-consistency check
// the office runs before filing), the usage report of a taxpayer's sessions and the
// history of the declarations of earlier years.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/sheet.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/balance.h"
#include "tax/calc.h"
#include "tax/summary.h"
#include "toolkit/datetime.h"
#include "toolkit/messages.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

constexpr int kUsageLastLine = 55;

Declaration& decl() { return declaration(); }
// The figures derived from the values, as the recomputation summarized them.
const tax::Summary& sum() { return tax::summary(); }
using page_values::num;
using page_values::txt;
using page_values::yes;
// Callers put "20" in front of this text, so it has to hold the two-digit year without blanks.
std::string base_year() { return ALLTRIM(text_value(var::CANOANTER)); }
std::string exercise() { return ALLTRIM(text_value(var::CANOATUAL)); }
// The width of 2 keeps the leading zero: a base year of "10" gives "09", which prints as 2009
// after the "20" of the label.
std::string year_before_base() { return STRZERO(VAL(base_year()) - 1, 2); }
void next_line() { skip_lines(1); }

// A label with its amount, and a second pair on the same line (the two-column lines of
// pages 4 and 5).
struct Columns {
  // Columns of the line; the left label has none here because pair_line starts it at column 0.
  int left_value, right_label, right_value;
  bool wide = true;  // "@EZ 9999,999,999.99", else "@Ez 999,999,999.99"
};
// An empty right label drops the whole second pair, amount included, so a one-sided line needs
// just the first two texts. The line is ended here, so callers must not end it again.
void pair_line(const Columns& c, std::string_view left, double left_value,
               std::string_view right = {}, double right_value = 0, bool right_amount = true) {
  const auto amount = [&](double v) { return c.wide ? money15(v) : money14(v); };
  put_at(0, left);
  put_at(c.left_value, amount(left_value));
  if (!right.empty()) {
    put_at(c.right_label, right);
    if (right_amount) put_at(c.right_value, amount(right_value));
  }
  next_line();
}

// ---- page 3

void spouse_block() {
  const PageState& p = page();
  put_line(0, "INFORMACOES DO CONJUGE");
  put_pitch_line(1, p.lin_div2);
  const auto line = [](std::string_view label, double value) {
    put_at(0, label);
    put_line(119, money14(value));
  };
  // The spouse's own form picks the labels, not the form of this declaration. Both branches read
  // mostly the same values: I13_4C prints as total tax paid on the complete form but as tax
  // withheld on the simplified one, where I13_5C gets a line of its own. Text that matches neither
  // form prints "Sem informacoes".
  const std::string form = txt("CONJPAD");
  if (complete_form(form)) {
    line("Base de calculo", num("I13_1C"));
    line("Total do imposto pago", num("I13_4C"));
    line("Rendimentos Isentos e nao-tributaveis", num("I13_2C"));
    line("Rendimentos sujeitos a tributacao exclusiva", num("I13_3C"));
    line("RESULTADO", num("I9_2"));
  } else if (simplified_form(form)) {
    line("Base de calculo do imposto devido", num("I13_1C"));
    line("Imposto retido na Fonte", num("I13_4C"));
    line("Carne-leao e imposto complementar", num("I13_5C"));
    line("Rendimentos Isentos e nao-tributaveis", num("I13_2C"));
    line("Rendimentos sujeitos a tributacao exclusiva (inclusive 13ro)", num("I13_3C"));
    line("RESULTADO", num("I9_2"));
  } else {
    put_line(0, "Sem informacoes");
  }
  put_pitch_line(0, p.lin_div1);
}

// PAGINA3 calls this after it has found a CPF for the administrator, so the block does not test
// for an empty one itself.
void estate_block() {
  const PageState& p = page();
  put_line(0, "DECLARACAO DE ESPOLIO ");
  put_pitch_line(1, p.lin_div2);
  put_at(0, "CPF do inventariante:");
  put_at(22, cpf_text(ALLTRIM(decl().text(var::CPFINVENT))));
  put_at(38, "Nome Inventariante:");
  put_line(58, txt(var::NOMINVENT));
  put_at(0, "Endereco do inventariante:");
  put_line(28, txt("ENDINVENT"));
  put_line(0, p.lin_div1);
}

// ---- page 4

void simplified_summary() {
  // An amount is 15 characters wide, so the left one fills columns 24 to 38 and leaves 39 blank
  // before the label at 40; the right one ends at 78. Left labels have to fit in 24 characters.
  const Columns c{24, 40, 64};
  next_line();
  put_line(0, "-REND. TRIBUTAVEIS/DESC. SIMPLIFICADO-  --------  IMPOSTO PAGOS --------------");
  pair_line(c, "Rec.P.Juridica Titular ", num(var::I13_01), "Imposto Retido Titular ",
            num(var::I13_27));
  pair_line(c, "Rec.P.Jurid. Dependente", num(var::I13_02), "Imp.Retido Dependente  ",
            num(var::I13_28));
  pair_line(c, "Rec.PF /Exterior Titular", sum().individuals_abroad_holder,
            "Carne Leao titular     ", num(var::I13_29));
  pair_line(c, "Rec.P.F /Ext.Dependente", sum().individuals_abroad_dependants,
            "Carne Leao dependente  ", num(var::I13_30));
  pair_line(c, "Acumulados do Titular  ", num(var::I13_05), "Imposto complementar   ",
            num(var::I13_31));
  pair_line(c, "Acumulado do Dependente", num(var::I13_06), "Imp. Lei 11.033/2004   ",
            num(var::I13_33));
  pair_line(c, "Resu da Atividade Rural", num(var::I13_07), "Imposto retido RRA     ",
            num(var::I13_34));
  pair_line(c, "    TOTAL RENDIMENTO...", num(var::I13_08));
  pair_line(c, "Desconto Simplificado  ", num(var::DESPADRAO));
  pair_line(c, "Base de calculo        ", num(var::I13_20));
  pair_line(c, "Imposto devido RRA     ", num(var::I13_25));
  pair_line(c, " TOTAL IMPOSTO DEVIDO..", num("I13_26"), " TOTAL IMPOSTO PAGO....",
            num(var::I13_35));
  next_line();
  // A balance of exactly zero takes the refund branch, and the line with the quotas is printed
  // just when there is tax to pay.
  if (num(var::I13_36) > 0) {
    pair_line(c, "SALDO IMPOSTO A PAGAR", num(var::I13_36));
    put_at(0, "Em");
    // The picture has one digit, so the count fills column 3 and column 4 stays blank before
    // "Quotas de".
    put_at(3, TRANSFORM(decl().get(var::QTD_QUOTA), "@z9"));
    put_at(5, "Quotas de");
    put_line(24, money15(num(var::I13_37)));
  } else {
    pair_line(c, "IMPOSTO A RESTITUIR..", num(var::I13_38));
  }
}

void complete_summary() {
  const Columns c{24, 40, 64};
  // Decided once because it governs three places below: the effective rate, the wording and value
  // of the result, and the quotas on the totals line.
  const bool to_pay = num(var::I13_36) > 0;
  // The pitch code is a control character sent as text; it goes out before the first heading
  // because the column positions below are meant for normal pitch.
  put_at(0, std::string(1, kNormalPitch));
  next_line();
  put_line(0, "---- RENDIMENTOS TRIBUTAVEIS ---------- --------  IMPOSTOS DEVIDOS  ----------");
  pair_line(c, "Rec.P.Juridica Titular ", num(var::I13_01), "Base de calculo        ",
            num(var::I13_20));
  pair_line(c, "Rec.P.Jurid. Dependente", num(var::I13_02), "Imposto devido         ",
            num(var::I13_21));
  pair_line(c, "Rec.PF/Exterior Titular", sum().individuals_abroad_holder,
            "Deducoes de Incentivo  ", num(var::I13_22));
  pair_line(c, "Rec.P.F /Ext.Dependente", sum().individuals_abroad_dependants,
            "Imposto devido I       ", num(var::I13_23));
  pair_line(c, "Acumulados do Titular  ", num(var::I13_05), "Imposto devido RRA", num(var::I13_25));
  // This line is put together by hand because its right side holds a percentage at column 70 and
  // not an amount, which pair_line cannot print.
  put_at(0, "Acumulados do Dependente");
  put_at(24, money15(num(var::I13_06)));
  put_at(40, "Aliquota Efetiva        ");
  if (to_pay) put_at(70, TRANSFORM(Value(sum().effective_rate), "@E 99.99%"));
  next_line();
  pair_line(c, "Resul da Atividade Rural", num(var::I13_07));
  pair_line(c, "   TOTAL RENDIMENTO....", num(var::I13_08), "   TOTAL IMP.DEVIDO....",
            num("I13_26"));
  put_line(0, "------ DEDUCOES ----------------------- ---------- IMPOSTO PAGO --------------");
  pair_line(c, "Previd.Oficial/Funpresp", num(var::I13_09), "Imposto Retido Titular ",
            num(var::I13_27));
  pair_line(c, "Contri. Previd. RRA    ", num(var::I13_10), "Imp.Retido Dependente  ",
            num(var::I13_28));
  pair_line(c, "Contr.Prev.Privada/FAPI", num(var::I13_11), "Carne Leao titular     ",
            num(var::I13_29));
  pair_line(c, "Dependentes            ", num(var::I13_12), "Carne Leao dependente  ",
            num(var::I13_30));
  pair_line(c, "Despesas com Instrucao ", num(var::I13_13), "Imposto complementar   ",
            num(var::I13_31));
  pair_line(c, "Despesas medicas       ", num(var::I13_14), "Imposto pg. Exterior   ",
            num(var::I13_32));
  pair_line(c, "Pensao alime. Judicial ", num(var::I13_15), "Imp. Lei 11.033/2004   ",
            num(var::I13_33));
  pair_line(c, "Pensao alim. Escritura ", num(var::I13_16), "Imposto retido RRA     ",
            num(var::I13_34));
  pair_line(c, "Pensao alime. RRA      ", num(var::I13_17), "   TOTAL IMPOSTO PAGO..",
            num(var::I13_35));
  // The last deduction shares its line with the result of the tax, so the same left pair stands in
  // both branches and a change to it must be made twice.
  if (to_pay)
    pair_line(c, "Livro Caixa            ", num(var::I13_18), "   IMPOSTO A PAGAR.....",
              num(var::I13_36));
  else
    pair_line(c, "Livro Caixa            ", num(var::I13_18), "   IMPOSTO A RESTITUIR ",
              num(var::I13_38));
  put_at(0, "   TOTAL...............");
  put_at(24, money15(num(var::I13_19)));
  // The quotas go on the line of the deductions total, which is still open here. "Quotas de" fills
  // columns 55 to 63 and the amount starts right after it at 64.
  if (to_pay) {
    put_at(50, "Em");
    put_at(53, TRANSFORM(decl().get(var::QTD_QUOTA), "@z9"));
    put_at(55, "Quotas de");
    put_at(64, money15(num(var::I13_37)));
  }
  next_line();
}

// A bank line: bank and agency, then a text three columns after what stands before it
// and the account one column after that.
void bank_line(const std::string& kind, std::string_view account_label) {
  put_at(0, "Banco");
  put_at(7, TRANSFORM(decl().get(var::BANCO), "@R ###"));
  put_at(11, "Agencia");
  const std::string agency = TRANSFORM(decl().get("AGENCIA"), "@R #####-#");
  put_at(20, agency);
  // The column after the last text is tracked in col. With the 14 characters of "Conta corrente"
  // at 29, col becomes 43, the label "Conta para credito" starts at 46 and the account at 43 + 3 +
  // 18 + 1 = 65.
  int col = 20 + static_cast<int>(agency.size());
  // Without a kind the account label moves left and follows the agency directly, as it does for
  // the direct debit.
  if (!kind.empty()) {
    put_at(29, kind);
    col = 29 + static_cast<int>(kind.size());
  }
  put_at(col + 3, account_label);
  col += 3 + static_cast<int>(account_label.size()) + 1;
  put_line(col, TRANSFORM(decl().get(var::CONTACO), "@R !!!!!!!!!!!!!-!!"));
}

void bank_block() {
  put_line(0, "INFORMACOES BANCARIAS");
  // With tax to pay the account is the one to be debited, and it is printed just when direct debit
  // was chosen. Otherwise the account is the one for the refund, and its kind is printed too.
  if (num(var::I13_36) > 0) {
    put_at(0, "Debito Automatico:");
    put_line(20, yes("DEBITAUT") ? "SIM" : "NAO");
    if (yes("DEBITAUT")) bank_line("", "Conta para debito");
    return;
  }
  // The blanks after "Conta PIX" bring it to the 14 characters of "Conta corrente", so the account
  // label that follows lands on the same column for both.
  static constexpr const char* kKinds[] = {"Conta corrente", "Conta poupanca", "Conta pagamento",
                                           "Conta PIX     "};
  // The stored kind counts from 1 and the array from 0. A value outside 1 to 4 must not reach the
  // array, so it becomes an empty kind and bank_line leaves it out.
  const int kind = static_cast<int>(num(var::TIPOCONTA));
  bank_line(kind >= 1 && kind <= 4 ? kKinds[kind - 1] : "", "Conta para credito");
}

// Sets the assets and debts at the end of the year before the base year beside those at the end of
// the base year, then the exempt and exclusive income beside the taxes on gains. PAGINA4 prints
// this when the balance sheet is not asked for.
void patrimony_block() {
  const PageState& p = page();
  // The narrower picture keeps a blank between an amount at 25 and the label at 40.
  const Columns c{25, 40, 65, false};
  put_line(0, p.lin_div1);
  put_line(0, "--------------- EVOLUCAO PATRIMONIAL E OUTRAS INFORMACOES -------------------");
  pair_line(c, "Bens   em 31/12/20" + year_before_base(), sum().assets_before,
            "Bens   em 31/12/20" + base_year(), sum().assets_now);
  pair_line(c, "Divida em 31/12/20" + year_before_base(), sum().debts_before,
            "Divida em 31/12/20" + base_year(), sum().debts_now);
  const Columns taxes{25, 40, 64, false};
  pair_line(taxes, "Rendimentos isentos    ", num(var::I13_44), "Imposto pago G. Capital",
            num(var::I13_46));
  pair_line(taxes, "Re.tributacao exclusiva", num("I13_45"), "Imposto pago R.Variavel",
            num(var::I13_47));
  put_pitch_line(1, p.lin_div2);
}

// ---- page 5

// The payment splits the payment count fills; page 5 counts them again from the rows.
constexpr const char* kPaymentSplits[] = {
    "NDOABENS", "NPARTIDO", "NADVOGADO", "NALUGUEL", "NOUTROS", "NAJUSTE",  "NADMINS",  "NCORRETOR",
    "I13_11T",  "I13_13T",  "I13_22T",   "I13_22C",  "I13_22P", "DESPSIMP", "DESPDECLA"};

// Takes a percentage, not a fraction, so callers multiply by 100 first: 12.346 prints as 12.35. A
// zero share leaves the column blank.
std::string share_text(double share) { return TRANSFORM(Value(ROUND(share, 2)), "@Z 999.99"); }

// The columns of the cash check: the values a blank after the labels (43 columns from 5)
// even when a value fills its whole picture, the receipts' share and the expenses' two
// shares a blank after them.
constexpr int kValueColumn = 49;
constexpr int kShareColumn = 65;
// Worked out: the amount fills columns 49 to 63, the first share 65 to 70 and the second 72 to 77.
// Widening a picture means moving the columns after it.
constexpr int kReceiptShareColumn = 72;

// The share is taken of the total in RECEITA, so that total must be computed before the first line
// is printed: 30,000 out of 120,000 prints 25.00. Without a share the column is left empty, for an
// amount shown for information.
void receipt_line(std::string_view label, double value, bool with_share = true) {
  put_at(5, label);
  put_at(kValueColumn, money15(value));
  if (with_share) put_at(kShareColumn, share_text(DIV(value, num("RECEITA")) * 100));
  next_line();
}

// Two shares of the same amount: first of all expenses, then of all receipts. With 30,000 spent,
// DESPESA at 100,000 and RECEITA at 120,000, the line shows 30.00 and 25.00.
void expense_line(std::string_view label, double value) {
  put_at(5, label);
  put_at(kValueColumn, money15(value));
  put_at(kShareColumn, share_text(DIV(value, num("DESPESA")) * 100));
  put_at(kReceiptShareColumn, share_text(DIV(value, num("RECEITA")) * 100));
  next_line();
}

void heading(std::string_view text) { put_line(5, text); }

// Walks the assets until one falls in group 1 or 2. The scan moves the table's current row,
// stopping at the first match or at the end, so a caller must not count on its position
// afterwards. No table counts as no such asset.
bool holds_property_or_vehicle() {
  dbf::Table* assets = decl().copy(table::assets);
  if (!assets) return false;
  for (assets->go_top(); !assets->eof(); assets->skip(1)) {
    // Group and code are joined into one number: group 1 with code 11 gives 111, group 2 with code
    // 1 gives 201. The bounds leave out 100 and 300 themselves.
    const int code = static_cast<int>(VAL(assets->get("GRPO").as_text()) * 100 +
                                      VAL(assets->get("CODB").as_text()));
    if (code > 100 && code < 300) return true;
  }
  return false;
}

// Takes the reserve as a percentage of the receipts, in the same unit as INDALERTA. A reserve
// below the threshold gets its warning and returns, so the advice further down is not reached for
// it.
void reserve_warnings(double reserve) {
  const double alert = num(var::INDALERTA);
  // PAGINA5 stores the balance under SALDO just before the call; calling this earlier would judge
  // the reserve against an older balance.
  const double saldo = num(var::SALDO);
  if (reserve < alert) {
    // Some cash left gives the mild text with the threshold; a zero or negative balance gives the
    // stronger one.
    if (saldo > 0) {
      // The text follows the threshold's six columns, so its last digit stays readable.
      const std::string threshold = TRANSFORM(Value(alert), "@z 999.99");
      put_at(5, "Atencao. O valor esta inferior aos ");
      put_at(40, threshold);
      put_line(40 + static_cast<int>(threshold.size()), "% ,estabelecido.");
    } else {
      put_line(5, "ATENCAO!  ESSA DECLARACAO ESTA COM PROBLEMAS DE CAIXA. VERIFIQUE O MOTIVO");
      put_line(5, "ENTREGA-LA NESSAS CONDICOES PODE CAUSAR-LHE PROBLEMAS FUTUROS.");
    }
    return;
  }
  if (2 * reserve <= alert) return;
  put_at(5, "O valor da reserva de ");
  // The text before it is 22 characters from column 5 and ends at 26; the value fills 27 to 33,
  // and the rest of the sentence follows at 34.
  put_at(27, TRANSFORM(Value(ROUND(reserve, 2)), "9999.99"));
  put_line(34, "% da receita esta alto.");
  // Which advice is printed depends on the two kinds of undeclared spending. With both filled in,
  // cash in hand is suggested; with no upkeep, the hint on upkeep needs a property or vehicle
  // among the assets, and personal spending is suggested as well when it is missing; with upkeep
  // alone, living expenses are suggested.
  const bool upkeep = num("DESPNAO") != 0, personal = num(var::OUTRDES) != 0;
  if (upkeep && personal) {
    put_line(5, "Use dinheiro em poder do contribuinte. Pode precisar nas proximas declaracoes");
  } else if (!upkeep) {
    if (holds_property_or_vehicle())
      put_line(5, "Recomenda-se lancar as despesas para a manutencao do patrimonio.");
    if (!personal) put_line(5, "Recomenda-se lancar despesas nao declaradas nos gastos pessoais.");
  } else {
    put_line(5, "Recomenda-se lancar despesas nao declaradas nos gastos para viver.");
  }
  // Medical expenses above a quarter of the receipts draw this line: with receipts of 100,000,
  // exactly 25,000 does not and 25,001 does.
  if (num(var::I13_14) > 0.25 * num("RECEITA"))
    put_line(5, "Despesas medicas c/ % alto. A Receita pode chamar p/mostrar os recibos.");
}

// ---- usage report

struct UsageState {
  std::string folder;       // the folder whose title stands on the page
  std::string cpf_on_page;  // the taxpayer whose line stands on the page
  // An empty user means that the sessions of all users are reported.
  std::string cpf, name, user;
  // The row about to be printed: usage_report fills these fields and LIN_RELAT prints them, with
  // the start, the end and the time used in row_times.
  std::string row_user, row_times[3];
  Value row_date;
};
// The state lives with the report sheet and not in a local, because the heading, the row printer
// and the report each fetch it for themselves and must see the same values.
UsageState& usage() { return report_sheet().part<UsageState>(); }

// Hours are not wrapped at 24, so long totals keep counting in hours. For 3725 seconds: 3725 /
// 3600 = 1, 3725 / 60 % 60 = 2 and 3725 % 60 = 5, printed as "01:02:05".
std::string elapsed_text(std::int64_t seconds) {
  return STRZERO(static_cast<double>(seconds / 3600), 2) + ":" +
         STRZERO(static_cast<double>(seconds / 60 % 60), 2) + ":" +
         STRZERO(static_cast<double>(seconds % 60), 2);
}

// ---- history

struct HistoryYear {
  std::string year;
  bool complete = false;
  // Outcome code, turned into text by declaration_history: 0 no tax, 1 tax paid, 2 refund,
  // anything else direct debit.
  int result = 0;
  double taxes = 0, taxable = 0, exempt = 0, exclusive = 0, payments = 0, base = 0, allowances = 0;
  // Each row carries the figures of its previous year too, so the evolution of a year needs no
  // other row, and gaps between the years do no harm.
  double assets_before = 0, assets = 0, debts_before = 0, debts = 0, irpf = 0;
  // Growth of the assets less growth of the debts: assets from 100 to 150 and debts from 20 to 30
  // give 50 - 10 = 40. Paying off debts therefore counts as growth.
  double evolution() const { return (assets - assets_before) - (debts - debts_before); }
};

// Years are 15 columns apart: from 5 they start at 5, 20 and 35. An amount takes 14 of them, which
// leaves one blank between years.
int year_col(int first, std::size_t i) { return first + 15 * static_cast<int>(i); }

// A line of the history: the label at column 0, the years' texts at first + 15 per year.
// A label that runs past the first column stands on its own line above the values.
void history_line(std::string_view label, const std::vector<std::string>& texts, int first) {
  put_at(0, label);
  // A label exactly as long as the first column stays on the line: "IRPF " has 5 characters and
  // its texts start at 5, while "Rendimentos tributados" with 22 gets its own line.
  if (static_cast<int>(label.size()) > first) next_line();
  for (std::size_t i = 0; i < texts.size(); ++i) put_at(year_col(first, i), texts[i]);
  next_line();
}

// The caller hands over a function that picks or computes one figure per year, so stored fields
// and sums such as the total income go through the same layout.
template <class F>
void history_amounts(std::string_view label, const std::vector<HistoryYear>& years, F amount) {
  std::vector<std::string> texts;
  for (const HistoryYear& y : years) texts.push_back(money14(amount(y)));
  history_line(label, texts, 5);
}

}  // namespace

void PAGINA3(int /*kind*/) {
  set_asset_heads();
  if (page().qlin == 0) CABEC_PAG(0);
  // Whether a new page began does not matter here: the block follows either way.
  static_cast<void>(PULA_PAG(10));
  RASCBENS(1);
  const int report = int_value(var::QUEIMP);
  // In this case the page ends after the assets: debts, spouse and estate are left out. The sheet
  // is ejected here because end_page at the bottom is not reached, and the line goes back to 0 so
  // that the next page prints its own header.
  if ((report == 1 || report == 2) && int_value(var::QUEPAG) == 8) {
    print_device().eject();
    page().qlin = 0;
    return;
  }
  // Whether a new page began does not matter here: the block follows either way.
  static_cast<void>(PULA_PAG(10));
  RASCDIV(1);
  // Whether a new page began does not matter here: the block follows either way.
  static_cast<void>(PULA_PAG(9));
  spouse_block();
  // Whether a new page began does not matter here: the block follows either way.
  static_cast<void>(PULA_PAG(5));
  // The administrator's data is for an estate whose declaration is not the final one, and an empty
  // CPF means there is no administrator to show.
  if (!yes("DECFINAL") && !ALLTRIM(decl().text(var::CPFINVENT)).empty()) estate_block();
  end_page();
}

void PAGINA4(int /*kind*/) {
  // The header at line 0 starts the new page when anything stands on the current one.
  CABEC_PAG(0);
  if (int_value(var::QUEIMP) == 1) {
    put_line(1, "RESUMO  - " + DTOC(DATE()) + "  " + TIME());
    // The summary below is in normal pitch: its rule is the normal-pitch one, which fits
    // the sheet.
    put_pitch_line(0, page().lin_div1);
  }
  // Without an argument the test is on this declaration's form; spouse_block passes the spouse's
  // form to the same function.
  if (simplified_form())
    simplified_summary();
  else
    complete_summary();
  bank_block();
  // The balance sheet and the patrimony block exclude each other; the flag decides which one
  // closes the page.
  if (flag_value("LIMPBAL"))
    MOSBALAN();
  else
    patrimony_block();
  end_page();
}

// Printing this page also changes the declaration: the splits are cleared and recounted, and
// NEXIGI and SALDO are written back. The recount has to come first, since the lines below read
// their amounts from the declaration and from the summary it refreshes.
void PAGINA5(int /*kind*/) {
  Declaration& d = decl();
  for (const char* name : kPaymentSplits) d.put(name, Value(0.0));
  d.put("JA_CALC", Value(false));
  // The payments by kind, the balance and the summary, counted again over the splits
  // cleared above; what the tax has to tell was told as the declaration was computed.
  static_cast<void>(recompute(Change::payments));
  d.put("NEXIGI", Value(sum().suspended_income));
  CABEC_PAG(0);
  put_line(10, "CALCULO DA MALHA FINA IR PESSOA FISICA 20" + exercise() + "/20" + base_year());

  put_line(5, "      RECEITAS                              SITUACAO ATUAL  % total     ");
  receipt_line("Rendimentos tributaveis ...................", num(var::I13_08));
  receipt_line("Rendimentos Isentos e nao tributados ......", num(var::I13_44));
  receipt_line("Rendimentos Tributacao exclusiva...........", sum().exclusive_with_gains_tax);
  receipt_line("Ganhos na Renda Variavel...................", sum().variable_income_gains);
  receipt_line("Diminuicao Patrimonial ....................", sum().patrimony_decrease);
  receipt_line("Rendimento do conjuge .....................", num("I9_2"));
  receipt_line("Outras Rendas ou Despesas do conjuge ......", num("NREC"));
  receipt_line("Emprestimos................................", num("EMPREST"));
  receipt_line("Emprestimos na atividade Rural.............", num("EMPRUR"));
  receipt_line("Entradas no Ganho de Capital ..............", num("ENTRADGP"));
  // Printed with its sign turned, as a reduction of the receipts: an ISENTNAO of 5,000 shows as
  // -5,000, and its share is negative too.
  receipt_line("Abatimento de Isentos/Tributados G.Capital.", -num("ISENTNAO"));
  receipt_line("Exigibilidade suspensa.....................", sum().suspended_income);
  receipt_line("Outras receitas ...........................", num(var::OUTREC));
  // Any value but "N", a blank one included, puts the amount to be received next year above the
  // total of the receipts; "N" puts it below. Either way it is printed once and without a share.
  const bool gain_summed = txt("SOMAG") != "N";
  if (gain_summed)
    receipt_line("Valor a receber no proximo exercicio .....", num("VALFUTUR"), false);
  put_at(5, "     TOTAL DAS RECEITAS ..................");
  put_at(kValueColumn, money15(num("RECEITA")));
  // The total is 100 percent of itself by definition, but with no receipts the share stays empty.
  if (num("RECEITA") > 0) put_at(kShareColumn, share_text(100));
  next_line();
  if (!gain_summed)
    receipt_line("Valor a receber no proximo exercicio .....", num("VALFUTUR"), false);

  put_pitch_line(0, page().lin_div1);
  put_line(5, "     DESPESAS                              SITUACAO ATUAL  % Desp.  %Rec.");
  // Shared by both branches because taxes of earlier years belong under "Impostos pagos" on either
  // form; nothing is printed when there are none.
  const auto previous_years = [] {
    if (num("IMPOANTER") > 0)
      expense_line("    Ref.anos anteriores pago em 20" + base_year() + ".......",
                   num("IMPOANTER"));
  };
  // The simplified form has its standard deduction in place of the itemized payments, so just one
  // amount stands here before the taxes.
  if (simplified_form()) {
    expense_line("Total do abatimento .......................", num(var::DESPADRAO));
    heading("Impostos pagos");
    previous_years();
  } else {
    heading("Pagamentos Declarados ");
    expense_line("    Contribuicoes previdenciarias.........", sum().social_security);
    expense_line("    Abatimento com Dependentes............", num(var::I13_12));
    expense_line("    Despesas com instrucao................", num(var::I13_13T));
    expense_line("    Despesas medicas e/ou hospitalares.....", num(var::I13_14));
    expense_line("    Pensao alimenticia.....................", sum().alimony);
    expense_line("    Livro Caixa............................", num(var::I13_18));
    expense_line("    Doacoes e incentivos a cultura.........", num(var::I13_22T));
    expense_line("    Doacoes em dinheiro ou bens............", num(var::NDOABENS));
    expense_line("    Doacoes a Partidos/Candidatos Politicos", num(var::NPARTIDO));
    expense_line("    Advogados, Engenheiros etc.............", num(var::NADVOGADO));
    expense_line("    Alugueis e Arrendamentos rurais........", num(var::NALUGUEL));
    expense_line("    Outros ................................", num(var::NOUTROS));
    expense_line("    Valor usado para ajustes no caixa......", num(var::NAJUSTE));
    heading("Impostos pagos");
    previous_years();
    expense_line("    IR Pagos no exterior ..................", num(var::I13_32));
  }
  if (const double v = sum().law_11033_and_rra; v > 0)
    expense_line("    IR Lei 11033/ Ir RRA ..................", v);
  expense_line("    Retido na fonte titular e dependentes..", sum().withheld);
  expense_line("    Carne leao do Titular e Dependentes....", sum().carne_leao);
  expense_line("    Ir Complementar / IR retido RRA .......", sum().complementary_and_rra);
  if (num(var::I13_46) > 0)
    expense_line("    IR Sobre Ganho de Capital...............", num(var::I13_46));
  if (num(var::I13_47) > 0)
    expense_line("    IR Sobre a Renda Variavel...............", num(var::I13_47));
  expense_line("Custo Anterior dos Bens Baixados ..........", num("CUSTOANT"));
  expense_line("Custo no Ano dos Bens Vendidos.............", num("CUSTOANO"));
  expense_line("Aumento do patrimonio......................", sum().patrimony_increase);
  if (num("AMORUR") > 0) expense_line("Amortizacao de dividas na Atividade Rural..", num("AMORUR"));
  if (num("PREJRVA") > 0)
    expense_line("Prejuizo na renda Variavel ................", num("PREJRVA"));
  if (num("PREJVEN1") > 0)
    expense_line("Prejuizo na venda bens de pequeno valor....", num("PREJVEN1"));
  if (num("PREJRUR") > 0)
    expense_line("Prejuizo na atividade Rural................", num("PREJRUR"));
  expense_line("Gastos para manutencao do patrimonio ......", num("DESPNAO"));
  expense_line("Gastos pessoais ...........................", num(var::OUTRDES));
  put_at(5, "     TOTAL DOS GASTOS .....................");
  put_at(kValueColumn, money15(num("DESPESA")));
  if (num("DESPESA") > 0) put_at(kShareColumn, share_text(100));
  // The total's second share sets all spending against all receipts: 90,000 spent out of 120,000
  // prints 75.00.
  put_at(kReceiptShareColumn, share_text(DIV(num("DESPESA"), num("RECEITA")) * 100));
  next_line();

  const double saldo = sum().balance;
  // Stored before reserve_warnings is called, because that function reads the balance from the
  // declaration and receives just the percentage.
  d.put("SALDO", Value(saldo));
  // The reserve as a percentage of the receipts: a balance of 6,000 on receipts of 120,000 gives
  // 5. A deficit gives a negative figure.
  const double reserve = DIV(saldo, num("RECEITA")) * 100;
  // A balance of exactly zero is labelled as a deficit.
  put_at(27, saldo > 0 ? "RESERVA ........." : "DEFICIT .........");
  put_at(kValueColumn, money15(saldo));
  put_line(kReceiptShareColumn, share_text(reserve));
  reserve_warnings(reserve);
  page().qlin = 0;
  print_device().print_at(0, 0, "");
}

// Prints the heading when the page is new, when it is past its last line or when the folder has
// changed; otherwise it returns without printing, so it may be called freely.
void CABEC_RELAT() {
  PageState& p = page();
  UsageState& u = usage();
  if (p.qlin > kUsageLastLine) p.qlin = 0;
  const std::string folder = text_value(var::LOCARQ);
  if (p.qlin != 0 && folder == u.folder) return;
  u.folder = folder;
  // Forgetting the taxpayer makes LIN_RELAT repeat the CPF and name below the new heading.
  u.cpf_on_page.clear();
  put_line(1,
           "Relatorio do acesso as declaracoes " +
               (u.user.empty() ? std::string("feita por todos usuarios") : "feita por " + u.user));
  put_line(1, "Na pasta " + folder);
  put_line(0, p.lin_div1);
}

void LIN_RELAT() {
  UsageState& u = usage();
  if (page().qlin > kUsageLastLine) {
    // Setting the line to 0 is what makes CABEC_RELAT print, even though the folder is the same.
    page().qlin = 0;
    CABEC_RELAT();
  }
  // The taxpayer's line is printed once and then again after each heading, since CABEC_RELAT
  // clears cpf_on_page.
  if (u.cpf_on_page != u.cpf) {
    put_at(1, cpf_text(u.cpf));
    put_line(17, u.name);
    u.cpf_on_page = u.cpf;
  }
  put_at(1, u.row_user);
  put_at(23, date_text(u.row_date));
  put_at(35, u.row_times[0]);
  put_at(45, u.row_times[1]);
  put_line(55, u.row_times[2]);
}

void usage_report() {
  UsageState& u = usage();
  u.cpf = ALLTRIM(decl().text(var::CPF));
  u.name = ALLTRIM(decl().text(var::NOMECONTR));
  // Has to be set before CABEC_RELAT, whose title names the user. The heading is printed before
  // the log is opened, so a log that cannot be opened leaves a page with just the heading.
  u.user = ALLTRIM(text_value("CNOMEUSU"));
  CABEC_RELAT();
  CatalogueTable log(table::usage_log, CatalogueTable::keep_if_open);
  if (!log) return;
  // The log may already be open for someone else, so the order found is kept and put back at the
  // end.
  const int previous_order = log->order();
  static_cast<void>(log->set_order(2));  // CPF
  std::int64_t seconds = 0;
  bool timed = false;
  const bool found = !u.cpf.empty() && log->seek(Value(u.cpf), false);
  // In CPF order a taxpayer's sessions stand together, so the first row with another CPF ends the
  // loop. The step to the next row is in the loop header, which lets "continue" pass over another
  // user's row without getting stuck on it.
  for (; found && !log->eof() && ALLTRIM(log->get("CPF").as_text()) == u.cpf; log->skip(1)) {
    u.row_user = RTRIM(log->get("NOMEAG").as_text());
    // Names are compared without regard to case or outer blanks.
    if (!u.user.empty() && UPPER(ALLTRIM(u.row_user)) != UPPER(u.user)) continue;
    u.row_date = log->get("DATAUSO");
    u.row_times[0] = RTRIM(log->get("INIUSO").as_text());
    u.row_times[1] = RTRIM(log->get("FIMUSO").as_text());
    u.row_times[2] = RTRIM(log->get("TEMUSO").as_text());
    LIN_RELAT();
    // The total adds up the time stored in each printed row, not the difference between start and
    // end. Rows of 00:40:00 and 00:35:00 make 4500 seconds, printed as "01:15:00".
    seconds += HORA_SEG(u.row_times[2]);
    timed = true;
  }
  // The log goes back to the order it was read in when it can; the report is made.
  static_cast<void>(log->set_order(previous_order));
  if (timed && seconds > 0) {
    put_at(0, " Tempo Total ");
    // Column 55 is where LIN_RELAT prints the time of each session, so the total stands right
    // below those times.
    put_line(55, elapsed_text(seconds));
    next_line();
  }
}

void declaration_history() {
  const std::string cpf = ALLTRIM(decl().text(var::CPF));
  std::vector<HistoryYear> years;
  {
    // The inner scope ends the life of the table object once the rows are copied into years; all
    // printing works from that vector.
    CatalogueTable history(table::delivered_declarations);
    // A table that cannot be opened ends the report without a message here, while a taxpayer
    // without rows gets the error box below.
    if (!history) return;
    const bool found = !cpf.empty() && history->seek(Value(cpf), false);
    // Years keep the order in which the table delivers them. The first one is the starting point
    // of the running sums and of the total percentage, so that order affects the figures and not
    // just the layout.
    for (; found && !history->eof() && ALLTRIM(history->get("CPF").as_text()) == cpf;
         history->skip(1)) {
      const dbf::Table& t = *history;
      const auto n = [&](const char* name) { return t.get(name).as_number(); };
      HistoryYear y;
      y.year = ALLTRIM(t.get("ANOBASE").as_text());
      y.complete = ALLTRIM(t.get("COMPLETA").as_text()) == "S";
      y.result = static_cast<int>(n("RESULTAD"));
      y.taxes = n("TOTIMPOS");
      y.taxable = n("TOTRTRIB");
      y.exempt = n("TOTRISEN");
      y.exclusive = n("TOTRTRIE");
      y.payments = n("TOTPAGTO");
      y.base = n("BASECALC");
      y.allowances = n("ABATIMEN");
      y.assets_before = n("BENSANA");
      y.assets = n("BENSBASE");
      y.debts_before = n("DIVANA");
      y.debts = n("DIVBASE");
      y.irpf = n("VALIRPF");
      years.push_back(y);
    }
  }
  if (years.empty()) {
    error_box(cp1252("Cadastro histórico não encontrado!"));
    return;
  }
  const PageState& p = page();
  page().qlin = 1;
  put_line(0, p.lin_div1);
  put_at(1, cpf_text(cpf));
  put_line(17, txt("NOMECONTR"));
  put_line(0, p.lin_div1);
  for (std::size_t i = 0; i < years.size(); ++i) {
    // For the first year "Ano" stands at 11 and the year at 15, for the second at 26 and 30, above
    // that year's amounts.
    put_at(year_col(11, i), "Ano");
    put_at(year_col(15, i), years[i].year);
  }
  next_line();

  put_line(0, " Bens e Direitos.  AA=Ano Anterior AB=Ano Base");
  history_amounts("AA", years, [](const HistoryYear& y) { return y.assets_before; });
  history_amounts("AB", years, [](const HistoryYear& y) { return y.assets; });
  put_line(0, " Dividas e Onus.  AA=Ano Anterior AB=Ano Base");
  history_amounts("AA", years, [](const HistoryYear& y) { return y.debts_before; });
  history_amounts("AB", years, [](const HistoryYear& y) { return y.debts; });
  put_line(0, "Evolucao Patrimonial.");
  history_amounts("Ano", years, [](const HistoryYear& y) { return y.evolution(); });

  // The yearly change of the evolution and the running sums from the first year.
  std::vector<std::string> changes, sums;
  // Each pass compares a year with the next, so both lists have one entry fewer than there are
  // years. Evolutions of 100, 150 and 90 give changes of 50% and -40% and sums of 250 and 340.
  double running = years.front().evolution();
  for (std::size_t i = 0; i + 1 < years.size(); ++i) {
    const double e = years[i].evolution(), next = years[i + 1].evolution();
    changes.push_back(TRANSFORM(Value(ROUND(DIV(next - e, e) * 100, 2)), "@z 99999.99%"));
    running += next;
    sums.push_back(money14(running));
  }
  // The first entry belongs to the second year, whose amounts start at 20. The percentage is 9
  // characters wide, so starting at 25 it ends at column 33, like the 14-character sum that starts
  // at 20.
  history_line("% Por ano", changes, 25);
  history_line("Total", sums, 20);
  const double first = years.front().evolution();
  // Dividing by a negative first year turns the sign; the factor turns it back when the sum has
  // become positive. From -100 to 50: 150 / -100 = -1.5, and times -100 gives a rise of 150%.
  const double factor = running > 0 && first < 0 ? -100 : 100;
  // Puts the total below the last yearly percentage: with three years 25 + 15 * 1 = 40, the column
  // of the second change.
  const int total_col = 25 + 15 * (static_cast<int>(years.size()) - 2);
  put_at(0, "% Total");
  put_at(total_col,
         TRANSFORM(Value(ROUND(DIV(running - first, first) * factor, 2)), "@z 99999.99%"));
  next_line();

  history_amounts("Rendimentos tributados", years, [](const HistoryYear& y) { return y.taxable; });
  // Printed text goes out in code page 850, while the message box above takes Windows code page
  // 1252; accented letters need the conversion that fits where they go.
  history_amounts(cp850("Rendimentos isentos e não tributaveis"), years,
                  [](const HistoryYear& y) { return y.exempt; });
  history_amounts("Rendimentos Tributacao Exclusiva ", years,
                  [](const HistoryYear& y) { return y.exclusive; });
  history_amounts("Total dos Rendimentos", years,
                  [](const HistoryYear& y) { return y.taxable + y.exempt + y.exclusive; });
  history_amounts("Pagamentos efetuados", years, [](const HistoryYear& y) { return y.payments; });
  std::vector<std::string> kinds;
  for (const HistoryYear& y : years) kinds.push_back(y.complete ? "Completa" : "Simples");
  history_line("Tipo da declaracao", kinds, 10);
  history_amounts("Abatimentos", years, [](const HistoryYear& y) { return y.allowances; });
  history_amounts("Base de calculo", years, [](const HistoryYear& y) { return y.base; });
  history_amounts("Impostos pagos", years, [](const HistoryYear& y) { return y.taxes; });
  std::vector<std::string> results;
  for (const HistoryYear& y : years)
    results.push_back(y.result == 0   ? "   Sem Imposto"
                      : y.result == 1 ? "     Irpf Pago"
                      : y.result == 2 ? "   Restituicao"
                                      : " Deb. Automat.");
  history_line("IRPF ", results, 5);
  // The amount of the IRPF line above, which already says whether it was paid or refunded, so the
  // sign is dropped. The empty label keeps it directly under that text.
  history_amounts("", years, [](const HistoryYear& y) { return std::fabs(y.irpf); });
  put_line(0, p.lin_div1);
  next_line();
}

}  // namespace kv
