// Monthly-tax texts, cloud income statements, the pick list of the asset lists and
// monthly-tax texts, and the auxiliary tables' copy.
#include "import/outside_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "import/outside_post.h"
#include "import/xml_scan.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "toolkit/transliteration.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using K = ColumnKind;

// The second number is the column's place on the line, counted from 1. The names are the keys
// read_leao asks for, and its impossible-month fault takes entry 0, so MES must stay first.
constexpr ColumnLayout kLeaoColumns[] = {{"MES", 1, K::number, "Mês"},
                                         {"I1_2", 2, K::plain, "Nome do pagador"},
                                         {"I1_3", 3, K::text, "CPF do pagador"},
                                         {"VALOR", 4, K::loose, "Valor"}};
// Reading and line building share this one table through monthly_tax_layout, so a column changed
// here changes both.
constexpr DelimitedLayout kLeao{"", ';', 4, kLeaoColumns};

// Only for showing a CPF in a message. An empty one stays empty and never reaches contaponto.
std::string punctuated(const std::string& digits) {
  return digits.empty() ? std::string() : ALLTRIM(contaponto(digits).text);
}

// One accepted line of a monthly-tax text: month is 1 to 12 and cpf has at most 11 characters.
// Both also form the key by which drop_posted_months finds earlier rows.
struct LeaoLine {
  int month;
  std::string payer, cpf;
  double value;
};

// Reads the whole text before anything is posted: a fault on any line up to the end mark returns a
// failure in place of the lines, so a damaged file never posts its good part.
sys::Result<std::vector<LeaoLine>> read_leao(const std::string& path, const std::string& name) {
  std::error_code ec;
  // A size that cannot be had sets ec. The file then goes on to file_lines, whose failure becomes
  // the read fault, instead of being called empty.
  if (fs::file_size(path, ec) == 0 && !ec) return sys::Failure{cp1252("Arquivo vazio!")};
  auto lines = file_lines(path, name);
  if (!lines) return sys::Failure{read_fault(lines.failure(), name, 3)};
  if (!lines->empty()) {
    // What stands before the first month (a byte-order mark, a title) is dropped.
    std::string& first = lines.value().front();
    // A month starts with 0 or 1 and the end mark with 9, so the text starts at the first of
    // these: a byte-order mark before "03;" is cut and "03;" stays. A line with none of them, such
    // as "ABC", becomes empty and is refused below.
    const std::size_t at = first.find_first_of("019");
    first = at == std::string::npos ? std::string() : first.substr(at);
  }
  // Without this check an empty first line would end the loop at once, and the file would count as
  // converted with no rows.
  if (lines->empty() || lines->front().empty())
    return sys::Failure{cp1252("Arquivo com conteúdo fora do padrão")};
  std::vector<LeaoLine> out;
  // Counted from 1 and raised before the line is looked at, so a fault names the line as an editor
  // shows it.
  int number = 0;
  for (const std::string& line : lines.value()) {
    ++number;
    // A blank line ends the text just as "99" does. What follows is not read, so it cannot cause a
    // fault either.
    if (line.empty() || LEFT(line, 2) == "99") break;
    auto read = read_delimited(line, kLeao);
    if (!read) return delimited_fault(name, number, kLeao.type, read.message());
    // The range matters beyond the message: the month becomes the end of a field name, I1_401 to
    // I1_412, when the row is posted and when earlier rows are looked for.
    const int month = static_cast<int>(read->number("MES"));
    if (month < 1 || month > 12)
      return delimited_fault(name, number, kLeao.type,
                             column_fault(kLeaoColumns[0], cp1252("mês impossível")).message);
    // The payer's CPF is trimmed and then cut to 11 characters. The row is posted with this same
    // form, which lets a second posting match it.
    out.push_back(
        {month, read->text("I1_2"), LEFT(ALLTRIM(read->text("I1_3")), 11), read->number("VALOR")});
  }
  return out;
}

