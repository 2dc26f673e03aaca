// The consistency checker: the recorder over a findings table, the removal of old
// findings, the checks of each step (calculations, income, dependants, assets, debts,
// balance and bank, payments, capital gains, identification, rural activity) and the
// verdict of a run.
#include "tax/checker.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "rt/date.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/tables.h"
#include "tax/brackets.h"
#include "tax/calc.h"
#include "tax/values.h"
#include "workspace/yearconst.h"

namespace kv::tax {
namespace {

// Named arguments for MARCAERRO's count parameter. A counted finding also raises the counter of
// its grade, which steers the verdict. An uncounted one is listed and marks the run as having
// findings, but leaves the grade counters alone.
constexpr bool counted = true, uncounted = false;

// STR right-aligns the number in the given width, so the padding has to go before the text joins a
// sentence: 1234.5 with width 12 and 2 decimals gives "1234.50".
std::string trimmed_str(double value, int width, int decimals) {
  return ALLTRIM(STR(value, width, decimals));
}

// The record number goes into a finding's Place, so that the list can lead back to the row that
// caused it.
int record_of(const CopyRow& row) { return static_cast<int>(row.table().recno()); }

bool in(int value, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// The base year of the declaration (the previous year's two digits, as a year).
int base_year() {
  const std::string previous = txt("CANOANTER");
  // The variable holds two digits, so "24" gives 2024. An empty one falls back to 2023. Ages of
  // the holder and the dependants are reckoned from this year.
  return previous.empty() ? 2023 : 2000 + static_cast<int>(VAL(previous));
}

// ---- calculations

void check_calculations(Recorder& r) {
  const Date today = DATE();
  const Date deadline = date(var::DDIAENTRA);
  // The two donation hints apply to the complete form, up to and including the deadline day. An
  // empty deadline counts as not yet passed. A limit of zero or less gives no hint.
  if (complete_form() && (deadline.empty() || today <= deadline)) {
    const double children = LIMDOA(1);
    if (children > 0)
      r.MARCAERRO(99,
                  "Pode-se fazer doacao direta para o ECA ate R$ " + trimmed_str(children, 12, 2),
                  uncounted, {4, 1, 44, 0});
    const double elderly = LIMDOA(2);
    if (elderly > 0)
      r.MARCAERRO(99,
                  "Pode-se fazer doacao direta para o Idoso ate R$ " + trimmed_str(elderly, 12, 2),
                  uncounted, {4, 1, 44, 0});
  }
  // Each negative line gives its own finding, so the same code can appear several times in the
  // list. The same holds for the I3_ lines below.
  for (int k = 1; k <= 10; ++k)
    if (num(family_name("I4_", k)) < 0) r.MARCAERRO(1, "", uncounted, {});
  for (int k = 1; k <= 24; ++k)
    if (num(family_name("I3_", k)) < 0) r.MARCAERRO(2, "", uncounted, {});

  // The carnê-leão months of the holder and the dependants, summed per month.
  std::array<double, 13> work{}, abroad{};
  each_row(table::carne_leao_months, [&](const CopyRow& row) {
    // Both arrays have 13 slots so that the month number is the index; slot 0 stays unused.
    for (int m = 1; m <= 12; ++m) {
      work[m] += row.num(family_name("I2_1", m));
      abroad[m] += row.num(family_name("I2_2", m));
    }
  });
  if (final_estate()) {
    // An empty deed date counts every month as after the deed.
    const Date deed = date(var::DATALAVRA);
    const int deed_month = MONTH(deed);
    // MONTH of an empty date is 0, which makes the loop start in January. A deed in May (5) makes
    // it start in June. The break leaves one finding, however many later months are filled.
    for (int m = deed_month + 1; m <= 12; ++m)
      if (work[m] != 0 || abroad[m] != 0) {
        r.MARCAERRO(91, "", counted, {2, 21, deed_month, 0});
        break;
      }
  }
  // Looks for a month far above the year's average. It takes the year total from the caller
  // instead of adding up the months, and reports the first such month, with one finding per call.
  auto peaks = [&](const std::array<double, 13>& months, double year_total, int code, int column) {
    int filled = 0;
    for (int m = 1; m <= 12; ++m) filled += months[m] != 0;
    // With three filled months the limit below would equal the whole year total, and with fewer it
    // would exceed it, so the test starts to mean something at four.
    if (filled <= 3) return;
    // Three times the average of the filled months. A total of 12000 over 4 months averages 3000
    // and gives a limit of 9000, so a month of 9500 is reported and one of exactly 9000 is not.
    const double limit = 3 * year_total / filled;
    for (int m = 1; m <= 12; ++m)
      if (months[m] > limit) {
        r.MARCAERRO(code, "", counted, {2, 1, 21, column});
        return;
      }
  };
  peaks(work, num("I13_03") + num("I13_04"), 10, 2);
  peaks(abroad, num(var::I13_18), 11, 3);
  if (num("TOTTRABT") + num("TOTTRABD") + num(var::I13_01) + num(var::I13_02) < num(var::I13_18))
    r.MARCAERRO(73, "", counted, {2, 1, 21, 2});

  const Place estate{5, 1, 57, 1};
  if (is(var::INDSOBRE, "N")) {
    if (!txt(var::CPFINVENT).empty() && txt(var::NOMINVENT).empty())
      r.MARCAERRO(28, "", counted, estate);
  } else if ((!txt(var::CPFINVENT).empty() || !txt("CPFINVENT2").empty()) &&
             (txt(var::NOMINVENT).empty() || txt("NOMINVENT2").empty())) {
    r.MARCAERRO(28, "", counted, estate);
  }
  if (final_estate()) {
    if (is("MEEIRO", "S") && txt(var::CPFCONJU).empty())
      r.MARCAERRO(83, " o CPF do meeeiro na tela F6", counted, estate);
    // Tells whether the data of one estate sharing has gaps. The argument is appended to the field
    // names, so "" reads the first set and "2" the second, as in DATAPARTI and DATAPARTI2. A
    // judicial sharing needs the court's data, another one the notary's deed; the two lists share
    // only UFPROCES.
    auto sharing_incomplete = [](const std::string& end) {
      // Asks the declaration for the value itself instead of its text, so EMPTY can judge dates,
      // numbers and text alike. With no open declaration the field counts as empty.
      auto empty = [&](const char* name) {
        const Declaration* open = open_declaration();
        return open == nullptr || EMPTY(open->get(std::string(name) + end));
      };
      if (is("DECJUDI" + end, "S"))
        return empty("DATAPARTI") || empty("DATADECIS") || empty("NROPROCES") ||
               empty("VARACIVIL") || empty("COMARCA") || empty("UFPROCES");
      return empty("DATALAVRA") || empty("NOMECARTO") || empty("CNPJCARTO") || empty("MUNICARTO") ||
             empty("LIVRCARTO") || empty("FOLHCARTO") || empty("UFPROCES");
    };
    bool missing = sharing_incomplete("");
    // The second set is looked at when all three flags are "S". The result is joined to the first
    // one, so gaps in both sets still give a single finding 32.
    if (is(var::INDSOBRE, "S") && is(var::INDPES, "S") && is(var::INDSFIM, "S"))
      missing = missing || sharing_incomplete("2");
    if (missing) r.MARCAERRO(32, "", counted, estate);
  } else if (is(var::INDSFIM, "S")) {
    // The check writes to the declaration here: when it is not a final estate, an "S" left in this
    // flag is blanked, so later readers don't take it for one.
    put_text(var::INDSFIM, " ");
  }
}

// ---- income rows

struct Official {
  // Sums of I1_4 over the "P" rows of the income table. check_income fills them; check_dependants
  // and check_balance_and_bank then use them to decide whether a NIT is required, so the income
  // step has to run first.
  double holder = 0, dependants = 0;
};

void check_income(Recorder& r, Official& official) {
  // Numbers the "F" rows among themselves for the message text. The third such row is "Linha 3"
  // even when its record number in the table is higher, because the other kinds share the table.
  int individual = 0;
  const std::string taxpayer = txt(var::CPF);
  each_row(table::income, [&](const CopyRow& row) {
    const std::string kind = row.txt("I1_1");
    const int at = record_of(row);
    // A "P" row has no checks of its own and only feeds the totals. "N" in I1_11 puts the amount
    // under the dependants, and any other value, including an empty one, under the holder.
    if (kind == "P") {
      (row.txt("I1_11") == "N" ? official.dependants : official.holder) += row.num("I1_4");
      return;
    }
    if (kind == "F") {
      ++individual;
      const int option = row.txt("I1_11") == "S" ? 21 : 22;
      const std::string n = STR(individual, 3);
      const std::string payer = row.txt("I1_3");
      if (payer.empty() && row.txt("I1_41") == "T" && row.num("I1_4") > 0 &&
          in(static_cast<int>(VAL(txt(var::CDPRO))), {225, 226, 229, 241, 255}))
        r.MARCAERRO(83, " CPF do pagador no rendimento nao Assalariado - Linha " + n, counted,
                    {2, at, option, 8});
      // The test for an empty payer comes first because two blank fields would otherwise compare
      // equal and give a false finding. The two comparisons that follow are guarded for the same
      // reason.
      if (!payer.empty() && payer == taxpayer)
        r.MARCAERRO(99, "O pagador nao pode ser do proprio contribuinte - Linha " + n, counted,
                    {1, 0, 0, 0});
      if (row.txt("I1_40") == taxpayer && !taxpayer.empty())
        r.MARCAERRO(99, "O Beneficiario nao pode ser o proprio contribuinte - Linha " + n, counted,
                    {1, 0, 0, 0});
      if (!payer.empty() && payer == row.txt("I1_40"))
        r.MARCAERRO(99, "O Beneficiario nao pode ser o proprio pagador - Linha " + n, counted,
                    {1, 0, 0, 0});
      return;
    }
    if (kind != "J" && kind != "D" && kind != "A") return;
    std::string tag = " (Tit.)";
    // The option chooses the screen and the shift corrects its column. Kind "D" has its columns
    // one place further right, so I1_4 is at column 2 for "J" and at 3 for "D". Kind "A" keeps the
    // unshifted columns and picks option 14 or 12 by I1_11.
    int option = 11, shift = 0;
    if (kind == "D") tag = " (Dep.)", option = 13, shift = 1;
    if (kind == "A") tag = " Acumulado", option = row.txt("I1_11") == "N" ? 14 : 12;
    const std::string name = LEFT(row.txt("I1_2"), 40);
    auto at_column = [&](int column) { return Place{1, at, option, column}; };
    auto filled = [&](const char* f) { return row.num(f) != 0; };

    // I1_35 is the description of the two "other" amounts, so it may stay empty as long as neither
    // I1_9 nor I1_34 is filled.
    if (row.txt("I1_35").empty()) {
      if (filled("I1_9"))
        r.MARCAERRO(82, tag + " Outros isento da - " + name, counted, at_column(24 + shift));
      if (filled("I1_34"))
        r.MARCAERRO(82, tag + " Outros Tributado - " + name, counted, at_column(24 + shift));
    }
    struct Mark {
      const char* field;
      std::string suffix;
      int column;
    };
    const Mark marks[] = {
        {"I1_4", " o Rend. Tributado - " + name, 2},
        {"I1_15", " o Lucro distribuido - " + name, 11},
        {"I1_16", " o rend. do socio - " + name, 16},
        {"I1_17", " o rendimento da aposentadoria maior de 65 anos", 12},
        {"I1_18", " o rendimento da aposentadoria por molestia", 13},
        {"I1_32", " o Juros capital - " + name, 27},
        {"I1_33", " a Particao nos Lucros - " + name, 28},
        {"I1_37", " o rend. da Poupanca - " + name, 14},
        {"I1_38", " o rend. da Aplicacao - " + name, 15},
    };
    // An amount of exactly one cent is treated as a sign that the real value is still to come, so
    // each field holding it gets a finding with its own wording and column. Zero and larger
    // amounts pass.
    for (const Mark& m : marks)
      if (cents(row.num(m.field)) == 0.01)
        r.MARCAERRO(83, tag + m.suffix, counted, at_column(m.column + shift));
    if (row.num("I1_4") > 0 && row.num("I1_18") > 0)
      r.MARCAERRO(99, "Nao pode colocar na mesma linha rend. tributavel e aposen. Molestia",
                  counted, at_column(1 + shift));
    // Name and amounts depend on each other. Without a payer name, each filled amount in the list
    // asks for one with its own text. With a name, the other branch demands that the row carry
    // some amount.
    if (row.txt("I1_2").empty()) {
      const std::pair<const char*, const char*> named[] = {
          {"I1_4", " Pagadora Pessoa Juridica "},
          {"I1_9", " Outros Isento "},
          {"I1_14", " da incorporacao de Reservas"},
          {"I1_15", " da distribuicao de lucros/Divendos"},
          {"I1_16", " do socio ou titular da empresa"},
          {"I1_17", " da aposentadoria maior 65 anos"},
          {"I1_18", " da aposentadoria por molestia"},
          {"I1_23", " ou nome do doador/Espolio"},
          {"I1_24", " bolsa medico"},
          {"I1_29", " Bolsa de Estudo"},
          {"I1_30", " Indenizacoes"},
          {"I1_31", " Imposto compensado"},
          {"I1_32", " Juros capital "},
          {"I1_33", " Participacao Lucro"},
          {"I1_34", " Outros tributado"},
          {"I1_37", " Poupanca "},
          {"I1_38", " Aplicacao "},
      };
      for (const auto& [field, suffix] : named)
        if (filled(field))
          r.MARCAERRO(81, std::string(suffix) + tag, counted, at_column(1 + shift));
    } else {
      double sum = row.num("I1_4") + row.num("I1_7") + row.num("I1_9") + row.num("I1_10") +
                   row.num("I1_37") + row.num("I1_38") + row.num("I1_44");
      // Fields 12 to 34 enter the sum except 21 and 22. I1_21 is tested by itself for accumulated
      // income below, so a row with nothing but that value still counts as having no amount. All
      // these numbers have two digits, so to_string needs no padding.
      for (int k = 12; k <= 20; ++k) sum += row.num("I1_" + std::to_string(k));
      for (int k = 23; k <= 34; ++k) sum += row.num("I1_" + std::to_string(k));
      if (cents(sum) == 0) r.MARCAERRO(26, tag + " - " + name, counted, at_column(1 + shift));
    }
    if (row.txt("I1_3").empty()) {
      if (filled("I1_4") || filled("I1_15"))
        r.MARCAERRO(84, tag + "- rendimento Pessoa Juridica", counted, at_column(7 + shift));
      const std::pair<const char*, const char*> documented[] = {
          {"I1_14", "- Incorporacao do capital"},
          {"I1_15", "- Lucro Real"},
          {"I1_16", "- Socio/titular de ME/EPP"},
          {"I1_17", "- aposen. maior de 65 anos"},
          {"I1_18", "- aposentadoria por molestia"},
          {"I1_23", "- na doacao/heranca recebida"},
          {"I1_24", "- na bolsa de medico residente"},
          {"I1_29", "- Bolsa de Estudo"},
          {"I1_30", "- Indenizacoes"},
          {"I1_31", "- Imposto compensado"},
          {"I1_32", "- Juros capital "},
          {"I1_33", "- Participacao Lucro"},
          {"I1_34", "- Outros Tributado"},
          {"I1_37", "- Poupanca "},
          {"I1_38", "- Aplicacao "},
      };
      for (const auto& [field, suffix] : documented)
        if (filled(field)) r.MARCAERRO(84, tag + suffix, counted, at_column(7 + shift));
    }
    // I1_5 may exceed I1_4 on a row with I1_18. Such a row is not supposed to have a positive
    // I1_4, as the earlier finding on mixing the two says, so the comparison would mean nothing
    // there.
    if (row.num("I1_5") > row.num("I1_4") && !filled("I1_18"))
      r.MARCAERRO(14, tag, counted, at_column(4));
    if (kind == "D" && row.txt("I1_8").empty()) r.MARCAERRO(45, "", counted, at_column(1));
    // A CNPJ with its punctuation, as in 00.000.000/0000-00, has 18 characters and a punctuated
    // CPF 14. The length test therefore rejects a CPF, an unpunctuated number and an empty field
    // as the source of I1_15.
    if (row.num("I1_15") > 0 && row.txt("I1_3").size() < 18)
      r.MARCAERRO(74, "", counted, at_column(6));
    // Accumulated income must first say how it is treated. When TIPOCR is "N", I1_21 has to be
    // filled as well; any other non-empty value passes here.
    if (kind == "A") {
      if (row.txt("TIPOCR").empty())
        r.MARCAERRO(83, " com S ou N o campo AA/EF no acumulado", counted, at_column(8));
      else if (row.txt("TIPOCR") == "N" && !filled("I1_21"))
        r.MARCAERRO(75, "", counted, at_column(7));
    }
  });
}

// ---- dependants

void check_dependants(Recorder& r, const Official& official) {
  const int year = base_year();
  const Date born = date(var::NASCIMENTO);
  // Ages are plain differences of years, that is, the age reached by the end of the base year.
  // Born in 1980 with base year 2023 gives 43, whatever the day. An unknown birth date gives 0,
  // which lowers the bar of the parents' test further down.
  const int holder_age = born.empty() ? 0 : year - YEAR(born);
  each_row(table::dependants, [&](const CopyRow& row) {
    const int at = record_of(row);
    auto here = [&](int column) { return Place{4, at, 41, column}; };
    const int code = static_cast<int>(row.num("CODIDEPEN"));
    if (departure() && code < 98 && row.txt("SAIUJUNT").empty())
      r.MARCAERRO(
          99, "Falta marcar se " + ALLTRIM(LEFT(row.txt("NOMEDEPEN"), 24)) + " saiu com o titular",
          counted, here(7));
    // An empty spouse CPF is first filled from this row, and only then compared. The first spouse
    // row therefore agrees by itself, while a second one with another CPF gets finding 92.
    // Comparing before filling would report a declaration that was just incomplete.
    if (code == 11) {
      if (txt(var::CPFCONJU).empty()) put_text(var::CPFCONJU, row.txt("CPFDEPEN"));
      if (row.txt("CPFDEPEN") != txt(var::CPFCONJU)) r.MARCAERRO(92, "", counted, here(5));
    }
    // Codes 98 and 99 are the recipients of alimony. They need to say whose they are, the CPF of
    // the responsible dependant when that is "D", and the data of the deed or judgment. They are
    // exempt from the CPF and living-together tests that apply to lower codes.
    if (code == 98 || code == 99) {
      if (row.txt("TIT_DEPE").empty())
        r.MARCAERRO(83, " se alimentando do Titular ou dependente", counted, here(5));
      else if (row.txt("TIT_DEPE") == "D" && row.txt("CPFRESPON").empty())
        r.MARCAERRO(83, " o cpf do alimentando reponsavel", counted, here(5));
      if (row.txt("ESCRPAL").empty() || row.txt("DEJUDAL").empty())
        r.MARCAERRO(83, " informacoes do processo do alimentando - de ENTER no nome", counted,
                    here(5));
    }
    if (code >= 1 && code <= 97 && row.txt("MORAJUNT").empty())
      r.MARCAERRO(83, " se o dependente mora junto com titular", counted, here(5));
    if (row.txt("NOMEDEPEN").empty()) r.MARCAERRO(15, "", counted, here(2));
    if (code == 0) r.MARCAERRO(16, "", counted, here(3));
    const Date birth = row.date("DATADEPEN");
    if (birth.empty()) {
      if (code < 100) r.MARCAERRO(17, "", counted, here(4));
    } else {
      const int age = year - YEAR(birth);
      // The chain gives at most one of the three findings for a row. With base year 2023, a birth
      // in 2002 makes 21, which is too young for codes 22 and 25; a birth in 2001 makes 22, which
      // is too old for 21, 24 and 41.
      if (age <= 21 && (code == 22 || code == 25))
        r.MARCAERRO(55, "", counted, here(3));
      else if (age >= 22 && age <= 25 && (code == 21 || code == 24))
        r.MARCAERRO(57, "", counted, here(3));
      else if ((age > 21 && code == 41) || (age > 25 && (code == 22 || code == 25)))
        r.MARCAERRO(56, "", counted, here(3));
      // For code 31 the dependant has to be at least ten years older than the holder by year
      // difference: with a holder of 40, an age of 49 is reported and 50 passes.
      if (code == 31 && age < holder_age + 10) r.MARCAERRO(85, "", counted, here(4));
    }
    if (row.txt("CPFDEPEN").empty() && code < 98)
      r.MARCAERRO(46, " qualquer idade", counted, here(5));
    if (official.dependants > 0 && row.txt("NITDEPEN").empty())
      r.MARCAERRO(83, " o NIT/PIS/PASEP do dependente " + row.txt("CPFDEPEN"), counted, here(6));
    // The limit is compared with the declaration's totals, not with the income of this one
    // dependant, so when it is exceeded each row with code 31 gets the finding.
    if (code == 31 && num(var::I13_02) + num("I13_04") > yearconst::NBASEAN1)
      r.MARCAERRO(99,
                  "O valor maximo permitido para pais e avos como dependente e de R$" +
                      TRANSFORM(Value(yearconst::NBASEAN1), "@EZ 99,999.99"),
                  counted, here(1));
  });
}

// ---- debts

void check_debts(Recorder& r) {
  each_row(table::debts, [&](const CopyRow& row) {
    const int at = record_of(row);
    const std::string item = trimmed_str(row.num("I8_1"), 3, 0);
    if (row.num("I8_5") == 0)
      r.MARCAERRO(83, " codigo da divida no Item " + item, counted, {23, at, 53, 6});
    // A debt that went down during the year must show what was paid. With I8_3 at 1000 and I8_4 at
    // 600, an I8_7 of zero is reported; a debt that stayed level or grew is not.
    if (row.num("I8_7") == 0 && row.num("I8_3") > 0 && row.num("I8_4") < row.num("I8_3"))
      r.MARCAERRO(83, " a divida total paga no ano - Item " + item, counted, {23, at, 53, 5});
  });
}

// ---- balance, identification and bank

void check_balance_and_bank(Recorder& r, const RunState& state, const Official& official,
                            const Banks& banks) {
  // living_assets and abroad are added up by CONFER_BEM, so the asset pass has to come before this
  // step; without it both would be zero and these two checks would stay silent.
  if (state.living_assets > 0 && num(var::DESPNAO) == 0)
    r.MARCAERRO(24, "", uncounted, {10, 1, 101, 4});
  const double december = dollar_rate(12);
  // The total is converted at the December rate, and a missing rate skips the test, which also
  // avoids dividing by zero. At a rate of 5.00, a total of 500000 makes 100000, above 99999, and
  // is reported.
  if (december > 0 && state.abroad / december > 99999) r.MARCAERRO(50, "", uncounted, {});
  const bool estate = txt(var::CODAT) == "81";
  const Place id{6, 1, 61, 1};
  if (estate && (txt(var::CPFINVENT).empty() || txt(var::NOMINVENT).empty()))
    r.MARCAERRO(58, "", counted, {5, 1, 57, 1});
  if (num(var::OUTRDES) == 0 && num(var::DESPADRAO) == 0)
    r.MARCAERRO(estate ? 51 : 25, "", uncounted, {10, 1, 101, 4});
  if (official.holder > 0 && txt(var::NIT_TIT).empty())
    r.MARCAERRO(83, " o nro do NIT/PIS/PASEP devido o INSS recolhido na P.Fisica.", counted, id);
  const int account = static_cast<int>(num(var::TIPOCONTA));
  const double balance = num("IMPPGRE");
  // A negative IMPPGRE is money due back to the taxpayer and a positive one is tax to pay. Account
  // type 4 is PIX, which is accepted for a refund and needs no bank, branch or account, so the
  // bank tests below leave it out.
  const bool refund = balance < 0;
  if (account == 0 && refund)
    r.MARCAERRO(99, " Falta marcar o tipo da conta no banco.", counted, id);
  else if (account == 4 && balance > 0)
    r.MARCAERRO(99, cp850(" PIX é apenas para quem tem devolucao do imposto"), counted, id);
  // The bank is asked for where the declaration uses it: a refund or an automatic debit.
  if (account != 4 && (refund || is(var::DEBITAUT, "S"))) {
    const std::string purpose = refund ? "a devolucao." : "o debito automatico.";
    if (txt(var::BANCO).empty())
      r.MARCAERRO(99, " Falta colocar o banco para " + purpose, counted, id);
    else if (txt(var::AGENCIA).empty())
      r.MARCAERRO(99, " Falta colocar a agencia do banco para " + purpose, counted, id);
    if (txt(var::CONTACO).empty())
      r.MARCAERRO(99, " Falta colocar a conta do banco para " + purpose, counted, id);
  }
  // The bank must take what the declaration asks of it: the automatic debit of the quotas,
  // or the deposit of a refund. Without the banks' list nothing can be told.
  const std::string bank = txt(var::BANCO);
  // allows() also answers false for a bank that is not in the list, so an unknown number is
  // reported like one without permission. The debit flag selects both the permission asked for and
  // the wording.
  if (account != 4 && num(var::QTD_QUOTA) > 0 && !bank.empty() && !banks.empty()) {
    const bool debit = is(var::DEBITAUT, "S");
    if (!banks.allows(bank, debit))
      r.MARCAERRO(99,
                  "O Banco " + bank +
                      (debit ? " nao esta autorizado para debito automatico"
                             : " nao esta autorizado para deposito em conta"),
                  counted, {2, 1, 21, 1});
  }
  const bool employee = txt(var::CODAT) == "11";
  const bool registered = in(static_cast<int>(VAL(txt(var::CDPRO))), {225, 226, 229, 241, 255});
  if (employee && txt(var::NIT_TIT).empty() && num("TOTTRABT") > 0)
    r.MARCAERRO(83, " o nro do NIT/PIS/PASEP", counted, {4, 1, 61, 1});
  if (employee && registered && num("TOTTRABT") + num("TOTTRABD") > 0 &&
      in(static_cast<int>(num(var::CAL_AUTO)), {2, 4}))
    r.MARCAERRO(99, "Na profissao indicada nao pode usar o modo 2 ou 4 na Pessoa Fisica", counted,
                {2, 1, 21, 1});
  if (registered && txt(var::REGPROF).empty())
    r.MARCAERRO(83, " o registro profissional", counted, id);
}

// ---- payments

void check_payments(Recorder& r, const RunState& state) {
  // Running totals over the rows, each net of I6_5: a payment of 5000 with 1200 in I6_5 adds 3800.
  // Codes 9 to 25 go to the first total and code 26 to the second; the thresholds are tested after
  // the last row.
  double medical = 0, health_plans = 0;
  each_row(table::payments, [&](const CopyRow& row) {
    const int at = record_of(row);
    auto here = [&](int column) { return Place{4, at, 43, column}; };
    const int code = static_cast<int>(row.num("I6_3"));
    // The finding is recorded before the deletion because it quotes the row's amount and name. Its
    // Place has record 0, as there is no row left to go to. The return keeps the deleted row out
    // of the remaining checks and the totals.
    if (code == 50) {
      // Rows a posting transfer made: they go, and a finding tells what went.
      r.MARCAERRO(99,
                  "Retirado o pagamento cod. 50 de R$ " + amount_text(row.num("I6_4")) + " (" +
                      LEFT(row.txt("I6_1"), 30) + ")",
                  uncounted, {4, 0, 43, 0});
      static_cast<void>(row.table().delete_row());  // the copy is held exclusively
      return;
    }
    const std::string document = row.txt("I6_2");
    const std::string code_text = " cod. " + STRZERO(code, 2);
    if (row.txt("I6_1").empty()) r.MARCAERRO(18, "", counted, here(1));
    if (document.empty() && !in(code, {2, 15, 16, 17, 18, 19, 20, 22}))
      r.MARCAERRO(19, "", counted, here(4));
    // The document type is judged by its length with punctuation: 18 characters for a CNPJ here,
    // 14 for a CPF in the next test. Codes in neither list accept both. An empty document under a
    // listed code gets finding 19 and the length finding as well.
    if (in(code, {1, 21, 26, 36, 37, 38, 40, 43, 98}) && document.size() != 18)
      r.MARCAERRO(61, code_text, counted, here(4));
    if (in(code, {9, 10, 11, 12, 13, 14, 30, 31, 33, 34, 66, 76, 80, 81, 94}) &&
        document.size() != 14)
      r.MARCAERRO(62, code_text, counted, here(4));
    if (code == 0) r.MARCAERRO(31, "", counted, here(2));
    if (row.num("I6_4") == 0 && row.num("I6_5") == 0) r.MARCAERRO(27, code_text, counted, here(5));
    // I6_6 refers to the dependants by number, so it cannot exceed the rows in that table. Rows
    // with codes 98 and 99 count here too. Codes 30 to 34 also require a number, and have their
    // own finding for one that is too high; for other codes zero is fine.
    const int person = static_cast<int>(row.num("I6_6"));
    if (code >= 30 && code <= 34) {
      if (person == 0)
        r.MARCAERRO(35, "", counted, here(3));
      else if (person > state.dependant_rows)
        r.MARCAERRO(48, "", counted, here(3));
    } else if (person > state.dependant_rows) {
      r.MARCAERRO(47, "", counted, here(3));
    }
    if (code > 38 && person > 0) r.MARCAERRO(77, "", counted, here(3));
    if (code == 80) {
      r.MARCAERRO(80, "", uncounted, {});
      r.MARCAERRO(99, "O estado de SP exige a declaracao de ITCMD, mesmo sendo isento", uncounted,
                  {});
      // Codes 80 and 81 share finding 80. Code 80 adds the state's rule, and from 30000 on, that
      // amount included, a further finding.
      if (row.num("I6_4") >= 30000) r.MARCAERRO(86, "", uncounted, {});
    }
    if (code == 81) r.MARCAERRO(80, "", uncounted, {});
    if (code == 99 && row.txt("I6_9").empty())
      r.MARCAERRO(99, "O Codigo 99 exige na coluna observacao a descricao da despesa", counted,
                  here(7));
    if (code >= 9 && code <= 25) medical += row.num("I6_4") - row.num("I6_5");
    if (code == 26) health_plans += row.num("I6_4") - row.num("I6_5");
  });
  if (medical > 40000) r.MARCAERRO(49, "", uncounted, {});
  if (health_plans > 30000 && medical > 30000) r.MARCAERRO(52, "", uncounted, {});
}

// ---- capital gains and patrimony

void check_gains(Recorder& r) {
  if (num("I3_10") > 0) r.MARCAERRO(79, "", uncounted, {});
  if (num("I3_10") >= 30000) r.MARCAERRO(87, "", uncounted, {});
  // An amended declaration must name the receipt of the one it replaces and skips the comparison
  // with last year's totals. The others are compared in cents, so that rounding noise in the
  // stored doubles does not look like a difference.
  if (is(var::RETIFICA, "S")) {
    if (txt(var::NRORECIBO).empty()) r.MARCAERRO(53, "", counted, {6, 1, 61, 1});
  } else {
    // Last year's totals as declared then (the assets' and debts' previous-year column)
    // against the previous-year totals of this year's rows, as the recomputation left them.
    if (cents(num(var::NTOTBANT1)) != cents(num(var::I13_39)))
      r.MARCAERRO(40, "", counted, {4, 1, 41, 1});
    if (cents(num(var::NTOTDANT1)) != cents(num(var::I13_41)))
      r.MARCAERRO(41, "", counted, {4, 1, 41, 1});
  }
  // Remembers whether a row of kind 1, 2, 3 or 5 turned up. After the loop, a positive I4_02
  // without such a row means a gain with no record behind it, which is finding 6.
  bool gain_record = false;
  each_row(table::gains, [&](const CopyRow& row) {
    const int kind = static_cast<int>(row.num("TIPO_BEM"));
    const std::string number = STRZERO(row.num("BEM_NRO"), 2);
    if (in(kind, {1, 2, 3, 5})) gain_record = true;
    // Kind 4 rows are not sales, so they are tidied here and leave before the sale checks. The
    // amount is read before the field is set to zero because the message quotes it. On the next
    // run the field is already zero and nothing is reported.
    if (kind == 4) {
      const int line = static_cast<int>(row.num("RVAR_NRO"));
      const std::string trade = row.txt("DAY_TRADE");
      const double amount = row.num("REC_MES01");
      const bool fund = line == 6 && trade == "3";
      const bool ordinary = line == 25 && (trade == "1" || trade == "2");
      if (amount != 0 && (fund || ordinary)) {
        row.put("REC_MES01", Value(0.0));
        r.MARCAERRO(99,
                    std::string(fund ? "Revise o GCAP do FII" : "Revise a Renda Variavel") +
                        ". Retirado valor R$" + STR(amount, 10, 2) + " indevido no 11.033 anterior",
                    uncounted, {});
      }
      return;
    }
    if (row.txt("VEN_PRAZO") == "S") {
      if (row.num("VAL_ALI") == 0)
        r.MARCAERRO(83, " o valor da venda no GCAP " + number, uncounted, {});
      std::string undated;
      bool received = false;
      // For a sale in instalments, a month with money received needs its day. The months without
      // one are collected into a single finding, "03 07 " for March and July. No month with money
      // at all gives a finding of its own.
      for (int m = 1; m <= 12; ++m) {
        if (row.num(family_name("REC_MES", m)) == 0) continue;
        received = true;
        if (row.num(family_name("DIA_REC", m)) == 0) undated += STRZERO(m, 2) + " ";
      }
      if (!received)
        r.MARCAERRO(99, "Venda parcelada no GCAP " + number + " sem valor recebido?", uncounted,
                    {});
      if (!undated.empty())
        r.MARCAERRO(99,
                    "No GCAP " + number + " falta o dia de recebimento no(s) mes(es) " + undated,
                    uncounted, {});
      // The ceiling for VAL_RECOL depends on the sale: VAL_DIFE when VENDAANT is "S", otherwise
      // the full VAL_ALI. Equal values pass.
      const double due = row.txt("VENDAANT") == "S" ? row.num("VAL_DIFE") : row.num("VAL_ALI");
      if (row.num("VAL_RECOL") > due) r.MARCAERRO(78, "", uncounted, {});
    }
    if (kind == 1) {
      if (row.txt("ESPC_BEM").empty()) r.MARCAERRO(60, "", uncounted, {});
      if (row.txt("ENDEIMO").empty() || row.txt("CEPIMO").empty() || row.txt("MUNICIMO").empty())
        r.MARCAERRO(20, "", uncounted, {});
    }
    if (kind == 2 && row.txt("ESPC_BEM").empty()) r.MARCAERRO(63, "", uncounted, {});
    if (kind == 3) {
      if (row.txt("ESPC_BEM").empty()) r.MARCAERRO(64, "", uncounted, {});
      if (row.num("CUS_ATUAL") == 0 && row.txt("VENDAANT") != "S")
        r.MARCAERRO(23, "", uncounted, {});
    }
  });
  if (num("I4_02") > 0 && !gain_record) r.MARCAERRO(6, "", uncounted, {});
}

// ---- identification

void check_identification(Recorder& r) {
  const Place id{6, 1, 61, 1};
  if (txt(var::ENDERECO).empty() || txt(var::CEP).empty() || txt(var::MUNICIPIO).empty() ||
      txt(var::UF).empty())
    r.MARCAERRO(21, "", counted, id);
  if (txt(var::TITULO).empty() && !final_estate()) r.MARCAERRO(8, "", counted, id);
  if (num(var::QTD_QUOTA) > 0 && txt(var::DEBITAUT).empty())
    r.MARCAERRO(83, " se deseja ou nao debito automatico", uncounted, id);
  if (num(var::SALDO) < 0) r.MARCAERRO(22, "", counted, {10, 1, 101, 1});
  if (txt("CODMUNI").empty()) r.MARCAERRO(34, "", counted, id);
  if (txt(var::RECIBOANT).empty()) r.MARCAERRO(54, " 20" + txt("CANOANTER"), counted, id);
  if (txt(var::EBRASIL).empty())
    r.MARCAERRO(83, " se o Declarante esta no Brasil ou Exterior", counted, id);
  if (is(var::EXTERIOR, "S")) {
    if (txt(var::PROCBRASIL).empty())
      r.MARCAERRO(83, " o cpf do procurador no Brasil", counted, id);
    if (txt(var::CODPAIS).empty()) r.MARCAERRO(83, cp850(" o País do contribuinte"), counted, id);
    if (txt(var::CODEMB).empty()) r.MARCAERRO(83, cp850(" a embaixada no País"), counted, id);
  }
  if (txt(var::VOLTA_RES).empty())
    r.MARCAERRO(83, " informar se voltou a ser residente", counted, id);
  if (txt(var::EMAIL).empty() && flag(var::NOVREG))
    r.MARCAERRO(83, " o email (opcional)", counted, id);
  if (!txt(var::TELCELU).empty() && txt(var::DDDFAX).empty())
    r.MARCAERRO(99, "Falta colocar o DDD do celular", counted, id);
  const bool refund = num("IMPPGRE") < 0;
  // The same condition guards the bank fields in check_balance_and_bank, so a missing bank or
  // account is reported by both steps, with different texts. Here the three fields are tested
  // independently of one another.
  if (num(var::TIPOCONTA) != 4 && (refund || is(var::DEBITAUT, "S"))) {
    const std::string purpose = refund ? " para a Devolucao" : " para o Debito automatico";
    if (txt(var::BANCO).empty()) r.MARCAERRO(83, " o Nome do Banco" + purpose, counted, id);
    if (txt(var::AGENCIA).empty()) r.MARCAERRO(83, " o Nome da Agencia" + purpose, counted, id);
    if (txt(var::CONTACO).empty()) r.MARCAERRO(83, " o Nro da Conta" + purpose, counted, id);
  }
}

// ---- rural activity

void check_rural(Recorder& r) {
  if (!is(var::TEMRURAL, "S")) return;
  int properties = 0;
  each_row(table::rural_properties, [&](const CopyRow& row) {
    ++properties;
    const int at = record_of(row);
    const std::pair<const char*, int> fields[] = {{"I2R_01", 4}, {"I2R_02", 6}, {"I2R_03", 7},
                                                  {"I2R_04", 2}, {"I2R_05", 6}, {"I2R_06", 5},
                                                  {"I2R_07", 1}};
    // The finding code follows the position in the table above: I2R_01 gives 66 and I2R_07 gives
    // 72. The increment stands outside the test, so a filled field still uses up its code.
    // Reordering or inserting an entry would shift the messages.
    int code = 66;
    for (const auto& [field, column] : fields) {
      // The fields mix text and numbers, so one counts as missing only when it is empty in both
      // readings.
      if (row.txt(field).empty() && row.num(field) == 0)
        r.MARCAERRO(code, "", counted, {12, at, 121, column});
      ++code;
    }
    // I2R_04 below 100 calls for at least one participant. An empty field reads as 0 and so asks
    // for one too, besides its own finding.
    if (row.num("I2R_04") < 100 && row.txt("CPF_NOME").empty())
      r.MARCAERRO(99, "Necessario colocar pelo menos um cpf e nome do participante", counted,
                  {12, at, 121, 9});
  });
  if (properties == 0) r.MARCAERRO(65, "", counted, {12, 1, 121, 1});
}

// Both ends of a range belong to it, so {9999, 9999} matches a single code.
bool in_ranges(int n, std::initializer_list<std::pair<int, int>> ranges) {
  for (const auto& [low, high] : ranges)
    if (n >= low && n <= high) return true;
  return false;
}

}  // namespace

// Tells whether a property has the details its code calls for. The caller supplies the test of a
// filled field, so the rule depends on no table. The cases are tried in order, abroad before any
// code: property abroad with code 117 still needs LIVRORG and DATA_IMO.
bool real_estate_complete(int code, std::string_view registered, std::string_view abroad,
                          const std::function<bool(const char*)>& filled) {
  const bool address = filled("ENDEIMO") && filled("NUMIMO") && filled("BAIRIMO") &&
                       filled("MUNICIMO") && filled("AREAIMO") && filled("UNIDADE");
  // Registry data is demanded when the property is marked as registered, and only the last return
  // looks at it. Codes 114, 116 and 117 and property abroad are complete without it.
  const bool registry = registered != "S" || (filled("CARTORIO") && filled("MATRICU"));
  if (abroad == "S") return address && filled("LIVRORG") && filled("DATA_IMO");
  if (code == 117) return address;
  if (code == 114) return address && filled("REG_NIRF") && filled("DATA_IMO");
  if (code == 116) return address && filled("DATA_IMO");
  return address && registry && filled("REG_IPTU") && filled("DATA_IMO");
}

// ---- the message table and the recorder

void Messages::add(int code, std::string text, int grade) { rows_[code] = {ALLTRIM(text), grade}; }

// An unknown code gives a default Message instead of failing, so a code missing from the table can
// still be recorded with its suffix as the text.
Messages::Message Messages::of(int code) const {
  const auto it = rows_.find(code);
  return it == rows_.end() ? Message{} : it->second;
}

Messages Messages::from(dbf::Table& table) {
  Messages m;
  for (table.go_top(); !table.eof(); table.skip())
    m.add(static_cast<int>(table.get("CODERR").as_number()), table.get("DESCRI").as_text(),
          static_cast<int>(table.get("GRAU").as_number()));
  return m;
}

// Cuts a message into lines of at most 75 characters. Lines after the first start with three
// blanks, which leaves them 72 for text. An empty message still gives one empty line, so a finding
// takes at least one row.
std::vector<std::string> finding_lines(const Messages& messages, int code,
                                       std::string_view suffix) {
  constexpr std::size_t kWidth = 75;
  constexpr std::string_view kIndent = "   ";
  // A code without a base text (99) takes the suffix alone, without its leading blank.
  std::string rest = RTRIM(LTRIM(messages.of(code).text + std::string(suffix)));
  std::vector<std::string> lines;
  while (rest.size() > kWidth - (lines.empty() ? 0 : kIndent.size())) {
    const std::size_t room = kWidth - (lines.empty() ? 0 : kIndent.size());
    // Broken at the last blank that fits; a word longer than the line is cut.
    std::size_t cut = rest.rfind(' ', room);
    // rfind may find a blank right at position room, which lets a piece fill the line exactly. A
    // cut of 0 would take nothing off and the loop would not end, so it is replaced by a
    // full-width cut.
    if (cut == std::string::npos || cut == 0) cut = room;
    lines.push_back((lines.empty() ? "" : std::string(kIndent)) + RTRIM(rest.substr(0, cut)));
    rest = LTRIM(rest.substr(cut));
  }
  lines.push_back((lines.empty() ? "" : std::string(kIndent)) + rest);
  return lines;
}

// Counts a finding and writes it to the table. It returns nothing: a write error is kept in
// failure_ and the checks go on, so the caller has to look at failure() after the run.
void TableRecorder::MARCAERRO(int code, std::string_view suffix, bool count, Place where) {
  counts_.any = true;
  if (count) {
    switch (messages_.of(code).grade) {
      case kError: ++counts_.errors; break;
      case kDanger: ++counts_.dangers; break;
      case kAttention: ++counts_.attentions; break;
      default: break;
    }
  }
  // A record number outside 0 to 999 is stored as 0, so the finding still names its page, option
  // and column but no particular row.
  const int record = where.record > 999 || where.record < 0 ? 0 : where.record;
  // A finding longer than the field goes on over the rows after it, each with the same
  // code and place, so it is read whole in the list and jumps from any of its lines.
  for (const std::string& line : finding_lines(messages_, code, suffix)) {
    // NOTAS and IMPRE are written as blanks on purpose: a reused row still holds the values of the
    // old finding, and any field left out here would keep them.
    const dbf::RowWrite row{
        {"CPF", Value(cpf_)},           {"CODERR", Value(code)},  {"OBSERV", Value(line)},
        {"PAGINA", Value(where.page)},  {"REGIS", Value(record)}, {"OPCIR", Value(where.option)},
        {"COLUN", Value(where.column)}, {"NOTAS", Value("")},     {"IMPRE", Value("")}};
    // A row the old findings left takes the new one; the rest are appended.
    const bool written = next_free_ < free_rows_.size()
                             ? findings_.go_to(free_rows_[next_free_++]) && findings_.recall() &&
                                   findings_.write(row, dbf::Commit::later)
                             : findings_.append([&] { return findings_.write(row); });
    if (written) continue;
    // failure_ tests true as long as nothing has gone wrong, so this stores the first error and
    // leaves it in place when later ones follow. The remaining lines of the finding are dropped.
    if (failure_)
      failure_ = sys::Failure{cp850_to_cp1252(findings_.error().message)};  // the first only
    return;
  }
}

// Marks this taxpayer's findings as deleted and returns their record numbers. The rows stay in the
// file, so the caller can refill them or pack them away. Rows with CODERR 0 and rows of another
// CPF are left alone.
sys::Result<std::vector<std::int64_t>> mark_findings_deleted(dbf::Table& findings,
                                                             std::string_view cpf) {
  // A filter would hide some findings from the loop and they would survive as stale entries, so it
  // is lifted for the pass and put back before the error check, on failure as well.
  const std::string filter = findings.filter();
  if (!filter.empty()) findings.clear_filter();
  std::vector<std::int64_t> rows;
  bool ok = true;
  for (findings.go_top(); ok && !findings.eof(); findings.skip()) {
    if (findings.deleted()) continue;
    if (ALLTRIM(findings.get("CPF").as_text()) != cpf) continue;
    if (findings.get("CODERR").as_number() == 0) continue;
    ok = findings.delete_row();
    rows.push_back(findings.recno());
  }
  if (!filter.empty()) static_cast<void>(findings.set_filter(filter));  // it compiled before
  if (!ok) return sys::Failure{cp850_to_cp1252(findings.error().message)};
  // The table may be read in the order of an index. Sorting the numbers makes the new findings
  // fill the free rows in the order of the file.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Removes the findings for good, for callers that write no new ones. The table is packed only if
// something was marked, which spares rewriting it for nothing.
sys::Status clear_findings(dbf::Table& findings, std::string_view cpf) {
  auto marked = mark_findings_deleted(findings, cpf);
  if (!marked) return marked.failure();
  if (!marked->empty() && !findings.pack())
    return sys::Failure{cp850_to_cp1252(findings.error().message)};
  return {};
}

// ---- the banks' list

void Banks::add(std::string_view number, bool debit, bool deposit) {
  // The number is trimmed here and again in allows(), so padding in the table or the declaration
  // does not matter. A number added twice keeps the last entry.
  rows_[ALLTRIM(number)] = {debit, deposit};
}

bool Banks::allows(std::string_view number, bool debit) const {
  const auto it = rows_.find(ALLTRIM(number));
  if (it == rows_.end()) return false;
  return debit ? it->second.first : it->second.second;
}

Banks Banks::from(dbf::Table& table) {
  Banks b;
  for (table.go_top(); !table.eof(); table.skip())
    b.add(table.get("NUMBAN").as_text(), ALLTRIM(table.get("DEBAUTO").as_text()) == "S",
          ALLTRIM(table.get("DEPOSITO").as_text()) == "S");
  return b;
}

// ---- the asset pass

RunState dependants_state() {
  // Two counts are kept because they answer different questions. With codes 11, 21 and 98,
  // dependant_rows is 3, the limit for the person number in a payment, while dependants is 2 and
  // the CPF list has two entries. Code 11 also sets spouse.
  RunState state;
  each_row(table::dependants, [&](const CopyRow& row) {
    const int code = static_cast<int>(row.num("CODIDEPEN"));
    ++state.dependant_rows;
    if (code >= 98) return;
    ++state.dependants;
    state.dependant_cpfs.push_back(row.txt("CPFDEPEN"));
    if (code == 11) state.spouse = true;
  });
  return state;
}

// Looks at the asset row the table stands on and reports a description that names a family member
// while the row has no dependant's CPF. True means that a finding was recorded, which CONFER_BEM
// uses to keep the asset from being marked complete.
bool PROC_DEP(Recorder& recorder, const RunState& state) {
  const Declaration* open = open_declaration();
  dbf::Table* assets = open ? open->copy(table::assets) : nullptr;
  if (!assets || state.dependants == 0) return false;
  const CopyRow row(*assets);
  // Group and code are joined as text before the conversion, so group "05" with code "01" gives
  // 501. CONFER_BEM builds its number in the same way.
  const int n = static_cast<int>(VAL(row.txt("GRPO") + row.txt("CODB")));
  if (n == 501 || n == 502 || !row.txt("CPFDEP").empty()) return false;
  static const std::pair<const char*, const char*> plain[] = {
      {"FILHO", "o "}, {"FILHA", "a "}, {"DEPENDENTE", "o "}};
  static const std::pair<const char*, const char*> with_spouse[] = {
      {"FILHO", "o "},  {"FILHA", "a "},   {"ESPOSA", "a "},
      {"MARIDO", "o "}, {"CONJUGE", "o "}, {"DEPENDENTE", "o "}};
  const std::string description = UPPER(row.txt("I7_2"));
  // The spouse words are searched only when a spouse is among the dependants; otherwise such a
  // word in the description says nothing about one. The span lets a single loop run over two
  // arrays of different length.
  const std::span<const std::pair<const char*, const char*>> words =
      state.spouse ? std::span<const std::pair<const char*, const char*>>(with_spouse)
                   : std::span<const std::pair<const char*, const char*>>(plain);
  for (const auto& [word, article] : words) {
    // This is a search for part of a text, so "FILHO" is also found in "FILHOS". The first word
    // that matches ends the search, which limits the row to one finding.
    if (description.find(word) == std::string::npos) continue;
    recorder.MARCAERRO(99,
                       std::string("Falta colocar o cpf d") + article + word + " no Item " +
                           trimmed_str(row.num("I7_1"), 4, 0),
                       counted, {5, static_cast<int>(assets->recno()), 51, 6});
    return true;
  }
  return false;
}

// Walks the assets from the current row to the end, renews the completeness mark JA_FEZ and adds
// to the totals in state. The caller must clear the filter and go to the top first. Mode 0 adds
// several findings and the family-member test; the registration, exchange and custody findings
// come in any mode.
void CONFER_BEM(int mode, Recorder& r, RunState& state) {
  const Declaration* open = open_declaration();
  dbf::Table* assets = open ? open->copy(table::assets) : nullptr;
  if (!assets) return;
  const std::string taxpayer = txt(var::CPF);
  // One view serves the whole loop: it reads whatever row the table stands on, so its values
  // change with each skip().
  const CopyRow row(*assets);
  for (; !assets->eof(); assets->skip()) {
    if (row.txt("CPF") != taxpayer) continue;
    const int n = static_cast<int>(VAL(row.txt("GRPO") + row.txt("CODB")));
    const int at = static_cast<int>(assets->recno());
    const std::string item = trimmed_str(row.num("I7_1"), 4, 0);
    auto here = [&](int column) { return Place{5, at, 51, column}; };
    if (n >= 1 && n <= 298) ++state.living_assets;
    // An empty I7_7 is set to "S" when I7_8 holds a code other than "105". This comes before the
    // sum below and the property test, since both read I7_7.
    if (!row.txt("I7_8").empty() && row.txt("I7_8") != "105" && row.txt("I7_7").empty())
      row.put("I7_7", Value("S"));
    if (row.txt("I7_7") == "S") state.abroad += row.num("I7_4");
    if (mode == 0) {
      if (row.txt("CODB").empty())
        r.MARCAERRO(83, " codigo do bem no Item " + item, counted, here(5));
      if (final_estate() && row.num("I7_4") == 0 && row.num("I7_3") > 0)
        r.MARCAERRO(93, " no Item " + item, counted, here(5));
      if (cents(row.num("I7_4")) == 0.01 && row.num("I7_3") > 0.01)
        r.MARCAERRO(99, "Verifique o valor de R$ 0,01 na Declaracao de Bens - Item " + item,
                    counted, here(4));
    }
    // Starts from the stored mark, so an asset whose code meets none of the rules below keeps what
    // it had. Where several rules apply, the last one decides.
    std::string mark = row.txt("JA_FEZ");
    if (n >= 101 && n <= 199)
      mark = real_estate_complete(n, row.txt("REGISTRO"), row.txt("I7_7"),
                                  [&row](const char* f) {
                                    return !row.txt(f).empty() || row.num(f) != 0 ||
                                           !row.date(f).empty();
                                  })
                 ? "S"
                 : "P";
    const std::pair<const char*, const char*> registrations[] = {
        {"RENAVAM", "Obrigatorio colocar o nro do RENAVAM!"},
        {"REG_AVI", "Obrigatorio colocar o registro da Aeronave!"},
        {"REG_BAR", "Obrigatorio colocar o registro da Embarcacao!"}};
    if (n >= 201 && n <= 203) {
      // The index follows from the code: 201 takes RENAVAM, 202 REG_AVI and 203 REG_BAR. A missing
      // registration gives a finding and leaves the stored mark as it was.
      const auto& [field, text] = registrations[n - 201];
      if (!row.txt(field).empty())
        mark = "S";
      else
        r.MARCAERRO(99, text, counted, here(5));
    }
    if (in_ranges(n, {{205, 299}, {406, 499}, {602, 698}, {800, 994}, {9999, 9999}})) mark = "S";
    if (in(n, {301, 404, 702, 703, 706, 707, 708, 709, 710, 799})) {
      if (row.txt("BOLSA") == "S" && row.txt("CODNEGO").empty())
        r.MARCAERRO(99, "Obrigatorio colocar o codigo de negociacao na bolsa!Item " + item, counted,
                    here(6));
      else if (row.txt("BOLSA").empty())
        r.MARCAERRO(99, "Campo indicativo 'Negociado na bolsa' nao preenchido!Item " + item,
                    counted, here(6));
    }
    const bool crypto =
        n == 801 || n == 810 ||
        (n == 802 && (row.txt("AUTOCUSTO").empty() || row.txt("CODALTC").empty())) ||
        (n == 803 && (row.txt("AUTOCUSTO").empty() || row.txt("CODSTAB").empty()));
    if (crypto) {
      if (row.txt("AUTOCUSTO").empty())
        r.MARCAERRO(99, "Obrigatorio colocar se autocustodiante! Item " + item, counted, here(6));
      else if (row.txt("AUTOCUSTO") == "N" && row.txt("CPF_CNPJ").empty())
        r.MARCAERRO(99,
                    std::string(n == 802 ? "Obrigatorio colocar o CNPJ do custodiaente! Item "
                                         : "Obrigatorio colocar o CNPJ do custodiante! Item ") +
                        item,
                    counted, here(6));
    }
    // Accounts (401) are marked by their own rule below, which runs the family-member test
    // once.
    if (in(n, {301, 302, 339, 402, 501, 502, 599}) || in_ranges(n, {{609, 698}, {905, 998}})) {
      // A row that is neither marked "S" in I7_7 nor has a CPF_CNPJ keeps its earlier mark.
      // Otherwise it becomes "S", or "N" in mode 0 when PROC_DEP reported a missing dependant's
      // CPF.
      if (row.txt("I7_7") == "S" || !row.txt("CPF_CNPJ").empty())
        mark = mode == 0 && PROC_DEP(r, state) ? "N" : "S";
    }
    if (n == 401 || n == 601) {
      const bool account = !row.txt("AGENCBAN").empty() && !row.txt("CONTABAN").empty() &&
                           !row.txt("DVBAN").empty() && !row.txt("CPF_CNPJ").empty() &&
                           !row.txt("NROBANCO").empty();
      // PROC_DEP is reached only when the five account fields are filled and the mode is 0, so an
      // incomplete account gets "P" without the extra finding about the family member.
      mark = account && !(mode == 0 && PROC_DEP(r, state)) ? "S" : "P";
    }
    // Written only on a change, so a pass that finds nothing new leaves the rows untouched.
    if (mark != row.txt("JA_FEZ")) row.put("JA_FEZ", Value(mark));
    if (mode == 0 && mark != "S")
      r.MARCAERRO(83, " informacoes na declaracao de Bens no Item " + item, counted, here(5));
    // A dependant's asset must match a CPF that dependants_state collected. Having no dependants
    // at all has its own text, and the else keeps the row from getting both findings. Alimony
    // recipients are not in that list.
    const std::string owner = row.txt("CPFDEP");
    if (!owner.empty()) {
      if (state.dependants == 0)
        r.MARCAERRO(99, "Bem marcado como do dependente sem existir dependente no item " + item,
                    counted, here(5));
      else if (std::find(state.dependant_cpfs.begin(), state.dependant_cpfs.end(), owner) ==
               state.dependant_cpfs.end())
        r.MARCAERRO(
            99, "Bem do dependente com CPF inexistente na lista dos dependentes no item " + item,
            counted, here(5));
    }
  }
}

// ---- the run

void run_checks(Recorder& recorder, const Banks& banks, const CheckProgress& progress) {
  const auto step = [&progress](std::string_view name) {
    if (progress) progress(name);
  };
  step("Cálculos da Pag. 4  ");
  // The totals are recomputed first because the checks read them from the declaration and would
  // otherwise judge stale figures.
  recompute(Change::whole);
  check_calculations(recorder);
  Official official;
  step("Rendimentos         ");
  check_income(recorder, official);
  // Built before the asset pass, which needs the dependants' list and adds its own totals to the
  // same object. The balance and payment steps then read the result.
  RunState state = dependants_state();
  step("Dependentes         ");
  check_dependants(recorder, official);
  if (const Declaration* open = open_declaration();
      dbf::Table* assets = open ? open->copy(table::assets) : nullptr) {
    // The pass needs the whole table from the top, so the current row and the filter are noted and
    // restored afterwards. The filter comes back before go_to, leaving the table as the caller had
    // it.
    const std::int64_t at = assets->recno();
    const std::string filter = assets->filter();
    if (!filter.empty()) assets->clear_filter();
    assets->go_top();
    CONFER_BEM(0, recorder, state);
    if (!filter.empty()) static_cast<void>(assets->set_filter(filter));  // it compiled before
    assets->go_to(at);
  }
  check_debts(recorder);
  check_balance_and_bank(recorder, state, official, banks);
  step("Doações e Pagamentos");
  check_payments(recorder, state);
  step("Ganho de Capital    ");
  check_gains(recorder);
  step("Dados Cadastrais    ");
  check_identification(recorder);
  check_rural(recorder);
}

// Chooses the closing message. Place 3 gets no text; any other place gets the OK text when nothing
// was found. Warnings are given at place 2 alone.
std::vector<std::string> verdict(const Counts& counts, int where) {
  if (!counts.any) {
    if (where == 3) return {};
    return {"Declaração OK e pronta para transferir"};
  }
  // Findings that were all uncounted leave the grade counters at zero. The result is then empty:
  // no warning, but no OK either, because any was set.
  if (where != 2 || counts.kinds() == 0) return {};
  // Findings of two or more grades get the general warning. Below this point a single grade is
  // left, so after errors and dangers the final return stands for attentions.
  if (counts.kinds() >= 2)
    return {"Atenção! O programa localizou erros que devem ",
            "ser conferidos. Veja a relação na tela 11(F11)"};
  if (counts.errors > 0)
    return {"Atenção! Essa declaração tem erro que não irá passar no programa da",
            "Receita. Corrija-o antes de enviar. Veja a relação na tela 11(F11) "};
  if (counts.dangers > 0)
    return {"Atenção! Declaração com problemas embora passe no programa da",
            "Receita. Confira a relação na tela 11 (F11) antes de enviar."};
  return {"Atenção! Há algum item que pode ser erro de digitação. Ela passará",
          "no programa da Receita, mas convém ver a relação na tela 11 (F11)"};
}

// Runs the whole check on the open declaration and replaces its findings. The old ones are marked
// first, their rows go to the recorder for reuse, and the table is written once the checks are
// done. An error while marking stops everything before a check has run.
sys::Result<CheckOutcome> check_declaration(int where, const Messages& messages, const Banks& banks,
                                            const CheckProgress& progress) {
  Declaration* open = open_declaration();
  dbf::Table* findings = open ? open->copy(table::findings) : nullptr;
  if (!findings)
    return sys::Failure{cp1252("A lista de pendências da declaração não está aberta.")};
  const std::string cpf = open->cpf();
  // The old findings' rows are taken again by the new ones, so a check that finds what the
  // last one found rewrites its rows in place; only rows left over are packed away.
  auto old_rows = mark_findings_deleted(*findings, cpf);
  if (!old_rows) return old_rows.failure();
  TableRecorder recorder(*findings, cpf, messages, std::move(*old_rows));
  run_checks(recorder, banks, progress);
  // A batch's copies are its scratch tables, which nothing reads after a crash: their
  // findings are written, not forced to the disk.
  const bool written = recorder.rows_left()   ? findings->pack()
                       : open->batch_copies() ? findings->write_pending()
                                              : findings->commit();
  // The table's error is returned only if the recorder had none of its own. An earlier recording
  // failure is the likelier cause, and the next line returns that one.
  if (!written && recorder.failure())
    return sys::Failure{cp850_to_cp1252(findings->error().message)};
  if (!recorder.failure()) return recorder.failure().failure();
  // The findings are left at their first row, since recording moved the table's position.
  findings->go_top();
  return CheckOutcome{recorder.counts(), verdict(recorder.counts(), where)};
}

}  // namespace kv::tax
