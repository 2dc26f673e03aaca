// The slip of a DARF (see slip.h).
#include "darf/slip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "print/device.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/docnum.h"
#include "tax/due.h"
#include "tax/values.h"
#include "toolkit/datetime.h"
#include "toolkit/messages.h"
#include "toolkit/transliteration.h"

namespace kv::darf {
namespace {

// Fifteen characters wide, with zero shown as blanks. Text lines that end in an amount therefore
// give their label 20 characters, so that label and amount fill the 35-column box: "Imposto
// devido... R$" is 20, plus 15.
constexpr std::string_view kAmount = "@EZ 9999,999,999.99";

std::string money(double v) { return TRANSFORM(Value(v), kAmount); }
// The last two digits of n, zero-filled: 2024 gives "24" and 3 gives "03". Adding 100 before the
// second remainder keeps a negative n from yielding characters outside 0-9.
std::string two(int n) {
  n = ((n % 100) + 100) % 100;
  return std::string(1, char('0' + n / 10)) + char('0' + n % 10);
}
// The width is picked by the caller so that label, month and "/20yy" make 35 characters: a
// 21-character label takes 9, a 22-character one 8, a 23-character one 7.
std::string month_name(int m, std::size_t width) { return TRAZ_MES(m).substr(0, width); }
// An empty date becomes ten blanks, the width of dd/mm/yyyy, so the field keeps its size.
std::string date_of(Date d) { return d.empty() ? std::string(10, ' ') : DTOC(d); }
std::string fit(std::string_view text, std::size_t width) {
  return PADR(std::string(text), int(width));
}

// The payer number as printed: a CNPJ of 14 digits as a CNPJ, anything else as a CPF.
std::string payer_text(std::string_view payer) {
  const std::string digits = digits_of(payer);
  if (digits.size() == 14) return TRANSFORM(Value(digits), "@r 99.999.999/9999-99");
  return TRANSFORM(Value(digits), "@r 999.999.999-99");
}
std::string phone_text(std::string_view phone) {
  const std::string digits = digits_of(phone);
  if (digits.empty()) return std::string(10, ' ');  // no telephone: no mask either
  return TRANSFORM(Value(digits), "@R 99999-9999");
}

// One print line composed from pieces at columns, written at once, so a frame piece
// placed over the end of a text replaces its last character instead of overprinting.
class Line {
 public:
  // Later pieces overwrite earlier ones column by column, so the order of the calls matters: a
  // frame piece has to be added after the text it may cut. A piece beyond the current end first
  // extends the line with blanks.
  Line& at(int col, std::string_view text) {
    if (text_.size() < std::size_t(col) + text.size())
      text_.resize(std::size_t(col) + text.size(), ' ');
    text_.replace(std::size_t(col), text.size(), text);
    return *this;
  }
  // Leading blanks are not sent: printing starts at the first visible character's column. A line
  // of blanks only sends its last blank, which still puts the output at the line's full width.
  void print(int row) const {
    std::size_t first = text_.find_first_not_of(' ');
    if (first == std::string::npos) first = text_.empty() ? 0 : text_.size() - 1;
    print_device().print_at(row, int(first), std::string_view(text_).substr(first));
  }

