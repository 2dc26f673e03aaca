// Payroll statements: FOLHA.TXT into table 63, a typed statement into it, and the posting
// of every statement into the declarations through the working copies.
#include "import/payroll.h"

#include <filesystem>
#include <map>
#include <optional>

#include "import/outside_post.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using K = ColumnKind;

// Each column with the name the layout box gives it (payroll_layout_lines), which is
// the name its refusal gives it.
constexpr ColumnLayout kColumns[] = {{"CPF", 1, K::text, "Cpf do contribuinte"},
                                     {"NOMECONTR", 2, K::plain, "Nome contribuinte"},
                                     {"NOMEFONTE", 3, K::plain, "Nome fonte pagadora"},
                                     {"CNPJFONTE", 4, K::text, "Cnpj fonte pagadora"},
                                     {"RENDIMENT", 5, K::decimal, "Rendimentos"},
                                     {"PREVOFICA", 6, K::decimal, "Previdencia Oficial"},
                                     {"PREVPRIVA", 7, K::decimal, "Previdencia Privada"},
                                     {"PENSAOPAG", 8, K::decimal, "Pensao paga"},
                                     {"IRRETIDO", 9, K::decimal, "Imposto Retido fonte"},
                                     {"ISENTOAPO", 10, K::decimal, "Aposentad. 65 anos"},
                                     {"DIARIAS", 11, K::decimal, "Diarias"},
                                     {"PENSAOREC", 12, K::decimal, "Aposen. molestia"},
                                     {"LUCRODIV", 13, K::decimal, "Lucro e Dividendo"},
                                     {"SOCIO", 14, K::decimal, "Socio"},
                                     {"IDENIZA", 15, K::decimal, "Indenizacao/PDV"},
                                     {"DECIMO3RO", 16, K::decimal, "13ro salario"},
                                     {"COMPLENTA", 17, K::plain, "Complemento"},
                                     {"OUTROS", 18, K::plain, "Desc. outros isento"},
                                     {"OUTROSEXC", 19, K::plain, "Desc. outros t.fonte"},
                                     {"VALOUTRO", 20, K::decimal, "Valor outros isentos"},
                                     {"VALOUTRE", 21, K::decimal, "Valor outros t.fonte"},
                                     {"IRRF13", 22, K::decimal, "IR sobre o 13ro"},
                                     {"VALRENRRA", 23, K::decimal, "Rendimento no RRA"},
                                     {"VALACAO", 24, K::decimal, "Acao p/ receber RRA"},
                                     {"VALPRERRA", 25, K::decimal, "Previdencia no RRA"},
                                     {"VALPENRRA", 26, K::decimal, "Pensao paga RRA"},
                                     {"VALIRFRRA", 27, K::decimal, "IR retido RRA"},
                                     {"VALMOLRRA", 28, K::decimal, "Molestia Grave RRA"},
                                     {"QTDMES", 29, K::decimal, "Quant.de meses RRA"}};
// The 29 is the number of entries in kColumns and the two must change together. A line is split at
// commas by split_quoted and then matched with these columns by position.
constexpr DelimitedLayout kLayout{"", ',', 29, kColumns};

// The file's name inside the folder, whatever its case.
std::string payroll_file(const std::string& folder) {
  // With the error code given, a folder that cannot be opened yields an empty walk instead of an
  // exception, and the empty result tells the caller the file was not found. An entry that is a
  // link is passed over, since its own status is the one tested.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (UPPER(e.path().filename().string()) == "FOLHA.TXT" &&
        fs::is_regular_file(e.symlink_status(ec)))
      return e.path().string();
  return {};
}

// The form in which keys are compared: text without the blanks at either end, and anything that is
// not text as an empty string.
std::string same(const Value& v) { return ALLTRIM(v.is_text() ? v.as_text() : std::string()); }

