// The note of an authority import under way on this terminal ("IMPORTA" + year + "_" +
// terminal + ".PND" in the program folder): the destination folder, the taxpayer being
// saved, whether he was in the folder before, and the file and kind to run again. It is
// written before his save and removed after it, so a stop in between (a kill, a power
// cut) is known at the next start: a taxpayer new to the folder, whose register row the
// save writes last, has his rows taken out again (nothing of him was there before); one
// already there keeps his tables whole (old or new, as the save's journals leave them)
// and his hold. Either way the start names him and offers to run his file again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// What the note says.
struct ImportNote {
  std::string folder;  // the destination, a program folder text
  std::string cpf;
  bool registered = false;  // he was in the folder when the import loaded him
  int kind = 1;
  std::string origin;  // the native origin folder and the file's name in it
  std::string file;
  std::string name;  // the taxpayer's name (Windows-1252)
};

// Writes the note before the taxpayer's save; false after a note in `notes` (the save
// then does not begin).
[[nodiscard]] bool begin_import_note(const ImportNote& note, std::vector<std::string>& notes);
// After his save: the note goes. A save that failed for a taxpayer new to the folder has
// his rows taken out at once; when they cannot be, the note stays for the next start.
void end_import_note(const ImportNote& note, bool saved, std::vector<std::string>& notes);

// The lines of a note file of this terminal (a regular file, never read through a link,
// at most `limit` bytes), their line ends taken off; nullopt when there is none to read.
std::optional<std::vector<std::string>> note_lines(const std::string& path, std::uint64_t limit);

// The note this terminal left, when there is one that can be read.
bool read_import_note(ImportNote& note);
void remove_import_note();

// The register row of the note's CPF in its destination: 1 there (the terminals that hold
// him in `hold`, when given), 0 not there, -1 when the register cannot be read.
int noted_register_row(const ImportNote& note, std::vector<std::string>* hold);

// His rows taken out of the note's destination and this terminal's copies of him emptied;
// false with the reasons in `notes`.
bool undo_noted_taxpayer(const ImportNote& note, std::vector<std::string>& notes);

// The note's destination is the current folder for the block; the folder current before
// is current again after it.
class InNoteFolder {
 public:
  explicit InNoteFolder(const ImportNote& note);
  ~InNoteFolder();
  InNoteFolder(const InNoteFolder&) = delete;
  InNoteFolder& operator=(const InNoteFolder&) = delete;

 private:
  std::string before_;
};

}  // namespace kv
