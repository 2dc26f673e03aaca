// The warnings and personal notes of the taxpayer loaded for printing and the fee list of
// the folder, written through the page vocabulary of sheet.h into the print device.
#include "print/office_reports.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/report.h"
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
std::string field(const dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return v.is_text() ? v.as_text() : std::string();
}
// A phone number in its picture; blanks when none is stored.
std::string phone(const std::string& digits) {
  return trimmed(digits).empty() ? std::string() : TRANSFORM(Value(digits), "@R #9999-9999");
}

// The name of the status in the status table (opened for the look-up and closed again);
// "" when it has none.
std::string status_name(int status) {
  CatalogueTable names(66, CatalogueTable::keep_if_open);
  if (!names.ok()) return {};
  dbf::Table& t = names.table();
  for (bool more = t.go_top(); more && !t.eof(); more = t.skip())
    if (static_cast<int>(t.get("COD").as_number()) == status) return trimmed(field(t, "DESCRICAO"));
  return {};
}

int notes_title = 0;  // the title the running page repeats (0 warnings, 1 notes)

// A new page of the list when the next line would leave no room for its closing divider.
void page_check() {
  PageState& p = page();
  if (p.qlin + 2 < p.nrolinhas) return;
  put_line(0, p.lin_div1);
  skip_lines(1);
  end_page();
  TITU_AVIS(notes_title);
}

}  // namespace

void TITU_AVIS(int which) {
  notes_title = which;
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
  const bool found = master && seek_found(*master, Value(cpf));
  const auto master_text = [&](std::string_view name) {
    return found ? field(*master, name) : std::string();
  };
  put_at(1, "DDD");
  put_at(4, master_text("DDDFAX"));
  put_at(9, "Celular");
  put_at(17, phone(master_text("TELCELU")));
  put_at(28, "Escritorio");
  put_at(39, phone(master_text("TELESCR")));
  put_at(49, "Secretaria");
  put_line(61, phone(master_text("TELSECR")));
  const int status = found ? static_cast<int>(master->get("ESTATUS").as_number()) : 0;
  if (which == 0 && status != 0) {
    put_at(5, "Situacao da declaracao ");
    put_at(29, TRANSFORM(Value(status), "99"));
    put_line(33, status_name(status));
  }
  put_line(0, p.lin_div1);
  put_line(5, which == 0 ? "  AVISOS DO PROGRAMA " : "  NOTAS PESSOAIS ");
}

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
    page_check();
    put_at(1, note);
    put_line(76, ok);
  }
}

void ANOTE_ESP(int selection) {
  dbf::Table* rows = declaration().copy(table::findings);
  if (!rows || !rows->go_top() || rows->eof()) return;
  const PageState& p = page();
  if (selection == 1 || selection == 2) {
    TITU_AVIS(0);
    IMP_AVISO();
    if (selection == 1) IMP_NOTAS(0);
  } else {
    TITU_AVIS(1);
    IMP_NOTAS(selection == 4 ? 1 : 0);
  }
  put_line(0, p.lin_div1);
  skip_lines(1);
  end_page();
}

// ---- the fee list