// A statement's fields as read from table 63.
struct Statement {
  // The transparent comparison std::less<> lets find take a string_view without building a string
  // for each lookup.
  std::map<std::string, Value, std::less<>> fields;
  Value get(std::string_view f) const {
    const auto at = fields.find(f);
    return at == fields.end() ? Value() : at->second;
  }
  // A field that is missing or not a number counts as 0, so the tests for an amount above zero
  // below simply pass it by.
  double num(std::string_view f) const {
    const Value v = get(f);
    return v.is_number() ? v.as_number() : 0;
  }
  std::string txt(std::string_view f) const {
    const Value v = get(f);
    return v.is_text() ? TRIM(v.as_text()) : std::string();
  }
};

// The first live row of the copy that passes the test.
std::int64_t find_row(dbf::Table& copy, const std::function<bool(dbf::Table&)>& test) {
  // The copy is left on the row found. Record numbers start at 1, so 0 is free to mean that no row
  // passed.
  for (std::int64_t r : copy_rows(copy)) {
    copy.go_to(r);
    if (test(copy)) return r;
  }
  return 0;
}

// TRANSF_DADO: the statement into the taxpayer's income rows and payments.
bool post_statement(Declaration& d, const Statement& s, bool fresh,
                    std::vector<std::string>& notes) {
  const std::string cpf = d.cpf();
  // Only a taxpayer found in no folder gets this status; one already registered keeps the status
  // he was loaded with.
  if (fresh) d.put("ESTATUS", Value(1));
  dbf::Table* income = d.copy(table::income);
  dbf::Table* payments = d.copy(table::payments);
  if (!income || !payments) {
    notes.push_back(cp1252("As tabelas de rendimentos e pagamentos não abriram"));
    return false;
  }
  const std::string payer = s.txt("CNPJFONTE");
  // A row belongs to the payer when both the kind and the number agree. The number is compared as
  // text, which is why the import stores it punctuated: 12345678000195 would not match
  // 12.345.678/0001-95.
  const auto of_payer = [&](dbf::Table& t, const char* kind) {
    return same(t.get("I1_1")) == kind && same(t.get("I1_3")) == payer;
  };
  // The company row of the payer; the rows a posting of his added besides it go, so that
  // a statement posted again replaces them.
  const std::int64_t company = find_row(*income, [&](dbf::Table& t) { return of_payer(t, "J"); });
  // The row numbers are taken before the first deletion. On a second posting the company row
  // survives to be overwritten, the payer's other J rows and his A rows go, and rows of another
  // payer are not touched.
  for (std::int64_t r : copy_rows(*income)) {
    income->go_to(r);
    if (r != company && (of_payer(*income, "J") || of_payer(*income, "A")) &&
        !income->delete_row()) {
      notes.push_back(cp850_to_cp1252(income->error().message));
      return false;
    }
  }
  // Shared by the company row and the additional exempt or exclusive rows, so that the next
  // posting recognises them by the same kind and payer number.
  const dbf::RowWrite payer_fields{
      {"I1_1", Value("J")}, {"I1_2", s.get("NOMEFONTE")}, {"I1_3", s.get("CNPJFONTE")}};
  dbf::RowWrite row = payer_fields;
  // The row may be an old one being overwritten, so I1_9, I1_34 and I1_35 are reset here. Without
  // that, an amount or description of the previous posting would stay when the new statement has
  // none. The loop below then fills in those it needs.
  row.set("I1_4", s.get("RENDIMENT"))
      .set("I1_5", s.get("IRRETIDO"))
      .set("I1_6", s.get("PREVOFICA"))
      .set("I1_7", s.get("DECIMO3RO"))
      .set("I1_15", s.get("LUCRODIV"))
      .set("I1_16", s.get("SOCIO"))
      .set("I1_17", s.get("ISENTOAPO"))
      .set("I1_18", s.get("PENSAOREC"))
      .set("I1_30", s.get("IDENIZA"))
      .set("I1_9", Value(0))
      .set("I1_34", Value(0))
      .set("I1_35", Value(""));
  // Allowances, other exempt and other exclusively taxed income: the first with an amount
  // goes into the company row, each further one into a row of its own.
  struct Extra {
    double amount;
    std::string description;
    const char* field;
  };
  // The order matters: the first entry with an amount takes the place in the company row. A row
  // has one description, I1_35, so two described amounts cannot share it.
  const Extra extras[] = {{s.num("DIARIAS"), "DIARIAS E AJUDA DE CUSTO", "I1_9"},
                          {s.num("VALOUTRO"), s.txt("OUTROS"), "I1_9"},
                          {s.num("VALOUTRE"), s.txt("OUTROSEXC"), "I1_34"}};
  std::vector<dbf::RowWrite> own_rows;
  bool first = true;
  for (const Extra& e : extras) {
    // Skipped before `first` is touched, so an empty entry does not use up the company row. With
    // DIARIAS 0 and VALOUTRO 300, the 300 goes into the company row.
    if (e.amount <= 0) continue;
    // std::exchange answers true once and leaves false behind. With DIARIAS 1200 and VALOUTRO 300,
    // the 1200 goes into the company row and the 300 into own_rows.
    if (std::exchange(first, false)) {
      row.set(e.field, Value(e.amount)).set("I1_35", Value(e.description));
    } else {
      // Starts from the payer's fields alone, not from `row`, so the salary, tax and pension
      // amounts are not repeated in the additional row.
      dbf::RowWrite extra = payer_fields;
      extra.set(e.field, Value(e.amount)).set("I1_35", Value(e.description));
      own_rows.push_back(std::move(extra));
    }
  }
  // A `company` of 0 means the payer had no J row yet, and the row is then appended. An existing
  // row is returned to first, because the deletions moved the copy off it.
  if (company) {
    income->go_to(company);
    if (!write_copy_row(*income, row, notes)) return false;
  } else if (!append_copy_row(*income, cpf, row, notes)) {
    return false;
  }
  for (const dbf::RowWrite& extra : own_rows)
    if (!append_copy_row(*income, cpf, extra, notes)) return false;
  // The serious-illness part of accumulated income goes into the row written last.
  if (s.num("VALMOLRRA") > 0 &&
      !write_copy_row(*income, dbf::RowWrite{{"I1_18", s.get("VALMOLRRA")}}, notes))
    return false;
  // Either amount is enough for the row of kind A. Its I1_4 is the income less VALACAO: 10000
  // received with 1000 spent on the lawsuit is written as 9000.
  if (s.num("VALRENRRA") > 0 || s.num("VALMOLRRA") > 0) {
    dbf::RowWrite accumulated{
        {"I1_1", Value("A")},         {"I1_11", Value("S")},
        {"I1_36", Value("12")},       {"TIPOCR", Value("N")},
        {"I1_2", s.get("NOMEFONTE")}, {"I1_3", s.get("CNPJFONTE")},
        {"I1_21", s.get("QTDMES")},   {"I1_4", Value(s.num("VALRENRRA") - s.num("VALACAO"))},
        {"I1_5", s.get("VALIRFRRA")}, {"I1_6", s.get("VALPRERRA")},
        {"I1_12", s.get("VALPENRRA")}};
    if (!append_copy_row(*income, cpf, accumulated, notes)) return false;
  }
  // Alimony paid (code 30) and private pension (code 38).
  for (const auto& [code, field] : {std::pair{30, "PENSAOPAG"}, std::pair{38, "PREVPRIVA"}}) {
    // Without an amount nothing is written for this code, so no empty payment row is made.
    if (s.num(field) <= 0) continue;
    const std::int64_t at =
        find_row(*payments, [&](dbf::Table& t) { return t.get("I6_3").as_number() == code; });
    // The row is matched by its code alone, and an existing one has just its amount replaced: 900
    // posted twice stays one row of 900, not 1800. COMPLENTA is written only when the row is new.
    if (at) {
      payments->go_to(at);
      if (!write_copy_row(*payments, dbf::RowWrite{{"I6_4", s.get(field)}}, notes)) return false;
    } else if (!append_copy_row(
                   *payments, cpf,
                   dbf::RowWrite{
                       {"I6_1", s.get("COMPLENTA")}, {"I6_3", Value(code)}, {"I6_4", s.get(field)}},
                   notes)) {
      return false;
    }
  }
  // The copies are committed before post_taxpayer goes on to save_tables, and a refusal here keeps
  // that save from starting. The test does not tell which copy refused, so the messages of both
  // are joined.
  if (!income->commit() || !payments->commit()) {
    notes.push_back(cp850_to_cp1252(income->error().message) +
                    cp850_to_cp1252(payments->error().message));
    return false;
  }
  return true;
}

}  // namespace

