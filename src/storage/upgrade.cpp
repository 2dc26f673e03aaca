// Maintenance of the stored tables: the marker of each table's newest field, the check of
// the start-up and the rewrite into the current layout (row by row and field by field,
// under an exclusive hold of the old table), the reorganisation of a folder and the full
// reindexing of the installation.
#include "storage/upgrade.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/folders.h"
#include "storage/journal.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The newest fields of each table whose layout changed (one per change): all present
// with their types means the current layout.
struct Marker {
  int number;
  std::string_view field;
  char type;
};
constexpr Marker kMarkers[] = {
    {table::declaration_totals, "I3_25", 'N'},
    {table::dependants, "NEW", 'L'},
    {table::assets, "AUTOCUSTO", 'C'},
    {table::gains, "MAISUM", 'C'},
    {table::taxpayer_register, "DATARETOR", 'D'},
    {table::taxpayer_register, "SENNUV", 'C'},
    {table::office_settings, "NUVEMOK", 'C'},
};

const Marker* marker_of(int number) {
  for (const auto& m : kMarkers)
    if (m.number == number) return &m;
  return nullptr;
}

std::string year_table(int number) {
  return sys::join_program(text_value(var::LOCARQ),
                           "IMP" + STRZERO(number, 2) + text_value(var::CANOATUAL));
}

// A table whose layout grew more than once has a marker for each growth: it is current
// when it has them all.
bool marker_present(const dbf::Table& table, const Marker& m) {
  for (const Marker& k : kMarkers) {
    if (k.number != m.number) continue;
    const int index = table.field_index(k.field);
    if (index < 0 || table.field_info(index).type != k.type) return false;
  }
  return true;
}

// The bags a catalogue opening of this table uses; removed with the old layout, so the
// next opening packs the new file and builds them again.
void remove_bags(int number) {
  std::error_code ec;
  for (const auto& bag : catalogue_bags(number)) {
    const fs::path file = sys::resolve_case(native_path(bag + ".cdx"));
    if (fs::is_regular_file(fs::symlink_status(file, ec))) fs::remove(file, ec);
  }
}

// Copies every visible row of the old table (held exclusively, natural order) into the
// scratch table ACERTO of the current layout, field by field by name, and puts ACERTO in
// the old file's place. Fields the old layout lacks stay empty; fields the new one lacks,
// or that changed type, are dropped; texts are cut to a narrower width.
bool rewrite(int number, const std::string& file, dbf::Table& old) {
  const TableDef* def = structure_for(number);
  if (!def) return false;
  const fs::path target = sys::resolve_case(native_path(file + ".DBF"));
  const fs::path scratch = target.parent_path() / "ACERTO.DBF";
  dbf::Error error;
  if (!dbf::Table::create(scratch.string(), def->fields, error)) {
    show_failure(error);
    return false;
  }
  auto fresh = dbf::Table::open(scratch.string(), dbf::Mode::exclusive, error);
  if (!fresh) {
    show_failure(error);
    return false;
  }
  std::vector<std::pair<int, int>> carried;  // old field -> new field
  for (int i = 0; i < old.field_count(); ++i) {
    const int j = fresh->field_index(old.field_name(i));
    if (j >= 0 && fresh->field_info(j).type == old.field_info(i).type) carried.emplace_back(i, j);
  }
  old.set_order(0);
  bool ok = true;
  for (old.go_top(); ok && !old.eof(); old.skip(1)) {
    // Rows marked deleted are not carried over, whatever the hiding setting says.
    if (old.deleted()) continue;
    ok = fresh->append([&] {
      for (const auto& [i, j] : carried) {
        Value v = old.field(i);
        if (v.is_text()) v = Value(LEFT(v.as_text(), fresh->field_info(j).width));
        if (!fresh->put(j, v)) return false;
      }
      return true;
    });
  }
  ok = ok && fresh->commit();
  if (!ok) show_failure(fresh->error());
  fresh.reset();
  std::error_code ec;
  if (ok) {
    remove_bags(number);
    ok = dbf::replace_table(scratch.string(), target.string(), error);
    if (!ok)
      error_box(cp1252("Não foi possível atualizar ") + path_text(file) + "\r\n" +
                cp850_to_cp1252(error.message));
  }
  fs::remove(scratch, ec);
  return ok;
}