namespace {

std::string fee_money(double v) { return TRANSFORM(Value(v), "@Ez 99,999,999.99"); }
std::string cost_money(double v) { return TRANSFORM(Value(v), "@Ez 9999,999.99"); }
std::string count(int n) { return TRANSFORM(Value(n), "@Z 999"); }

// The name of the taxpayer folder (the last name of LOCARQ).
std::string folder_name() {
  std::string folder = trimmed(text_value(var::LOCARQ));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const std::size_t cut = folder.find_last_of("\\/");
  return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

// Texts placed at their columns in one line (a later one over an earlier one).
std::string at_columns(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line;
  for (const auto& [col, text] : parts) {
    const auto at = static_cast<std::size_t>(col);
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
  put_at(81, TRANSFORM(Value(t.bytes / 1000), "@ez 9999.999"));
  put_at(103, fee_money(t.computed));
  put_line(117, fee_money(t.agreed));
}

bool FAZ_PRECO() {
  const int who = int_value("QUECON");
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
    if (!seek_found(*master, Value(cpf))) continue;
    if (p.qlin > p.nrolinhas - 3) {
      TOTALDEC(t);
      end_page();
      fee_page_top();
    }
    const double seconds = master->get("TEM_USO").as_number();
    const double bytes = master->get("TAM_USO").as_number();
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
  const auto average = [&](double total) { return t.made > 0 ? total / t.made : 0.0; };
  put_at(40, "MEDIAS.......");
  put_at(57, SEG_HOR_2(average(t.seconds)));
  put_at(83, TRANSFORM(Value(average(t.made_bytes) / 1000), "@ez 99.999"));
  put_at(103, fee_money(average(t.made_computed)));
  put_line(117, fee_money(average(t.made_agreed)));
  end_page();
  return true;
}

// ---- the cadastre list

namespace {

std::string master_text(const dbf::Table& t, std::string_view name) {
  return RTRIM(field(t, name));
}
double master_number(const dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return v.is_number() ? v.as_number() : 0;
}

void count_line(const CadastreRun& run) {
  put_at(10, "Total de contribuintes....");
  put_line(40, std::to_string(run.count));
}

}  // namespace

void CABEC_CAD(int kind, const CadastreRun& run) {
  const PageState& p = page();
  put_pitch_line(0, p.lin_div1);
  const int who = int_value("QUECON");
  std::string whom = who == 2   ? "PARCIAL"
                     : who == 4 ? "TODAS PASTAS"
                     : who == 5 ? "GRUPO " + trimmed(text_value("NOMEGRUPO"))
                                : "TOTAL";
  put_line(1, "RELACAO " + whom + (kind == 1 ? "/RESUMIDO" : "/COMPLETO") +
                  " DE PESSOAS NA PASTA " + folder_name());
  static const char* const kTax[] = {" E INDEPENDENTE DO IMPOSTO", " E OS ISENTOS DO IMPOSTO",
                                     " E COM DEVOLUÇAO DO IMPOSTO", " E COM IMPOSTO A PAGAR"};
  const std::string statuses = run.all_statuses
                                   ? std::string("INDEPENDENTE DO ESTATUS")
                                   : "COM OS ESTATUS " + TRANSFORM(Value(run.first_status), "99") +
                                         " ATE " + TRANSFORM(Value(run.last_status), "99");
  put_line(1, cp850(statuses + kTax[std::clamp(run.tax, 1, 4) - 1]));
  if (run.order == 4) put_line(1, "ORGANIZADO PELO MES DE NASCIMENTO");
  put_line(0, p.lin_div1);
  if (kind == 1) {
    put_line(10, "Nome" + std::string(25, ' ') + "      CPF       Telefone    Situacao");
    put_line(0, p.lin_div1);
  }
}

void CAD_SIMPL(const dbf::Table& t, CadastreRun& run) {
  PageState& p = page();
  if (p.qlin == 0 && !run.one) CABEC_CAD(1, run);
  const int status = static_cast<int>(master_number(t, "ESTATUS"));
  put_at(0, LEFT(trimmed(master_text(t, "NOMECONTR")), 37));
  put_at(38, cpf_text(trimmed(master_text(t, "CPF"))));
  put_at(53, phone(master_text(t, "TELEFO")));
  put_at(63, TRANSFORM(Value(status), "@z 99"));
  put_line(66, status_name(status));
  ++run.count;
  if (p.qlin > p.nrolinhas - 5) {
    put_line(0, p.lin_div1);
    count_line(run);
    put_line(0, p.lin_div1);
    skip_lines(1);
    end_page();
  }
}

void CAD_COMPL(const dbf::Table& t, CadastreRun& run) {
  PageState& p = page();
  if (p.qlin == 0 && !run.one) CABEC_CAD(0, run);
  const int status = static_cast<int>(master_number(t, "ESTATUS"));
  put_at(1, cpf_text(trimmed(master_text(t, "CPF"))));
  put_at(25, TRANSFORM(Value(status), "@z 99"));
  put_line(29, status_name(status));
  const std::string name = trimmed(master_text(t, "NOMECONTR"));
  put_at(1, name);
  put_line(1 + static_cast<int>(name.size()) + 2,
           trimmed(master_text(t, "DDDTEL") + " " + phone(master_text(t, "TELEFO"))));
  std::string street;
  for (const char* f : {"TIPOEND", "ENDERECO", "NUMERO", "COMPLEM"}) {
    const std::string part = trimmed(master_text(t, f));
    if (!part.empty()) street += (street.empty() ? "" : " ") + part;
  }
  put_line(1, street);
  std::string town = trimmed(master_text(t, "BAIRRO")) + " - ";
  for (const char* f : {"CEP", "MUNICIPIO", "UF"}) town += trimmed(master_text(t, f)) + " ";
  const Value birth = t.get("NASCIMENTO");
  put_at(1, town);
  put_line(1 + static_cast<int>(town.size()) + 1, date_text(birth));
  const bool birthday = birth.is_date() && MONTH(birth.as_date()) == MONTH(DATE());
  if (birthday) put_at(1, "Atencao! Aniversario nesse mes");
  const double tax = master_number(t, "IMPPGRE");
  if (tax > 0) {
    const int quotas = static_cast<int>(master_number(t, "QTD_QUOTA"));
    put_at(42, "Imp. devido");
    put_at(54, TRANSFORM(Value(tax), "@EZ 999,999.99"));
    put_at(67, std::to_string(std::max(quotas, 1)));
    put_at(69, "Quota");
    if (quotas > 1) put_at(74, "s");
  } else if (tax < 0) {
    put_at(42, "Restituicao");
    put_at(54, TRANSFORM(Value(-tax), "@EZ 999,999.99"));
  } else {
    put_at(42, "Isento");
  }
  skip_lines(1);
  if (const double agreed = master_number(t, "VALOREC"); agreed != 0) {
    put_at(10, "Valor Cobrado");
    put_line(31, TRANSFORM(Value(agreed), "@Ez 99,999,999.99"));
  }
  // The portal credentials print only when the run was asked to print them.
  const std::string password = trimmed(master_text(t, "SENACESSO"));
  const std::string code = trimmed(master_text(t, "CODACESSO"));
  if (run.credentials && (!password.empty() || !code.empty())) {
    put_at(10, "Senha acesso");
    put_at(23, password);
    put_at(40, "Codigo");
    put_line(47, code);
  }
  put_line(0, p.lin_div1);
  ++run.count;
  if (p.qlin > p.nrolinhas - 8) {
    count_line(run);
    put_line(0, p.lin_div1);
    end_page();
  }
}

namespace {

// A digit from lowest to highest typed in a box of lines; 0 on Esc.
int ask_digit(const MessageText& lines, std::string_view title, int lowest, int highest) {
  for (;;) {
    MensOptions box;
    box.choices = "NOPC_CAD";
    box.picture = "9";
    box.width = 1;
    box.title = std::string(title);
    put_value("NOPC_CAD", Value(lowest));
    const Value typed = MENS(4, lines, box);
    if (LASTKEY() == K_ESC || !typed.is_number()) return 0;
    const int n = static_cast<int>(typed.as_number());
    if (n >= lowest && n <= highest) return n;
    if (n == 0) return 0;
  }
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
  put_value(name, Value(std::max(lowest, static_cast<int>(typed.as_number()))));
  return true;
}

// The questions of a cadastre run over several taxpayers; false when the user gave up.
bool ask_cadastre(CadastreRun& run) {
  run.order = ask_digit(
      {cp1252("Informe a ordem de impressão"), cp1252("escolhendo um dos nros abaixo"),
       "(1) por CPF", "(2) pelo nome", "(3) pelo Status", cp1252("(4) pelo Mês do Nascimento"),
       "(5) pelo valor do imposto", "(6) pelo valor cobrado", " Digite o numero: "},
      cp1252("Ordem de impressão"), 1, 6);
  if (run.order == 0) return false;
  run.all_statuses = ask({"Sim - Todos os Estatus", cp1252("Não - Uma faixa de Estatus")});
  if (LASTKEY() == K_ESC) return false;
  if (!run.all_statuses) {
    if (!ask_status("STAT_INIC", "Do estatus ", 1)) return false;
    if (!ask_status("STAT_FINAL", "ao ", int_value("STAT_INIC", 1))) return false;
    run.first_status = int_value("STAT_INIC", 1);
    run.last_status = int_value("STAT_FINAL", 99);
  }
  run.tax = ask_digit(
      {"Informe com quais impostos ", "escolhendo um dos nros abaixo", "1) Independe o imposto ",
       "2) Apenas os isentos   ", cp1252("3) Somente c/devolução "), "4) Somente c/Imposto   ",
       " Digite o numero: "},
      "Impostos", 1, 4);
  if (run.tax == 0) return false;
  if (run.order <= 3) {
    run.short_form = ask({"Selecione escolhendo: ", "Sim para o Cadastro resumido   ",
                          cp1252("Não para o Cadastro completo  ")});
    if (LASTKEY() == K_ESC) return false;
  }
  return true;
}

bool tax_filter_passes(int filter, double tax) {
  switch (filter) {
    case 2: return tax == 0;
    case 3: return tax < 0;
    case 4: return tax > 0;
    default: return true;
  }
}

}  // namespace

bool print_cadastre(CadastreRun run, const std::vector<std::string>& cpfs) {
  dbf::Table* master = open_master();
  if (!master) return false;
  // The order of the list: the master's keys read into memory, nothing written.
  std::vector<std::pair<std::string, std::string>> keyed;  // sort key, CPF
  for (const std::string& cpf : cpfs) {
    if (!seek_found(*master, Value(cpf))) continue;
    const double tax = master_number(*master, "IMPPGRE");
    const int status = static_cast<int>(master_number(*master, "ESTATUS"));
    if (!run.all_statuses && (status < run.first_status || status > run.last_status)) continue;
    if (!tax_filter_passes(run.tax, tax)) continue;
    const Value birth = master->get("NASCIMENTO");
    const auto number_key = [](double v) { return STR(v + 1e12, 16, 2); };
    std::string key;
    switch (run.order) {
      case 2: key = master_text(*master, "NOMECONTR"); break;
      case 3: key = STR(status, 3); break;
      case 4: key = STR(birth.is_date() ? MONTH(birth.as_date()) : 0, 3); break;
      case 5: key = number_key(tax); break;
      case 6: key = number_key(master_number(*master, "VALOREC")); break;
      default: break;
    }
    keyed.emplace_back(key + cpf, cpf);
  }
  std::stable_sort(keyed.begin(), keyed.end());
  PageState& p = page();
  if (!run.one) {
    p.qlin = 0;
    print_device().reset_position(0, 0);
  }
  for (const auto& [key, cpf] : keyed) {
    if (!seek_found(*master, Value(cpf))) continue;
    if (run.short_form)
      CAD_SIMPL(*master, run);
    else
      CAD_COMPL(*master, run);
  }
  if (run.count == 0) {
    inform(cp1252("Não houve contribuinte nas condições escolhidas"));
    return false;
  }
  if (run.short_form && p.qlin > 0) put_pitch_line(0, p.lin_div1);
  if (!run.one && p.qlin > 0) {
    count_line(run);
    put_line(0, p.lin_div1);
    end_page();
  }
  return true;
}

bool IMPR_CAD(const std::vector<std::string>& cpfs) {
  CadastreRun run;
  run.one = int_value("QUECON") == 1;
  if (!run.one && !ask_cadastre(run)) return false;
  // The full list holds the portal password and access code of each taxpayer: they print
  // only when asked for, once for the run, "Não" first.
  if (!run.short_form)
    run.credentials = AVISOSN({cp1252("Imprime a senha e o código de acesso do portal?")},
                              AV_CAPTIONS, {cp1252("Não"), "Sim"})
                          .button == 2;
  return print_cadastre(run, cpfs);
}

bool runs_once_per_run(int report_kind) { return report_kind == 11 || report_kind == 12; }

bool print_once_per_run(int report_kind, const std::vector<std::string>& cpfs) {
  if (report_kind == 12 && int_value("QUEMOD") == 2) {
    set_dividing_lines(trimmed(text_value(var::NOMEIMP)));
    return IMPR_CAD(cpfs) && !flag_value("CAN_IMP");
  }
  return print_report_kind(report_kind);
}

bool office_section(int dispatcher_kind, bool& printed) {
  if (dispatcher_kind == 11) {
    printed = FAZ_PRECO() && !flag_value("CAN_IMP");
    return true;
  }
  if (dispatcher_kind != 9) return false;
  const int selection = int_value("NQUENOTA", 1);
  ANOTE_ESP(selection >= 1 && selection <= 4 ? selection : 1);
  printed = !flag_value("CAN_IMP");
  return true;
}

bool office_report(int report_kind, bool& printed) {
  if (report_kind != 9 && report_kind != 11) return false;
  printed = FOLHA(report_kind);
  return true;
}

}  // namespace kv