const DelimitedLayout& payroll_layout() { return kLayout; }

std::vector<std::string> payroll_layout_lines() {
  // The 32 hyphens match the width of a line: 21 characters of label and 11 of type and size.
  std::vector<std::string> lines = {"Conteudo            Tipo tamanho", std::string(32, '-')};
  const TableDef* def = table_structure(table::payroll_statements);
  // Labels and table fields are paired by position, so kColumns has to keep the order of table 63.
  // The loop ends with the shorter of the two, and without a structure only the two heading lines
  // are returned.
  for (std::size_t i = 0; def && i < def->fields.size() && i < std::size(kColumns); ++i) {
    const auto& f = def->fields[i];
    std::string kind;
    // For numbers the size shown depends on the decimals alone: one decimal gives 5,1 and any
    // other count 12,2. For texts the width comes from the structure, 11 being padded to 5
    // characters.
    if (f.type == 'N')
      kind = f.decimals == 1 ? "N      5,1 " : "N     12,2 ";
    else
      kind = "C     " + PADR(std::to_string(f.width), 5);
    lines.push_back(PADR(std::string(kColumns[i].label), 21) + kind);
  }
  return lines;
}

// A quote switches the quoted state and is itself dropped, and a comma inside quotes is kept as
// text: "SILVA, ANA",10 gives two pieces, SILVA, ANA and 10. An empty line gives one empty piece.
std::vector<std::string> split_quoted(std::string_view line) {
  std::vector<std::string> out;
  std::string piece;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.push_back(std::move(piece));
      // A moved-from string has no guaranteed content, so it is cleared before the next piece is
      // collected.
      piece.clear();
    } else {
      piece += c;
    }
  }
  // The last piece has no comma after it and is added here; a line ending in a comma therefore
  // ends with an empty piece.
  out.push_back(std::move(piece));
  return out;
}