void cannot_upgrade() {
  error_box(cp1252("Não foi possível atualizar ") + path_text(text_value("NOMARQ")) + "\r\n" +
            cp1252("Programa aberto em outro terminal?"));
}

// Finishes the journal that a save cut short left beside a year table (its file, program
// notation), before anything rewrites, repairs, packs or reindexes it: those renumber or
// move the rows a journal names. A table whose journal cannot be read (or that is marked
// pending without one) is put to the user: used with the rows it has, or left as it is.
// A table this terminal holds open had its journal finished at its opening. False when
// the table must be left as it is (held by another terminal, its journal not settled).
bool settle_journal(const std::string& file) {
  if (!path_exists(file)) return true;
  const std::string native = sys::resolve_case(native_path(file));
  std::error_code ec;
  if (!fs::exists(journal_path(native), ec) && !dbf::marked_pending(native)) return true;
  dbf::Error error;
  auto table = dbf::Table::open(native, dbf::Mode::exclusive, error);
  if (!table) {
    if (error.fault != dbf::Fault::busy) return true;  // the opening after says why
    error_box({path_text(file) + cp1252(" está em uso em outro terminal:"),
               cp1252("sua gravação interrompida não pôde ser terminada.")});
    return false;
  }
  std::vector<sys::Failure> notices;
  const JournalEnd end = finish_journal(*table, notices);
  if (end == JournalEnd::unsure) {
    std::vector<std::string> lines;
    for (const sys::Failure& f : notices) lines.push_back(f.message);
    lines.push_back(cp1252("Usar a tabela como está? (Não: ela fica como está)"));
    notices.clear();
    if (!ask(MessageText(lines), cp1252("Gravação interrompida")) ||
        !accept_table_as_is(*table, notices)) {
      show_failures(notices);
      return false;
    }
  }
  show_failures(notices);
  return end != JournalEnd::failed;
}

// settle_journal for every year table of a folder; false at the first one left as it is.
bool settle_journals(const std::string& folder) {
  for (int n = 1; n <= 21; ++n) {
    if (work_areas().at(n)) continue;
    const std::string stem = std::string(catalogue_entry(n)->stem) + text_value(var::CANOATUAL);
    if (!settle_journal(sys::join_program(folder, stem + ".DBF"))) return false;
  }
  return true;
}

bool upgrade_year_table(int number) {
  const Marker* m = marker_of(number);
  if (!m) return false;
  const std::string file = year_table(number);
  if (has_current_layout(number, file + ".DBF")) return false;
  // The rewrite gives the table a new stamp, which a journal left beside it would no
  // longer fit: the save it describes is finished first.
  if (work_areas().at(number) == nullptr && !settle_journal(file + ".DBF")) return false;
  put_value("NOMARQ", Value(file));
  const bool messages = flag_value(var::MOS_MENS);
  bool ok = false;
  {
    CatalogueTable table(number, CatalogueTable::exclusive);
    if (!table) {
      cannot_upgrade();
      return false;
    }
    if (messages)
      message_window("Criando IMP" + STRZERO(number, 2) + text_value(var::CANOATUAL) + ".DBF");
    ok = rewrite(number, file, *table);
  }
  if (messages) close_message_window();
  if (!ok) return false;
  put_value(var::NARQCORR, Value(number_value(var::NARQCORR) + 1));
  inform(path_text(file + ".DBF") + " Atualizado");
  status_line({});
  return true;
}