// The rows a monthly-tax text posted before for the months and payers of these lines (an
// income row from an individual, of work, of the holder, with the payer's CPF as the
// text writes it and a value in that month alone) go: a text posted again replaces its
// rows instead of counting its income twice.
bool drop_posted_months(dbf::Table& income, const std::vector<LeaoLine>& lines,
                        std::vector<std::string>& notes) {
  // Several lines for the same month and payer give one key, and every earlier row under that key
  // goes. The new lines are then all appended, so repeated lines within one text each keep their
  // row.
  std::set<std::pair<int, std::string>> posted;
  for (const LeaoLine& l : lines) posted.emplace(l.month, l.cpf);
  for (std::int64_t r : copy_rows(income)) {
    income.go_to(r);
    // These are the three marks import_monthly_tax_files writes on its rows. Change them there and
    // here together, or a text posted again would no longer find its own rows.
    if (TRIM(income.get("I1_1").as_text()) != "F" || TRIM(income.get("I1_41").as_text()) != "T" ||
        TRIM(income.get("I1_11").as_text()) != "S")
      continue;
    int month = 0;
    bool one_month = true;
    // Looks for exactly one month with a value. A row with 100 in I1_403 and 200 in I1_405 sets
    // month to 3, then meets 5 with month already set, so one_month turns false and the row is
    // kept.
    for (int m = 1; m <= 12 && one_month; ++m) {
      if (income.get("I1_4" + STRZERO(m, 2)).as_number() == 0) continue;
      one_month = month == 0;
      month = m;
    }
    if (!one_month || month == 0 ||
        !posted.contains({month, ALLTRIM(income.get("I1_3").as_text())}))
      continue;
    // A delete that fails stops the posting with the table's message, before any new row is
    // appended.
    if (!income.delete_row()) {
      notes.push_back(cp850_to_cp1252(income.error().message));
      return false;
    }
  }
  return true;
}

