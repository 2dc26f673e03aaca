// The cadastre of the folder's taxpayers: the full list, the short list or address
// labels, with the questions of its run, written through the page vocabulary of sheet.h.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "print/device.h"
#include "print/labels.h"
#include "print/office_reports.h"
#include "print/printer.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/secretstore.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/datetime.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"
#include "workspace/copies.h"

namespace kv {
namespace {

std::string trimmed(std::string_view s) { return ALLTRIM(std::string(s)); }

// One taxpayer of the cadastre as his master row holds him (texts without trailing
// blanks); the portal credentials only when the run prints them.
struct Entry {
  // Only the CPF is relied on to find and tie-break an entry; the other texts may be empty, and
  // the printing methods cope with that.
  std::string cpf, name, ddd, phone;
  AddressLabel address;
  // Kept as the raw field value because the row may hold no date; birth_month tests for that
  // before reading it.
  Value birth;
  int status = 0;
  // The sign of the tax carries its meaning: above zero is tax due, below zero a refund, exactly
  // zero exempt. The filter, the sort and the full list all read it that way.
  double tax = 0, agreed = 0;
  int quotas = 0;
  std::string password, code;
  std::string key;  // the sort key of the run's order
};

// A field that holds anything but text reads as empty, so callers need no check of their own.
std::string text_of(const dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return v.is_text() ? RTRIM(v.as_text()) : std::string();
}
double number_of(const dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return v.is_number() ? v.as_number() : 0;
}

// The secret behind a stored credential; "(ilegível)" when it cannot be read back.
std::string revealed(const std::string& stored) {
  // A blank credential stays empty, which lets the full list leave out its line. One that fails to
  // load gives a visible text instead, so its line still prints.
  if (trimmed(stored).empty()) return {};
  const sys::Result<std::string> plain = load_secret(stored);
  return plain ? trimmed(*plain) : cp850("(ilegível)");
}

// Copies all the run needs out of the current row, so the entry stays usable after the table moves
// to another taxpayer. With credentials false the stored secrets are not even loaded, and both
// texts stay empty.
Entry entry_of(const dbf::Table& t, bool credentials) {
  Entry e;
  e.cpf = trimmed(text_of(t, "CPF"));
  e.name = trimmed(text_of(t, "NOMECONTR"));
  e.ddd = trimmed(text_of(t, "DDDTEL"));
  e.phone = text_of(t, "TELEFO");
  e.address = {e.name,
               text_of(t, "TIPOEND"),
               text_of(t, "ENDERECO"),
               text_of(t, "NUMERO"),
               text_of(t, "COMPLEM"),
               text_of(t, "BAIRRO"),
               text_of(t, "MUNICIPIO"),
               text_of(t, "UF"),
               text_of(t, "CEP")};
  e.birth = t.get("NASCIMENTO");
  e.status = static_cast<int>(number_of(t, "ESTATUS"));
  e.tax = number_of(t, "IMPPGRE");
  e.agreed = number_of(t, "VALOREC");
  e.quotas = static_cast<int>(number_of(t, "QTD_QUOTA"));
  if (credentials) {
    e.password = revealed(text_of(t, "SENACESSO"));
    e.code = revealed(text_of(t, "CODACESSO"));
  }
  return e;
}

// Gives 0 for a missing or empty birth date. Month ranges start at 1, so 0 falls outside each of
// them, and in the order by month these taxpayers sort ahead of January.
int birth_month(const Entry& e) {
  return e.birth.is_date() && !e.birth.as_date().empty() ? MONTH(e.birth.as_date()) : 0;
}

// Filter 1 takes the default branch and lets everyone through. The comparison with zero is exact,
// so a tax of 0.01 counts as tax to pay and not as exempt.
bool tax_filter_passes(int filter, double tax) {
  switch (filter) {
    case 2: return tax == 0;
    case 3: return tax < 0;
    case 4: return tax > 0;
    default: return true;
  }
}

// Whether the taxpayer enters the run: the status range, the tax filter and, for the
// order by birth month, the months chosen.
bool chosen(const CadastreRun& run, const Entry& e) {
  // Both ends of the status range are included: 2 to 5 keeps 2 and 5.
  if (!run.all_statuses && (e.status < run.first_status || e.status > run.last_status))
    return false;
  if (!tax_filter_passes(run.tax, e.tax)) return false;
  // Months choice 1 means the whole year and skips the test, so taxpayers without a birth date
  // stay in; choices 2 and 3 drop them.
  if (run.order == 4 && run.months != 1) {
    const int m = birth_month(e);
    // A single month is treated as a range of one: with first_month 5 and choice 2, only month 5
    // passes.
    const int last = run.months == 2 ? run.first_month : run.last_month;
    if (m < run.first_month || m > last) return false;
  }
  return true;
}

// Keys are compared as text, so numbers are padded to a fixed width: status 9 becomes "  9" and
// comes before " 10". Order 1 gives an empty key, and the CPF that print_cadastre appends then
// decides alone.
std::string sort_key(const CadastreRun& run, const Entry& e) {
  // The offset keeps negative amounts in numeric order as text. A refund of -50 becomes "
  // 999999999950.00" and a tax of 200 becomes "1000000000200.00"; the leading blank sorts before
  // the digit, so the refund comes first.
  const auto number_key = [](double v) { return STR(v + 1e12, 16, 2); };
  switch (run.order) {
    case 2: return e.name;
    case 3: return STR(e.status, 3);
    case 4: return STR(birth_month(e), 3);
    case 5: return number_key(e.tax);
    case 6: return number_key(e.agreed);
    default: return {};
  }
}

std::string month_name(int month) { return UPPER(trimmed(TRAZ_MES(month))); }

// The state of one cadastre's printing: the run, the status names read once.
struct Printing {
  // A reference, so that the count raised while printing a taxpayer is the one print_entries
  // checks at the end.
  CadastreRun& run;
  std::map<int, std::string> statuses = status_names();
  // A status without a name gives an empty text, and the lists then show its number alone.
  std::string status_name(int status) const {
    const auto found = statuses.find(status);
    return found == statuses.end() ? std::string() : found->second;
  }
};

// The count is the running total of the run so far and not that of the page, so each page foot
// shows a higher figure than the one before.
void count_line(const CadastreRun& run) {
  put_at(10, "Total de contribuintes....");
  put_line(40, std::to_string(run.count));
}

}  // namespace

// The cadastre's title at the top of a page: 0 the full list, 1 the short one.
void CABEC_CAD(int kind, const CadastreRun& run) {
  const PageState& p = page();
  put_pitch_line(0, p.lin_div1);
  const int who = int_value(var::QUECON);
  // Of the selections, only 2, 4 and 5 have a wording of their own; the others read as TOTAL.
  std::string whom = who == 2   ? "PARCIAL"
                     : who == 4 ? "TODAS PASTAS"
                     : who == 5 ? "GRUPO " + trimmed(text_value("NOMEGRUPO"))
                                : "TOTAL";
  put_line(1, "RELACAO " + whom + (kind == 1 ? "/RESUMIDO" : "/COMPLETO") +
                  " DE PESSOAS NA PASTA " + taxpayer_folder_name());
  static const char* const kTax[] = {" E INDEPENDENTE DO IMPOSTO", " E OS ISENTOS DO IMPOSTO",
                                     " E COM DEVOLUÇAO DO IMPOSTO", " E COM IMPOSTO A PAGAR"};
  const std::string statuses = run.all_statuses
                                   ? std::string("INDEPENDENTE DO ESTATUS")
                                   : "COM OS ESTATUS " + TRANSFORM(Value(run.first_status), "99") +
                                         " ATE " + TRANSFORM(Value(run.last_status), "99");
  // The filter runs from 1 to 4 and the table from 0 to 3: filter 3 takes entry 2, the refunds.
  // The clamp keeps the index inside the table if the filter was never set.
  put_line(1, cp850(statuses + kTax[std::clamp(run.tax, 1, 4) - 1]));
  if (run.order == 4) {
    if (run.months == 2)
      put_line(1, "NASCIDAS NO MES DE " + month_name(run.first_month));
    else if (run.months == 3)
      put_line(1, "NASCIDAS ENTRE OS MESES DE " + month_name(run.first_month) + " E " +
                      month_name(run.last_month));
    else
      put_line(1, "ORGANIZADO PELO MES DE NASCIMENTO");
  }
  put_line(0, p.lin_div1);
  if (kind == 1) {
    put_line(10, "Nome" + std::string(25, ' ') + "      CPF       Telefone    Situacao");
    put_line(0, p.lin_div1);
  }
}

namespace {

// One taxpayer in the short list.
void CAD_SIMPL(const Entry& e, Printing& pr) {
  PageState& p = page();
  CadastreRun& run = pr.run;
  if (p.qlin == 0 && !run.one) CABEC_CAD(1, run);
  // The cut at 37 characters fills columns 0 to 36 and keeps a long name clear of the CPF at
  // column 38.
  put_at(0, LEFT(e.name, 37));
  put_at(38, cpf_text(e.cpf));
  put_at(53, office_phone(e.phone));
  put_at(63, TRANSFORM(Value(e.status), "@z 99"));
  put_line(66, pr.status_name(e.status));
  ++run.count;
  // The margin leaves room for the foot: with nrolinhas at 60 the page is closed once qlin reaches
  // 56.
  if (p.qlin > p.nrolinhas - 5) {
    put_line(0, p.lin_div1);
    count_line(run);
    put_line(0, p.lin_div1);
    skip_lines(1);
    end_page();
  }
}

// One taxpayer in the full list.
void CAD_COMPL(const Entry& e, Printing& pr) {
  PageState& p = page();
  CadastreRun& run = pr.run;
  if (p.qlin == 0 && !run.one) CABEC_CAD(0, run);
  put_at(1, cpf_text(e.cpf));
  put_at(25, TRANSFORM(Value(e.status), "@z 99"));
  put_line(29, pr.status_name(e.status));
  put_at(1, e.name);
  // The phone follows the name after two blanks: a name of 20 characters fills columns 1 to 20 and
  // the phone starts at 23.
  put_line(1 + static_cast<int>(e.name.size()) + 2, trimmed(e.ddd + " " + office_phone(e.phone)));
  std::string street;
  for (const std::string& f :
       {e.address.street_type, e.address.street, e.address.number, e.address.complement}) {
    const std::string part = trimmed(f);
    // Blank parts are skipped together with their separator, so "RUA", "FLORES", "" and "AP 2"
    // give "RUA FLORES AP 2" without a double blank.
    if (!part.empty()) street += (street.empty() ? "" : " ") + part;
  }
  put_line(1, street);
  std::string town = trimmed(e.address.district) + " - ";
  for (const std::string& f : {e.address.cep, e.address.town, e.address.state})
    town += trimmed(f) + " ";
  put_at(1, town);
  put_line(1 + static_cast<int>(town.size()) + 1, date_text(e.birth));
  // Compares with the month of the day of printing, whatever the day or the year. The test for 0
  // leaves out taxpayers without a birth date.
  if (birth_month(e) != 0 && birth_month(e) == MONTH(DATE()))
    put_at(1, "Atencao! Aniversario nesse mes");
  if (e.tax > 0) {
    put_at(42, "Imp. devido");
    put_at(54, TRANSFORM(Value(e.tax), "@EZ 999,999.99"));
    // Tax due with no quotas recorded is shown as one quota. The plural "s" lands at column 74,
    // right after the five letters of "Quota" at 69.
    put_at(67, std::to_string(std::max(e.quotas, 1)));
    put_at(69, "Quota");
    if (e.quotas > 1) put_at(74, "s");
  } else if (e.tax < 0) {
    put_at(42, "Restituicao");
    // The sign is turned because the label already says it is a refund: -120.50 prints as 120,50.
    put_at(54, TRANSFORM(Value(-e.tax), "@EZ 999,999.99"));
  } else {
    put_at(42, "Isento");
  }
  skip_lines(1);
  if (e.agreed != 0) {
    put_at(10, "Valor Cobrado");
    put_line(31, TRANSFORM(Value(e.agreed), "@Ez 99,999,999.99"));
  }
  // Read only when the run was asked to print them.
  if (run.credentials && (!e.password.empty() || !e.code.empty())) {
    put_at(10, "Senha acesso");
    put_at(23, e.password);
    put_at(40, "Codigo");
    put_line(47, e.code);
  }
  put_line(0, p.lin_div1);
  ++run.count;
  // The margin is wider than in the short list because a taxpayer takes several lines here: with
  // nrolinhas at 60 the page closes once qlin reaches 53.
  if (p.qlin > p.nrolinhas - 8) {
    count_line(run);
    put_line(0, p.lin_div1);
    end_page();
  }
}

// A digit from lowest to highest typed after the last of the lines (code page 850) of a
// dialog titled `title`; 0 on Esc or 0. A digit outside the range is asked again.
int ask_digit(const std::vector<std::string>& lines, std::string_view title, int lowest,
              int highest) {
  // Widths are counted in bytes, which equals screen cells only because the lines come in a
  // single-byte code page; UTF-8 accents would widen the box and shift the digit.
  std::size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  const int height = static_cast<int>(lines.size());
  const int w = static_cast<int>(width) + 3;  // room for the digit after the last line
  // Centres the box on the screen: the nine lines of the order question start at row 7 and end at
  // row 15.
  const int top = std::max(1, (24 - height) / 2);
  const int left = std::max(1, (80 - w) / 2);
  auto dialog = LDLGSHOW(top, left, top + height - 1, left + w - 1, title);
  term::Terminal& t = toolkit_terminal();
  const term::Rect cells = t.window_rect(t.current_window());
  for (int i = 0; i < height; ++i) t.write(cells.top + i, cells.left, lines[std::size_t(i)]);
  int chosen = 0;
  for (;;) {
    // Set again on each pass, so a refused digit is replaced by the lowest one, and Enter alone
    // takes that choice.
    put_value("NOPC_CAD", Value(lowest));
    GetList gets{Get::variable(cells.top + height - 1,
                               cells.left + static_cast<int>(lines.back().size()), "NOPC_CAD",
                               "9")};
    dialog->readmodal(gets);
    if (LASTKEY() == K_ESC) break;
    const int n = int_value("NOPC_CAD", 0);
    // With a range of 1 to 6, an 8 falls through and the question is asked again, while 0 leaves
    // the loop as giving up.
    if (n == 0 || (n >= lowest && n <= highest)) {
      chosen = n;
      break;
    }
  }
  dialog->close();
  return chosen;
}

// A status typed into the named variable; false on Esc.
bool ask_status(std::string_view name, std::string_view prompt, int lowest) {
  MensOptions box;
  box.choices = std::string(name);
  box.picture = "@z 99";
  box.width = 2;
  box.title = "Faixa de Estatus";
  put_value(name, Value(lowest));
  const Value typed = MENS(4, cp850(prompt), box);
  if (LASTKEY() == K_ESC || !typed.is_number()) return false;
  // An answer under the lower bound is raised to it. As the second question passes the first
  // status as its bound, typing 3 after 5 gives the range 5 to 5, never an inverted one.
  put_value(name, Value(std::max(lowest, static_cast<int>(typed.as_number()))));
  return true;
}

// The questions of a cadastre run over several taxpayers; false when the user gave up.
bool ask_cadastre(CadastreRun& run) {
  run.order = ask_digit(
      {cp850("Informe a ordem de impressão"), "escolhendo um dos nros abaixo", "(1) por CPF",
       "(2) pelo nome", "(3) pelo Status", cp850("(4) pelo Mês do Nascimento"),
       "(5) pelo valor do imposto", "(6) pelo valor cobrado", " Digite o numero: "},
      cp1252("Ordem de impressão"), 1, 6);
  if (run.order == 0) return false;
  if (run.order == 4) {
    // The month variables are set to the whole year before ESCOLHE_MES runs, so values of an
    // earlier run do not carry over.
    put_value("MES_INIC", Value(1));
    put_value("MES_FINAL", Value(12));
    if (!ESCOLHE_MES()) return false;
    run.months = std::clamp(int_value("QUEMES", 1), 1, 3);
    run.first_month = run.months == 1 ? 1 : std::clamp(int_value("MES_INIC", 1), 1, 12);
    // The last month is held at or after the first: from 5 to 2 becomes 5 to 5. This keeps the
    // range test in chosen from rejecting everyone.
    run.last_month = run.months == 3   ? std::clamp(int_value("MES_FINAL", 12), run.first_month, 12)
                     : run.months == 2 ? run.first_month
                                       : 12;
  }
  run.all_statuses = ask({"Sim - Todos os Estatus", cp1252("Não - Uma faixa de Estatus")});
  // Esc has to be read from the last key right after the question, as the answer false alone also
  // stands for "Não".
  if (LASTKEY() == K_ESC) return false;
  if (!run.all_statuses) {
    if (!ask_status("STAT_INIC", "Do estatus ", 1)) return false;
    if (!ask_status("STAT_FINAL", "ao ", int_value("STAT_INIC", 1))) return false;
    run.first_status = int_value("STAT_INIC", 1);
    run.last_status = int_value("STAT_FINAL", 99);
  }
  run.tax =
      ask_digit({"Informe com quais impostos ", "escolhendo um dos nros abaixo",
                 "1) Independe o imposto ", "2) Apenas os isentos   ",
                 cp850("3) Somente c/devolução "), "4) Somente c/Imposto   ", " Digite o numero: "},
                "Impostos", 1, 4);
  if (run.tax == 0) return false;
  // The short list is offered only for lists ordered by CPF, name or status; the orders by month,
  // tax and fee skip the question.
  if (run.model == 2 && run.order <= 3) {
    run.short_form = ask({"Selecione escolhendo: ", "Sim para o Cadastro resumido   ",
                          cp1252("Não para o Cadastro completo  ")});
    if (LASTKEY() == K_ESC) return false;
  }
  return true;
}

// The label settings of the cadastre's labels: typed on "NAO DOS" after the pitch
// question, fixed on a printer. False on Esc.
bool label_settings(CadastreRun& run, LabelGeometry& g) {
  if (!to_file_only()) {
    g = LabelGeometry{.left = 0, .top = 0, .height = 6, .sheet = 60};
    run.condensed = true;
    return true;
  }
  run.condensed = ask(cp1252("Reduz os caracteres para imprimir etiquetas?"));
  // Answering "Não" still goes on to the geometry questions; only Esc gives up the run.
  if (LASTKEY() == K_ESC) return false;
  return ask_label_geometry(g);
}

bool print_entries(CadastreRun& run, std::vector<Entry>& entries) {
  const LabelGeometry& g = run.labels;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  PageState& p = page();
  if (!run.one) {
    p.qlin = run.model == 1 ? g.top : 0;
    print_device().reset_position(0, 0);
  }
  Printing pr{run};
  bool first = true;
  for (const Entry& e : entries) {
    if (run.model == 1) {
      // The pitch is set once, just before the first label, so a run without taxpayers sends
      // nothing to the printer.
      if (first) MUDAIMP(run.condensed ? 1 : 0);
      CAD_ETI(e.address, g);
      ++run.count;
    } else if (run.short_form) {
      CAD_SIMPL(e, pr);
    } else {
      CAD_COMPL(e, pr);
    }
    first = false;
    // Asked after each taxpayer, so a stop never cuts an entry in half. It returns before the
    // closing count is printed.
    if (PAREIMP()) return false;
  }
  // Each of the three branches above adds to the count, so zero here means that nobody passed the
  // filters.
  if (run.count == 0) {
    inform(cp1252("Não houve contribuinte nas condições escolhidas"));
    return false;
  }
  if (run.model == 1) return true;
  if (run.short_form && p.qlin > 0) put_pitch_line(0, p.lin_div1);
  const int who = int_value(var::QUECON);
  // Closes a page the lists left partly filled; when qlin is 0 there is nothing on the page and no
  // second foot is wanted.
  if ((who == 3 || who == 4 || who == 5) && p.qlin > 0) {
    count_line(run);
    put_line(0, p.lin_div1);
    end_page();
  }
  return true;
}

}  // namespace

bool print_cadastre(CadastreRun run, const std::vector<RunTaxpayer>& taxpayers) {
  std::vector<Entry> entries;
  // Tells a run in which no master file could be opened, which ends without a message here, from
  // one where nobody matched, which print_entries reports.
  bool read = false;
  // The entries of all folders are gathered before anything prints, because the chosen order runs
  // across folders and not within each one.
  for_each_folder(taxpayers, [&](const std::vector<std::string>& cpfs) {
    dbf::Table* master = open_master();
    if (!master) return;
    read = true;
    for (const std::string& cpf : cpfs) {
      // A taxpayer without a row in this master is passed over, and the rest of the run goes on.
      if (!seek_found(*master, Value(cpf))) continue;
      Entry e = entry_of(*master, run.credentials && run.model == 2 && !run.short_form);
      if (!chosen(run, e)) continue;
      // The CPF at the end gives taxpayers with equal keys, such as the same status, a fixed order
      // among themselves.
      e.key = sort_key(run, e) + e.cpf;
      entries.push_back(std::move(e));
    }
  });
  if (!read) return false;
  return print_entries(run, entries);
}

bool IMPR_CAD(const std::vector<RunTaxpayer>& taxpayers) {
  CadastreRun run;
  // Only 1 asks for labels; any other value prints a list.
  run.model = int_value(var::QUEMOD) == 1 ? 1 : 2;
  run.one = int_value(var::QUECON) == 1;
  run.labels = stored_label_geometry();
  if (run.model == 1 && !label_settings(run, run.labels)) return false;
  // These questions come before the one on credentials because they settle whether the list is
  // short, and a short list does not print them.
  if (!run.one && !ask_cadastre(run)) return false;
  // The full list holds the portal password and access code of each taxpayer: they print
  // only when asked for, once for the run, "Não" first.
  if (run.model == 2 && !run.short_form)
    run.credentials = AVISOSN({cp1252("Imprime a senha e o código de acesso do portal?")},
                              AV_CAPTIONS, {cp1252("Não"), "Sim"})
                          .button == 2;
  return print_cadastre(run, taxpayers);
}

}  // namespace kv