// The office record is packed at every start; an older layout is rewritten with its one
// row carried over.
bool upgrade_office_record() {
  dbf::Workspace& ws = work_areas();
  const std::string file = sys::join_program(text_value(var::ARQDEF), "DEFINE");
  put_value("NOMARQ", Value(file));
  ws.select(table::office_settings);
  if (path_exists(file + ".DBF")) {
    // One try without waiting: a record another terminal has open (one of its settings
    // options running) stays as it is, and the pack and the layout wait for a start that
    // finds it free. The settings are read shared meanwhile, as always.
    if (!ws.use(sys::resolve_case(native_path(file + ".DBF")), "DEFINE", dbf::Mode::exclusive)) {
      if (!ws.neterr()) show_failure(ws.error());
      return false;
    }
  } else if (!ABREARQ("43", true, file)) {
    return false;
  }
  dbf::Table& t = *ws.current();
  if (!t.pack()) {
    show_failure(t.error());
    ws.close(table::office_settings);
    return false;
  }
  if (marker_present(t, *marker_of(table::office_settings))) {
    ws.close(table::office_settings);
    return false;
  }
  const bool ok = rewrite(table::office_settings, file, t);
  ws.close(table::office_settings);
  status_line({});
  return ok;
}

}  // namespace

bool has_current_layout(int number, std::string_view file) {
  const Marker* m = marker_of(number);
  if (!m) return true;
  dbf::Error error;
  auto t = dbf::Table::open(sys::resolve_case(native_path(file)), dbf::Mode::shared, error);
  // A table that cannot be read here is left to the opening that reports it.
  return !t || marker_present(*t, *m);
}

bool VER_ATUAZ(int number) {
  if (!marker_of(number) || number == table::office_settings) return false;
  const std::string file = year_table(number);
  if (!path_exists(file + ".DBF")) {
    // A missing table is created in the current layout, as any catalogue opening does.
    const CatalogueTable created(number, CatalogueTable::keep_if_open);
    return false;
  }
  if (has_current_layout(number, file + ".DBF")) return false;
  inform({cp1252("ATENÇÃ0! Antes de usar o programa em qualquer"),
          cp1252("função é obrigatório atualizar a base de dados."),
          cp1252("Estando em uma rede é necessário somente um"),
          cp1252("terminal ficar ativo e então vá ao menu inicial"),
          cp1252("no item Atualiza base de dados.")},
         cp1252("ATUALIZAÇÃO OBRIGATÓRIA"));
  return true;
}

bool CORRIGE(std::string_view number) {
  const int n = static_cast<int>(VAL(number));
  if (n == 43) return upgrade_office_record();
  return upgrade_year_table(n);
}

void CORRECAO(int mode) {
  put_value(var::MOS_MENS, Value(true));
  if (mode == 0) {
    for (int n : {1, 3, 4, 7, 9}) CORRIGE(STRZERO(n, 2));
  } else if (mode == 1) {
    CORRIGE("43");
  }
}

// ---- reorganisation and full reindexing