// COLOCA_CAMPOS: the statement into the taxpayer's income rows and payments.
bool post_statement(Declaration& d, const StatementHeader& h, std::vector<std::string>& notes) {
  const std::string cpf = d.cpf();
  dbf::Table* income = d.copy(table::income);
  dbf::Table* payments = d.copy(table::payments);
  if (!income || !payments) {
    notes.push_back(cp1252("As tabelas de rendimentos e pagamentos não abriram"));
    return false;
  }
  // Every income row written from a statement goes through here, so new and existing rows alike
  // carry "J" in I1_1.
  const auto payer_filled = [&](dbf::RowWrite row) {
    row.set("I1_1", Value("J"));
    return row;
  };
  // Works on the row the table stands on, so it must follow a write to that row. It fills only
  // blank fields: a company name already there is kept, and with nothing to fill no write is made.
  const auto fill_names = [&]() {
    dbf::RowWrite names;
    if (TRIM(income->get("I1_2").as_text()).empty()) names.set("I1_2", Value(h.company));
    if (TRIM(income->get("I1_3").as_text()).empty()) names.set("I1_3", Value(h.cnpj));
    return names.empty() || write_copy_row(*income, names, notes);
  };
  // Zero means no row found. The first row whose I1_3 equals the statement's CNPJ wins, compared
  // as written, with its punctuation.
  std::int64_t payer = 0;
  for (std::int64_t r : copy_rows(*income)) {
    income->go_to(r);
    if (TRIM(income->get("I1_3").as_text()) == h.cnpj) {
      payer = r;
      break;
    }
  }
  // The row is created with just its CNPJ and "J". The append leaves the table on the new row,
  // which is why recno gives its number.
  if (!payer) {
    if (!append_copy_row(*income, cpf, payer_filled({{"I1_3", Value(h.cnpj)}}), notes))
      return false;
    payer = income->recno();
  }
  // Goes back to the payer's row each time, because an earlier pair may have left the table on a
  // row of its own made by new_row.
  const auto into_payer = [&](const char* field, double value) {
    income->go_to(payer);
    return write_copy_row(*income, payer_filled({{field, Value(value)}}), notes) && fill_names();
  };
  // For a value that cannot share the payer's row. The table stands on the appended row
  // afterwards, so fill_names puts the company name there.
  const auto new_row = [&](dbf::RowWrite row) {
    return append_copy_row(*income, cpf, payer_filled(std::move(row)), notes) && fill_names();
  };
  // Sets the payment row with this code in I6_3. A row already there gets only its value replaced,
  // so posting again does not add a second one. A new row also brings a note, since its CNPJ or
  // CPF must be completed by the user.
  const auto payment = [&](int code, double value, const char* line1, const char* line2) {
    std::int64_t at = 0;
    for (std::int64_t r : copy_rows(*payments)) {
      payments->go_to(r);
      if (payments->get("I6_3").as_number() == code) {
        at = r;
        break;
      }
    }
    if (at) {
      payments->go_to(at);
      return write_copy_row(*payments, {{"I6_4", Value(value)}}, notes);
    }
    notes.push_back(cp1252(line1) + " " + cp1252(line2));
    return append_copy_row(*payments, cpf, {{"I6_3", Value(code)}, {"I6_4", Value(value)}}, notes);
  };
  // Indexed by pair number less one. Pairs 3 and 4 have no income field because they go to
  // payments, and pairs 8 and 9 are taken by their own branches before the table is used.
  static constexpr const char* kFields[] = {"I1_4",  "I1_6",  nullptr, nullptr, "I1_5",
                                            "I1_17", "I1_43", "I1_9",  "I1_18", "I1_15",
                                            "I1_16", "I1_30", "I1_9",  "I1_7",  "I1_39"};
  // The place of a pair in the statement decides where its value goes; the description is used
  // only for pair 8. The first bound keeps a header with fewer pairs from being read past its end.
  for (std::size_t n = 1; n <= h.pairs.size() && n <= 15; ++n) {
    const auto& [description, value] = h.pairs[n - 1];
    // A zero pair is skipped, not written, so a value already in the taxpayer's tables stays.
    if (value <= 0) continue;
    bool ok = true;
    if (n == 3) {
      ok = payment(36, value, "Não foi possível lançar o CNPJ da previdência complementar",
                   "confira esse dado no formulário enviado");
    } else if (n == 4) {
      ok = payment(30, value, "Não foi possível lançar o CPF do pensionista",
                   "Confira esse dado no formulário enviado");
    } else if (n == 8) {
      // I1_9 goes with the description in I1_35. The payer's row takes the value if its
      // description is blank or the same; with a different one, the value gets a row of its own so
      // the earlier entry is not overwritten.
      income->go_to(payer);
      const std::string had = TRIM(income->get("I1_35").as_text());
      ok = had.empty() || had == TRIM(description)
               ? into_payer("I1_9", value) &&
                     write_copy_row(*income, {{"I1_35", Value(description)}}, notes)
               : new_row({{"I1_3", Value(h.cnpj)},
                          {"I1_9", Value(value)},
                          {"I1_35", Value(description)}});
    } else if (n == 9) {
      // I1_17 may have just been filled by pair 6, so the pairs must be handled in order. With
      // I1_17 at zero the value goes to a new row, otherwise beside it in the payer's row.
      income->go_to(payer);
      ok = income->get("I1_17").as_number() == 0
               ? new_row({{"I1_3", Value(h.cnpj)}, {"I1_18", Value(value)}})
               : into_payer("I1_18", value);
    } else {
      ok = into_payer(kFields[n - 1], value);
    }
    // The first write that fails ends the posting, before either table is committed.
    if (!ok) return false;
  }
  if (!income->commit() || !payments->commit()) {
    notes.push_back(cp850_to_cp1252(income->error().message) +
                    cp850_to_cp1252(payments->error().message));
    return false;
  }
  return true;
}

}  // namespace

