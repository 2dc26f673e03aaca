// Header, descriptors, field codec and memo blocks of the .DBF/.DBT formats. Numbers are
// stored as xBase text (right-aligned, fixed decimals), dates as "yyyymmdd", logicals as
// "T"/"F"; text and memo bytes are kept in the table's code page and reach the rest of the
// program in 850.
#include "dbf/format.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "dbf/endian.h"
#include "rt/date.h"
#include "rt/number.h"
#include "rt/text.h"
#include "rt/unique.h"

namespace kv::dbf::detail {

namespace {

// The date is the machine's local one. The year byte counts from 1900, so 2024 is stored as 124,
// and tm_mon counts from 0, hence the 1 added to the month. The caller must give three writable
// bytes.
void today_bytes(std::uint8_t* out) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  out[0] = static_cast<std::uint8_t>(parts.tm_year);  // years since 1900, as dBASE keeps it
  out[1] = static_cast<std::uint8_t>(parts.tm_mon + 1);
  out[2] = static_cast<std::uint8_t>(parts.tm_mday);
}

// Expects the name already in upper case, as make_fields passes it. The limit of 10 leaves a zero
// byte at the end of the 11 bytes a descriptor has for the name. The casts to unsigned char are
// needed because isalpha and isalnum are undefined for negative char values.
bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > 10) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string ascii_upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

// A table marked 850 keeps both maps unset, which the text methods take as "copy the bytes as they
// are". Any other mark, zero included, is read as code page 1252.
TextPage TextPage::for_mark(std::uint8_t mark) {
  TextPage page;
  page.mark = mark;
  if (mark != kCodePage850) {
    page.to_program = &cp1252_to_cp850_exact();
    page.to_table = &cp850_to_cp1252_exact();
  }
  return page;
}

namespace {
// Maps byte for byte, so the length never changes and field widths and offsets stay valid after a
// conversion. A null map returns the text unchanged.
std::string map_text(std::string_view text, const ByteMap* map) {
  std::string out(text);
  if (map)
    for (char& c : out) c = static_cast<char>((*map)[static_cast<unsigned char>(c)]);
  return out;
}
}  // namespace

std::string TextPage::to_program_text(std::string_view stored) const {
  return map_text(stored, to_program);
}

std::string TextPage::to_table_text(std::string_view text) const {
  return map_text(text, to_table);
}

// Converts straight into the row, without a temporary string. Text longer than the field is cut
// and shorter text is filled with blanks: "AB" in a width of 4 gives "AB" and two blanks. Exactly
// `width` bytes are written, so the neighbouring fields stay untouched.
void TextPage::put_table_text(std::string_view text, std::uint8_t* out, std::size_t width) const {
  const std::size_t n = std::min(text.size(), width);
  if (to_table)
    for (std::size_t i = 0; i < n; ++i) out[i] = (*to_table)[static_cast<unsigned char>(text[i])];
  else
    std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', width - n);
}

namespace {

// Bytes after the descriptors' terminator in the header of FoxPro tables.
constexpr std::size_t kFoxProBacklink = 263;

// Widths the types allow: dates 8, logicals 1, memo pointers 10 digits (4 bytes in the
// binary form), numbers up to 20 with the decimals inside; other types only need a width.
bool width_fits_type(const Field& f) {
  switch (f.type) {
    case 'D': return f.width == 8;
    case 'L': return f.width == 1;
    case 'M': return f.width == 10 || f.width == 4;
    case 'N':
    // This is looser than make_fields, which keeps room for the point and one digit before it. A
    // width of 5 with 4 decimals is accepted in an existing table but refused for a new one, where
    // 3 is the most.
    case 'F': return f.width <= 20 && f.decimals < f.width;
    default: return true;
  }
}

}  // namespace

bool TableHeader::has_memo() const {
  for (const auto& f : fields)
    if (f.type == 'M') return true;
  return false;
}

