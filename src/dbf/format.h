// The .DBF file layout: the 32-byte header, the field descriptors (character fields
// wider than 255 keep the high byte of the width in the decimals byte, as the xBase
// tools that read them expect), blank rows, and the conversion between stored field
// bytes and run-time values. Also the .DBT memo file of dBASE III (512-byte blocks, each
// memo ended by 0x1A 0x1A).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/os_file.h"
#include "dbf/types.h"
#include "rt/text.h"
#include "rt/value.h"

namespace kv::dbf::detail {

inline constexpr std::uint8_t kVersionPlain = 0x03;
inline constexpr std::uint8_t kVersionMemo = 0x83;
// Language byte of the header (offset 29), read by other tools to pick the code page.
inline constexpr std::uint8_t kCodePage850 = 0x02;
inline constexpr std::uint8_t kCodePage1252 = 0x03;
inline constexpr std::uint8_t kEndOfFile = 0x1A;

// The code page a table keeps its character and memo text in, with the byte maps between
// it and the program's 850. Tables created here are Windows-1252; a table marked 850 is
// read and written in 850 (no maps). Every other mark, none included, reads as
// Windows-1252, the page of the office's data. The maps are inverse permutations, so text
// read and written back is byte-identical.
struct TextPage {
  std::uint8_t mark = kCodePage1252;
  const ByteMap* to_program = nullptr;  // table bytes -> 850; null when the table is in 850
  const ByteMap* to_table = nullptr;    // 850 -> table bytes
  static TextPage for_mark(std::uint8_t mark);
  bool converts() const { return to_program != nullptr; }
  std::string to_program_text(std::string_view stored) const;
  std::string to_table_text(std::string_view text) const;
  // The text in the table's page, cut or padded with blanks to width, into out.
  void put_table_text(std::string_view text, std::uint8_t* out, std::size_t width) const;
};

struct TableHeader {
  std::uint8_t version = kVersionPlain;
  std::uint32_t records = 0;
  std::uint16_t header_size = 0;
  std::uint16_t record_size = 0;
  std::uint32_t stamp = 0;  // changes with every whole-file rewrite; bags remember it
  TextPage page;            // from the language byte
  std::vector<Field> fields;
  bool has_memo() const;
};

// Checks a structure definition and lays out its fields. why: Portuguese reason.
bool make_fields(std::span<const FieldDef> defs, std::vector<Field>& fields, std::string& why);
std::vector<std::uint8_t> header_bytes(const std::vector<Field>& fields, std::uint32_t records,
                                       std::uint32_t stamp, std::uint8_t language = kCodePage1252);
// Reads and checks the header. false: not a table we can read (why says what is wrong).
bool read_header(const File& file, TableHeader& header, std::string& why, bool& io_error);
// The 7 bytes of last-update date and row count at offset 1.
[[nodiscard]] bool write_count(File& file, std::uint32_t records);
// The same into a header not yet written (header_bytes): the date and the record count.
void set_count(std::uint8_t* header, std::uint32_t records);
bool read_count(const File& file, std::uint32_t& records);
std::uint32_t new_stamp();

void blank_row(const std::vector<Field>& fields, std::vector<std::uint8_t>& row);

class Memo;
// Value of a stored field (texts keep their trailing blanks, as xBase gives them); text
// and memo fields come in the program's 850, whatever page the table keeps. A memo whose
// pointer or text is damaged throws RtError saying so (UTF-8, as the run-time's errors).
// The number a number field's text holds, exactly as VAL reads it, without its copies.
double field_number(std::string_view text);
Value decode_field(const Field& field, const std::uint8_t* row, const Memo* memo,
                   const TextPage& page);
// Stores a value in the row's bytes, text in the table's page; memo fields are handled by
// the caller. false with why when the type is wrong or a number does not fit.
bool encode_field(const Field& field, const Value& value, std::uint8_t* row, std::string& why,
                  const TextPage& page);
// Puts a text into `width` bytes, cut or padded with blanks (text fields, text keys).
void put_padded(std::string_view text, std::uint8_t* out, std::size_t width);
// Block number of a memo field, 0 when empty. The pointer is digits with blanks around
// them (or, in a 4-byte field, the binary form); anything else, or a number too large for
// a block, is damage: false.
bool memo_block(const Field& field, const std::uint8_t* row, std::uint32_t& block);
void set_memo_block(const Field& field, std::uint32_t block, std::uint8_t* row);

class Memo {
 public:
  static constexpr int kBlock = 512;
  static std::unique_ptr<Memo> open(const std::string& path, int& errno_out);
  // Writes an empty memo file (header block only).
  [[nodiscard]] static bool create(File& file);

  const std::string& path() const { return path_; }
  enum class Read { ok, io, damaged };
  // The text from the block to its end mark. A block beyond the file, or text that runs
  // to the end of the file (or past 16 MiB) without its end mark, is damaged.
  Read read(std::uint32_t block, std::string& text) const;
  // Appends the text in fresh blocks (the caller holds the append lock between
  // stations) and returns the first block.
  [[nodiscard]] bool write(std::string_view text, std::uint32_t& block);
  [[nodiscard]] bool sync() { return file_.sync(); }
  void start_writeback() const { file_.start_writeback(); }

 private:
  Memo(std::string path, File file) : path_(std::move(path)), file_(std::move(file)) {}
  std::string path_;
  File file_;
};

// The table's memo file name: same base, ".DBT" in the case of the table's extension.
std::string memo_path_for(const std::string& table_path);
// Adds the extension when the file name has none.
std::string with_extension(const std::string& path, const char* extension);
// File name without folder, for messages ("/x/IMP0924.DBF" -> "IMP0924.DBF").
std::string file_part(const std::string& path);
// File name without folder and extension, upper-cased ("/x/imp0924.dbf" -> "IMP0924").
std::string base_name_upper(const std::string& path);

}  // namespace kv::dbf::detail