// Two sieves, each with its own message: first the file names, then the register. Nothing in the
// files is opened; the CPF comes from the name alone.
sys::Result<std::vector<PickRow>> outside_pick_list(const std::string& folder,
                                                    std::string_view kind) {
  const bool leao = kind == "LEAO.TXT";
  const std::string extension = kind == ".XML" ? ".XML" : ".TXT";
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    // The entry itself is tested, not what it points to, so a symbolic link is left out along with
    // folders.
    if (!fs::is_regular_file(e.symlink_status(ec))) continue;
    const std::string n = e.path().filename().string();
    const std::string upper = UPPER(n);
    // "LEAO.TXT" is 8 characters long, so a name must have something before it. Names are compared
    // in capitals but kept as they are on disk.
    const bool match = leao ? upper.size() > 8 && upper.ends_with("LEAO.TXT")
                            : upper.starts_with("BENS") && upper.ends_with(extension);
    if (match) names.push_back(n);
  }
  // A folder that cannot be opened gives no entries through ec, so it ends here too, with the same
  // message.
  if (names.empty())
    return sys::Failure{cp1252("O local escolhido não contém os arquivos solicitados")};
  // The directory gives its entries in no set order; sorting makes the list the same each time.
  std::sort(names.begin(), names.end());
  std::vector<PickRow> rows;
  for (const std::string& n : names) {
    PickRow row;
    row.NOMEARQ = n;
    // Positions count from 1: "11144477735Leao.txt" has its CPF at 1, "Bens11144477735.TXT" at 5,
    // after the four letters.
    row.CPF = leao ? SUBSTR(n, 1, 11) : SUBSTR(n, 5, 11);
    row.ORIGEM = "Arquivo" + (leao ? std::string("LEAO.TXT") : extension);
    std::string name;
    if (!registered_taxpayer(row.CPF, &name)) continue;
    row.NOMECONTR = name;
    rows.push_back(std::move(row));
  }
  // Files were found but none belongs to a registered taxpayer. The count is of the files matched
  // by name.
  if (rows.empty())
    return sys::Failure{cp1252("Encontrados ") + STR(static_cast<double>(names.size()), 4) +
                        cp1252(" arquivos ") +
                        (leao             ? "Leao"
                         : kind == ".XML" ? "XML"
                                          : "TXT") +
                        cp1252(" mas nenhum dos CPF na pasta Indicada")};
  return rows;
}

// The program folder decides which tables are wanted: a table found only in last year's folder is
// not brought over. Names go in sorted order and the first failure ends the copy, with the tables
// before it already replaced.
sys::Status copy_auxiliary_tables(const std::string& last_installation,
                                  const std::string& program_folder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(program_folder, ec)) {
    const std::string n = e.path().filename().string();
    if (UPPER(n).starts_with("AUX") && UPPER(n).ends_with(".DBF")) names.push_back(n);
  }
  if (names.empty())
    return sys::Failure{cp1252("O local escolhido não contém os arquivos solicitados")};
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    const sys::Result<std::string> from = origin_file(last_installation, n);
    if (!from)
      return sys::Failure{cp1252("Arquivo ") + (fs::path(last_installation) / n).string() +
                          cp1252(" não encontrado! Ele fica na pasta onde o KV20") +
                          text_value(var::CANOANTER) + cp1252(" foi instalado")};
    // The whole table is in memory before the program's copy is touched, so a failed read leaves
    // that copy as it was.
    const sys::Result<std::string> read = sys::read_file(from.value());
    if (!read)
      return sys::Failure{cp1252("Erro de leitura do arquivo ") + from.value() + ": " +
                          read.message()};
    const std::string& bytes = read.value();
    if (sys::Status written =
            sys::write_file_atomic((fs::path(program_folder) / n).string(), bytes);
        !written)
      return written;
  }
  return {};
}

// Lets a caller build lines from the very columns the import reads with.
const DelimitedLayout& monthly_tax_layout() { return kLeao; }