// Checks a requested structure and lays the fields out one after another. `why` must come in
// empty, since any text in it after the switch counts as a refusal of the current field. On
// failure `fields` may hold the fields accepted so far, so use it only when the result is true.
bool make_fields(std::span<const FieldDef> defs, std::vector<Field>& fields, std::string& why) {
  fields.clear();
  if (defs.empty()) {
    why = cp850("estrutura sem campos");
    return false;
  }
  // Byte 0 of a row is the deletion mark, so the first field starts at 1. Fields of widths 11 and
  // 4 get offsets 1 and 12, and the row takes 16 bytes.
  int offset = 1;
  for (const auto& d : defs) {
    Field f;
    f.name = ascii_upper(d.name);
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d.type)));
    if (!valid_name(f.name)) {
      why = cp850("nome de campo inválido: ") + std::string(d.name);
      return false;
    }
    switch (f.type) {
      case 'C':
        f.width = d.width;
        if (f.width < 1 || f.width > 65535) why = "largura do campo " + f.name;
        break;
      case 'N':
        f.width = d.width;
        f.decimals = d.decimals;
        // Decimals need a point and at least one digit before it, hence width - 2: a width of 5
        // allows 3 decimals ("9.999"). Without decimals the whole width is for digits and sign.
        if (f.width < 1 || f.width > 20 || f.decimals < 0 ||
            (f.decimals > 0 && f.decimals > f.width - 2))
          why = "largura do campo " + f.name;
        break;
      case 'D': f.width = 8; break;
      case 'L': f.width = 1; break;
      case 'M': f.width = 10; break;
      default: why = cp850("tipo inválido do campo ") + f.name;
    }
    if (!why.empty()) {
      why = cp850("estrutura inválida: ") + why;
      return false;
    }
    f.offset = offset;
    offset += f.width;
    // After the last field `offset` equals the row length, which the header stores in 16 bits.
    if (offset > 65535) {
      why = cp850("registro maior que 65535 bytes");
      return false;
    }
    fields.push_back(std::move(f));
  }
  return true;
}

// Builds the whole header in memory: 32 fixed bytes, 32 for each field and the terminator. Two
// fields give 97 bytes, with the terminator at index 96. The buffer starts zeroed, so bytes not
// set here are zero, including the one that ends each field name.
std::vector<std::uint8_t> header_bytes(const std::vector<Field>& fields, std::uint32_t records,
                                       std::uint32_t stamp, std::uint8_t language) {
  std::size_t size = 32 + 32 * fields.size() + 1;
  std::vector<std::uint8_t> h(size, 0);
  bool memo = false;
  // Starts at 1 for the deletion mark, so the sum agrees with the row length that read_header
  // computes and compares.
  int record = 1;
  for (const auto& f : fields) {
    memo = memo || f.type == 'M';
    record += f.width;
  }
  h[0] = memo ? kVersionMemo : kVersionPlain;
  today_bytes(&h[1]);
  put32(&h[4], records);
  put16(&h[8], static_cast<std::uint16_t>(size));
  put16(&h[10], static_cast<std::uint16_t>(record));
  put32(&h[16], stamp);  // bytes reserved for network use by dBASE; other tools ignore them
  h[29] = language;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::uint8_t* d = &h[32 + 32 * i];
    const auto& f = fields[i];
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = static_cast<std::uint8_t>(f.type);
    put32(d + 12, static_cast<std::uint32_t>(f.offset));
    // Text fields have no decimals, so the decimals byte carries the high part of the width: 300
    // is stored as 44 and 1, and read back as 44 + 1 * 256.
    if (f.type == 'C') {
      d[16] = static_cast<std::uint8_t>(f.width & 0xFF);
      d[17] = static_cast<std::uint8_t>(f.width >> 8);
    } else {
      d[16] = static_cast<std::uint8_t>(f.width);
      d[17] = static_cast<std::uint8_t>(f.decimals);
    }
  }
  h[size - 1] = 0x0D;
  return h;
}

