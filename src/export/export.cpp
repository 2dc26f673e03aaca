// The export driver: the checks before a hand-over, the document assembled in the
// terminal's temporary file, its copy into the authority program's folder with the run of
// the hash tool, the messages, the status change afterwards, and the rebuild of that
// program's declaration index.
//
// What the authority's program sees is protected on every path: an earlier good export
// of the taxpayer (document and companion) is set aside before the new one is written
// and put back when the new one fails, so a stale companion can never make a failed run
// look like a success; the document is checked to be well-formed before it is copied.
#include "export/export.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "dbf/table.h"
#include "export/doc_gains.h"
#include "export/doc_identification.h"
#include "export/doc_summary.h"
#include "export/document.h"
#include "export/hashtool.h"
#include "lookups/lookups.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/output_file.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "sys/thread.h"
#include "term/gate.h"
#include "toolkit/datetime.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kReceiptZeros = "-0000000000";
constexpr std::string_view kSetAside = ".anterior";  // suffix of an earlier export set aside
constexpr double kLockSeconds = 5;

// The thread the checks run on, and in a batch's overlap the forcing of each copy with
// its rename and the hash tool's start. It runs its work in the order given (a copy's
// forcing waits for the check before it, given first) and ends, joined, when it goes.
class WorkThread {
 public:
  using Work = std::packaged_task<void()>;
  ~WorkThread() {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  // Takes the work; false, the work left with the caller to run in place, when no
  // thread can be had.
  bool post(Work& work) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (!thread_.joinable() && !start()) return false;
    queue_.push_back(std::move(work));
    wake_.notify_one();
    return true;
  }

 private:
  bool start() {
    thread_ = sys::start_thread_without_signals([this] { run(); });
    return thread_.joinable();
  }
  void run() {
    for (;;) {
      Work work;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Work> queue_;
  bool stop_ = false;
  std::thread thread_;
};

// The terminal's temporary document as its checks see it: the well-formedness check of
// the one GERAR wrote, running on the work thread while DISQUETE writes and forces the
// copy and waited for before that copy is put in place, and the last check started, which
// ends before the file is written again or removed.
struct DocumentChecks {
  WorkThread thread;
  std::shared_future<std::optional<std::string>> pending;
  std::shared_future<std::optional<std::string>> reading;
};
// One for the process: GERAR and DISQUETE are separate calls over the terminal's one file,
// and its thread is started at the first check and kept (a batch checks a thousand
// documents, and a thread started for each costs about what a check does).
DocumentChecks& checks() {
  static DocumentChecks the_checks;
  return the_checks;
}

// Runs the work on the work thread, or here and now when no thread can be had; its
// result comes from the future.
template <typename R>
std::future<R> run_on_work_thread(std::packaged_task<R()> task) {
  std::future<R> result = task.get_future();
  WorkThread::Work work([t = std::move(task)]() mutable { t(); });
  if (!checks().thread.post(work)) work();
  return result;
}

// The open batch of hand-overs (the outermost ExportBatch), none outside one: PREPARA,
// GERAR and DISQUETE take no arguments (the menu, the save and the batch call them alike),
// so they find here the batch they are part of.
ExportBatch* open_batch = nullptr;

// What the copy into the authority's folder forces: its data before the rename in a
// batch (the folder is flushed at the batch's end), file and folder otherwise.
sys::ReplacingFile::Flush document_flush() {
  return open_batch ? sys::ReplacingFile::Flush::data_first : sys::ReplacingFile::Flush::forced;
}

void note_batch_folder(const std::string& linux_folder) {
  if (open_batch) open_batch->wrote_into(linux_folder);
}

// A file or folder of the program as the user reads it in a box.
std::string shown(std::string_view program_path) { return path_text(program_path); }

// A Linux path as a box shows it (Windows-1252).
std::string utf8_free(const fs::path& path) { return shown(sys::to_program_path(path.string())); }

// ---- the taxpayer's files in the authority's folder

std::string authority_folder() { return text_value(var::LOCIRPF); }

std::string taxpayer_cpf() {
  if (const Declaration* d = open_declaration()) return TRIM(d->cpf());
  return TRIM(text_value(var::CPF));
}

struct TaxpayerFiles {
  std::string folder;    // program text: LOCIRPF + CPF
  std::string document;  // program text of CPF-0000000000.xml
  std::string companion;
  std::string backup;
  std::string stem;  // CPF-0000000000, the three files' name before the extension
};

TaxpayerFiles taxpayer_files() {
  const std::string cpf = taxpayer_cpf();
  TaxpayerFiles f;
  f.folder = sys::join_program(authority_folder(), cpf);
  const std::string stem = cpf + std::string(kReceiptZeros);
  f.stem = stem;
  f.document = sys::join_program(f.folder, stem + ".xml");
  f.companion = sys::join_program(f.folder, stem + ".conf");
  f.backup = sys::join_program(f.folder, stem + ".BKP");
  return f;
}

bool is_file(const std::string& linux_path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(linux_path, ec));
}

void remove_file(const std::string& linux_path) {
  std::error_code ec;
  fs::remove(linux_path, ec);  // gone or never there: either way it is not in the way
}

// An earlier document and companion of the taxpayer, moved out of the names the
// authority's program reads while a new export is written.
class EarlierExport {
 public:
  EarlierExport(std::string document, std::string companion)
      : document_(std::move(document)), companion_(std::move(companion)) {}
  // A good earlier export (document and companion) is renamed aside; a document without
  // its companion, or a companion without its document, is a leftover and goes. False
  // when the folder refuses the change (the error code in *code).
  bool set_aside(int* code) {
    std::error_code ec;
    // An export that stopped half-way (the program ended) left the earlier one aside:
    // it comes back first, so it is the one kept now.
    if (!(is_file(document_) && is_file(companion_)) &&
        is_file(document_ + std::string(kSetAside)) &&
        is_file(companion_ + std::string(kSetAside))) {
      fs::rename(document_ + std::string(kSetAside), document_, ec);
      if (!ec) fs::rename(companion_ + std::string(kSetAside), companion_, ec);
    }
    const bool good = is_file(document_) && is_file(companion_);
    if (good) {
      fs::rename(document_, document_ + std::string(kSetAside), ec);
      if (!ec) {
        fs::rename(companion_, companion_ + std::string(kSetAside), ec);
        if (ec) {
          std::error_code back;
          fs::rename(document_ + std::string(kSetAside), document_, back);
        }
      }
      aside_ = !ec;
    } else {
      for (const std::string* f : {&document_, &companion_})
        if (is_file(*f) && !ec) fs::remove(*f, ec);
    }
    if (ec) *code = system_error_code(ec.value());
    return !ec;
  }
  // After a failure: what the failed run left goes and the earlier export comes back.
  void put_back() {
    remove_file(document_);
    remove_file(companion_);
    if (!aside_) return;
    std::error_code ec;
    fs::rename(document_ + std::string(kSetAside), document_, ec);
    fs::rename(companion_ + std::string(kSetAside), companion_, ec);
    aside_ = false;
  }
  // After a success the earlier export is not needed any more.
  void forget() {
    if (!aside_) return;
    remove_file(document_ + std::string(kSetAside));
    remove_file(companion_ + std::string(kSetAside));
    aside_ = false;
  }

