// Form letters: the letter file with its format header, the 43 merge fields filled from a
// taxpayer's register row, the merged printing into the print file (IMPR_MAIL, IMPR_EDT)
// and the letter editor of the main menu (EDITEXT). Letter files live in the program
// folder (ARQDEF), where the print run looks for them too.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace kv {

namespace dbf {
class Table;
}

// The format of a letter: margins and text width in columns, page length and the top and
// bottom margins in lines.
struct LetterFormat {
  int left = 0;
  int right = 0;
  int width = 136;
  int page = 66;
  int top = 0;
  int bottom = 0;
  bool operator==(const LetterFormat&) const = default;
};
// A letter made with "Novo" is 80 columns wide.
inline constexpr LetterFormat kNewLetterFormat{.width = 80};

struct Letter {
  LetterFormat format;
  std::string text;  // never with the header
};

// The file's bytes: the 19-byte format header in front when any value differs from the
// defaults, then the text.
std::string FORMATA(const Letter& letter);
// The letter of a file's bytes: the format of a well-formed header, else the defaults.
Letter MEMORDOC(std::string_view bytes);

// Why a typed letter name cannot name a letter file (Windows-1252), or "" when it can:
// 1 to 8 characters of A-Z, 0-9, "-" and "_".
std::string letter_name_refusal(std::string_view name);
// The letter file of the program folder: read whole (a failure names the file), and
// written beside its old self and renamed over it, so a failed save leaves it whole.
sys::Result<Letter> read_letter(const std::string& file);
[[nodiscard]] sys::Status write_letter(const std::string& file, const Letter& letter);

// The merge fields: number of the insert dialog, marker name, label of the dialog.
struct MergeField {
  int number;
  const char* marker;
  const char* label;
};
std::span<const MergeField> merge_fields();
// The marker of field n as it stands in a letter: 0xAE name 0xAF.
std::string merge_marker(int number);
// The 43 values of the taxpayer on the current row of the register (table 9), in the
// order of the fields. The portal password and access code are decrypted here only, and
// only when `credentials` asks for them (the letter holds their markers); else empty.
std::vector<std::string> merge_values(const dbf::Table& master, bool credentials);
// The text with every marker replaced by its value in one pass: a value put in is never
// searched for markers again.
std::string merge_text(std::string_view text, const std::vector<std::string>& values);
// The merged text of a letter file's bytes for the taxpayer on the register's current
// row, without its header (the body of an e-mail).
std::string merged_letter_body(std::string_view letter_bytes, const dbf::Table& master);

// Prints a letter's bytes with its format from the print position on, paging at the
// page length minus the bottom margin (IMPR_EDT); an empty text prints nothing.
void IMPR_EDT(std::string_view letter_bytes);
// Merges the letter with the taxpayer on the register's current row and prints it
// (IMPR_MAIL). The print file then keeps merged text: it is made owner-only.
void IMPR_MAIL(std::string_view letter_bytes, const dbf::Table& master);

// The letter of the print run (NOMCART) merged with the loaded taxpayer: dispatcher and
// report kind 8; true when the kind is the letter, `printed` whether anything was.
bool letter_section(int dispatcher_kind, bool& printed);
bool letter_report(int report_kind, bool& printed);

// The pick lists of letter files (kind 1 the editor, 2 the letter name of the print run)
// and of print groups (3): the chosen name (a group without ".grp"), "" on Esc.
std::string ESCOL_CART(int kind);

// The letter editor (menu code 53) over the named letter file, "SemNome.txt" without one.
void EDITEXT(std::string_view file = {});

}  // namespace kv