// Reads and checks a header before any row is trusted to its sizes. The result is built in `out`
// and moved to `header` only after the last check, so a failure leaves the caller's header as it
// was.
bool read_header(const File& file, TableHeader& header, std::string& why, bool& io_error) {
  io_error = false;
  std::uint8_t h[32];
  auto n = file.read_at(h, 32, 0);
  if (n < 0) {
    io_error = true;
    why = cp850("erro de leitura");
    return false;
  }
  if (n < 32) {
    why = cp850("arquivo curto demais para uma tabela");
    return false;
  }
  TableHeader out;
  out.version = h[0];
  out.records = get32(h + 4);
  out.header_size = get16(h + 8);
  out.record_size = get16(h + 10);
  out.stamp = get32(h + 16);
  out.page = TextPage::for_mark(h[29]);
  static constexpr std::uint8_t kVersions[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43,
                                               0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};
  bool known = false;
  for (auto v : kVersions) known = known || v == out.version;
  // The lower limit of 33 also protects the subtraction below: a smaller header size would leave
  // no byte for the terminator, or wrap round to a huge buffer. A row needs at least the deletion
  // mark and one byte of data.
  if (!known || out.header_size < 33 || out.record_size < 2) {
    why = cp850("cabeçalho inválido");
    return false;
  }
  std::vector<std::uint8_t> d(out.header_size - 32);
  if (file.read_at(d.data(), d.size(), 32) != static_cast<std::int64_t>(d.size())) {
    why = cp850("cabeçalho incompleto");
    return false;
  }
  int offset = 1;
  std::size_t at = 0;
  // Stops at the terminator or when less than a whole descriptor is left, so `p` has 32 readable
  // bytes on each pass. `at` grows by 32 for each field kept, and afterwards it points to where
  // the terminator must be.
  for (; at + 32 <= d.size() && d[at] != 0x0D; at += 32) {
    const std::uint8_t* p = &d[at];
    Field f;
    std::size_t len = 0;
    while (len < 11 && p[len] != 0) ++len;
    f.name = ascii_upper(std::string_view(reinterpret_cast<const char*>(p), len));
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = static_cast<char>(std::toupper(p[11]));
    if (f.type == 'C') {
      f.width = p[16] | (p[17] << 8);
    } else {
      f.width = p[16];
      f.decimals = p[17];
    }
    static constexpr std::string_view kTypes = "CNDLMFIBGPYT0@+OVWQ";
    if (f.width == 0 || f.name.empty() || kTypes.find(f.type) == std::string_view::npos) {
      why = cp850("descritor de campo inválido");
      return false;
    }
    if (!width_fits_type(f)) {
      why = cp850("largura inválida do campo ") + f.name;
      return false;
    }
    // Offsets are computed from the widths, as in make_fields; the offset stored in the descriptor
    // is not consulted.
    f.offset = offset;
    offset += f.width;
    out.fields.push_back(std::move(f));
  }
  if (out.fields.empty()) {
    why = cp850("descritores de campo inválidos");
    return false;
  }
  // The descriptors end with the terminator byte, and the header holds nothing after it
  // but the 263-byte area FoxPro tables keep there, or the one zero byte some xBase
  // writers add.
  const std::size_t terminator = 32 + 32 * out.fields.size();
  // With two fields the terminator is at byte 96, so the accepted header sizes are 97, 98 (if the
  // extra byte is zero) and 360. `d` starts 32 bytes into the file, so `at` and `terminator` name
  // the same byte. The test of the size comes before d[at + 1] and guarantees that this byte
  // exists.
  const bool fits =
      at < d.size() && d[at] == 0x0D &&
      (out.header_size == terminator + 1 || (out.header_size == terminator + 2 && d[at + 1] == 0) ||
       out.header_size == terminator + 1 + kFoxProBacklink);
  if (!fits) {
    why = cp850("tamanho do cabeçalho não confere com os campos");
    return false;
  }
  // `offset` now stands one past the last field. Equality with the stored row length guarantees
  // that every field lies inside a row of record_size bytes, which decode_field relies on, as it
  // checks no bounds.
  if (offset != out.record_size) {
    why = cp850("tamanho do registro não confere com os campos");
    return false;
  }
  header = std::move(out);
  return true;
}

// `b` mirrors the first 8 bytes of the header so that set_count can fill it at the usual
// positions. Only bytes 1 to 7, the date and the count, are written; the version byte b[0] is
// never set and must stay out of the write.
bool write_count(File& file, std::uint32_t records) {
  std::uint8_t b[8];
  set_count(b, records);
  return file.write_at(b + 1, 7, 1);
}

void set_count(std::uint8_t* header, std::uint32_t records) {
  today_bytes(header + 1);
  put32(header + 4, records);
}

