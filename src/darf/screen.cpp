// The DARF screens (see screen.h).
#include "darf/screen.h"

#include <algorithm>

#include <string>

#include "darf/darf.h"
#include "darf/slip.h"
#include "darf/web.h"
#include "dbf/table.h"
#include "grid/grid.h"
#include "print/device.h"
#include "print/print.h"
#include "print/printer.h"
#include "print/run.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/values.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/pending.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"
#include "workspace/declaration.h"

namespace kv::darf {
namespace {

// Turns a menu choice into printed or web-filled DARF slips through a chain of terminal dialogs.
// DARF() shows the menu and waits; a chosen item lands in FAZ_O_DARF, which loops over range,
// search, editing and confirmation before handing over to FAZ_A_IMPRESSAO or the web page. All
// steps work on the one job() object, while the edit fields are bound to named variables that are
// seeded from the job before a read and copied back after it. DARF_FIM_MENU is the signal that
// ends the menu wait. In a run over several taxpayers the dialogs serve the first one, and the
// kept job is printed again for the others.
constexpr std::string_view kAmount = "@EZ 9999,999,999.99";
constexpr int kTop = 2;  // the DARF frame's top row

// The DARF menu's key wait: a menu action ends it with "S" (go on) or "I" (cancel the
// print job). Menu actions run inside the wait for a key, so the wait looks at the end
// every few tenths of a second.
void end_menu(const char* how) { put_value("DARF_FIM_MENU", Value(how)); }

// What the computation had to tell, one box each; a notice the list repeats (the same
// interest found again on the way) is shown once.
void tell(const Told& told) {
  // Each notice is compared with those before it, so the first occurrence stays in its place. Both
  // the lines and the error flag must match: the same text as information and as error gives two
  // boxes. An empty list shows nothing, so callers pass theirs without testing it.
  for (std::size_t i = 0; i < told.size(); ++i) {
    const Notice& n = told[i];
    if (std::any_of(told.begin(), told.begin() + std::ptrdiff_t(i), [&n](const Notice& before) {
          return before.lines == n.lines && before.error == n.error;
        }))
      continue;
    // Message boxes and menu texts take cp1252 here, while text written straight to the terminal
    // takes cp850; mixing them up garbles the accents.
    std::vector<std::string> lines;
    for (const std::string& l : n.lines) lines.push_back(cp1252(l));
    AVISOSN(lines, n.error ? AV_ERROR : AV_INFO);
  }
}

// Rows count from the frame's top, so row 5 lands on terminal row 7. The text must be UTF-8, as it
// is converted here.
void write(int row, int col, std::string_view utf8) {
  toolkit_terminal().write(kTop + row, col, cp850(utf8));
}

// Draws the fixed texts once, when the dialog opens; paint() then fills the values beside them.
// The test from carne_leao to fund relies on the order of the kind numbers, as do ask_range and
// FAZ_O_DARF, so a new kind put between them is treated as a monthly one.
void labels(int kind) {
  write(1, 47, "Período apuração");
  if (kind == capital_gain) write(2, 2, "Qual ganho ..................");
  if (kind == quota) {
    write(3, 2, "Quota inicial .....");
    write(4, 2, "Quota final .......");
  } else if (kind >= carne_leao && kind <= fund) {
    write(3, 2, "Mês inicial .......");
    write(4, 2, "Mês final .........");
  }
  write(3, 40, "CPF/CNPJ ........");
  write(5, 2, "1º dia útil após venc.");
  write(5, 50, "Código receita");
  write(7, 50, "Referência");
  write(9, 50, "Vencimento");
  write(11, 40, "Valor do principal");
  write(13, 40, "Multa");
  write(15, 40, "Juros");
  write(17, 40, "Valor total ......");
  toolkit_terminal().write(kTop + 6, 2, cp850("Data pagamento .......:"));
}

// A run over several taxpayers names no one on the screen: the marked ones (marked by
// hand or by group) or every taxpayer of the register; each slip takes its own name.
bool every_taxpayer_run() {
  // The numbers are the same choices DARF_VARIOS switches on: 3 is the whole register, 4 the
  // taxpayers of all listed folders.
  const int who = int_value(var::QUECON);
  return who == 3 || who == 4;
}

// Redraws every value from the job and may be called at any moment of the dialog. Texts are padded
// to a fixed width so that a shorter value wipes out the longer one painted before it.
void paint(const Job& j) {
  term::Terminal& t = toolkit_terminal();
  t.write(kTop + 1, 65, DTOC(j.period));
  const std::string payer = digits_of(j.payer);
  if (j.several_taxpayers) {
    const bool all = every_taxpayer_run();
    t.write(kTop + 3, 60, PADR(all ? std::string() : cp850("  Todos Marcados  "), 18));
    t.write(
        kTop + 8, 1,
        PADR(cp850(all ? "Todos nomes Cadastrados " : "Nomes marcados com S conforme lista"), 35));
  } else {
    // The count of digits chooses the mask: 14 are shown as a CNPJ, 11 as a CPF, and any other
    // length appears just as it was typed. The width of 18 is that of a masked CNPJ.
    t.write(kTop + 3, 60,
            PADR(payer.size() == 14   ? TRANSFORM(Value(payer), "@r 99.999.999/9999-99")
                 : payer.size() == 11 ? TRANSFORM(Value(payer), "@r 999.999.999-99")
                                      : j.payer,
                 18));
    t.write(kTop + 8, 1, PADR(cp850(j.name), 35));
  }
  t.write(kTop + 5, 26, DTOC(j.next_business));
  t.write(kTop + 6, 26, DTOC(j.payment));
  t.write(kTop + 5, 65, PADR(j.code, 4));
  t.write(kTop + 7, 60, PADR(j.reference, 17));
  t.write(kTop + 9, 1, PADR(j.phone, 12));
  t.write(kTop + 9, 65, DTOC(j.due));
  for (int i = 0; i < 5; ++i) t.write(kTop + 10 + i, 1, PADR(cp850(j.lines[std::size_t(i)]), 36));
  t.write(kTop + 11, 62, TRANSFORM(Value(j.principal), kAmount));
  // A zero rate becomes six blanks, the width of "99.99" plus the sign, so no lone "%" is left and
  // an earlier rate is erased.
  auto percent = [](double p) {
    return p == 0 ? std::string(6, ' ') : TRANSFORM(Value(p), "@EZ 99.99") + "%";
  };
  t.write(kTop + 13, 53, percent(j.amounts.fine_percent));
  t.write(kTop + 13, 62, TRANSFORM(Value(j.amounts.fine), kAmount));
  t.write(kTop + 15, 53, percent(j.amounts.interest_percent));
  t.write(kTop + 15, 62, TRANSFORM(Value(j.amounts.interest), kAmount));
  t.write(kTop + 17, 62, TRANSFORM(Value(j.amounts.total), kAmount));
}

// Counts the carnê-leão rows of the holder and of the dependants.
void count_persons(int& holder, int& dependants) {
  holder = dependants = 0;
  Declaration* d = open_declaration();
  dbf::Table* t = d ? d->copy(table::carne_leao_months) : nullptr;
  if (t == nullptr) return;
  for (t->go_top(); !t->eof(); t->skip(1))
    (ALLTRIM(t->get("CPFDEPEN").as_text()).empty() ? holder : dependants)++;
}

// Whose DARF: the holder's, or a dependant's chosen by CPF. False when it ends here.
bool choose_person(Job& j) {
  // With no dependant rows nothing is asked. With both sorts of rows the user chooses, and with
  // dependants alone the question is skipped and the CPF is asked at once.
  int holder = 0, dependants = 0;
  count_persons(holder, dependants);
  j.holder = true;
  if (dependants == 0) return true;
  if (holder > 0 && ask({cp1252("Responda com Sim para Darf do Titular"),
                         cp1252(" Não para Darf do Dependente.")}))
    return true;
  j.holder = false;
  put_value("CPFDARF", Value(std::string(11, ' ')));
  GetList gets{Get::variable(kTop + 3, 60, "CPFDARF", "@r 999.999.999-99")};
  READMODAL(gets);
  if (LASTKEY() == K_ESC) return false;
  const std::string cpf = digits_of(text_value("CPFDARF"));
  Declaration* d = open_declaration();
  dbf::Table* t = d ? d->copy(table::carne_leao_months) : nullptr;
  // The typed CPF must appear in the monthly rows. An empty one is kept from matching, since the
  // holder's rows have a blank CPFDEPEN and would otherwise pass as a dependant.
  bool found = false;
  if (t != nullptr)
    for (t->go_top(); !t->eof(); t->skip(1))
      if (!cpf.empty() && digits_of(t->get("CPFDEPEN").as_text()) == cpf) found = true;
  if (!found) {
    AVISOSN(cp1252("Esse dependente não tem rendimentos!"), AV_ERROR);
    return false;
  }
  j.dependant_cpf = cpf;
  // The payer changes along with the dependant's CPF so that the screen shows the right number;
  // the name is looked up later, in FAZ_O_DARF.
  j.payer = cpf;
  return true;
}

// The range of quotas or months; false on Esc.
bool ask_range(Job& j) {
  // Kinds with neither quotas nor months pass straight through and keep the range already in the
  // job.
  const bool months = j.kind >= carne_leao && j.kind <= fund;
  if (j.kind != quota && !months) return true;
  // Seeding from the job shows the previous answer again when the dialog goes round its loop.
  put_value("DARF_INI", Value(j.first));
  put_value("DARF_FIM", Value(j.last));
  GetList gets{Get::variable(kTop + 3, 22, "DARF_INI", months ? "@z 99" : "@z  9")};
  gets[0].valid = [months](Get& g) {
    const int n = static_cast<int>(g.edited_value().as_number());
    if (months ? VE_MPAG(n) : n >= 1) return true;
    AVISOSN(cp1252(months ? "Mês inválido: de 1 a 12." : "Informe a quota."), AV_ERROR);
    return false;
  };
  if (j.quantity == 2) {
    gets.push_back(Get::variable(kTop + 4, 22, "DARF_FIM", months ? "@z 99" : "@z  9"));
    // The final value is judged against the initial one, read from its variable because this check
    // sees only its own field.
    gets[1].valid = [months](Get& g) {
      const int last = static_cast<int>(g.edited_value().as_number());
      const int first = int_value("DARF_INI");
      if (months ? VE_MPG2(first, last) : CONF_QUOT(first, last)) return true;
      AVISOSN(cp1252("O final não pode ser anterior ao inicial."), AV_ERROR);
      return false;
    };
  }
  READMODAL(gets);
  if (LASTKEY() == K_ESC) return false;
  j.first = int_value("DARF_INI", 1);
  // With a single quota or month the end equals the start and the count is 1. Both ends are
  // included: from 3 to 6 gives 6 - 3 + 1 = 4.
  j.last = j.quantity == 2 ? int_value("DARF_FIM", j.first) : j.first;
  j.count = j.last - j.first + 1;
  // Only a range of two or more quotas raises the question of paying them all in the same month;
  // otherwise j.together is left as it was.
  if (j.kind == quota && j.quantity == 2 && j.count > 1)
    j.together = ask({cp1252("Ao imprimir os " + std::to_string(j.count) +
                             " Darfes como serão as quotas futuras?"),
                      cp1252("Responder SIM se for pagar as " + std::to_string(j.count) +
                             " quotas no mesmo mês "),
                      cp1252("Responder NAO se for imprimir apenas o valor das quotas.    ")});
  return true;
}

// The editable fields: the payment date always; the free DARF's own fields. false on Esc.
bool edit_fields(Job& j) {
  put_value(var::DF_PGTO, Value(j.payment));
  put_value(var::DF_VCTO, Value(j.due));
  GetList gets;
  // Computed kinds let the due date be changed too, placed before the payment date. The free DARF
  // gets its due date field further down, among its own fields.
  if (j.kind != free_form) {
    gets.push_back(Get::variable(kTop + 9, 65, "DF_VCTO", "@d"));
    gets.back().valid = [&j](Get& g) {
      const Value v = g.edited_value();
      // A value that is not a date is handed to the check as an empty date, so the refusal comes
      // from VALI_DATA and not from a failed conversion.
      const auto refusal = VALI_DATA(j, 1, v.is_date() ? v.as_date() : Date{});
      if (refusal) tell({*refusal});
      toolkit_terminal().write(kTop + 5, 26, DTOC(j.next_business));
      // A notice that is not an error is shown and the date still accepted. The free DARF's due
      // date is stricter: there whatever notice comes back keeps the cursor in the field.
      return !refusal || !refusal->error;
    };
  }
  gets.push_back(Get::variable(kTop + 6, 26, "DF_PGTO", "@d"));
  gets.back().valid = [&j](Get& g) {
    const Value v = g.edited_value();
    const auto refusal = VALI_DATA(j, 2, v.is_date() ? v.as_date() : Date{});
    if (refusal) {
      tell({*refusal});
      if (refusal->error) return false;
      // After a mere notice the variable is set again from the job, so the field and the job hold
      // the same payment date.
      put_value(var::DF_PGTO, Value(j.payment));
    }
    return true;
  };
  if (j.kind == free_form) {
    put_value("DF_PERIODO", Value(j.period));
    // Values are padded to the full field width to leave room for typing; the TRIM calls after the
    // read take the padding off again.
    put_value(var::CPF_CNPJ, Value(PADR(j.payer, 18)));
    put_value(var::DF_VCTO, Value(j.due));
    put_value("IMPO_REAL", Value(j.principal));
    put_value("DF_CODIG", Value(PADR(j.code, 4)));
    put_value("DF_REFER", Value(PADR(j.reference, 16)));
    put_value("NOMQUAL", Value(PADR(cp850(j.name), 35)));
    put_value(var::TELEFO, Value(PADR(digits_of(j.phone), 9)));
    for (int i = 0; i < 5; ++i)
      put_value("DF_OUTR" + std::to_string(i + 1), Value(PADR(j.lines[std::size_t(i)], 35)));
    // Builds a check that demands a non-empty date. The message is copied into the returned
    // function, which runs later, during READMODAL.
    auto date_rule = [](std::string_view what) {
      return [what = std::string(what)](Get& g) {
        const Value v = g.edited_value();
        if (v.is_date() && !v.as_date().empty()) return true;
        AVISOSN(cp1252(what), AV_ERROR);
        return false;
      };
    };
    gets.push_back(Get::variable(kTop + 1, 65, "DF_PERIODO", "@d"));
    gets.back().valid = date_rule("Período de apuração inválido.");
    gets.push_back(Get::variable(kTop + 3, 60, "CPF_CNPJ", "@s18"));
    gets.push_back(Get::variable(kTop + 5, 65, "DF_CODIG", "@r 9999"));
    gets.push_back(Get::variable(kTop + 7, 60, "DF_REFER", "@r 9999999999999999"));
    gets.push_back(Get::variable(kTop + 8, 1, "NOMQUAL", "@s35"));
    gets.push_back(Get::variable(kTop + 9, 1, "TELEFO", "@R 99999-9999"));
    gets.push_back(Get::variable(kTop + 9, 65, "DF_VCTO", "@d"));
    gets.back().valid = [&j](Get& g) {
      const Value v = g.edited_value();
      const auto refusal = VALI_DATA(j, 1, v.is_date() ? v.as_date() : Date{});
      if (refusal) tell({*refusal});
      return !refusal;
    };
    for (int i = 0; i < 5; ++i)
      gets.push_back(Get::variable(kTop + 10 + i, 1, "DF_OUTR" + std::to_string(i + 1), "@s35"));
    gets.push_back(Get::variable(kTop + 11, 62, "IMPO_REAL", kAmount));
    gets.back().valid = [](Get& g) {
      const Value v = g.edited_value();
      // Anything but a number is checked as zero.
      const auto refusal = check_amount(v.is_number() ? v.as_number() : 0);
      if (refusal) tell({*refusal});
      return !refusal;
    };
  }
  READMODAL(gets);
  // Esc leaves before the copy back, so the free DARF's typed texts and amount do not reach the
  // job.
  if (LASTKEY() == K_ESC) return false;
  if (j.kind == free_form) {
    j.principal = number_value("IMPO_REAL");
    j.period = date_value("DF_PERIODO");
    j.payer = TRIM(text_value(var::CPF_CNPJ));
    j.code = TRIM(text_value("DF_CODIG"));
    j.reference = TRIM(text_value("DF_REFER"));
    j.due = date_value(var::DF_VCTO);
    // The next business day is derived from the due date and must be worked out again whenever
    // that date is typed.
    j.next_business = due::PROX_DIA(j.due);
    j.name = TRIM(utf8_from_cp850(text_value("NOMQUAL")));
    j.phone = TRIM(text_value(var::TELEFO));
    for (int i = 0; i < 5; ++i)
      j.lines[std::size_t(i)] = TRIM(text_value("DF_OUTR" + std::to_string(i + 1)));
  }
  return true;
}

// Edits the eight due dates and the dollar rate, which belong to no single slip; FAZ_O_DARF calls
// it before touching the job.
void due_dates_dialog() {
  const ArrayRef current = array_value(var::ADATVENC);
  auto dialog = LDLGSHOW(4, 20, 17, 60, cp1252("Data vencimento do DARF"));
  for (int i = 1; i <= 8; ++i) {
    // Quota i sits at index i - 1. A missing or short array, or an entry that is not a date, gives
    // an empty date, so eight fields are shown in each case.
    const Value v = current && std::size_t(i) <= current->size() ? (*current)[std::size_t(i - 1)]
                                                                 : Value(Date{});
    put_value("VCTO" + std::to_string(i), v.is_date() ? v : Value(Date{}));
    toolkit_terminal().write(5 + i, 23, cp850(std::to_string(i) + "ª quota:"));
  }
  put_value("VAL_DOLAR", Value(number_value(var::NVALDOLAR)));
  toolkit_terminal().write(15, 23, cp850("Dólar:"));
  GetList gets;
  for (int i = 1; i <= 8; ++i)
    gets.push_back(Get::variable(5 + i, 35, "VCTO" + std::to_string(i), "@d"));
  gets.push_back(Get::variable(15, 35, "VAL_DOLAR", "@z 99.9999"));
  READMODAL(gets);
  // Esc drops all nine fields together; nothing is saved in part.
  if (LASTKEY() != K_ESC) {
    std::array<Date, 8> dates;
    for (int i = 1; i <= 8; ++i) dates[std::size_t(i - 1)] = date_value("VCTO" + std::to_string(i));
    Told told;
    if (save_due_dates(dates, number_value("VAL_DOLAR"), told))
      inform(cp1252("Datas de vencimento e cotação do dólar gravadas."));
    // Shown whether or not the saving succeeded, since the notices may accompany either result.
    tell(told);
  }
  dialog->close();
}

// Kind 3: the gain's number, asked until there is such a gain; false when the screen
// ends (Esc, a gain of nobody in the declaration, nothing to pay).
bool ask_gain(Job& j) {
  for (;;) {
    put_value("QUALGANHO", Value(j.gain_number));
    GetList gets{Get::variable(kTop + 2, 31, "QUALGANHO", "@z 99")};
    READMODAL(gets);
    if (LASTKEY() == K_ESC) return false;
    Told told;
    // Three outcomes: ok goes on, end leaves the dialog, and anything else asks for the number
    // again after its notices were shown.
    const GainStep step = choose_gain(j, int_value("QUALGANHO"), told);
    tell(told);
    if (step == GainStep::ok) {
      // A dependant's gain replaces the payer, padded to 18 as FAZ_O_DARF does for the holder.
      if (!j.holder) j.payer = PADR(j.dependant_cpf, 18);
      return true;
    }
    if (step == GainStep::end) return false;
  }
}

// The layout options of the print selection.
LayoutOptions layout_options() {
  LayoutOptions o;
  // The sheet kind is forced into 1 to 3, so a stored 0 becomes 1 and a 7 becomes 3.
  o.sheet = std::clamp(int_value(var::QUEMOD, 1), 1, 3);
  o.offset = int_value(var::NDESLOC, 0);
  // Handed over as a callback for the printing to call; the answer Sim asks for one more pause.
  o.pause = [] {
    BEEP_ERRO(1);
    return ask({cp1252("Pausa p/ um ajuste fino. "), cp1252("Tecle Sim para mais pausa")});
  };
  return o;
}

// The taxpayer's DARFs written into the open print file. Every slip is checked first:
// one that cannot be printed whole stops them all, so no half-filled slip comes out.
// False when nothing was written.
bool write_slips(Job& j, const LayoutOptions& options) {
  Told told;
  const std::vector<Slip> slips = FAZ_DARF(j, int_value(var::NRO_VIAS, 1), options.sheet, told);
  tell(told);
  if (slips.empty()) {
    AVISOSN(cp1252("Nenhum DARF com valor a pagar: nada a imprimir."), AV_INFO);
    return false;
  }
  // This pass must end before the printing loop starts, because the first IMPRDARF call already
  // writes to the open file.
  for (const Slip& s : slips)
    if (const auto refusal = slip_refusal(s)) {
      tell({*refusal});
      return false;
    }
  // One place is carried through all slips and copies, so each call goes on from where the one
  // before stopped. Two slips of two copies make four calls.
  SlipPlace place;
  for (const Slip& s : slips)
    for (int copy = 1; copy <= s.copies; ++copy) IMPRDARF(s, s.payment, copy, options, place);
  // A sheet printer gets the last page out; the program drops a final page break.
  if (options.sheet != web_form && print_device().row() > 0) print_device().eject();
  return true;
}

// The web sheet kind for one taxpayer: the DARFs go to the authority's page.
void fill_web_page(Job& j) {
  Told told;
  // One copy per slip is enough here, so NRO_VIAS is not consulted.
  const std::vector<Slip> slips = FAZ_DARF(j, 1, web_form, told);
  tell(told);
  WebFacts facts;
  facts.birth = date_value(var::NASCIMENTO);
  facts.final_estate = TRIM(tax::txt(var::DECFINAL)) == "S";
  facts.departure = TRIM(tax::txt(var::DECSAIDA)) == "S";
  facts.quotas = static_cast<int>(tax::num(var::QTD_QUOTA));
  // Holds only when the declaration has a single quota and this DARF starts at quota 1.
  facts.first_quota_paid = facts.quotas == 1 && j.first == 1;
  facts.holder_cpf = text_value(var::CPF);
  facts.consolidation = date_value(var::DF_PAGTO);
  // Without a DF_PAGTO date the payment date of the job stands in for it.
  if (facts.consolidation.empty()) facts.consolidation = j.payment;
  // Slips are checked and sent one at a time, unlike in write_slips: if the second is refused, the
  // first has already gone to WEBDARFE2. A false from that call also ends the rest.
  for (const Slip& s : slips) {
    if (const auto refusal = slip_refusal(s)) {
      tell({*refusal});
      return;
    }
    const WebPrepared w = web_slip_of(s, facts);
    if (!w.slip) {
      AVISOSN(cp1252(w.refusal), AV_ERROR);
      return;
    }
    if (!WEBDARFE2(*w.slip)) return;
  }
}

}  // namespace

// The first call of a print job clears the job and runs the whole menu, returning false when it
// was cancelled. Later calls print again with the job as it was left, without the menu, and return
// true whatever the printing did.
bool PREP_DARF(bool first_of_job) {
  Job& j = job();
  if (first_of_job) {
    j = Job{};
    put_value("FEZ_TES", Value("S"));
    DARF();
    return !j.cancelled;
  }
  FAZ_A_IMPRESSAO();
  return true;
}

void DARF() {
  Job& j = job();
  j.payment = DATE();
  // print_darfs_run reads this flag after the menu to learn whether a DARF came out, so it must
  // start false.
  j.first_printed = false;
  put_value(var::DF_PGTO, Value(DATE()));
  auto dialog = LDLGSHOW(0, 0, 24, 79, cp1252("Impressão de Darfes"));
  // Must be emptied before the wait: an "S" or "I" left from an earlier menu would end the loop at
  // once.
  put_value("DARF_FIM_MENU", Value(std::string()));
  MENU_DARF();
  term::Terminal& t = toolkit_terminal();
  while (text_value("DARF_FIM_MENU").empty()) {
    const int key = t.inkey(0.2);
    // The signal is tested again because an action may have run inside inkey; the key that came
    // back must not then be handled for a menu already ended.
    if (key == 0 || !text_value("DARF_FIM_MENU").empty()) continue;
    if (key == K_ESC) {
      put_value("DARF_FIM_MENU", Value("S"));
      break;
    }
    t.run_hot_key(key);
  }
  // Only "I" marks the job cancelled. Esc in the menu counts as "S", an ordinary way out.
  if (text_value("DARF_FIM_MENU") == "I") j.cancelled = true;
  dialog->close();
}

void MENU_DARF() {
  auto menu = LMenu::New();
  // Makes the action of an item, binding its kind and quantity. Quantity 2 means a range with a
  // final field; 0 suits kinds without a range and is turned into 1 by FAZ_O_DARF.
  auto open = [](int kind, int quantity) {
    return [kind, quantity](LMenuItem&, LDialog*) { FAZ_O_DARF(kind, quantity); };
  };
  menu->subMenu("DARF &CALCULADO");
  for (int kind : {1, 2, 3, 4, 5}) {
    menu->subMenu(kind_title(kind));
    const bool quotas = kind == quota;
    menu->menuItem(cp1252(quotas ? "Só uma Quota  " : "Só um Mês  "), open(kind, 1));
    menu->menuItem(cp1252(quotas ? "Várias Quotas " : "Vários Meses "), open(kind, 2));
    menu->endMenu();
  }
  menu->menuItem(kind_title(filing_fine), open(filing_fine, 0));
  menu->menuItem(kind_title(eca), open(eca, 0));
  menu->menuItem(kind_title(elderly), open(elderly, 0));
  menu->menuItem(kind_title(foreign_cash), open(foreign_cash, 1));
  menu->endMenu();
  menu->subMenu("DARF A &FAZER");
  menu->menuItem(kind_title(free_form), open(free_form, 0));
  menu->endMenu();
  // Due dates can be changed only when a single taxpayer is being handled.
  if (!job().several_taxpayers) menu->menuItem(kind_title(due_dates), open(due_dates, 0));
  menu->menuItem("&Sair", [](LMenuItem&, LDialog*) { end_menu("S"); });
  menu->create();
}

void FAZ_O_DARF(int kind, int quantity) {
  if (kind == due_dates) {
    due_dates_dialog();
    return;
  }
  Job& j = job();
  // The job is rebuilt so that amounts, range and dependant of the last DARF do not carry over.
  // Only several_taxpayers is restored, as it describes the run and not the slip. The assignment
  // is in place, so references held by callers stay valid.
  const Job kept = j;
  j = Job{};
  j.kind = kind;
  j.quantity = quantity == 0 ? 1 : quantity;
  j.several_taxpayers = kept.several_taxpayers;
  j.payer = PADR(digits_of(text_value(var::CPF)), 18);
  j.name = TRIM(utf8_from_cp850(text_value(var::NOMECONTR)));
  j.phone = digits_of(text_value(var::TELCONT));
  j.payment = proposed_payment(DATE());
  j.first_due = quota_due_date(1);
  if (!kind_built(kind)) {
    show_not_available("o DARF de " + TRIM(utf8_from_cp1252(kind_title(kind))));
    return;
  }
  auto dialog = LDLGSHOW(kTop, 0, 20, 79, "Darfes");
  labels(kind);
  // Capital gain skips this question because ask_gain settles whose gain it is from the number
  // chosen. A run over several taxpayers has no single person to choose.
  if (kind >= carne_leao && kind <= fund && kind != capital_gain && !j.several_taxpayers &&
      !choose_person(j)) {
    dialog->close();
    return;
  }
  if (!j.holder) {
    j.name = j.dependant_name;
    // The dependants table is searched only when the job brings no name. CPFs are compared by
    // digits alone, so punctuation makes no difference, and if two rows match the later one wins.
    if (j.name.empty())
      tax::each_row(table::dependants, [&j](const tax::CopyRow& row) {
        if (digits_of(row.txt("CPFDEPEN")) == digits_of(j.dependant_cpf))
          j.name = TRIM(utf8_from_cp850(row.txt("NOMEDEPEN")));
      });
  }
  if (j.several_taxpayers &&
      (text_value(var::NOMEIMP) == kExternalProgram || text_value(var::NOMEIMP) == kNoPrinter))
    inform(
        {cp1252("Usando a impressora \"" + utf8_from_cp850(TRIM(text_value(var::NOMEIMP))) +
                "\" os Darfs serão "),
         cp1252("impressos separadamente na pasta: " + utf8_from_cp850(text_value(var::LOCTRAB)))});
  // Each turn goes through the whole dialog again. Esc at a prompt breaks out without cancelling
  // the job, so the dialog closes and the menu stays.
  for (;;) {
    paint(j);
    if (kind == capital_gain && !ask_gain(j)) break;
    paint(j);
    if (!ask_range(j)) break;
    Told told;
    const bool found = kind == free_form || BUS_IMPO(j, j.first, Ask::screen, told);
    tell(told);
    if (!found) {
      // These kinds have no number or range to ask for, so another turn would repeat the same
      // failed search without end. The others go back to the prompts for a new choice.
      if (kind == eca || kind == elderly || kind == filing_fine || kind == foreign_cash) break;
      continue;
    }
    PREENCHE(j, j.first);
    paint(j);
    if (!edit_fields(j)) break;
    // Cleared so that notices already shown by the first search do not appear a second time.
    told.clear();
    // The search is repeated after the edit, this time without questions, and only then does
    // CALCJU work out the charges. PREENCHE and paint follow so that the user confirms the figures
    // just computed.
    if (kind != free_form) BUS_IMPO(j, j.first, Ask::silent, told);
    CALCJU(j, told);
    tell(told);
    PREENCHE(j, j.first);
    paint(j);
    // "N" starts the dialog again with the values kept, "S" prints, and any other answer cancels
    // the job and ends the menu through "I".
    const Answer answer = AVISOSN(cp1252("Confirma a alteração ?"), AV_YESNOCANCEL);
    if (answer == "N") continue;
    if (answer != "S") {
      j.cancelled = true;
      break;
    }
    // Closed before printing starts; the return below keeps the close after the loop from running
    // a second time.
    dialog->close();
    // The web page serves one taxpayer at a time. This branch sends no end signal, so the menu
    // remains open after it.
    if (!j.several_taxpayers && int_value(var::QUEMOD, 1) == web_form)
      fill_web_page(j);
    else
      FAZ_A_IMPRESSAO();
    return;
  }
  dialog->close();
  if (j.cancelled) end_menu("I");
}

void FAZ_A_IMPRESSAO() {
  Job& j = job();
  const LayoutOptions options = layout_options();
  if (j.several_taxpayers) {
    // A taxpayer who pays by automatic debit gets no slip; the first one was asked for.
    if (j.first_printed && TRIM(text_value(var::DEBITAUT)) == "S") return;
    // Only the payer's identity is replaced for each taxpayer; the kind, quantity and range chosen
    // for the first one stay in force.
    j.payer = PADR(digits_of(text_value(var::CPF)), 18);
    j.name = TRIM(utf8_from_cp850(text_value(var::NOMECONTR)));
    j.phone = digits_of(text_value(var::TELCONT));
    j.holder = true;
  }
  // A print file already open is reused. If the preparation is refused, first_printed stays false
  // for the first taxpayer, and print_darfs_run then stops the run.
  if (!print_device().is_open() && !PREP_IMP()) return;
  const bool written = write_slips(j, options);
  // The file is closed even when no slip was written, and before IMP_TXT, which is called only if
  // both steps went well.
  const bool closed = close_print_file();
  if (j.several_taxpayers) {
    // Set even when this taxpayer had nothing to pay, so the run goes on to the others. It also
    // switches on the automatic debit test above from the second taxpayer onwards.
    j.first_printed = true;
    end_menu("S");
    // A print file not sent stays in the work folder, and the sending has told why.
    if (written && closed) static_cast<void>(IMP_TXT(FAZONOME(j)));
    return;
  }
  // A print file not sent stays in the work folder, and the sending has told why.
  if (written && closed) static_cast<void>(IMP_TXT(FAZONOME(j)));
  if (!ask(cp1252("Outro tipo de DARF? "))) {
    end_menu("S");
    return;
  }
  // Yes leaves DARF_FIM_MENU empty, so the menu goes on waiting; the old fine, interest and total
  // are cleared.
  j.amounts = {};
}

bool print_darfs_run(const std::vector<RunTaxpayer>& taxpayers) {
  // The run's options (the pre-printed form's offset) come before the first taxpayer.
  if (!taxpayers.empty() && !ask_run_options(true)) return false;
  Job& j = job();
  j = Job{};
  j.several_taxpayers = true;
  put_value("FEZ_TES", Value("S"));
  // Reset before the run so that a value left from an earlier print does not carry into it.
  put_value(var::CAN_IMP, Value(false));
  Declaration& d = declaration();
  bool stop = false;
  bool first = true;
  const RunOutcome outcome =
      run_over_folders(taxpayers, [&](const std::string& cpf, BatchTables& tables) {
        // Once stopped, the remaining taxpayers are passed over without being loaded, each
        // reported as not printed.
        if (stop) return false;
        Notices notices;
        // A taxpayer who cannot be loaded is skipped after the notices. The first flag is still
        // true then, so the menu opens for the next one that loads.
        if (!load_for_print(cpf, tables, notices)) {
          show_failures(notices);
          return false;
        }
        if (first) {
          first = false;
          DARF();
          // The menu left without a DARF, or the job cancelled: nobody else is printed.
          if (j.cancelled || !j.first_printed) stop = true;
        } else {
          FAZ_A_IMPRESSAO();
        }
        // The copies belong to the taxpayer just printed and are closed before the next one is
        // loaded; the call after the run covers the paths that returned early.
        d.close_copies();
        return j.first_printed;
      });
  d.close_copies();
  // A file not written whole has said so in its box; the run ends either way.
  if (print_device().is_open()) static_cast<void>(close_print_file());
  if (taxpayers.empty()) inform(cp1252("Nenhum CPF selecionado para a impressão"));
  // True as soon as one taxpayer was printed, even if others failed.
  return outcome.printed > 0;
}

bool print_several_darfs(const std::vector<std::string>& cpfs) {
  // Pairs the CPFs with the current folder, so this run takes the same path as one over many
  // folders.
  return print_darfs_run(in_current_folder(cpfs));
}

// Picks the taxpayers by the QUECON choice and starts the run. Choices 2 and 5 take the marked
// ones, by hand in the grid or by group, 3 the whole register and 4 all listed folders. Another
// value prints nothing and returns false.
bool DARF_VARIOS() {
  switch (int_value(var::QUECON)) {
    case 2:
      // The marking grid of the DARF run: the register's DARF counts beside each taxpayer.
      EDITA(54);
      return print_several_darfs(master_cpfs(true, false));
    case 3: return print_several_darfs(master_cpfs(false, false));
    case 4: {
      // All taxpayers of every listed folder, in the order asked.
      const int order = ask_run_order();
      // Order 0 means no order was chosen and ends here; 2 is passed on as true, any other as
      // false.
      if (order == 0) return false;
      return print_darfs_run(listed_folders_taxpayers(order == 2));
    }
    case 5:
      // Without a group the run ends before the marks are read.
      if (!BUSGRUPO(2)) return false;
      return print_several_darfs(master_cpfs(true, false));
    default: return false;
  }
}

}  // namespace kv::darf