namespace {

// Program-folder tables the full reindexing packs, in this order. Names without a file in
// the installation are passed over.
constexpr std::string_view kPackedTables[] = {
    "AGENDA",  "AUXBANCO", "AUXBENS", "AUXFON",   "AUXPAG",   "BANCOS",   "BOLETO",   "CODABENS",
    "CODBENS", "CODDIVI",  "CODEPEN", "CODNATUR", "CONFIG",   "CONTAS",   "CORES",    "DECBENS",
    "DEFINE",  "DESPESA",  "CONFIMP", "DETALH",   "ECACIDAD", "ESPOLIO",  "IDOCIDAD", "FOLHAPG",
    "HELPTXT", "HELPATXT", "LISERRO", "LISNOME",  "OCUPACAO", "OCUPACAB", "PRINTS",   "STATUS",
    "TABPAIS", "TABEMBA",  "TABMUNI", "TAB_MUNI", "TABLOGR",  "ULTANOS",  "UFIRM",
};

// Deletes the files of a folder (system notation) whose names match the mask, case
// ignored; returns how many were deleted. With bags_only the files go through the table
// engine, which deletes regular files only: a folder or FIFO under such a name is left
// and said.
int delete_files(std::string_view folder, std::string_view mask, bool bags_only = false) {
  const std::string native = native_path(BAR_DIR(folder));
  auto names = sys::list_folder(native, mask);
  if (!names) return 0;
  int deleted = 0;
  for (const auto& name : names.value()) {
    const fs::path file = fs::path(native) / name;
    if (bags_only) {
      dbf::Error error;
      if (dbf::remove_bag(file.string(), error)) {
        ++deleted;
      } else {
        error_box(cp850_to_cp1252(error.message));
      }
      continue;
    }
    std::error_code ec;
    if (fs::remove(file, ec)) ++deleted;
  }
  return deleted;
}

// The explicit repair and the integrity check of one catalogue table before the full
// reindexing rebuilds its orders: a row count the file does not bear out and bytes past
// the last row are set right, and what was changed or found unsound is added to the
// findings (code page 850). Tables this terminal holds open are passed over.
void check_before_rebuild(int number, std::vector<std::string>& findings) {
  if (work_areas().at(number)) return;
  const std::string file = catalogue_file(number);
  if (file.empty() || !path_exists(file + ".DBF")) return;
  const std::string native = sys::resolve_case(native_path(file + ".DBF"));
  const std::string name = fs::path(native).filename().string();
  dbf::Error error;
  dbf::RepairReport repaired;
  if (!dbf::repair(native, error, &repaired)) {
    // A table another station keeps open is left to the next reindexing, as its pack is.
    if (error.fault != dbf::Fault::busy) findings.push_back(error.message);
    return;
  }
  if (repaired.changed()) findings.push_back(repaired.describe(name));
  auto t = dbf::Table::open(native, dbf::Mode::exclusive, error);
  if (!t) {
    findings.push_back(error.message);
    return;
  }
  for (const auto& bag : catalogue_bags(number)) {
    const std::string bag_file = sys::resolve_case(native_path(bag + ".cdx"));
    // Anything at the bag's name is attached, so that a link or a folder there is told.
    std::error_code look;
    if (!fs::exists(fs::symlink_status(bag_file, look)) || t->attach_bag(bag_file)) continue;
    findings.push_back(t->error().message);
  }
  dbf::IntegrityReport report;
  if (!t->check_integrity(report)) {
    findings.push_back(t->error().message);
  } else if (!report.ok()) {
    findings.push_back(report.describe());
  }
}

// The findings of the checks in one box (the first lines; the count of the others).
void show_findings(const std::vector<std::string>& findings) {
  if (findings.empty()) return;
  constexpr std::size_t kShown = 8;
  std::string text = cp1252("Reindexação: arquivos corrigidos ou índices refeitos");
  for (std::size_t i = 0; i < findings.size() && i < kShown; ++i)
    text += "\r\n" + cp850_to_cp1252(LEFT(findings[i], 76));
  if (findings.size() > kShown)
    text += "\r\n" + cp1252("... e mais ") + std::to_string(findings.size() - kShown);
  inform(text);
}

bool is_program_folder(std::string_view folder) {
  std::error_code ec;
  const fs::path a = native_path(BAR_FORA(BAR_DIR(folder)));
  const fs::path b = native_path(BAR_FORA(text_value(var::ARQDEF)));
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return a.lexically_normal() == b.lexically_normal();
}

// Year table n of a folder opened shared with the orders of its catalogue entry (its bags
// named by suffixes of the file name), then closed again.
bool open_and_close_year_table(const std::string& folder, int number) {
  const CatalogueEntry& e = *catalogue_entry(number);
  const std::string file =
      sys::join_program(folder, std::string(e.stem) + text_value(var::CANOATUAL));
  const auto bag = [&file](std::string_view suffix) {
    return suffix.empty() ? std::string() : file + std::string(suffix);
  };
  const bool ok =
      ABREARQ(STRZERO(number, 2), false, file, e.key1, e.key2, bag(e.bag2), e.key3, bag(e.bag3));
  work_areas().close(number);
  return ok;
}

// The packing of the program-folder tables, each held exclusively in area 50 for the
// moment of its pack; a table another station keeps busy for 5 seconds keeps its deleted
// rows until the next packing.
void pack_program_tables() {
  dbf::Workspace& ws = work_areas();
  const std::string program = text_value(var::ARQDEF);
  for (std::string_view name : kPackedTables) {
    const std::string file = sys::join_program(program, std::string(name) + ".DBF");
    if (!path_exists(file)) continue;
    ws.select(table::taxpayer_folders);
    ws.close();
    if (open_with_retries(sys::resolve_case(native_path(file)), name, true, 5) != dbf::Fault::none)
      continue;
    if (!ws.current()->pack()) show_failure(ws.current()->error());
    ws.close(table::taxpayer_folders);
  }
}

// The year tables missing from a folder that holds taxpayers, put to the user in one
// question before the reorganisation opens the folder's tables: "Sim" creates them empty,
// "Não" (the default) leaves them missing. Returns the ones left missing, which the
// reorganisation passes over. A folder without taxpayers gets its missing tables created
// by the openings, as any new folder does.
std::vector<int> settle_missing_year_tables(const std::string& dir) {
  std::vector<int> missing;
  std::string names;
  for (int n = 1; n <= 21; ++n) {
    const std::string file =
        sys::join_program(dir, std::string(catalogue_entry(n)->stem) + text_value(var::CANOATUAL));
    // The postings table is created at its first use, not with the taxpayer.
    if (n == 13 || path_exists(file + ".DBF")) continue;
    missing.push_back(n);
    names += (names.empty() ? "" : ", ") + std::string(catalogue_entry(n)->stem) +
             text_value(var::CANOATUAL) + ".DBF";
  }
  if (missing.empty()) return {};
  const std::string first =
      native_path(sys::join_program(dir, std::string(catalogue_entry(missing.front())->stem) +
                                             text_value(var::CANOATUAL) + ".DBF"));
  if (!folder_holds_taxpayers(first)) return {};
  const MessageText text{
      cp1252("Na pasta ") + path_text(BAR_FORA(dir)) +
          cp1252(", que já tem contribuintes, não foram encontradas as tabelas:"),
      LEFT(names, 220),
      cp1252(
          "Elas podem ter sido apagadas ou não copiadas: restaure-as de uma cópia de segurança."),
      cp1252("Criá-las vazias? Os dados delas ficarão em branco para todos os contribuintes.")};
  put_value(var::CTEXT1, Value(text.joined()));
  const bool create =
      toolkit_terminal().message_box(
          text.joined(), cp1252("Tabelas não encontradas"),
          term::MB_YESNO | term::MB_ICONQUESTION | term::MB_DEFBUTTON2) == term::IDYES;
  if (!create) return missing;
  std::vector<int> left;
  for (int n : missing) {
    const std::string file = sys::join_program(
        dir, std::string(catalogue_entry(n)->stem) + text_value(var::CANOATUAL) + ".DBF");
    if (!create_missing_year_table(n, file)) left.push_back(n);
  }
  return left;
}

// The lines the reindexing's question adds when this terminal has working copies on disk
// (they are deleted): the taxpayer whose unfinished declaration they hold, as the
// recovery marker names him, can no longer be recovered. Empty when there are none.
std::vector<std::string> working_copies_lines() {
  const std::string work = native_path(BAR_DIR(text_value(var::LOCTRAB)));
  const std::string nn = text_value(var::NUSU);
  auto names = sys::list_folder(work, "tmp_??" + nn + ".*");
  if (!names || names.value().empty()) return {};
  std::string cpf;
  const std::string marker =
      sys::resolve_case((fs::path(work) / ("TMP_09" + nn + ".DBF")).string());
  dbf::Error error;
  if (auto t = dbf::Table::open(marker, dbf::Mode::shared, error); t && t->go_top() && !t->eof()) {
    const Value v = t->get("CPF");
    if (v.is_text()) cpf = ALLTRIM(v.as_text());
  }
  std::vector<std::string> lines{
      cp1252("ATENÇÃO: as cópias de trabalho deste terminal serão apagadas;"),
      cpf.empty() ? cp1252("uma declaração não terminada não poderá mais ser recuperada.")
                  : cp1252("a declaração não terminada do CPF ") +
                        TRANSFORM(Value(cpf), "@R 999.999.999-99") +
                        cp1252(" não poderá mais ser recuperada.")};
  return lines;
}

}  // namespace

