// The warnings and personal notes of the taxpayer loaded for printing and the fee list of
// the folder, written through the page vocabulary of sheet.h into the print device.
#include "print/office_reports.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/labels.h"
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
#include "storage/tables.h"
#include "tax/fee.h"
#include "term/keys.h"
#include "toolkit/datetime.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

std::string trimmed(std::string_view s) { return ALLTRIM(std::string(s)); }
// Gives empty text for a value that is not text, so numeric columns such as COD or ESTATUS must be
// read with get().as_number() instead.
std::string field(const dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return v.is_text() ? v.as_text() : std::string();
}
std::string phone(const std::string& digits) { return office_phone(digits); }
// Walks the status table again on each call through status_names; a code without a row gives an
// empty name, and the caller then prints the bare number.
std::string status_name(int status) {
  const auto names = status_names();
  const auto found = names.find(status);
  return found == names.end() ? std::string() : found->second;
}

// The title the running page of the notes repeats (0 warnings, 1 notes).
struct NotesPage {
  int title = 0;
};
// Kept with the report sheet rather than passed along: TITU_AVIS stores it and page_check reads it
// back after a page break.
int& notes_title() { return report_sheet().part<NotesPage>().title; }

// A new page of the list when the next line would leave no room for its closing divider.
void page_check() {
  PageState& p = page();
  // With nrolinhas 20, a line at qlin 17 still fits (19 < 20); at qlin 18 the divider is written
  // there and the page ends.
  if (p.qlin + 2 < p.nrolinhas) return;
  put_line(0, p.lin_div1);
  skip_lines(1);
  end_page();
  TITU_AVIS(notes_title());
}

}  // namespace

std::string office_phone(const std::string& digits) {
  // The empty test comes first because the picture's hyphen is a literal and would print even
  // without digits; 987654321 becomes 98765-4321.
  return trimmed(digits).empty() ? std::string() : TRANSFORM(Value(digits), "@R #9999-9999");
}

std::map<int, std::string> status_names() {
  std::map<int, std::string> names;
  CatalogueTable table(table::statuses, CatalogueTable::keep_if_open);
  if (!table.ok()) return names;
  dbf::Table& t = table.table();
  // emplace keeps the first row when a COD occurs twice.
  for (bool more = t.go_top(); more && !t.eof(); more = t.skip())
    names.emplace(static_cast<int>(t.get("COD").as_number()), trimmed(field(t, "DESCRICAO")));
  return names;
}