// Fetches just the count from bytes 4 to 7, without parsing the header again. `records` is left
// unchanged when the four bytes can't be read in full.
bool read_count(const File& file, std::uint32_t& records) {
  std::uint8_t b[4];
  if (file.read_at(b, 4, 4) != 4) return false;
  records = get32(b);
  return true;
}

// Draws again while the low 32 bits are zero, so zero never serves as a stamp.
std::uint32_t new_stamp() {
  std::uint32_t s = 0;
  while (s == 0) s = static_cast<std::uint32_t>(unique_number());
  return s;
}

// The row ends where the furthest field ends. Blanks are right for every part kept as text: a
// blank mark means the row is not deleted, a blank number reads as 0, a blank logical as false and
// a blank ten-digit memo pointer as block 0.
void blank_row(const std::vector<Field>& fields, std::vector<std::uint8_t>& row) {
  int size = 1;
  for (const auto& f : fields) size = std::max(size, f.offset + f.width);
  row.assign(static_cast<std::size_t>(size), ' ');
}

// The number a number field's text holds, read as VAL reads it (blanks, a sign, digits,
// a point, digits). While the digits stay below 2^53 they make one exact whole number
// and the power of ten of the decimals is exact too, so the one division rounds to the
// nearest double of the text, as VAL's conversion does; longer texts go to VAL.
double field_number(std::string_view text) {
  constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExact = 1ull << 53;
  constexpr int kMostDigits = 18;  // any 18 digits fit in 64 bits
  std::size_t i = 0;
  // Number fields are right-aligned in blanks: whole words of eight blanks are passed at
  // once, the rest (and any tab) a character at a time.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  // memcpy reads the eight bytes without needing them aligned. The loop ends at the first word
  // that isn't all blanks, and fields shorter than eight bytes skip it entirely.
  for (std::uint64_t word; i + sizeof word <= text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word != kBlanks) break;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t whole = 0;
  int digits = 0, decimals = 0;
  // Adds digits to `whole` across both sides of the point, while `counted` tells the sides apart.
  // "-12.50" gives whole 1250 with 2 decimals, then 1250 / 100 and the sign: -12.5. A 19th digit,
  // leading zeros included, returns false before it could overflow, and VAL takes the text from
  // its start.
  auto take_digits = [&](int& counted) {
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++counted, ++digits) {
      if (digits == kMostDigits) return false;
      whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return true;
  };
  int before_point = 0;
  if (!take_digits(before_point)) return VAL(text);
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!take_digits(decimals)) return VAL(text);
  }
  // Text without digits counts as zero, whether blank or unreadable. Whatever follows the number
  // is ignored, so "12A" gives 12.
  if (digits == 0 || whole == 0) return 0.0;  // no negative zero from "-0" either
  if (whole > kExact || decimals >= static_cast<int>(std::size(kTens))) return VAL(text);
  // A whole number below 2^53 is exact as it is: no division to wait for.
  double value = static_cast<double>(whole);
  if (decimals > 0) value /= kTens[decimals];
  return negative ? -value : value;
}