 private:
  std::string text_;
};

// The frame is 79 characters printed from column 1, so its verticals fall on columns 1, 37, 60 and
// 79. The columns used in plain_sheet_copy depend on these widths and must change together with
// them.
const std::string kBorder =
    "+" + std::string(35, '-') + "+" + std::string(22, '-') + "+" + std::string(18, '-') + "+";
// The right-hand part of the border, 43 characters from column 37 to 79. It closes a field on the
// right while the left box runs on.
const std::string kHalf = "+" + std::string(22, '-') + "+" + std::string(18, '-') + "+";
const std::string kEmptyFramed = "|" + std::string(35, ' ') + "|" + std::string(41, ' ') + "|";
std::string framed(std::string_view left) {
  return "|" + fit(left, 35) + "|" + std::string(41, ' ') + "|";
}

// The validity of the plain sheet: "ate" the due date (the first quota's for quotas paid
// together) while it is ahead; "ate" the last business day of the payment month when
// late with the whole 20 % fine; else "dia" the payment date.
std::pair<std::string, Date> validity_of(const Slip& s, Date validity) {
  // Strictly later: a slip paid on the due date itself does not pass here and, having no fine,
  // ends as "dia" with the payment date.
  if (!s.due.empty() && s.due > validity)
    return {"ate", s.kind == quota && s.together && !s.first_due.empty() ? s.first_due : s.due};
  // 20 % of the principal rounded to cents: 1234.56 * 20 = 24691.2, rounded to 24691, gives
  // 246.91. The comparison below allows half a cent, since both sides are floating point, and the
  // test for a fine above 0 keeps an unfined slip out.
  const double maximum = std::round(s.principal * 20.0) / 100.0;
  if (s.fine > 0 && std::fabs(s.fine - maximum) < 0.005)
    return {"ate", due::ULT_DIA(MONTH(validity), YEAR(validity), 1)};
  return {"dia", validity};
}

// Draws one framed form and leaves in place.next_line the row from which an even copy is placed.
// Rows are counted from L, the top border; the text lines go in the left box in the order 4, 0, 1,
// 2, 3, with the fifth text (the description) first.
void plain_sheet_copy(const Slip& s, Date validity, int copy, SlipPlace& place) {
  PrintDevice& dev = print_device();
  int L = 0;
  if (copy % 2 == 1) {
    dev.print_at(0, 0, "");
    L = 4;
  } else {
    L = place.next_line + 3;
  }
  const bool interest = s.shows_interest();
  const std::string payer = payer_text(s.payer);
  Line().at(1, kBorder).print(L);
  Line()
      .at(1, "|    MINISTERIO DA FAZENDA          |02-Periodo de apuracao|")
      .at(66, date_of(s.period))
      .at(79, "|")
      .print(L + 1);
  Line().at(1, "|    Secretaria da Receita Federal  +").at(37, kHalf).print(L + 2);
  // A CNPJ with its mask is 18 characters and fills columns 61 to 78 exactly, up to the right
  // edge.
  Line()
      .at(1, "|Doc. Arrecada. de Receitas Federais|03-Numero do CPF/CNPJ |")
      .at(61, payer)
      .at(79, "|")
      .print(L + 3);
  Line().at(1, "|           D  A  R  F              +").at(37, kHalf).print(L + 4);
  Line()
      .at(1, "|" + std::string(35, ' ') + "|04-Codigo da receita  |")
      .at(66, s.code)
      .at(79, "|")
      .print(L + 5);
  Line().at(1, kBorder).print(L + 6);
  // The reference picture has 16 places, the length PREENCHE builds for donations: 14 digits of
  // the CNPJ and 2 check digits.
  Line()
      .at(1, "|01-Nome / Telefone                 |05-Nro de referencia  |")
      .at(62, TRANSFORM(Value(s.reference), "9999999999999999"))
      .at(79, "|")
      .print(L + 7);
  Line().at(1, "|" + fit(cp850(s.name), 35)).at(37, kHalf).print(L + 8);
  Line()
      .at(1, "|")
      .at(2, phone_text(s.phone))
      .at(37, "|06-Data de Vencimento |")
      .at(66, date_of(s.due))
      .at(79, "|")
      .print(L + 9);
  Line().at(1, "|" + fit(s.lines[4], 35)).at(37, kHalf).print(L + 10);
  // An amount's 15 characters from column 64 end at 78, just inside the frame.
  Line()
      .at(1, "|" + fit(s.lines[0], 35))
      .at(37, "|07-Valor do principal |")
      .at(64, money(s.principal))
      .at(79, "|")
      .print(L + 11);
  Line().at(1, kBorder).print(L + 12);
  Line()
      .at(1, "|" + std::string(35, ' ') + "|08-Valor da Multa     |")
      .at(64, money(s.fine))
      .at(79, "|")
      .print(L + 13);
  Line().at(1, "|" + fit(s.lines[1], 35)).at(37, kHalf).print(L + 14);
  // When the slip does not show interest, the interest and total boxes stay empty to be filled by
  // hand, while the fine above is printed regardless (a zero fine comes out blank through
  // kAmount).
  Line line15;
  line15.at(1, "|" + fit(s.lines[2], 35)).at(37, "|09-Valor dos juros    |");
  if (interest) line15.at(64, money(s.interest));
  line15.at(79, "|").print(L + 15);
  Line().at(1, "|").at(37, kHalf).print(L + 16);
  Line line17;
  line17.at(1, "|" + fit(s.lines[3], 35)).at(37, "|10-Valor Total        |");
  if (interest) line17.at(64, money(s.total));
  line17.at(79, "|").print(L + 17);
  Line().at(1, "|" + std::string(35, ' ')).at(37, kHalf).print(L + 18);
  // The word has three letters in both outcomes, so it takes columns 22 to 24 and the date 26 to
  // 35, clear of the frame at 37.
  const auto [word, date] = validity_of(s, validity);
  Line()
      .at(1, "|Valido p/ pagamento ")
      .at(22, word)
      .at(26, date_of(date))
      .at(37, "|11-Autenticacao bancaria" + std::string(17, ' ') + "|")
      .print(L + 19);
  // The rows from here on are counted with row because the notes differ in height: two lines for a
  // total under 10, three otherwise. A small slip thus ends one line higher, with next_line at 29
  // instead of 30 for a first copy.
  int row = L + 20;
  if (s.total < 10) {
    Line().at(1, framed("VALOR INFERIOR R$ 10,00 - NAO PAGAR")).print(row++);
    Line().at(1, framed("SOME C/OUTROS DARFS DO MESMO CODIGO")).print(row++);
  } else {
    Line().at(1, kEmptyFramed).print(row++);
    // A later quota paid on its own, with no interest computed, tells the payer to add the SELIC
    // correction. Quota 1 and quotas paid together get blank lines instead, so the frame keeps its
    // height.
    if (s.kind == quota && s.number > 1 && !s.together && s.interest == 0) {
      Line().at(1, framed("DESDE QUE COLOQUE NO VALOR DOS")).print(row++);
      Line().at(1, framed("JUROS A CORRECAO DA SELIC")).print(row++);
    } else {
      Line().at(1, kEmptyFramed).print(row++);
      Line().at(1, kEmptyFramed).print(row++);
    }
  }
  Line().at(1, framed("Modelo Aprovado pela IN/SRF 81/96")).print(row++);
  Line().at(1, "+" + std::string(35, '-') + "+" + std::string(41, '-') + "+").print(row);
  row += 2;
  dev.print_at(row, 0, " ");
  place.next_line = row;
}

// The values only, for a form already in the printer; the pauses let the paper be
// adjusted.
void values_copy(const Slip& s, const LayoutOptions& options) {
  PrintDevice& dev = print_device();
  // The next copy begins where the last one ended, on a line of its own.
  int row = dev.col() > 0 ? dev.row() + 1 : dev.row();
  const bool interest = s.shows_interest();
  dev.print_at(row, 0, std::string(1, kNormalPitch));
  dev.print_at(row, 1, "");
  dev.print_at(row, 65, date_of(s.period));
  ++row;
  // Sets the row before the pause: AJUS_FIN prints its blank on the device's current row, not on a
  // row passed to it. The same pair comes before the code, the name and the principal, which makes
  // four pauses a copy.
  dev.print_at(row, 0, "");
  AJUS_FIN(options);
  row += 1;
  dev.print_at(row, 61, payer_text(s.payer));
  row += 1;
  row += 1;
  dev.print_at(row, 0, "");
  AJUS_FIN(options);
  dev.print_at(row, 66, s.code);
  row += 3;
  dev.print_at(row, 0, "");
  AJUS_FIN(options);
  dev.print_at(row, 1, fit(cp850(s.name), 35));
  row += 1;
  dev.print_at(row, 1, phone_text(s.phone));
  dev.print_at(row, 65, date_of(s.due));
  row += 1;
  dev.print_at(row, 0, "");
  AJUS_FIN(options);
  row += 1;
  dev.print_at(row, 63, money(s.principal));
  row += 2;
  dev.print_at(row, 1, fit(s.lines[4], 35));
  // Here the fine too is held back when interest is not shown, unlike on the plain sheet.
  if (interest) dev.print_at(row, 63, money(s.fine));
  row += 2;
  if (interest) dev.print_at(row, 63, money(s.interest));
  row += 2;
  if (interest) dev.print_at(row, 63, money(s.total));
  row += 1;
  if (s.total < 10) {
    row += 2;
    dev.print_at(row, 40, "VALOR INFERIOR A R$ 10,00 - NAO PAGAR");
    row += 1;
    dev.print_at(row, 40, " SOME C/OUTROS DARFS DO MESMO CODIGO ");
    row += 3;
  } else {
    row += 7;
  }
  dev.print_at(row, 0, " ");
}

// The pre-printed form, moved down by the office's offset.
void pre_printed_copy(const Slip& s, int copy, const LayoutOptions& options, SlipPlace& place) {
  PrintDevice& dev = print_device();
  // The offset is added for odd copies only; even ones start from next_line, which already
  // contains it. With offset 3 a carnê-leão copy 1 starts at row 13 and ends at 33, so copy 2
  // starts at 42. A negative offset counts as 0.
  int row = copy % 2 == 1 ? std::max(0, options.offset) + 10 : place.next_line + 9;
  dev.print_at(row, 0, std::string(1, kNormalPitch));
  dev.print_at(row, 1, "");
  dev.print_at(row, 66, date_of(s.period));
  row += 2;
  dev.print_at(row, 61, payer_text(s.payer));
  row += 3;
  dev.print_at(row, 66, s.code);
  row += 2;
  dev.print_at(row, 61, TRANSFORM(Value(s.reference), "9999999999999999"));
  row += 1;
  dev.print_at(row, 15, phone_text(s.phone));
  row += 1;
  dev.print_at(row, 3, fit(cp850(s.name), 35));
  row += 1;
  // Of the five text lines this layout prints only the fifth, the description; the calculation
  // texts have no place on it.
  dev.print_at(row, 3, fit(s.lines[4], 35));
  dev.print_at(row, 66, date_of(s.due));
  row += 2;
  dev.print_at(row, 61, money(s.principal));
  if (s.kind == quota) {
    if (s.shows_interest()) {
      row += 2;
      dev.print_at(row, 61, money(s.fine));
      row += 3;
      dev.print_at(row, 61, money(s.interest));
      row += 2;
      dev.print_at(row, 61, money(s.total));
    } else {
      row += 4;
    }
  } else {
    row += 2;
    dev.print_at(row, 61, money(s.fine));
    row += 2;
    dev.print_at(row, 61, money(s.interest));
    row += 2;
    dev.print_at(row, 61, money(s.total));
  }
  row += 2;
  dev.print_at(row, 0, " ");
  place.next_line = row;
}

}  // namespace

// The tests run in order, national, state, then municipal as the fallback, so a name with none of
// the words counts as municipal. The words are sought in the capitals copy, but state and city are
// cut from the name as given and keep its case.
FundKind fund_kind(std::string_view beneficiary, bool elderly_fund) {
  const std::string name(beneficiary);
  // The words are looked for in any case: a name typed in capitals is the same fund.
  const std::string upper = UPPER(name);
  if (upper.find("NACIONAL") != std::string::npos) return {"Fundo Nacional", ""};
  // The first " - " decides. In "FUNDO ESTADUAL DA CRIANCA - MG" the two characters after it give
  // "MG"; without one the state stays empty, and so does a municipal fund's city.
  const std::size_t dash = name.find(" - ");
  const std::string state = dash == std::string::npos ? std::string() : name.substr(dash + 3, 2);
  if (upper.find("ESTADUAL") != std::string::npos) return {"Fundo Estadual - " + state, ""};
  // The city: the name from character 4 (children's fund) or 7 (elderly fund) on, as many
  // characters as the position of the " - " plus 3.
  const std::size_t from = elderly_fund ? 6 : 3;
  std::string city;
  if (dash != std::string::npos && from < name.size())
    city = TRIM(CONVCAR(name.substr(from, dash + 1 + 3)));
  return {"Fundo Municipal", city};
}

// Only texts are made here: the amounts (principal, tax_due, tax_paid, income) must already be in
// the job, and n must be the quota, month or donation they belong to.
void PREENCHE(Job& j, int n) {
  if (j.kind == free_form) return;
  const int base = base_year();
  const std::string yy = two(base);
  // Starts from fresh lines and replaces all five at the end, so nothing from a previous quota or
  // month survives in a job that is filled repeatedly.
  std::array<std::string, 5> lines{std::string(35, ' '), std::string(35, ' '), std::string(35, ' '),
                                   std::string(35, ' '), std::string()};
  // Chooses the wording: with something already paid the slip covers a difference, and principal
  // is printed as that difference without being recomputed. With 500 due and 120 paid, principal
  // is expected to arrive as 380.
  const bool paid_some = j.tax_paid > 0;
  // Cleared for every kind that gets here; only a donation sets it again.
  j.reference.clear();
  switch (j.kind) {
    case quota: {
      j.code = "0211";
      j.period = make_date(base, 12, 31);
      lines[1] = "Imposto devido... R$" + money(j.principal);
      if (j.principal < 10) {
        lines[2] = "VALOR INFERIOR R$ 10,00 - NAO PAGAR";
        lines[3] = "SOME C/OUTROS DARFS DO MESMO CODIGO";
      }
      const int quotas = static_cast<int>(tax::num(var::QTD_QUOTA));
      // The declaration is named by the year after the base year: base 2023 gives "IRPF/2024".
      lines[4] = "Pagto. da quota " + std::to_string(n) + " de " + std::to_string(quotas) +
                 " do IRPF/20" + two(base + 1);
      break;
    }
    case carne_leao:
      j.code = "0190";
      j.period = due::MES_ANTER(n, base);
      if (!paid_some) {
        lines[0] = "Rendimentos... R$ " + money(j.income);
        lines[1] = "Livro Caixa... R$ " + money(j.book);
        lines[2] = "Deducoes...... R$ " + money(j.deductions);
        lines[3] = "Imposto....... R$ " + money(j.principal);
        lines[4] = "Carne Leao do mes de " + month_name(n, 9) + "/20" + yy;
      } else {
        lines[0] = std::string();
        lines[1] = "Valor Devido.. R$ " + money(j.tax_due);
        lines[2] = "V. Recolhido.. R$ " + money(j.tax_paid);
        lines[3] = "Diferenca..... R$ " + money(j.principal);
        lines[4] = "Diferenca no C.Leao de " + month_name(n, 7) + "/20" + yy;
      }
      break;
    // The period is not set here, so it must be filled beforehand; it also supplies the year of
    // the text. With base 2023, a period in 2024 prints "/2024", while one in 2023 or earlier
    // prints the base year.
    case capital_gain: {
      j.code = j.gain_abroad ? "8523" : "4600";
      const std::string year = YEAR(j.period) > base ? two(YEAR(j.period)) : yy;
      if (!paid_some) {
        lines[0] = j.gain_kind == 1 ? "Ganho em Imovel"
                   : j.gain_kind == 2
                       ? (j.gain_abroad ? "Ganho em Movel no Exterior" : "Ganho em Movel no Brasil")
                       : "Ganho em Participacao Societaria";
        lines[1] = "Base de calculo R$" + money(j.income);
        lines[2] = "Imposto.........R$" + money(j.principal);
        lines[4] = "GCAP nro " + two(j.gain_number) + " em " + month_name(n, 9) + "/20" + year;
      } else {
        lines[0] = "Base de calculo R$" + money(j.income);
        lines[1] = "Imposto.........R$" + money(j.tax_due);
        lines[2] = "V. Recolhido....R$" + money(j.tax_paid);
        lines[3] = "Diferenca ......R$" + money(j.principal);
        lines[4] = "Pago menor G. Capital " + month_name(n, 8) + "/20" + year;
      }
      break;
    }
    case variable:
    case fund:
      j.code = "6015";
      j.period = due::MES_ANTER(n, base);
      if (!paid_some) {
        lines[1] = "Base de calculo R$" + money(j.income);
        lines[2] = "Imposto.........R$" + money(j.principal);
        lines[4] = (j.kind == variable ? "Ganho em R. variavel " : "Ganho em Fundo Inves.") +
                   month_name(n, 9) + "/20" + yy;
      } else {
        lines[0] = "Base de calculo R$" + money(j.income);
        lines[1] = "Imposto.........R$" + money(j.tax_due);
        lines[2] = "V. Recolhido....R$" + money(j.tax_paid);
        lines[3] = "Diferenca ......R$" + money(j.principal);
        lines[4] = (j.kind == variable ? "Pago menor R.Variavel " : "Pago menor Fundo Inves") +
                   month_name(n, 8) + "/20" + yy;
      }
      break;
    case filing_fine: {
      j.code = "5320";
      j.period = make_date(base, 12, 31);
      const int months = j.filing.months;
      // The upper limit is 20 % of the tax due: 1000 gives 200,00.
      lines[0] = "Multa maxima atraso " + money(tax::cut(j.tax_due * 0.2));
      lines[1] = "Multa minima atraso          165,74";
      // "mes" gets two blanks to match the length of "meses", so the amount stays in the same
      // columns. This amount is the fine before the limits: two months may show 20,00 here while
      // the line below shows the 165,74 charged.
      lines[2] = two(months) + " mes" + (months == 1 ? "  " : "es") +
                 " de atraso= " + money(j.filing.before_limits);
      lines[3] = "Valor da multa......" + money(j.principal);
      lines[4] = "Multa pelo atraso na entrega       ";
      break;
    }
    case eca:
    case elderly: {
      j.code = j.kind == eca ? "3351" : "9090";
      j.period = make_date(base, 12, 31);
      lines[0] =
          j.kind == eca ? "Doacao Fundo Direito da Crianca" : "Doacao Fundos Conselho do Idoso";
      // n counts from 1. Outside the list the code and general texts are still set, but the
      // reference stays empty and the fund lines blank.
      if (n >= 1 && std::size_t(n) <= j.donations.size()) {
        const Donation& d = j.donations[std::size_t(n - 1)];
        j.reference = digits_of(d.cnpj) + DVFUNDO(d.cnpj);
        const FundKind fk = fund_kind(d.name, j.kind == elderly);
        lines[1] = fit(fk.kind, 35);
        lines[2] = fit(fk.city, 35);
      }
      lines[4] = "Declaracao Ajuste Anual";
      break;
    }
    // Leaves the period as it was; slip_refusal accepts an empty one for this kind alone.
    case foreign_cash:
      j.code = "8960";
      lines[0] = "Ganho capital moeda especie";
      lines[4] = "Declaracao Ajuste Anual";
      break;
    default: break;
  }
  j.lines = lines;
}

void AJUS_FIN(const LayoutOptions& options) {
  // Without a pause function it returns before touching FEZ_TES.
  if (text_value("FEZ_TES") != "S" || !options.pause) return;
  PrintDevice& dev = print_device();
  dev.print_at(dev.row(), 0, " ");
  // The answer is kept outside the slip, so a "no" also silences the remaining pauses of this copy
  // and those of later copies, until FEZ_TES is set to "S" again.
  put_value("FEZ_TES", Value(options.pause() ? "S" : "N"));
}

void IMPRDARF(const Slip& s, Date validity, int copy, const LayoutOptions& options,
              SlipPlace& place) {
  // Leaves place untouched as well, so a skipped slip takes no room on the sheet.
  if (s.principal == 0) return;
  switch (options.sheet) {
    case web_form: values_copy(s, options); break;
    case pre_printed: pre_printed_copy(s, copy, options, place); break;
    // An unknown sheet number falls back to the plain sheet, the one layout that uses validity.
    default: plain_sheet_copy(s, validity, copy, place); break;
  }
}

// The checks run in order and the first failure gives the notice, so a slip with several faults
// reports one.
std::optional<Notice> slip_refusal(const Slip& s) {
  auto refuse = [](std::string line) { return Notice{.lines = {std::move(line)}, .error = true}; };
  if (s.due.empty()) return refuse("DARF sem data de vencimento válida: nada foi impresso.");
  if (s.payment.empty()) return refuse("DARF sem data de pagamento válida: nada foi impresso.");
  if (s.period.empty() && s.kind != foreign_cash)
    return refuse("DARF sem período de apuração válido: nada foi impresso.");
  // The total is checked too, since fine and interest can carry it past the field when the
  // principal still fits. Writing !(v > 0) also catches negative values and NaN, which get the
  // zero message. 1e10 is the first amount needing eleven integer digits, one more than kAmount
  // has.
  for (double v : {s.principal, s.total})
    if (!(v > 0) || v >= 1e10)
      return refuse(
          v > 0 ? "Valor acima do que o DARF comporta (9.999.999.999,99): nada foi impresso."
                : "DARF com valor zero: nada foi impresso.");
  return std::nullopt;
}

WebPrepared web_slip_of(const Slip& s, const WebFacts& facts) {
  WebPrepared out;
  // Only the first four characters count, so a code with anything after them is still recognised.
  const std::string code4 = s.code.substr(0, 4);
  if (code4 == "3351" || code4 == "9090") {
    out.refusal = "O código para doação para o ECA ou IDOSO somente no IRPF";
    return out;
  }
  auto dmy = [](Date d) { return d.empty() ? std::string() : DTOC(d); };
  // Amounts go without thousands separators and with a decimal comma: 1234567.8 becomes
  // "1234567,80". Unlike money(), zero is written out as "0,00".
  auto amount = [](double v) {
    std::string t = STR(tax::cut(v), 15, 2);
    t = ALLTRIM(t);
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
  };
  WebSlip w;
  const std::string payer = digits_of(s.payer);
  // Only an 11-digit payer is used as the CPF; a CNPJ or an incomplete number gives way to the
  // holder's.
  w.cpf = TRANSFORM(Value(payer.size() == 11 ? payer : digits_of(facts.holder_cpf)),
                    "@R 999.999.999-99");
  w.birth_date = dmy(facts.birth);
  w.observation = TRIM(s.lines[4]);
  std::string code = code4;
  // The final estate is tested before the kind of gain, so it wins: a property gain of an estate
  // goes as "4600 - 05", not "- 02".
  if (code4 == "4600") {
    if (facts.final_estate)
      code += " - 05";
    else if (s.gain_kind == 1)
      code += " - 02";
    else if (s.gain_kind == 2)
      code += " - 03";
    else
      code += " - 04";
  } else if (code4 == "8523") {
    code += " - 01";
  } else if (code4 == "0211") {
    // Departure takes precedence when both flags are set. Codes not handled in this chain go to
    // the page as the bare four digits.
    code += facts.departure ? " - 03" : facts.final_estate ? " - 02" : " - 01";
  }
  w.code = code;
  w.due_date = dmy(s.due);
  w.principal = amount(s.principal);
  w.fine = amount(s.fine);
  w.interest = amount(s.interest);
  w.period = s.period.empty() ? std::string()
                              : two(MONTH(s.period)) + "/" + std::to_string(YEAR(s.period));
  w.reference = ALLTRIM(s.reference);
  w.consolidation_date = dmy(facts.consolidation);
  // 0 stands for a slip that is not a quota.
  w.quota = s.kind == quota ? s.number : 0;
  w.single_quota_paid = s.kind == quota && facts.quotas == 1 && facts.first_quota_paid;
  w.sale_date = dmy(s.period);
  out.slip = w;
  return out;
}

}  // namespace kv::darf