std::string taxpayer_folder_name() {
  // Trailing separators go first, otherwise the cut below would fall after the last one and leave
  // an empty name: "dados\pasta1\" gives "pasta1".
  std::string folder = trimmed(text_value(var::LOCARQ));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const std::size_t cut = folder.find_last_of("\\/");
  return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

void TITU_AVIS(int which) {
  // Stored at once, so that a later page_check repeats this same title.
  notes_title() = which;
  const PageState& p = page();
  put_pitch_line(0, p.lin_div1);
  put_line(0, LEFT(p.lin_div1, 10) + "  EXERCICIO 20" + trimmed(text_value(var::CANOATUAL)) +
                  " ---  Ano-Calendario 20" + trimmed(text_value(var::CANOANTER)) + " ----- " +
                  date_text(Value(DATE())) + "  " + TIME());
  const std::string cpf = trimmed(text_value(var::CPF));
  put_at(1, "CPF:");
  put_at(5, cpf_text(cpf));
  put_at(21, "Nome:" + LEFT(trimmed(text_value(var::NOMECONTR)), 43));
  put_line(66, "Term. " + trimmed(text_value(var::NUSU)));
  // The phones and the status are those of the taxpayer's master row.
  dbf::Table* master = open_master();
  // Without the master or the taxpayer's row the heading still prints, with blank phones and
  // status 0, which drops the status line.
  const bool found = master && seek_found(*master, Value(cpf));
  const auto master_text = [&](std::string_view name) {
    return found ? field(*master, name) : std::string();
  };
  put_at(1, "DDD");
  put_at(5, master_text("DDDFAX"));
  put_at(9, "Celular");
  put_at(17, phone(master_text("TELCELU")));
  put_at(28, "Escritorio");
  put_at(39, phone(master_text("TELESCR")));
  put_at(50, "Secretaria");
  put_line(61, phone(master_text("TELSECR")));
  const int status = found ? static_cast<int>(master->get("ESTATUS").as_number()) : 0;
  // This extra line appears only under the warnings title, so the rows below it stand one lower
  // than without a status.
  if (which == 0 && status != 0) {
    put_at(5, "Situacao da declaracao ");
    put_at(29, TRANSFORM(Value(status), "99"));
    put_line(33, status_name(status));
  }
  put_line(0, p.lin_div1);
  put_line(5, which == 0 ? "  AVISOS DO PROGRAMA " : "  NOTAS PESSOAIS ");
}

// Findings rows can hold a warning, a note or both; those without OBSERV are passed over so that
// they leave no blank line. A title must already be printed, since page_check repeats the stored
// one.
void IMP_AVISO() {
  dbf::Table* rows = declaration().copy(table::findings);
  if (!rows) return;
  for (bool more = rows->go_top(); more && !rows->eof(); more = rows->skip(1)) {
    const std::string text = RTRIM(field(*rows, "OBSERV"));
    if (text.empty()) continue;
    page_check();
    put_line(1, text);
  }
}

void IMP_NOTAS(int only_ok) {
  dbf::Table* rows = declaration().copy(table::findings);
  if (!rows) return;
  for (bool more = rows->go_top(); more && !rows->eof(); more = rows->skip(1)) {
    const std::string note = RTRIM(field(*rows, "NOTAS"));
    const std::string ok = trimmed(field(*rows, "IMPRE"));
    if (note.empty() || (only_ok == 1 && ok.empty())) continue;
    // Must come before put_at: a page break between the note and its OK column would split the
    // line.
    page_check();
    put_at(1, note);
    // Needed even when ok is empty, because it closes the line that put_at began.
    put_line(76, ok);
  }
}

void ANOTE_ESP(int selection) {
  dbf::Table* rows = declaration().copy(table::findings);
  // Leaves before the title is written, so a taxpayer without rows gets no empty page.
  if (!rows || !rows->go_top() || rows->eof()) return;
  const PageState& p = page();
  if (selection == 1 || selection == 2) {
    TITU_AVIS(0);
    IMP_AVISO();
    // The notes follow without a title of their own; the stored title stays 0, so a page break
    // among them repeats the warnings title.
    if (selection == 1) IMP_NOTAS(0);
  } else {
    TITU_AVIS(1);
    IMP_NOTAS(selection == 4 ? 1 : 0);
  }
  // page_check has kept a row free for this divider.
  put_line(0, p.lin_div1);
  skip_lines(1);
  end_page();
}

// ---- the fee list

namespace {

// Zero prints as blanks; 120 comes out as "120,00", right-aligned in 13 columns.
std::string fee_money(double v) { return TRANSFORM(Value(v), "@Ez 99,999,999.99"); }
std::string cost_money(double v) { return TRANSFORM(Value(v), "@Ez 9999,999.99"); }
std::string count(int n) { return TRANSFORM(Value(n), "@Z 999"); }

std::string folder_name() { return taxpayer_folder_name(); }

// Texts placed at their columns in one line (a later one over an earlier one).
std::string at_columns(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line;
  for (const auto& [col, text] : parts) {
    const auto at = static_cast<std::size_t>(col);
    // Pads with blanks up to the end of the part, so replace never starts past the end of the
    // line. In TOTALDEC the label ends at column 36, and the total's count at 38 widens the line
    // to 41.
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
  }
  return line;
}

void fee_page_top() {
  const PageState& p = page();
  put_pitch_line(1,
                 "Relacao dos contribuintes, das declaracoes feitas e valores a cobrar na "
                 "pasta: " +
                     folder_name());
  put_pitch_line(1, p.lin_div2);
  put_line(0,
           "    CPF                NOME                               TEMPO      Valor tempo  "
           "Tamanho   Valor Tam.    Valor Calc.   Valor Defin  ");
  put_line(0, p.lin_div2);
}

}  // namespace

// Prints the sums so far, so at a page break it shows the list up to that point, not that page
// alone.
void TOTALDEC(const FeeTotals& t) {
  const PageState& p = page();
  put_pitch_line(1, p.lin_div2);
  // The counts stand in the blanks of their labels: one text, written in column order.
  put_line(0, at_columns({{1, "Declaracoes:Feitas     Nao     Total"},
                          {20, count(t.made)},
                          {28, count(t.not_made)},
                          {38, count(t.made + t.not_made)}}));
  put_at(44, "TOTAIS...");
  put_at(57, SEG_HOR_2(t.seconds));
  // Shown in thousands with three decimals: 542000 bytes print as "542,000".
  put_at(81, TRANSFORM(Value(t.bytes / 1000), "@ez 9999.999"));
  put_at(103, fee_money(t.computed));
  put_line(117, fee_money(t.agreed));
}

bool FAZ_PRECO() {
  const int who = int_value(var::QUECON);
  const std::vector<std::string> cpfs = master_cpfs(who == 2 || who == 5, true);
  dbf::Table* master = open_master();
  if (!master) return false;
  const fee::Rates rates = fee::office_rates();
  PageState& p = page();
  p.qlin = 0;
  print_device().reset_position(0, 0);
  fee_page_top();
  FeeTotals t;
  for (const std::string& cpf : cpfs) {
    // A CPF no longer found in the master is neither printed nor counted.
    if (!seek_found(*master, Value(cpf))) continue;
    // Keeps two rows for TOTALDEC: with nrolinhas 12 the heading takes rows 0 to 3, six taxpayers
    // rows 4 to 9, and qlin 10 breaks the page.
    if (p.qlin > p.nrolinhas - 3) {
      TOTALDEC(t);
      end_page();
      fee_page_top();
    }
    const double seconds = master->get("TEM_USO").as_number();
    const double bytes = master->get("TAM_USO").as_number();
    // No recorded time means no computed fee, though the size cost is still printed. In the tests,
    // 600 seconds and 2000 bytes cost 10.00 + 1.00, raised to the minimum of 120.00.
    const double computed = fee::declaration_fee(seconds, bytes, rates, fee::WithoutTime::zero);
    const double agreed = master->get("VALOREC").as_number();
    put_at(1, cpf_text(trimmed(cpf)));
    put_at(16, LEFT(trimmed(field(*master, "NOMECONTR")), 40));
    put_at(57, SEG_HOR_2(seconds));
    put_at(69, cost_money(fee::time_cost(seconds, rates)));
    put_at(82, TRANSFORM(Value(bytes), "@Ez 999,999"));
    put_at(90, cost_money(fee::size_cost(bytes, rates)));
    put_at(103, fee_money(computed));
    put_line(117, fee_money(agreed));
    // Recorded time alone decides what counts as made; the other rows still enter the overall size
    // and agreed totals, but not the made_ sums behind the averages.
    if (seconds > 0) {
      ++t.made;
      t.made_bytes += bytes;
      t.made_computed += computed;
      t.made_agreed += agreed;
    } else {
      ++t.not_made;
    }
    t.seconds += seconds;
    t.bytes += bytes;
    t.computed += computed;
    t.agreed += agreed;
  }
  TOTALDEC(t);
  // Guards the division when nobody has time recorded. The overall seconds serve here because a
  // row without time adds zero: 9600 seconds over two made give 1h20m.
  const auto average = [&](double total) { return t.made > 0 ? total / t.made : 0.0; };
  put_at(40, "MEDIAS.......");
  put_at(57, SEG_HOR_2(average(t.seconds)));
  put_at(83, TRANSFORM(Value(average(t.made_bytes) / 1000), "@ez 99.999"));
  put_at(103, fee_money(average(t.made_computed)));
  put_line(117, fee_money(average(t.made_agreed)));
  end_page();
  return true;
}

namespace {

// The media labels of the run's taxpayers (dispatcher kind 13); outside a run (no
// taxpayers handed over) those of the loaded one.
bool media_labels(const std::vector<RunTaxpayer>* run) {
  const std::vector<RunTaxpayer> loaded = {{std::string(), trimmed(text_value(var::CPF))}};
  const bool one = !run || int_value(var::QUECON) == 1;
  return FAZ_ETI(run ? *run : loaded, one) && !flag_value(var::CAN_IMP);
}

// A kind of these reports as the dispatcher prints it: its opening, then the report.
bool opened_section(int dispatcher_kind) {
  bool printed = false;
  // The order matters: the section opens before the report prints, and CAN_IMP is read last, so a
  // value set during printing still makes the result false.
  return begin_section(dispatcher_kind) && office_section(dispatcher_kind, printed) && printed &&
         !flag_value(var::CAN_IMP);
}

}  // namespace

bool runs_once_per_run(int report_kind) {
  return report_kind == 11 || report_kind == 12 || report_kind == 14;
}

bool print_once_per_run(int report_kind, const std::vector<RunTaxpayer>& taxpayers) {
  if (report_kind == 12) {
    // The cadastre does not pass through begin_section here, so its dividers are set before it
    // starts.
    set_dividing_lines(trimmed(text_value(var::NOMEIMP)));
    return IMPR_CAD(taxpayers) && !flag_value(var::CAN_IMP);
  }
  // Goes around office_report, whose path hands over no taxpayers and would label only the loaded
  // one.
  if (report_kind == 14) return begin_section(13) && media_labels(&taxpayers);
  bool printed = false;
  return office_report(report_kind, printed) && printed;
}

bool office_section(int dispatcher_kind, bool& printed) {
  switch (dispatcher_kind) {
    case 9: {
      const int selection = int_value("NQUENOTA", 1);
      // A selection outside 1 to 4 becomes 1 here, because ANOTE_ESP would treat it as the notes
      // alone.
      ANOTE_ESP(selection >= 1 && selection <= 4 ? selection : 1);
      // Stays true for a taxpayer without rows, even though ANOTE_ESP then writes nothing.
      printed = !flag_value(var::CAN_IMP);
      return true;
    }
    case 11: printed = FAZ_PRECO() && !flag_value(var::CAN_IMP); return true;
    case 12: printed = FAZ_COMPROV() && !flag_value(var::CAN_IMP); return true;
    case 13: printed = media_labels(nullptr); return true;
    default: return false;
  }
}

// Report kinds 13 and 14 map to dispatcher kinds 12 and 13, while 9 and 11 keep their number. Kind
// 12, the cadastre, is refused here and handled by print_once_per_run; a refused kind leaves
// `printed` untouched.
bool office_report(int report_kind, bool& printed) {
  switch (report_kind) {
    case 9:
    case 11: printed = opened_section(report_kind); return true;
    case 13: printed = opened_section(12); return true;
    case 14: printed = opened_section(13); return true;
    default: return false;
  }
}

}  // namespace kv