bool REORG(std::string_view folder, int mode) {
  dbf::Workspace& ws = work_areas();
  const std::string dir = BAR_DIR(folder);
  const int previous = ws.selected();
  if (!settle_journals(dir)) return false;
  if (delete_files(dir, "*.cdx", true) > 0) {
    const std::vector<int> kept_missing = settle_missing_year_tables(dir);
    for (int n = 1; n <= 21; ++n) {
      if (std::find(kept_missing.begin(), kept_missing.end(), n) != kept_missing.end()) continue;
      if (!open_and_close_year_table(dir, n) && n != 9) {
        ws.select(previous);
        return false;
      }
    }
  }
  ws.select(previous);
  if (mode != 4) return true;

  const dbf::Table* list = ws.at(table::taxpayer_folders);
  const std::int64_t row = list ? list->recno() : 0;
  if (!is_program_folder(dir)) return true;
  pack_program_tables();
  if (ABERTURA(table::taxpayer_folders) && row > 0) ws.current()->go_to(row);
  ws.select(previous);
  return true;
}

void REINDEXA() {
  std::vector<std::string> question{
      cp1252("Esta opção refará\u00A0todos arquivos índices (CDX).   "),
      cp1252("Todos registros marcados para exclusão serão      "),
      cp1252("definitivamente excluidos.                        "),
      cp1252("Operação recomendada a ser feita após uma queda   "),
      cp1252("da energia,quando arquivos forem copiados de um   "),
      cp1252("equipamento para outro ou após uma nova instalação."),
      cp1252("Se equipamento está na rede fique só em um terminal")};
  // The reindexing deletes this terminal's working copies: a declaration left unfinished
  // here can no longer be recovered afterwards, which the user hears before he answers.
  for (std::string& line : working_copies_lines()) question.push_back(std::move(line));
  if (!ask(MessageText(question))) return;

  dbf::Workspace& ws = work_areas();
  put_value(var::MOS_MENS, Value(true));
  ws.close_all();
  const std::string previous = text_value(var::LOCARQ);
  // This terminal's working copies: a declaration cannot be recovered from copies whose
  // indexes are about to be rebuilt under them. Another terminal's copies are its own
  // recovery after a crash and stay.
  delete_files(text_value(var::LOCTRAB), "tmp_??" + text_value(var::NUSU) + ".*");
  // Before any order is rebuilt, every table is repaired where its row count is off and
  // checked against its orders, so the user learns what the rebuild puts right.
  std::vector<std::string> findings;
  for (const CatalogueEntry& e : catalogue())
    if (e.folder == TableFolder::program) check_before_rebuild(e.number, findings);
  delete_files(text_value(var::ARQDEF), "*.cdx", true);

  // The walk goes on from the list's current row, which the reorganisation of the
  // program folder keeps while it closes and reopens the list.
  if (ABERTURA(table::taxpayer_folders)) {
    ws.current()->go_top();
    for (dbf::Table* list = ws.at(table::taxpayer_folders); list && !list->eof();
         list = ws.at(table::taxpayer_folders)) {
      const std::string folder = BAR_DIR(TRIM(list->get("DIRETOR").as_text()));
      if (VERDIR(folder)) {
        put_value(var::LOCARQ, Value(folder));
        // A folder whose saves cut short are not settled, or whose year tables cannot
        // open, has been named; the reindexing goes on with the other folders of the list.
        if (settle_journals(folder)) {
          for (int n = 1; n <= 21; ++n) check_before_rebuild(n, findings);
          (void)REORG(folder, 4);
        }
      }
      if (dbf::Table* now = ws.at(table::taxpayer_folders)) now->skip(1);
    }
  }

  put_value(var::LOCARQ, Value(previous));
  put_value(var::MOS_MENS, Value(false));
  show_findings(findings);
  // The start-up check takes this terminal's folder list back exclusively; when another
  // process took it meanwhile the user is told, as the terminal no longer holds its number.
  if (!ABERTURA(0)) {
    error_box({cp1252("A lista de pastas deste terminal não pôde ser reaberta."),
               cp1252("Programa aberto em outro terminal?")});
  }
  MUDADIR(previous);
  close_message_window();
}

}  // namespace kv