 private:
  std::string document_;
  std::string companion_;
  bool aside_ = false;
};

// The taxpayer's folder and files are named by his CPF: without its eleven digits there
// is no name to give them.
bool cpf_has_its_digits(const std::string& cpf) {
  return cpf.size() == 11 && cpf.find_first_not_of("0123456789") == std::string::npos;
}
bool cpf_is_complete() {
  const std::string cpf = taxpayer_cpf();
  const bool digits = cpf_has_its_digits(cpf);
  if (!digits)
    AVISOSN({box("CPF do contribuinte incompleto: \"") + cp850_to_cp1252(cpf) + "\".",
             box("A declaração não pode ser transferida para o programa da Receita.")},
            AV_ERROR);
  return digits;
}

// A symbolic link at a name the export writes (or the hash tool writes beside it) is
// refused with a box naming it: whatever it points at stays as it was. Each name is
// given as the program names it and as the system finds it (native_path).
struct NamedFile {
  std::string_view program_path;
  const std::string& linux_path;
};
bool no_link_at(std::initializer_list<NamedFile> files) {
  for (const NamedFile& f : files) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(f.linux_path, ec))) continue;
    link_refused(f.program_path);
    return false;
  }
  return true;
}

// ---- the document

// Gains of kinds 1 to 3 (real estate, movable assets, participations) sold in the base
// year or before, in the working copy of table 7.
int gains_to_transfer() {
  const Declaration* d = open_declaration();
  dbf::Table* gains = d ? d->copy(table::gains) : nullptr;
  if (gains == nullptr) return 0;
  const int base_year = int_value(var::NANOANTER);
  int count = 0;
  for (gains->go_top(); !gains->eof(); gains->skip()) {
    const double kind = gains->get("TIPO_BEM").as_number();
    const Date sold = gains->get("DATA_ALI").as_date();
    if (kind >= 1 && kind <= 3 && !sold.empty() && YEAR(sold) <= base_year) ++count;
  }
  return count;
}

// The text buffered so far into the temporary document; a failed write is told once.
bool flushed() {
  if (flush_document()) return true;
  AVISOSN({box("Problemas na gravação da Declaração."), shown(temporary_document())}, AV_ERROR);
  return false;
}

// The temporary document written through the end; false after its message. It is read
// back at once by its check and its copy into the authority's folder, the file that is
// forced to the disk, so it is not forced itself; in a batch it is written over the one
// before in place (open_scratch_output), so the batch creates and frees no file in the
// work folder for each declaration. It is readable by its owner only.
bool closed_document() {
  if (close_output(false)) return true;
  AVISOSN({box("Problemas na gravação da Declaração."), shown(temporary_document())}, AV_ERROR);
  return false;
}

// A document given up: never put in place, and an earlier one of this terminal goes
// too, so no document can be copied later from a run that failed.
void abandon_document() {
  discard_output();
  remove_file(native_path(temporary_document()));
}

// The status line of the declaration frame: the folder the document goes to.
void show_destination() { MENS(0, "Pasta " + shown(authority_folder())); }

// ---- the copy into the authority's folder

// How a copy into the authority's folder ended: in place with its companion (in an
// overlap: left running, its end to come at the settle), refused by the document's check
// (told as a document never transferred, as when GERAR stops), or failed.
enum class Handover { done, refused, failed };

// A document its check refused: the fault told (unless `tell` is false).
void document_refused(const std::string& fault, bool tell = true) {
  if (!tell) return;
  AVISOSN({box("O documento da declaração gerado não é um XML válido:"), fault,
           shown(temporary_document())},
          AV_ERROR);
}

void copy_unwritten(const std::string& destination) {
  AVISOSN({box("Problemas na gravação da Declaração."), shown(destination)}, AV_ERROR);
}

// The check GERAR started, waited for; false after the box that names the fault.
bool document_checked() {
  DocumentChecks& c = checks();
  if (!c.pending.valid()) return true;
  const std::optional<std::string> fault = c.pending.get();
  c.pending = {};
  if (!fault) return true;
  document_refused(*fault);
  return false;
}

// The temporary document GERAR wrote, read only as a regular file: anything else at its
// name is refused, named in a box (none then).
std::optional<std::string> temporary_document_text() {
  sys::Result<std::string> read = sys::read_file(native_path(temporary_document()));
  if (!read) {
    AVISOSN(read.message(), AV_ERROR);
    return std::nullopt;
  }
  return std::move(read).value();
}

// Copies the temporary document into the open output file and puts it in place once its
// check says it is well-formed; refused or failed after its message when it could not be
// read or written, or was refused. In a batch its data is forced while the check still
// runs.
Handover copy_temporary_document(const std::string& destination) {
  const std::optional<std::string> text = temporary_document_text();
  if (!text) return Handover::failed;
  const sys::ReplacingFile::Flush flush = document_flush();
  const bool written = write_output(*text) &&
                       (flush != sys::ReplacingFile::Flush::data_first || force_output_data());
  if (!document_checked()) return Handover::refused;
  if (!written || !close_output(flush)) {
    copy_unwritten(destination);
    return Handover::failed;
  }
  return Handover::done;
}