// Turns the stored bytes of one field into a value. Damaged memo pointers or texts and memo read
// errors are thrown as RtError, unlike encode_field, which returns false with a reason. The row
// must be at least as long as the end of the field.
Value decode_field(const Field& field, const std::uint8_t* row, const Memo* memo,
                   const TextPage& page) {
  std::string_view bytes(reinterpret_cast<const char*>(row + field.offset),
                         static_cast<std::size_t>(field.width));
  switch (field.type) {
    case 'N':
    case 'F': return Value(field_number(bytes));
    case 'D': return Value(STOD(bytes));
    case 'L': {
      char c = bytes.empty() ? ' ' : bytes[0];
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'M': {
      std::string text;
      std::uint32_t block = 0;
      if (!memo_block(field, row, block))
        throw RtError("Ponteiro de memorando danificado no campo " + field.name);
      // Block 0 means the row has no memo. That case, and a table opened without its memo file,
      // gives an empty text instead of an error.
      if (block != 0 && memo) {
        const Memo::Read r = memo->read(block, text);
        if (r == Memo::Read::damaged)
          throw RtError("Memorando danificado: " + file_part(memo->path()) + " (campo " +
                        field.name + ", bloco " + std::to_string(block) + ")");
        if (r == Memo::Read::io)
          throw RtError("Erro de leitura do memorando: " + file_part(memo->path()));
      }
      return Value(page.to_program_text(text));
    }
    // The whole width is passed on, trailing blanks included, so a one-letter text in a field of
    // 10 comes out with nine blanks after it.
    case 'C': return Value(page.to_program_text(bytes));
    default: return Value(std::string(bytes));
  }
}

void put_padded(std::string_view text, std::uint8_t* out, std::size_t width) {
  const std::size_t n = std::min(text.size(), width);
  std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', width - n);
}

// Writes a value into its field of the row. The value must already have the field's type, as
// nothing is converted between types; a mismatch returns before the row is touched. A number that
// doesn't fit is refused, whereas text that is too long is cut silently.
bool encode_field(const Field& field, const Value& value, std::uint8_t* row, std::string& why,
                  const TextPage& page) {
  std::uint8_t* out = row + field.offset;
  const auto width = static_cast<std::size_t>(field.width);
  auto mismatch = [&] {
    why = cp850("tipo de valor inválido para o campo ") + field.name;
    return false;
  };
  switch (field.type) {
    case 'N':
    case 'F': {
      if (!value.is_number()) return mismatch();
      if (!put_str(value.as_number(), field.width, field.decimals, reinterpret_cast<char*>(out))) {
        why = cp850("valor não cabe no campo ") + field.name;
        return false;
      }
      return true;
    }
    case 'D': {
      if (!value.is_date()) return mismatch();
      put_padded(DTOS(value.as_date()), out, width);
      return true;
    }
    case 'L':
      if (!value.is_logical()) return mismatch();
      out[0] = value.as_logical() ? 'T' : 'F';
      return true;
    case 'C':
      if (!value.is_text()) return mismatch();
      page.put_table_text(value.as_text(), out, width);
      return true;
    default:  // any other field kept as text, stored as it comes
      if (!value.is_text()) return mismatch();
      put_padded(value.as_text(), out, width);
      return true;
  }
}

// Reads the pointer in either form: four binary bytes, or digits with blanks before them and
// blanks or zero bytes after. An all-blank field gives block 0 and succeeds. Anything else among
// the digits, such as "12 4", returns false with `block` left at 0.
bool memo_block(const Field& field, const std::uint8_t* row, std::uint32_t& block) {
  const std::uint8_t* p = row + field.offset;
  block = 0;
  if (field.width == 4) {
    block = get32(p);
    return true;
  }
  std::uint64_t value = 0;
  int i = 0;
  const int n = field.width;
  while (i < n && p[i] == ' ') ++i;
  for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
    value = value * 10 + (p[i] - '0');
    // Checked after each digit, so `value` never gets near the limit of 64 bits, and the narrowing
    // to 32 bits below loses nothing.
    if (value > 0xFFFFFFFFull) return false;
  }
  while (i < n && (p[i] == ' ' || p[i] == 0)) ++i;
  if (i != n) return false;
  block = static_cast<std::uint32_t>(value);
  return true;
}

// In the ten-digit form, block 42 becomes eight blanks and "42", and block 0 leaves the field
// blank, which memo_block reads back as no memo. The largest block number, 4294967295, has exactly
// ten digits.
void set_memo_block(const Field& field, std::uint32_t block, std::uint8_t* row) {
  std::uint8_t* out = row + field.offset;
  std::memset(out, ' ', static_cast<std::size_t>(field.width));
  if (block == 0) return;
  std::string digits = std::to_string(block);
  std::memcpy(out + field.width - digits.size(), digits.data(), digits.size());
}

// Returns null when the file can't be opened, with `errno_out` as File::open_existing left it.
// Otherwise the Memo owns the open file.
std::unique_ptr<Memo> Memo::open(const std::string& path, int& errno_out) {
  bool read_only = false;
  File file = File::open_existing(path, read_only, errno_out);
  if (!file.is_open()) return nullptr;
  return std::unique_ptr<Memo>(new Memo(path, std::move(file)));
}

// The header takes the whole of block 0, so texts start at block 1 and 0 is free to mean "no memo"
// in the rows.
bool Memo::create(File& file) {
  std::uint8_t head[kBlock] = {};
  put32(head, 1);   // next free block
  head[16] = 0x03;  // dBASE III memo
  return file.write_at(head, kBlock, 0);
}