sys::Result<int> import_payroll_file(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec))
    return sys::Failure{cp1252("Drive e/ou Pasta ") + folder + cp1252(" inexistente !!")};
  const std::string path = payroll_file(folder);
  if (path.empty())
    return sys::Failure{cp1252("Arquivo para a importação FOLHA.TXT não localizado!")};
  auto lines = file_lines(path, "FOLHA.TXT");
  if (!lines) return lines.failure();
  // The whole file is read before table 63 is touched.
  std::vector<DelimitedRecord> records;
  // Counts blank lines too, although they are skipped, so that the line named in a fault is the
  // one an editor shows.
  int number = 0;
  for (const std::string& line : lines.value()) {
    ++number;
    if (ALLTRIM(line).empty()) continue;
    auto read = read_columns(split_quoted(line), kLayout);
    if (!read) return delimited_fault("FOLHA.TXT", number, kLayout.type, read.message());
    records.push_back(std::move(read).value());
  }
  // Opened for this terminal alone because the table is about to be emptied and refilled.
  CatalogueTable table(63, CatalogueTable::exclusive);
  if (!table)
    return sys::Failure{
        cp1252("A tabela dos comprovantes (FOLHAPG) não pôde ser aberta só para "
               "esta importação")};
  dbf::Table& t = *table;
  // The folder, the file and the lines are all checked above this step, because no return below
  // puts the emptied rows back.
  if (!t.zap()) return sys::Failure{cp850_to_cp1252(t.error().message)};
  for (const DelimitedRecord& r : records) {
    dbf::RowWrite row;
    // The fields go in as read; CPF and payer number are then set again in normalised form, so
    // those two lines must follow this loop.
    for (const auto& [name, value] : r.fields) row.set(name, value);
    // The taxpayer's CPF as its 11 digits, the payer's number punctuated, whichever way
    // the payroll wrote them: the posting compares them with the declaration's.
    row.set("CPF", Value(ALLTRIM(TIRA_PONTO(r.text("CPF")))));
    // A blank payer number is left as read instead of being punctuated. Otherwise 12345678000195
    // becomes 12.345.678/0001-95.
    if (const std::string payer = ALLTRIM(r.text("CNPJFONTE")); !payer.empty())
      row.set("CNPJFONTE", Value(ALLTRIM(contaponto(payer).text)));
    if (!t.append([&] { return t.write(row); }))
      return sys::Failure{cp850_to_cp1252(t.error().message)};
  }
  if (!t.commit()) return sys::Failure{cp850_to_cp1252(t.error().message)};
  return static_cast<int>(records.size());
}