// In a batch's overlap the copy's forcing, its check's end, its rename into place and the
// start of the hash tool's first run are left to the work thread, while the batch goes on
// with the next declaration; what came of them is told when the transfer is settled.
struct CopyOutcome {
  enum class Result { in_place, refused, unwritten } result = Result::unwritten;
  std::string fault;                        // the check's words for a refused document
  std::optional<sys::StartedProgram> tool;  // the hash tool's first run, once in place
};

// The copy of copy_temporary_document with its end on the work thread; none after the box
// of a temporary document that could not be read. The hash tool's run is made here
// (hash_tool_run) and started there.
std::optional<std::future<CopyOutcome>> copy_in_background(const HashRun& run) {
  const std::optional<std::string> text = temporary_document_text();
  if (!text) return std::nullopt;
  // A failed write is told by the commit, after the check (as copy_temporary_document
  // tells a refused document before a failed write).
  static_cast<void>(write_output(*text));
  std::optional<sys::ReplacingFile> file = take_output();
  if (!file) return std::nullopt;
  const std::shared_future<std::optional<std::string>> check = std::exchange(checks().pending, {});
  return run_on_work_thread(
      std::packaged_task<CopyOutcome()>([file = std::move(*file), check, flush = document_flush(),
                                         argv = run.argv, options = run.options]() mutable {
        CopyOutcome outcome;
        const bool forced = flush != sys::ReplacingFile::Flush::data_first || file.force_data();
        if (check.valid()) {
          if (const std::optional<std::string>& fault = check.get()) {
            file.abandon();
            outcome.result = CopyOutcome::Result::refused;
            outcome.fault = *fault;
            return outcome;
          }
        }
        if (!forced || !file.commit(flush)) return outcome;  // unwritten
        outcome.result = CopyOutcome::Result::in_place;
        outcome.tool.emplace(sys::start_program(argv, options));
        return outcome;
      }));
}

// The fields whose text lost a character the authority's document does not take, named
// for the user (the value went with a blank or a hyphen in its place); none when every
// text went as typed.
std::vector<std::string> changed_fields_notice() {
  const std::vector<std::string>& changed = export_work().changed_free_texts;
  if (changed.empty()) return {};
  std::vector<std::string> lines{box("Caracteres não aceitos pela Receita trocados em:")};
  std::string line;
  for (const std::string& name : changed) {
    if (!line.empty() && line.size() + name.size() + 2 > 60) {
      lines.push_back(line + ",");
      line.clear();
    }
    line += (line.empty() ? "" : ", ") + name;
  }
  lines.push_back(line);
  return lines;
}

// The lines that say the authority's hash tool is not where it was looked for: its jar
// named, with the folder it was looked for in and how to give it.
std::vector<std::string> missing_jar_lines(const HashToolCommand& command) {
  const fs::path jar(command.jar);
  return {box("Não foi encontrado o arquivo ") + utf8_free(jar.filename()) +
              box(" (a ferramenta de hash da Receita),"),
          box("procurado na pasta:"), utf8_free(jar.parent_path()),
          box("Copie o arquivo para essa pasta ou indique-o em KV_IHASH_JAR.")};
}

// A transfer whose hash tool made no companion: with the tool's jar missing, the jar and
// where it was looked for; otherwise the installation's folder and Java to be checked.
void transfer_failed_message(const HashToolCommand& command) {
  if (!hash_tool_jar_present(command)) {
    std::vector<std::string> lines{box("A declaração não foi transferida")};
    for (std::string& line : missing_jar_lines(command)) lines.push_back(std::move(line));
    AVISOSN(MessageText(lines), AV_ERROR);
    return;
  }
  AVISOSN(
      {box("A declaração não foi transferida"), box("Confira se a pasta de instalação do IRPF é: "),
       shown(authority_folder()), box("Corrija o local no envia para a receita") + "\t ",
       box("Verifique também se o JAVA está instalado")},
      AV_ERROR);
}

// ---- after the transfer

// The taxpayer's office status after a transfer (ENV_STAT 1): OPC_TRAN into ESTATUS of
// the master row, under its row lock.
void set_transfer_status(const std::string& cpf) {
  CatalogueTable master(table::taxpayer_register, CatalogueTable::keep_if_open);
  if (!master) return;
  dbf::Table& t = master.table();
  const int order = t.order();
  const std::int64_t at = t.recno();
  if (!t.set_order(1)) {
    show_failure(t.error());
    return;
  }
  if (seek_found(t, Value(cpf)) && REC_LOCK(kLockSeconds)) {
    // A refused write has been shown by write_row; the transfer itself stands.
    static_cast<void>(
        write_row(t, {{"ESTATUS", Value(number_value("OPC_TRAN"))}}, dbf::Commit::now));
    t.unlock();
  }
  static_cast<void>(t.set_order(order));  // the caller's order back; a refusal was a read fault
  t.go_to(at);
}

// ---- the declaration index

struct CpfFolder {
  std::string name;
  fs::path path;
};

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         UPPER(name.substr(name.size() - suffix.size())) == UPPER(std::string(suffix));
}

// CPF + "-" + ten digits + the extension: the names the authority's program gives a
// declaration and its companion.
bool declaration_file_name(std::string_view name, std::string_view cpf, std::string_view ext) {
  if (name.size() != cpf.size() + 1 + 10 + ext.size()) return false;
  if (name.substr(0, cpf.size()) != cpf || name[cpf.size()] != '-') return false;
  return all_digits(name.substr(cpf.size() + 1, 10)) && ends_with_ignoring_case(name, ext);
}

// The direct children of a folder that are real folders (never followed links), by name.
std::vector<CpfFolder> cpf_folders(const fs::path& folder, bool* listed, bool* any) {
  std::vector<CpfFolder> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  *listed = !ec;
  *any = false;
  if (ec) return found;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name == "." || name == "..") continue;
    *any = true;
    std::error_code sec;
    if (!fs::is_directory(entry.symlink_status(sec))) continue;
    if (name.size() == 11 && all_digits(name)) found.push_back({name, entry.path()});
  }
  std::sort(found.begin(), found.end(),
            [](const CpfFolder& a, const CpfFolder& b) { return a.name < b.name; });
  return found;
}