// Each marked file stands alone: one that fails adds its note and its count, and the loop goes on
// to the next.
ImportOutcome import_monthly_tax_files(const std::string& folder,
                                       const std::vector<PickRow>& rows) {
  ImportOutcome outcome;
  for (const PickRow& row : rows) {
    if (TRIM(row.IMPRE) != "S") continue;
    const std::string& name = row.NOMEARQ;
    const sys::Result<std::string> path = origin_file(folder, name);
    // A failure with a system error code is worded by read_fault like any other read error; one
    // without a code already has its own message and is passed on.
    auto lines =
        path ? read_leao(path.value(), name)
        : path.failure().code
            ? sys::Result<std::vector<LeaoLine>>(sys::Failure{read_fault(path.failure(), name, 3)})
            : sys::Result<std::vector<LeaoLine>>(path.failure());
    if (!lines) {
      outcome.notes.push_back(name + ": " + lines.message());
      ++outcome.not_converted;
      continue;
    }
    if (!file_free_of_cpf_change(outcome, name, ALLTRIM(row.CPF))) continue;
    std::vector<std::string> notes;
    // Runs the posting on the taxpayer's declaration. Its notes are gathered apart so that each
    // can be given the file's name afterwards.
    const bool posted = post_taxpayer(
        ALLTRIM(row.CPF), row.NOMECONTR,
        [&](Declaration& d, std::vector<std::string>& n) {
          dbf::Table* income = d.copy(table::income);
          if (!income) return false;
          // Must come before the appends: the rows about to be written have the same marks, months
          // and payers, and would be deleted too.
          if (!drop_posted_months(*income, lines.value(), n)) return false;
          for (const LeaoLine& l : lines.value())
            if (!append_copy_row(*income, d.cpf(),
                                 {{"I1_1", Value("F")},
                                  {"I1_41", Value("T")},
                                  {"I1_11", Value("S")},
                                  {"I1_2", Value(l.payer)},
                                  {"I1_3", Value(l.cpf)},
                                  {"I1_4", Value(l.value)},
                                  {"I1_4" + STRZERO(l.month, 2), Value(l.value)}},
                                 n))
              return false;
          // One commit after the last line, so a failed append returns before any commit of the
          // new rows.
          if (!income->commit()) {
            n.push_back(cp850_to_cp1252(income->error().message));
            return false;
          }
          return true;
        },
        notes);
    for (const std::string& n : notes) outcome.notes.push_back(name + ": " + n);
    if (posted) {
      ++outcome.converted;
      outcome.notes.push_back(name + ": " + cp1252("Feitos ") +
                              STR(static_cast<double>(lines->size()), 4) + cp1252(" lançamentos"));
    } else {
      outcome.notes.push_back(name + cp1252(": não convertido"));
      ++outcome.not_converted;
    }
  }
  return outcome;
}

sys::Result<StatementHeader> read_income_statement(const std::string& path,
                                                   const std::string& name) {
  // Only a regular file is read: a folder or FIFO at the name is refused by name.
  sys::Result<std::string> read = sys::read_file(path);
  if (!read)
    return sys::Failure{cp1252("Erro de leitura do arquivo ") + name + ": " + read.message()};
  std::string text = std::move(read).value();
  // Takes out line breaks written as character references, 10 characters each. It must be done
  // before rest is made, since rest points into text and an erase would shift what it sees.
  for (std::size_t at; (at = text.find("&#xD;&#xA;")) != std::string::npos;) text.erase(at, 10);
  std::string_view rest = text;
  StatementHeader h;
  // PEGAINFO moves rest past what it reads, so the calls below must keep the order in which the
  // statement writes its attributes. A lone "0" counts as no value.
  const auto attr = [&](const char* a) {
    std::string v = PEGAINFO(a, rest);
    return v == "0" ? std::string() : v;
  };
  h.ano = attr("Ano");
  h.exercicio = attr("Exercicio");
  h.cnpj = attr("CNPJ");
  h.company = attr("NomeEmpresarial");
  h.cpf = attr("CPF");
  h.name = attr("NomeCompleto");
  const ColumnLayout value_column{"Valor", 1, K::loose, "Valor"};
  // Descr and Valor are read in turn fifteen times. Valor does not go through attr, so its "0"
  // reaches read_value as a number.
  for (int n = 1; n <= 15; ++n) {
    const std::string description = ALLTRIM(CONVCAR(attr("Descr")));
    // Where the reading stands before Valor is taken, so that a fault can be given the line of its
    // pair.
    const std::size_t at = static_cast<std::size_t>(rest.data() - text.data());
    auto value = read_value(value_column, PEGAINFO("Valor", rest));
    if (!value)
      return delimited_fault(name, line_at(text, at), "Valor",
                             cp1252("par ") + std::to_string(n) + ", " + value.message());
    // Zero pairs are kept as well: post_statement goes by position, and a missing pair would shift
    // all those after it.
    h.pairs.emplace_back(description, value->as_number());
  }
  return h;
}