// The number is padded to four places, hence "Importados    3 contribuintes". A count of 0 takes
// the singular, like 1.
std::string payroll_imported_text(int count) {
  const std::string plural = count > 1 ? "s" : "";
  return "Importado" + plural + " " + STR(count, 4) + " contribuinte" + plural;
}

sys::Status write_statement(const dbf::RowWrite& statement, bool other_payer) {
  CatalogueTable table(63, CatalogueTable::keep_if_open);
  if (!table)
    return sys::Failure{cp1252("A tabela dos comprovantes (FOLHAPG) não pôde ser aberta")};
  dbf::Table& t = *table;
  std::string cpf;
  for (const auto& item : statement.items())
    if (item.field == "CPF") cpf = same(item.value);
  std::int64_t at = 0;
  // For another payer the search is left out and `at` stays 0, which leads to the append at the
  // end, even when the CPF already has a row.
  if (!other_payer) {
    t.set_order(0);
    // The step to the next row runs before `at` is tested again, so the table stands one row past
    // the match when the loop ends.
    for (t.go_top(); !t.eof() && !at; t.skip(1))
      if (same(t.get("CPF")) == cpf) at = t.recno();
  }
  if (at) {
    // Returns to the matching row, which the loop has already left, before locking and writing.
    t.go_to(at);
    if (sys::Status locked = lock_row_quietly(5); !locked) return locked;
    const bool written = t.write(statement, dbf::Commit::now);
    // Unlocked before the result is looked at, so a refused write does not leave the row locked.
    t.unlock();
    if (!written) return sys::Failure{cp850_to_cp1252(t.error().message)};
    return {};
  }
  return append_row_quietly(5, statement);
}

// The number is punctuated first and checked in that form. The lines of a refusal are joined with
// single spaces into one message.
sys::Result<std::string> payer_number(std::string_view typed) {
  const DocCheck punctuated = contaponto(typed);
  const DocCheck checked = check_cpfcgc(punctuated.text, true);
  if (!checked.accepted) {
    std::string why;
    for (const std::string& l : checked.message) why += (why.empty() ? "" : " ") + l;
    return sys::Failure{why};
  }
  // The check may return no text of its own; the punctuated form is then the result.
  return ALLTRIM(checked.text.empty() ? punctuated.text : checked.text);
}