// The first regular file (no link) of the CPF folder whose name is a declaration file of
// the extension, in name order; empty when there is none.
fs::path first_declaration_file(const CpfFolder& f, std::string_view ext) {
  std::vector<fs::path> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(f.path, ec)) {
    std::error_code sec;
    if (!fs::is_regular_file(entry.symlink_status(sec))) continue;
    const std::string name = entry.path().filename().string();
    if (declaration_file_name(name, f.name, ext)) names.push_back(entry.path());
  }
  std::sort(names.begin(), names.end());
  return names.empty() ? fs::path() : names.front();
}

// The index entry of one declaration file: "<item" + the attributes of its
// copiaIdentificador element; none when the file does not end as the export writes it.
std::optional<std::string> index_entry(const std::string& text) {
  const std::string kOpen = "<" + std::string(kCopyIdentifier);
  constexpr std::string_view kClose = "</classe>";
  const std::size_t at = text.find(kOpen);
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
  if (at == std::string::npos || end < kClose.size() ||
      std::string_view(text).substr(end - kClose.size(), kClose.size()) != kClose ||
      at + kOpen.size() > end - kClose.size())
    return std::nullopt;
  return "<item" + text.substr(at + kOpen.size(), end - kClose.size() - at - kOpen.size());
}

struct IndexCounts {
  int folders = 0;
  int without_companion = 0;
  int defective = 0;
  int filling_in = 0;
  int transmitted = 0;
};

std::string count_text(int n) { return std::to_string(n); }

void index_summary(const IndexCounts& c) {
  const int not_listed = c.without_companion + c.defective;
  std::vector<std::string> lines;
  lines.push_back(box("    Do total de ") + count_text(c.folders) + box(" pastas foram:"));
  if (c.folders - not_listed > 0)
    lines.push_back(box("    Recuperadas ") + count_text(c.folders - not_listed) +
                    box(" declarações"));
  if (not_listed > 0)
    lines.push_back(box("Não recuperadas ") + count_text(not_listed) + box(" sendo:"));
  if (c.without_companion > 0)
    lines.push_back(box("   Pasta Vazia  ") + count_text(c.without_companion) +
                    box(" sem arquivo CONF"));
  if (c.defective > 0)
    lines.push_back(box("   Arquivo XML  ") + count_text(c.defective) + box(" com defeito"));
  if (c.filling_in > 0)
    lines.push_back(box("  Em preenchimento ") + count_text(c.filling_in) + box(" OK "));
  if (c.transmitted > 0)
    lines.push_back(box("  Já Transmitidas  ") + count_text(c.transmitted) + box(" OK "));
  AVISOSN(MessageText(lines), AV_INFO, {}, box("Recuperação de CPF´s do programa da Receita"));
}

}  // namespace

// ---- output files

// libxml2 checks strictly (a bare "&", a byte that is not UTF-8); it reads no DTD
// and nothing from the network.
std::optional<std::string> document_fault(const std::string& linux_path) {
  // Only well-formedness is asked: the parser runs without building a tree (the
  // handlers that would build one are taken away), no DTD is loaded and nothing is
  // fetched from the network.
  xmlParserCtxtPtr context = xmlCreateFileParserCtxt(linux_path.c_str());
  if (context == nullptr) return std::string("documento não pôde ser lido");
  xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlSAXHandler* sax = context->sax;
  sax->internalSubset = nullptr;
  sax->externalSubset = nullptr;
  sax->entityDecl = nullptr;
  sax->startDocument = nullptr;
  sax->endDocument = nullptr;
  sax->startElement = nullptr;
  sax->endElement = nullptr;
  sax->startElementNs = nullptr;
  sax->endElementNs = nullptr;
  sax->characters = nullptr;
  sax->ignorableWhitespace = nullptr;
  sax->cdataBlock = nullptr;
  sax->comment = nullptr;
  sax->processingInstruction = nullptr;
  sax->reference = nullptr;
  const int parsed = xmlParseDocument(context);
  std::optional<std::string> fault;
  if (parsed != 0 || !context->wellFormed) {
    const xmlError* error = xmlCtxtGetLastError(context);
    std::string words = error && error->message ? ALLTRIM(STRTRAN(error->message, "\n", " "))
                                                : std::string("documento mal formado");
    if (error) words += " (linha " + std::to_string(error->line) + ")";
    fault = words;
  }
  if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
  xmlFreeParserCtxt(context);
  return fault;
}

void start_document_check() {
  static const bool parser_ready = (xmlInitParser(), true);  // once, before any thread parses
  // Only the initialiser matters: it runs once in the process.
  static_cast<void>(parser_ready);
  const std::string path = native_path(temporary_document());
  DocumentChecks& c = checks();
  c.pending = run_on_work_thread(std::packaged_task<std::optional<std::string>()>([path] {
                return document_fault(path);
              })).share();
  c.reading = c.pending;
}

namespace {

// The checks of earlier documents ended and forgotten: the temporary document can be
// written again (or removed).
void end_document_checks() {
  DocumentChecks& c = checks();
  if (c.reading.valid()) c.reading.wait();
  c.reading = {};
  c.pending = {};
}

// The temporary document holds the whole declaration: it goes once its copy is in place
// or the export has given up, its check ended first. A batch writes the one file over for
// each of its declarations and removes it at its end (a file made and freed for each
// would cost a batch of a thousand a quarter of a second).
void remove_temporary_document() {
  end_document_checks();
  remove_file(native_path(temporary_document()));
}

}  // namespace

std::string temporary_document() {
  return sys::join_program(text_value(var::LOCTRAB), "Decla" + text_value(var::NUSU) + ".xml");
}

// ---- a transfer whose hash tool still runs