// Reads block after block until the first end mark, which is not part of the text. On damaged or
// io, `text` may hold what was read so far, so use it only with ok.
Memo::Read Memo::read(std::uint32_t block, std::string& text) const {
  text.clear();
  constexpr std::size_t kLimit = 16u << 20;  // a memo without its end mark stops here
  char buffer[kBlock];
  std::uint64_t at = static_cast<std::uint64_t>(block) * kBlock;
  while (text.size() < kLimit) {
    auto n = file_.read_at(buffer, kBlock, at);
    if (n < 0) return Read::io;
    if (n == 0) return Read::damaged;  // beyond the file, or no end mark before its end
    const void* end = std::memchr(buffer, kEndOfFile, static_cast<std::size_t>(n));
    if (end) {
      text.append(buffer, static_cast<const char*>(end) - buffer);
      return Read::ok;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    // Advances by the bytes actually read, so a short read continues where it stopped instead of
    // skipping to the next block.
    at += static_cast<std::uint64_t>(n);
  }
  return Read::damaged;
}

// Stores the text in fresh blocks and never over an older one; the caller must then put `block`
// into the row. It is set only on success. The bytes are written as given, so they must already be
// in the table's code page, which decode_field maps from when reading.
bool Memo::write(std::string_view text, std::uint32_t& block) {
  std::uint8_t head[4];
  if (file_.read_at(head, 4, 0) != 4) return false;
  std::uint32_t next = get32(head);
  // Never trust a next-block number that points inside data already written.
  auto size = file_.size();
  if (size < 0) return false;
  // Rounds up, so a partly filled last block counts as used: a file of kBlock + 1 bytes has 2 used
  // blocks.
  auto used = static_cast<std::uint32_t>((size + kBlock - 1) / kBlock);
  if (next < used) next = std::max<std::uint32_t>(used, 1);
  std::string data(text);
  data.push_back(static_cast<char>(kEndOfFile));
  data.push_back(static_cast<char>(kEndOfFile));
  // The two end marks count towards the size: a text of kBlock - 2 bytes fills one block exactly,
  // and one byte more takes a second. The rest is padded with zeros, so the file grows by whole
  // blocks.
  auto blocks = static_cast<std::uint32_t>((data.size() + kBlock - 1) / kBlock);
  data.resize(static_cast<std::size_t>(blocks) * kBlock, '\0');
  if (!file_.write_at(data.data(), data.size(), static_cast<std::uint64_t>(next) * kBlock))
    return false;
  std::uint8_t new_head[4];
  // The header is advanced only after the text is written. If this write fails, the file already
  // reaches past the new text, and the check against `used` makes the next call start after it.
  put32(new_head, next + blocks);
  if (!file_.write_at(new_head, 4, 0)) return false;
  block = next;
  return true;
}

// Swaps the extension, following the case of its first letter: "rows.dbf" gives "rows.dbt",
// "T.DBF" gives "T.DBT", and a plain "T" gives "T.DBT". A dot before the last slash belongs to a
// directory and is not cut at.
std::string memo_path_for(const std::string& table_path) {
  auto slash = table_path.find_last_of('/');
  auto dot = table_path.find_last_of('.');
  std::string base = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                         ? table_path
                         : table_path.substr(0, dot);
  bool lower = dot != std::string::npos && dot + 1 < table_path.size() &&
               std::islower(static_cast<unsigned char>(table_path[dot + 1]));
  return base + (lower ? ".dbt" : ".DBT");
}

// Adds the extension only if the file name has no dot: "NEW" with ".cdx" becomes "NEW.cdx", while
// "rows.cdx" stays. A dot in a directory name doesn't count, so "a.b/NEW" also gets one.
std::string with_extension(const std::string& path, const char* extension) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
  return path + extension;
}

std::string file_part(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string base_name_upper(const std::string& path) {
  std::string name = file_part(path);
  auto dot = name.find_last_of('.');
  // Only the last extension goes, so "dir/a.b.cdx" gives "A.B". A name whose only dot comes first
  // is kept whole, as cutting there would leave it empty.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return ascii_upper(name);
}

}  // namespace kv::dbf::detail