TransferCounts transfer_payroll(const ImportQuestion& skip_registered,
                                const MissingQuestion& missing, const std::function<bool()>& stop) {
  TransferCounts counts;
  // Held exclusively for the whole run, so no other terminal adds or changes statements while rows
  // are read and deleted by number. It is opened before the question, so the user is not asked
  // when nothing can be done.
  CatalogueTable table(63, CatalogueTable::exclusive);
  if (!table) {
    counts.notes.push_back(
        cp1252("A tabela dos comprovantes (FOLHAPG) está em uso em outro "
               "terminal: nada foi transferido"));
    return counts;
  }
  const bool skip =
      skip_registered({cp1252(" Encontrando um CPF igual"), cp1252(" Sim - Salte o CPF       "),
                       cp1252(" Não - É novo lançamento ")});
  // Stays empty until an answer "for all" is given; from then on it replaces the question for the
  // rest of the run.
  std::optional<MissingChoice> for_all;
  dbf::Table& t = *table;
  // Taken once at the start because the loop deletes rows as it goes.
  const std::vector<std::int64_t> rows = copy_rows(t);
  for (std::int64_t r : rows) {
    if (stop && stop()) {
      counts.abandoned = true;
      break;
    }
    // The previous turn may have opened and selected other tables, so table 63 is selected and
    // placed again before it is read.
    table.select();
    t.go_to(r);
    ++counts.read;
    const std::string cpf = same(t.get("CPF"));
    const std::string name = TRIM(t.get("NOMECONTR").as_text());
    // Used where a statement is finished with. Posting moves the selection and the row, so both
    // are set again first. A refused deletion is only noted and does not end the run. The paths
    // that leave the loop turn without calling this are those that keep the statement.
    const auto drop = [&] {
      table.select();
      t.go_to(r);
      if (!t.delete_row() || !t.commit())
        counts.notes.push_back(cp850_to_cp1252(t.error().message));
    };
    if (cpf.empty() || !check_cpf(cpf, true).accepted) {
      ++counts.invalid;
      counts.notes.push_back(cp1252("CPF inválido: ") + cpf + " " + name);
      drop();
      continue;
    }
    // A CPF change left unfinished holds his rows: the statement waits for its end.
    if (!free_of_cpf_change(cpf, cpf, counts.notes)) {
      counts.notes.push_back(cpf + cp1252(": comprovante não transferido; fica na tabela"));
      continue;
    }
    const bool registered = registered_taxpayer(cpf);
    if (registered && skip) {
      // The statement stays in the table for a later run.
      ++counts.skipped;
      continue;
    }
    // Not in this folder but in another of the terminal's: posted there, as a new one.
    FolderReturn elsewhere;
    // The other folders are searched only when this one has no such taxpayer. `elsewhere` lives
    // for one turn of the loop, so the former folder returns at its end, also on continue and
    // break, and after the posting and drop below are done.
    const bool other_folder = !registered && elsewhere.find(cpf);
    // A taxpayer found in another folder is neither asked about nor skipped by the first answer;
    // his statement goes straight to posting.
    if (!registered && !other_folder) {
      MissingChoice choice;
      if (for_all) {
        choice = *for_all;
      } else {
        choice = missing({cp1252("O CPF ") + cpf + " - " + LEFT(name, 25),
                          cp1252("não está\u00a0 cadastrado nas pastas indicadas! ")});
        // The single answers hold for this statement only and are not remembered.
        if (choice == MissingChoice::include_all || choice == MissingChoice::skip_all)
          for_all = choice;
      }
      // Leaves before drop, so the statement being asked about and those after it remain in table
      // 63. It has already been counted as read.
      if (choice == MissingChoice::abandon) {
        counts.abandoned = true;
        break;
      }
      if (choice == MissingChoice::skip || choice == MissingChoice::skip_all) {
        ++counts.skipped;
        drop();
        continue;
      }
    }
    // The statement's values are read before the load closes or moves anything.
    table.select();
    t.go_to(r);
    Statement statement;
    // Values are copied field by field, so post_statement works from memory and does not depend on
    // where table 63 stands.
    for (const dbf::Field& f : t.fields()) statement.fields[f.name] = t.get(f.name);
    std::vector<std::string> notes;
    const bool posted = post_taxpayer(
        cpf, name,
        [&](Declaration& d, std::vector<std::string>& n) {
          // New here means in no folder at all. It is narrower than counts.fresh below, which also
          // counts a taxpayer posted in another folder.
          return post_statement(d, statement, !registered && !other_folder, n);
        },
        notes);
    for (const std::string& n : notes) counts.notes.push_back(cpf + ": " + n);
    if (!posted) {
      counts.notes.push_back(cpf + cp1252(": comprovante não transferido; fica na tabela"));
      // No drop here, so a failed posting can be tried again in a later run.
      continue;
    }
    ++counts.posted;
    if (!registered) ++counts.fresh;
    // The statement is deleted only after post_taxpayer has reported the save done; the other
    // order could lose it when the posting fails.
    drop();
  }
  return counts;
}

// The amounts need not add up to the statements read: one that could not be posted is in none of
// the other lines and is explained in the notes instead.
std::vector<std::string> transfer_summary(const TransferCounts& c) {
  return {"De ..........." + STR(c.read, 4) + " registros", "Saltou........" + STR(c.skipped, 4),
          "CPF Invalido.." + STR(c.invalid, 4), "Lancou........" + STR(c.posted, 4),
          "Novos........." + STR(c.fresh, 4)};
}

}  // namespace kv