namespace {

// What PREPARA tells and stores once a transfer has happened, taken from the declaration
// while it is the open one: in a batch the next may be open when the transfer ends.
struct Delivery {
  std::string cpf;
  std::string name;     // NOMECONTR, trimmed (code page 850)
  std::string started;  // CTEMPOI, when the hand-over began
  int gains = 0;
  int menu = 0;
  std::vector<std::string> changed;  // changed_fields_notice()
};

Delivery delivery_of_open() {
  const Declaration* d = open_declaration();
  auto text = [&](std::string_view name) { return d ? d->text(name) : text_value(name); };
  return Delivery{taxpayer_cpf(),       TRIM(text(var::NOMECONTR)), text("CTEMPOI"),
                  export_work().NROGAN, int_value(var::OPCAO_1),    changed_fields_notice()};
}

// PREPARA's end: the boxes and messages of a transfer that happened (or its refusal), the
// delivery date and the office status. True when it happened. Without `tell` (the batch is
// ending by a failure) only the date and the status are stored.
bool deliver(Handover copied, const Delivery& d, bool tell = true) {
  if (copied != Handover::done) {
    // A document its check refused was never transferred, as when GERAR stops.
    if (tell)
      AVISOSN(copied == Handover::refused
                  ? box("Os dados não foram transferidos para o programa da receita!")
                  : box("A declaração NÃO foi transferida para o programa da receita!"),
              AV_ERROR);
    return false;
  }
  // The delivery date is the date of a transfer that happened, never of one that failed.
  store_delivery_date(d.cpf);
  if (tell && (d.menu == 64 || d.menu == 65)) {
    BEEP_ERRO();
    // The name is the program's text (code page 850); the status line is Windows-1252.
    MENS(0, box("Declaração de ") + cp850_to_cp1252(d.name) + box(" foi transferida e ") +
                STR(d.gains, 2) + " GCap");
  } else if (tell) {
    std::vector<std::string> lines{box("A declaração foi transferida para o programa da receita!")};
    if (d.gains > 0) lines.push_back("Transferidos " + STR(d.gains, 2) + " Ganho(s) de Capital");
    lines.push_back("em " + TEMPO_PAS(d.started, TIME(), 1).as_text());
    for (const std::string& line : d.changed) lines.push_back(line);
    inform(MessageText(lines));
  }
  if (number_value(var::ENV_STAT) == 1) set_transfer_status(d.cpf);
  if (tell && RT().terminal != nullptr && slot_is_open(3)) MOSTR_PAG(0);
  return true;
}

// DISQUETE's part after the copy is in place: the hash tool's run, then the earlier
// export forgotten (and the backup file removed), or put back with the folder made for
// this export and the failure told (unless `tell` is false).
struct CopyInPlace {
  HashRun run;
  EarlierExport earlier;
  std::string folder;  // Linux path
  bool created_folder = false;
  std::string backup;  // Linux path of the taxpayer's ".BKP"
  // In a batch's overlap: the copy still being put in place by the work thread, and the
  // document's name as the program gives it, for the box of a copy that failed.
  std::optional<std::future<CopyOutcome>> copying{};
  std::string destination{};

  void remove_new_folder() const {
    std::error_code ec;
    if (created_folder) fs::remove(folder, ec);  // removes it only while it is empty
  }
  // The copy's end waited for, and told when it failed, as copy_temporary_document tells
  // it; the file it left beside the document's name is gone already.
  Handover copy_in_place(bool tell) {
    CopyOutcome outcome = copying->get();
    copying.reset();
    switch (outcome.result) {
      case CopyOutcome::Result::in_place:
        run.first = std::move(outcome.tool);
        return Handover::done;
      case CopyOutcome::Result::refused:
        document_refused(outcome.fault, tell);
        return Handover::refused;
      case CopyOutcome::Result::unwritten:
        if (tell) copy_unwritten(destination);
        return Handover::failed;
    }
    return Handover::failed;
  }
  Handover finish(bool tell = true) {
    if (copying) {
      if (const Handover copied = copy_in_place(tell); copied != Handover::done) {
        earlier.put_back();
        remove_new_folder();
        return copied;
      }
    }
    if (!finish_hash_tool(run)) {
      earlier.put_back();
      remove_new_folder();
      if (tell) transfer_failed_message(run.command);
      return Handover::failed;
    }
    earlier.forget();
    remove_file(backup);
    return Handover::done;
  }
};

// The transfer whose tool runs while a batch loads the next declaration (TransferOverlap
// open), with PREPARA's end when PREPARA started it.
struct PendingTransfer {
  CopyInPlace copy;
  std::optional<Delivery> delivery;
};

// The end of a transfer still pending, for an overlap or a batch that ends (below).
void settle_at_end();

}  // namespace

ExportBatch::ExportBatch() : outermost_(open_batch == nullptr) {
  if (outermost_) open_batch = this;
}

ExportBatch::~ExportBatch() {
  if (finished_) return;
  settle_at_end();
  if (!outermost_) return;
  open_batch = nullptr;
  remove_temporary_document();
  std::string failed;
  static_cast<void>(flush_folders(failed));  // shown by finish() only
}

// Forces the entries of the folders the batch wrote into (the first one commits the
// file system's journal with all of them on ext4, the others find nothing left to do);
// the first failure is returned with the folder's program path in `failed`.
bool ExportBatch::flush_folders(std::string& failed) {
  bool good = true;
  for (const std::string& folder : folders_) {
    const sys::Status flushed = sys::flush_folder(folder);
    // A taxpayer's folder removed since (its export failed) holds nothing to flush.
    if (!flushed && flushed.failure().code != ENOENT && good) {
      good = false;
      failed = sys::to_program_path(folder);
    }
  }
  folders_.clear();
  return good;
}

bool ExportBatch::finish() {
  settle_transfer();  // its files are among those flushed
  if (finished_) return true;
  finished_ = true;
  if (!outermost_) return true;
  open_batch = nullptr;
  remove_temporary_document();
  std::string failed;
  if (flush_folders(failed)) return true;
  AVISOSN({box("Problemas na gravação da Declaração."), shown(failed)}, AV_ERROR);
  return false;
}

// ---- the driver

