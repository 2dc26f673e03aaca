// Declaration export: the hand-over of the loaded declaration to the authority's program.
// The document is assembled in the terminal's temporary file, checked to be well-formed,
// copied into the taxpayer's folder under the authority program's data folder (LOCIRPF)
// and given its companion ".conf" by the authority's hash tool. Also the rebuild of that
// program's declaration index. The output file it writes through is storage/output_file.h's.
//
// Failures are shown where they happen (message boxes with the folder or file named) and
// reported as false; nothing of a failed export is left in the authority's folder, and an
// earlier good export of the taxpayer is put back.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "storage/value_writers.h"

namespace kv {

// The whole hand-over for the taxpayer whose declaration values are loaded; false when it
// did not happen.
[[nodiscard]] bool PREPARA();
// Assembles the document in the temporary file; true when it is complete and well-formed.
[[nodiscard]] bool GERAR();
// Copies the temporary document into the authority's folder and runs the hash tool; true
// when the companion file was made.
[[nodiscard]] bool DISQUETE();
// Rebuilds the authority program's declaration index; mode 1 asks first and shows a
// summary, 0 is silent. True on success.
[[nodiscard]] bool RECUP_INDICE(int mode);

// A batch of hand-overs (the menu's batch sends): while one is open, each document has
// its data forced to the disk before it is put in place (so after a power cut its name
// holds the earlier document or the whole new one), but the authority's folders are not
// flushed one by one: finish() flushes each folder it wrote into once. A single export flushes
// its document and folder at once, as before. Batches opened inside one are part of it.
// The municipality tables the documents look codes up in stay open for the whole batch.
class ExportBatch {
 public:
  ExportBatch();
  // Without finish(), the flush is made quietly.
  ~ExportBatch();
  ExportBatch(const ExportBatch&) = delete;
  ExportBatch& operator=(const ExportBatch&) = delete;
  // The one flush of what the batch wrote (the outermost batch only); false after its
  // message when the system could not force it.
  bool finish();
  // A folder (Linux path) a document of the batch was written into, or whose entries
  // changed (the authority's folder, a taxpayer's folder made in it): flushed at the end.
  void wrote_into(const std::string& linux_folder) { folders_.insert(linux_folder); }

 private:
  // Forces the folders' entries; false with the first that failed (its program path).
  bool flush_folders(std::string& failed);

  bool outermost_;
  bool finished_ = false;
  // Only these: a flush of the whole file system would wait for everything other
  // programs wrote to the shared disk.
  std::set<std::string> folders_;
  KeepMunicipalities municipalities_;
};

// A batch whose transfers overlap the loads of its declarations: while one is open,
// DISQUETE leaves the hash tool of its copy running and returns true at once (so does
// PREPARA that called it), and the batch loads the next declaration meanwhile. What is
// left of that transfer (the tool's end and second run, the earlier export forgotten or
// put back, and PREPARA's boxes, messages, delivery date and status) is done by
// settle_transfer, which the batch calls before it shows anything of the next
// declaration; PREPARA, GERAR, DISQUETE, RECUP_INDICE, ExportBatch and the overlap's
// end call it themselves for a transfer still pending. Each settled transfer's outcome
// (whether it happened) goes to `settled`. An overlap opened inside one is part of it.
class TransferOverlap {
 public:
  explicit TransferOverlap(std::function<void(bool sent)> settled);
  ~TransferOverlap();
  TransferOverlap(const TransferOverlap&) = delete;
  TransferOverlap& operator=(const TransferOverlap&) = delete;

  // The outermost overlap's work: the receiver of the outcomes, the transfer left running
  // and the document assembled ahead (export.cpp).
  struct Work;

 private:
  std::unique_ptr<Work> work_;  // the outermost's only
};
void settle_transfer();
// Whether the last DISQUETE left its transfer for settle_transfer.
bool transfer_pending();
// In an overlap with a transfer pending, once the next declaration is loaded: unless
// PREPARA would stop before its document whatever is answered, the document's assembly
// (GERAR) starts now, on a thread of its own, and that PREPARA's GERAR takes it, after
// PREPARA's questions. Whatever the assembly would show or ask, or change in a shared
// table, waits until then, so it comes after the transfer before is settled, in its
// place. drop_document_ahead gives up one not taken (a question answered no); the batch
// calls it before the declaration is closed.
void assemble_ahead();
void drop_document_ahead();

// Nothing when the file (Linux path) is a well-formed XML document in UTF-8; otherwise
// what is wrong with it, in the parser's words.
std::optional<std::string> document_fault(const std::string& linux_path);

// Starts the well-formedness check of the temporary document (as GERAR does once it is
// written) on a thread of its own; the next DISQUETE waits for it and puts nothing in
// place when it finds a fault, which it shows.
void start_document_check();

// The temporary document of this terminal: LOCTRAB + "Decla" + NUSU + ".xml".
std::string temporary_document();

}  // namespace kv