sys::Result<std::vector<PickRow>> statement_pick_list(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (!fs::is_regular_file(e.symlink_status(ec))) continue;
    const std::string n = e.path().filename().string();
    if (UPPER(n).ends_with("XML.XML")) names.push_back(n);
  }
  if (names.empty())
    return sys::Failure{cp1252("O local escolhido não contém a informação pedida do ZEKT")};
  std::sort(names.begin(), names.end());
  std::vector<PickRow> rows;
  for (const std::string& n : names) {
    auto header = read_income_statement((fs::path(folder) / n).string(), n);
    // One statement that cannot be read fails the whole list, not just its row.
    if (!header) return header.failure();
    PickRow row;
    row.NOMEARQ = n;
    row.CPF = ALLTRIM(TIRA_PONTO(header->cpf));
    row.NOMECONTR = header->name;
    row.ORIGEM = "Informe " + header->ano;
    rows.push_back(std::move(row));
  }
  return rows;
}

ImportOutcome import_income_statements(const std::string& folder,
                                       const std::vector<PickRow>& rows) {
  ImportOutcome outcome;
  // The value handed in beside NANOATUAL is 2000 plus CANOATUAL, so "24" gives 2024. The result is
  // compared as text with the statement's Exercicio.
  const std::string exercise = std::to_string(
      static_cast<int>(number_value(var::NANOATUAL, 2000 + VAL(text_value(var::CANOATUAL)))));
  for (const PickRow& row : rows) {
    if (TRIM(row.IMPRE) != "S") continue;
    const std::string& name = row.NOMEARQ;
    const sys::Result<std::string> path = origin_file(folder, name);
    auto header = path ? read_income_statement(path.value(), name)
                       : sys::Result<StatementHeader>(path.failure());
    if (!header) {
      outcome.notes.push_back(header.message());
      ++outcome.not_converted;
      continue;
    }
    // Checked before the taxpayer is looked up, so a statement of another year touches no tables.
    if (ALLTRIM(header->exercicio) != exercise) {
      outcome.notes.push_back(name + ": " +
                              cp1252("O Informe de Rendimentos não é desse exercício!"));
      ++outcome.not_converted;
      continue;
    }
    // The CPF comes from the file just read, not from the pick list row, and loses its points and
    // dash to match the register: "111.444.777-35" becomes "11144477735".
    std::string cpf = TIRA_PONTO(header->cpf);
    cpf = ALLTRIM(cpf);
    if (!file_free_of_cpf_change(outcome, name, cpf)) continue;
    // A taxpayer of another of the terminal's folders is posted there.
    FolderReturn elsewhere;
    // The other folders are searched only if the current one does not have him. elsewhere lives to
    // the end of this pass, so it is still in force while the statement is posted.
    if (!registered_taxpayer(cpf) && !elsewhere.find(cpf)) {
      outcome.notes.push_back(name + ": " + cp1252("CPF - ") + punctuated(cpf) + " - " +
                              LEFT(header->name, 20) + cp1252(" não foi encontrado."));
      ++outcome.not_converted;
      continue;
    }
    // The outcome goes in as well, and the converted count is kept there, not in this loop.
    post_file_taxpayer(
        outcome, name, cpf, header->name,
        [&](Declaration& d, std::vector<std::string>& n) { return post_statement(d, *header, n); });
  }
  return outcome;
}

}  // namespace kv