namespace {

// GERAR's assembly of the document, on the thread that runs it (see DocumentAhead).
bool assemble_document() {
  // A check of an earlier document still reading it ends before this one is written.
  end_document_checks();
  if (!open_scratch_output(temporary_document())) return false;
  if (!term::defer_use([] { show_destination(); })) show_destination();
  prepare_export_lists();
  ExportWork& work = export_work();
  work.TXTDECL = std::string(kXmlDeclaration) + "\r\n" + work.TXTDECL;
  MANDA_JAVA();
  if (!flushed()) {
    abandon_document();
    return false;
  }
  if (!write_rural_activity()) {
    abandon_document();
    return false;
  }
  if (!flushed()) {
    abandon_document();
    return false;
  }
  if (gains_to_transfer() > 0) {
    // The gain sections go into their own buffer, appended after the other sections; an
    // item that stops the section (its box shown) abandons the whole document.
    if (!GANHOCAP()) {
      work.TXTGANH.clear();
      abandon_document();
      return false;
    }
  } else {
    SEMGANHO();
  }
  if (!work.TXTGANH.empty()) {
    work.TXTDECL += work.TXTGANH;
    work.TXTGANH.clear();
  }
  IDENTIF(kCopyIdentifier);
  work.TXTDECL += "</classe>";
  if (!flushed()) {
    abandon_document();
    return false;
  }
  if (!closed_document()) {
    remove_file(native_path(temporary_document()));
    return false;
  }
  // The authority's program refuses a document it cannot parse: one that is not
  // well-formed never leaves the work folder (DISQUETE waits for this check before it
  // puts the copy in place).
  start_document_check();
  return true;
}

// Thrown at the gate into an assembly ahead that is given up: it stops there as at a
// failure, and what it wrote is given up after it.
struct AheadDropped {};

// In a batch's overlap, the next declaration's document assembled (assemble_document) on
// a thread of its own while the program's thread still waits for the transfer before:
// the hash tool's run and the copy's forcing then overlap the assembly too. The two
// threads never run at once: the program's waits while the assembly runs, and the
// assembly stops at the gate before the screen (term/gate.h) at the first thing it would
// show or ask, or change in a shared table (the gate is passed there too), until its
// GERAR takes it (take), after the transfer before was settled and the progress box moved
// on. So every box, message and question of the batch comes in the order it always did,
// and one given up has changed no table. Writes that can wait (the status line's folder,
// the progress line of the assets) are kept and written when it is taken, in their order.
class DocumentAhead final : public term::UseGate {
 public:
  explicit DocumentAhead(std::string cpf) : cpf_(std::move(cpf)) {
    term::set_use_gate(this);
    thread_ = sys::start_thread_without_signals([this] { run(); });
    if (!thread_.joinable()) {
      term::set_use_gate(nullptr);
      return;
    }
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return turn_ != Turn::ahead; });
  }
  // One never taken is stopped at its gate (or has ended) and what it wrote goes: the
  // temporary document is never copied from it.
  ~DocumentAhead() override {
    if (!thread_.joinable()) return;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      dropped_ = true;
      changed_.notify_all();
      changed_.wait(hold, [this] { return turn_ == Turn::done; });
    }
    thread_.join();
    term::set_use_gate(nullptr);
    discard_output();
    end_document_checks();
    remove_file(native_path(temporary_document()));
  }
  DocumentAhead(const DocumentAhead&) = delete;
  DocumentAhead& operator=(const DocumentAhead&) = delete;

  bool started() const { return thread_.joinable(); }
  const std::string& cpf() const { return cpf_; }

  // The kept writes shown, the screen given to the assembly from where it stopped, and
  // its end waited for: GERAR's result (an exception of the assembly comes out here).
  bool take() {
    for (const std::function<void()>& show : kept_) show();
    kept_.clear();
    {
      std::unique_lock<std::mutex> hold(mutex_);
      released_.store(true, std::memory_order_release);
      if (turn_ == Turn::program) {
        turn_ = Turn::released;
        changed_.notify_all();
        changed_.wait(hold, [this] { return turn_ == Turn::done; });
      }
    }
    thread_.join();
    term::set_use_gate(nullptr);
    if (error_) std::rethrow_exception(error_);
    return made_;
  }

  void before_use() override {
    if (std::this_thread::get_id() != ahead_.load(std::memory_order_acquire) ||
        released_.load(std::memory_order_acquire))
      return;
    std::unique_lock<std::mutex> hold(mutex_);
    if (dropped_) {
      // Given up: what is undone on the way out (a destructor putting something back)
      // goes on while the program's thread waits for the end.
      if (std::uncaught_exceptions() > 0) return;
      throw AheadDropped{};
    }
    turn_ = Turn::program;
    changed_.notify_all();
    changed_.wait(hold, [this] { return turn_ == Turn::released || dropped_; });
    if (turn_ != Turn::released) throw AheadDropped{};
  }
  bool defer(std::function<void()> show) override {
    if (std::this_thread::get_id() != ahead_.load(std::memory_order_acquire) ||
        released_.load(std::memory_order_acquire))
      return false;
    kept_.push_back(std::move(show));
    return true;
  }

 private:
  // ahead: the assembly runs; program: it waits at its gate and the program's thread
  // runs; released: it runs again, the screen its own; done: it has ended.
  enum class Turn { ahead, program, released, done };

  void run() {
    ahead_.store(std::this_thread::get_id(), std::memory_order_release);
    bool made = false;
    std::exception_ptr error;
    try {
      made = assemble_document();
    } catch (const AheadDropped&) {
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard<std::mutex> hold(mutex_);
    made_ = made;
    error_ = error;
    turn_ = Turn::done;
    changed_.notify_all();
  }

  std::string cpf_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Turn turn_ = Turn::ahead;
  bool dropped_ = false;
  std::atomic<bool> released_{false};
  std::atomic<std::thread::id> ahead_{};
  std::vector<std::function<void()>> kept_;
  bool made_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};
}  // namespace

// The outermost open overlap's work: the receiver of each settled transfer's outcome, the
// transfer left running, and the next declaration's document assembled ahead.
struct TransferOverlap::Work {
  std::function<void(bool sent)> settled;
  std::optional<PendingTransfer> pending;
  std::unique_ptr<DocumentAhead> ahead;
};

namespace {

// The open overlap (the outermost TransferOverlap's work), none outside one: DISQUETE and
// PREPARA take no arguments, as every caller calls them, so they find their overlap here.
TransferOverlap::Work* open_overlap = nullptr;

// Ends the pending transfer; without `tell` (on the way out of a failure) it shows nothing.
void settle(bool tell) {
  if (open_overlap == nullptr || !open_overlap->pending) return;
  PendingTransfer pending = std::move(*open_overlap->pending);
  open_overlap->pending.reset();
  const Handover copied = pending.copy.finish(tell);
  const bool sent =
      pending.delivery ? deliver(copied, *pending.delivery, tell) : copied == Handover::done;
  if (open_overlap->settled) open_overlap->settled(sent);
}

// A transfer still pending when an overlap or a batch ends: settled, quietly when the end
// comes from a failure on its way out (an exception), whose handler has the screen next.
void settle_at_end() {
  try {
    settle(std::uncaught_exceptions() == 0);
  } catch (...) {
    // The tool was waited for; nothing more is shown.
    if (open_overlap != nullptr) open_overlap->pending.reset();
  }
}

// Whether the document assembled ahead is the open declaration's; one of another is given
// up.
bool ahead_for_open_declaration() {
  if (open_overlap == nullptr || !open_overlap->ahead) return false;
  if (open_overlap->ahead->cpf() != taxpayer_cpf()) open_overlap->ahead.reset();
  return open_overlap->ahead != nullptr;
}

}  // namespace

void settle_transfer() { settle(true); }

bool transfer_pending() { return open_overlap != nullptr && open_overlap->pending.has_value(); }

TransferOverlap::TransferOverlap(std::function<void(bool sent)> settled) {
  if (open_overlap != nullptr) return;  // part of the one open
  work_ = std::make_unique<Work>();
  work_->settled = std::move(settled);
  open_overlap = work_.get();
}

TransferOverlap::~TransferOverlap() {
  if (!work_) return;
  settle_at_end();
  work_->ahead.reset();
  open_overlap = nullptr;
}

void assemble_ahead() {
  drop_document_ahead();
  if (open_overlap == nullptr || !open_overlap->pending) return;
  // Not where PREPARA stops before GERAR whatever is answered. Its questions (the cash
  // below zero, a declaration delivered before) come on the program's thread while the
  // assembly waits or has ended; answered no, the assembly is given up, having written
  // nothing a table or the screen holds.
  const std::string cpf = taxpayer_cpf();
  if (TRIM(authority_folder()).empty() || !cpf_has_its_digits(cpf)) return;
  reset_export_work();
  auto ahead = std::make_unique<DocumentAhead>(cpf);
  if (ahead->started()) open_overlap->ahead = std::move(ahead);
}

void drop_document_ahead() {
  if (open_overlap != nullptr) open_overlap->ahead.reset();
}

bool GERAR() {
  settle_transfer();
  if (ahead_for_open_declaration()) return std::exchange(open_overlap->ahead, nullptr)->take();
  return assemble_document();
}

namespace {

// DISQUETE, saying how its copy ended (refused by its check, told apart).
Handover copy_into_authority_folder() {
  settle_transfer();
  // Outside a batch the temporary document goes when the copy is made, whatever came of it.
  struct RemoveTemporary {
    ~RemoveTemporary() {
      if (open_batch == nullptr) remove_temporary_document();
    }
  } remove_temporary;
  if (!cpf_is_complete()) return Handover::failed;
  const TaxpayerFiles f = taxpayer_files();
  const std::string folder = native_path(f.folder);
  std::error_code ec;
  bool created_folder = false;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    created_folder = fs::create_directory(folder, ec) && !ec;
    if (!created_folder) {
      AVISOSN({box("Problemas ao criar a pasta indicada abaixo. Confira se o "),
               box("programa da Receita foi instalado nesse micro e na pasta indicada abaixo"),
               box(" Não sendo igual, corrija esse endereço no menu Env. Receita        "),
               shown(f.folder)},
              AV_ERROR);
      return Handover::failed;
    }
  }
  auto remove_new_folder = [&] {
    std::error_code rec;
    if (created_folder) fs::remove(folder, rec);  // removes it only while it is empty
  };
  // Each name is looked up once (the folder holds only the earlier export), or not at
  // all in a folder just made, where nothing can have another case.
  const auto in_folder = [&](const std::string& program_path, std::string_view extension) {
    return created_folder ? sys::join(folder, f.stem + std::string(extension))
                          : native_path(program_path);
  };
  const std::string document = in_folder(f.document, ".xml");
  const std::string companion = in_folder(f.companion, ".conf");
  if (!no_link_at({{f.document, document}, {f.companion, companion}})) {
    remove_new_folder();
    return Handover::failed;
  }
  EarlierExport earlier(document, companion);
  int code = 0;
  if (!earlier.set_aside(&code)) {
    VEJAERRO(code, f.document);
    return Handover::failed;
  }
  auto failed = [&](Handover how = Handover::failed) {
    discard_output();
    earlier.put_back();
    remove_new_folder();
    return how;
  };
  if (!ABRE_DISCO(f.document, document)) return failed();
  note_batch_folder(folder);
  note_batch_folder(native_path(authority_folder()));
  show_destination();
  // In an overlap the copy is put in place and the tool runs while the batch goes on;
  // their end comes at the next settle_transfer.
  if (open_overlap != nullptr) {
    HashRun run = hash_tool_run(document, companion);
    std::optional<std::future<CopyOutcome>> copying = copy_in_background(run);
    if (!copying) return failed();
    open_overlap->pending.emplace(
        PendingTransfer{CopyInPlace{std::move(run), std::move(earlier), folder, created_folder,
                                    in_folder(f.backup, ".BKP"), std::move(copying), f.document},
                        std::nullopt});
    return Handover::done;
  }
  if (const Handover copied = copy_temporary_document(f.document); copied != Handover::done)
    return failed(copied);
  CopyInPlace copy{
      start_hash_tool(document, companion), std::move(earlier), folder,    created_folder,
      in_folder(f.backup, ".BKP"),          std::nullopt,       f.document};
  return copy.finish();
}

}  // namespace

bool DISQUETE() { return copy_into_authority_folder() == Handover::done; }

bool PREPARA() {
  settle_transfer();
  if (TRIM(authority_folder()).empty()) {
    if (int_value(var::OPCAO_1) > 60)
      AVISOSN(box("Preencha em Env Receita o Local onde está o programa da receita"), AV_ERROR);
    return false;
  }
  const Declaration* d = open_declaration();
  auto number = [&](std::string_view name) { return d ? d->number(name) : number_value(name); };
  auto text = [&](std::string_view name) { return d ? d->text(name) : text_value(name); };
  if (number(var::SALDO) < 0) {
    BEEP_ERRO();
    const Answer a = AVISOSN({box("ATENÇÃO! Essa declaração NÃO DEVE ser transferida "),
                              box("nessas condições. Ela está com PROBLEMAS de CAIXA."),
                              box("            Continua assim mesmo ?            ")},
                             AV_YESNO);
    if (a.code == "N") return false;
  }
  if (!TRIM(text(var::RECIBOATU)).empty()) {
    const Answer a = AVISOSN({box("ATENÇÃO! Essa declaração já\u00a0 foi entregue na receita.  "),
                              box("Se transferir novamente pode alterar dados já transmitidos"),
                              box("             Continua assim mesmo ?                ")},
                             AV_YESNO);
    if (a.code == "N") return false;
  }
  if (!cpf_is_complete()) return false;
  // A document assembled ahead for this declaration has its own export work.
  if (!ahead_for_open_declaration()) reset_export_work();
  if (!GERAR()) {
    AVISOSN(box("Os dados não foram transferidos para o programa da receita!"), AV_ERROR);
    return false;
  }
  const Handover copied = copy_into_authority_folder();
  // A transfer left running: PREPARA's end comes with the tool's.
  if (copied == Handover::done && transfer_pending() && !open_overlap->pending->delivery) {
    open_overlap->pending->delivery = delivery_of_open();
    return true;
  }
  return deliver(copied, delivery_of_open());
}

bool RECUP_INDICE(int mode) {
  settle_transfer();
  const std::string year = text_value(var::CANOATUAL);
  if (mode == 1 &&
      !ask({box("Essa opção deve ser usada para recuperar a lista dos CPFs"),
            box("perdidos nas declarações da Receita IRPF 20") + year, box(" Continua?")}))
    return false;
  const std::string base = authority_folder();
  const fs::path folder = native_path(base);
  bool listed = false;
  bool any = false;
  const std::vector<CpfFolder> folders = cpf_folders(folder, &listed, &any);
  if (!listed || !any) {
    AVISOSN(
        {box("Não existem arquivos para serem recuperados! A Pasta esta correta?"), shown(base)},
        AV_ERROR);
    return false;
  }
  IndexCounts counts;
  counts.folders = static_cast<int>(folders.size());
  std::string entries;
  for (const CpfFolder& f : folders) {
    const fs::path xml = first_declaration_file(f, ".xml");
    const fs::path conf = first_declaration_file(f, ".conf");
    if (conf.empty()) {
      // A declaration the authority's program never accepted: its files and the folder go.
      std::error_code ec;
      if (!xml.empty()) {
        fs::remove(xml, ec);
        fs::path bkp = xml;
        bkp.replace_extension(".BKP");
        if (is_file(bkp.string())) fs::remove(bkp, ec);
      }
      fs::remove(f.path, ec);  // only while it is empty
      ++counts.without_companion;
      continue;
    }
    // Read only as a regular file: a folder or FIFO at its name is told, named.
    const sys::Result<std::string> text =
        xml.empty()
            ? sys::Result<std::string>(sys::Failure{
                  box("Falta o arquivo da declaração na pasta ") + utf8_free(f.path), ENOENT})
            : sys::read_file(xml.string());
    if (!text) {
      AVISOSN({box("Erro de leitura "), text.message()}, AV_ERROR);
      ++counts.defective;
      continue;
    }
    const std::optional<std::string> entry = index_entry(text.value());
    if (!entry) {
      ++counts.defective;
      continue;
    }
    const std::string receipt = xml.filename().string().substr(12, 10);
    if (receipt != "0000000000") {
      ++counts.transmitted;
    } else {
      ++counts.filling_in;
    }
    entries += *entry;
  }
  std::string index(kXmlDeclaration);
  // The same namespace as the declarations, escaped as every attribute value is.
  index += "<classe xmlns=" + POEASPAS(declaration_namespace());
  index += " classeJava=\"serpro.ppgd.irpf.ColecaoIdDeclaracao\"";
  index += " tipoItens=\"serpro.ppgd.irpf.IdentificadorDeclaracao\">";
  index += entries;
  index += "</classe>";

  const std::string index_file = sys::join_program(base, "iddeclaracoes.xml");
  const std::string index_companion = sys::join_program(base, "iddeclaracoes.conf");
  const std::string index_path = native_path(index_file);
  const std::string index_companion_path = native_path(index_companion);
  if (!no_link_at({{index_file, index_path}, {index_companion, index_companion_path}}))
    return false;
  EarlierExport earlier(index_path, index_companion_path);
  int code = 0;
  if (!earlier.set_aside(&code)) {
    VEJAERRO(code, index_file);
    return false;
  }
  if (!ABRE_DISCO(index_file)) {
    earlier.put_back();
    return false;
  }
  if (!write_output(index) || !close_output()) {
    discard_output();
    earlier.put_back();
    AVISOSN({box("Problemas na gravação da Declaração."), shown(index_file)}, AV_ERROR);
    return false;
  }
  if (!run_hash_tool(index_path, index_companion_path)) {
    earlier.put_back();
    const HashToolCommand command = hash_tool_command();
    if (!hash_tool_jar_present(command))
      AVISOSN(MessageText(missing_jar_lines(command)), AV_ERROR);
    else
      AVISOSN({box("Confira a versão do Java! "),
               box("Confira se a pasta de instalação do IRPF é: "), shown(base)},
              AV_ERROR);
    return false;
  }
  earlier.forget();
  if (mode == 1) index_summary(counts);
  return true;
}

}  // namespace kv
