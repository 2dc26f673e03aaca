// Code pages 850 and 1252, the UTF-8 literal helpers, the Portuguese case rules and the
// xBase string functions on single-byte text. All tables are compile-time constants.
#include "rt/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kv {
namespace {

// Upper halves (bytes 80-FF) of CP850; the lower half is ASCII.
constexpr std::array<char32_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes 80-9F of Windows-1252; A0-FF are Latin-1. The undefined bytes keep their C1 value.
constexpr std::array<char32_t, 32> kCp1252C1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Screen glyphs of the control bytes 00-1F of the PC character set (00 shows blank).
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kDeleteGlyph = 0x2302;

constexpr char32_t cp850_at(unsigned b) { return b < 0x80 ? b : kCp850High[b - 0x80]; }
// Only 80-9F need the table: 80 gives U+20AC, while E7 is already U+00E7.
constexpr char32_t cp1252_at(unsigned b) {
  return (b >= 0x80 && b < 0xA0) ? kCp1252C1[b - 0x80] : b;
}

using Pair = std::pair<char32_t, unsigned char>;

// Code point -> byte for the upper half of a page, sorted for binary search.
template <char32_t (*At)(unsigned)>
constexpr std::array<Pair, 128> reverse_table() {
  std::array<Pair, 128> r{};
  for (unsigned b = 0x80; b < 0x100; ++b) r[b - 0x80] = {At(b), static_cast<unsigned char>(b)};
  // Pairs order by code point first, which is what the binary search in lookup relies on.
  std::sort(r.begin(), r.end());
  return r;
}
constexpr auto kFrom850 = reverse_table<cp850_at>();
constexpr auto kFrom1252 = reverse_table<cp1252_at>();

constexpr int lookup(const std::array<Pair, 128>& t, char32_t cp) {
  // Byte 0 is below every byte stored in the table, so the search lands on the entry for cp itself
  // if there is one. U+00E7 in kFrom850 gives 87.
  auto it = std::lower_bound(t.begin(), t.end(), Pair{cp, 0});
  return (it != t.end() && it->first == cp) ? it->second : -1;
}

// The upper half is tried before the control glyphs because § and ¶ are in both: § must give F5,
// not control byte 15.
constexpr int from850(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  int b = lookup(kFrom850, cp);
  if (b >= 0) return b;
  // Slot 0 is left out: its glyph is the space, already answered as ASCII.
  for (unsigned i = 1; i < 32; ++i)
    if (kControlGlyphs[i] == cp) return static_cast<int>(i);
  return cp == kDeleteGlyph ? 0x7F : -1;
}
constexpr int from1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<int>(cp);
  return lookup(kFrom1252, cp);
}

// Latin-1 letters pair as lower = upper + 0x20 (except the multiplication/division signs);
// ß and ÿ have no single upper form in CP850.
constexpr char32_t unicode_upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}
constexpr char32_t unicode_lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  return c;
}

template <char32_t (*Map)(char32_t)>
constexpr std::array<unsigned char, 256> case_table() {
  std::array<unsigned char, 256> r{};
  for (unsigned b = 0; b < 256; ++b) {
    // Goes from byte to character, changes the case there and comes back: 87 is ç, its upper form
    // is Ç, byte 80. A result without a CP850 byte leaves the byte as it was.
    int to = from850(Map(cp850_at(b)));
    r[b] = static_cast<unsigned char>(to >= 0 ? to : static_cast<int>(b));
  }
  return r;
}
constexpr auto kUpper = case_table<unicode_upper>();
constexpr auto kLower = case_table<unicode_lower>();

// One-way conversion for display: a character the other page lacks becomes '?', so several bytes
// may share a result. Towards CP850 the control glyphs count as matches, so the 1252 bullet 95
// becomes 07.
constexpr std::array<unsigned char, 256> cross_table(bool to850) {
  std::array<unsigned char, 256> r{};
  for (unsigned b = 0; b < 256; ++b) {
    int to = to850 ? from850(cp1252_at(b)) : from1252(cp850_at(b));
    r[b] = static_cast<unsigned char>(to >= 0 ? to : '?');
  }
  return r;
}
constexpr auto k1252To850 = cross_table(true);
constexpr auto k850To1252 = cross_table(false);

// The byte of a code point in CP850 proper (no screen glyphs of control bytes), -1 if none.
constexpr int strict850(char32_t cp) {
  return cp < 0x80 ? static_cast<int>(cp) : lookup(kFrom850, cp);
}

// Stored-text maps: a byte whose character both pages hold goes to that character's byte;
// the bytes left over on each side (box drawing of 850, typographic marks of 1252, ...) pair
// up in ascending order. Both sides have the same number of them, so the two tables are
// inverse permutations of the 256 bytes.
constexpr ByteMap exact_table(bool to850) {
  std::array<int, 256> r{};
  std::array<bool, 256> taken{};
  // The first pass fixes the shared characters and marks their target bytes; it must finish before
  // any leftover is placed, or a leftover could take a byte that a later character owns.
  for (unsigned b = 0; b < 256; ++b) {
    r[b] = to850 ? strict850(cp1252_at(b)) : from1252(cp850_at(b));
    if (r[b] >= 0) taken[static_cast<unsigned>(r[b])] = true;
  }
  // Moves forward only, which gives the ascending pairing. Towards CP850 the first leftover is 80
  // (the euro sign) and the first free byte is B0, so 80 becomes B0 and 81 becomes B1.
  unsigned next = 0;
  for (unsigned b = 0; b < 256; ++b) {
    if (r[b] >= 0) continue;
    while (taken[next]) ++next;
    r[b] = static_cast<int>(next);
    taken[next] = true;
  }
  ByteMap out{};
  for (unsigned b = 0; b < 256; ++b) out[b] = static_cast<unsigned char>(r[b]);
  return out;
}
constexpr ByteMap kExact850To1252 = exact_table(false);
constexpr ByteMap kExact1252To850 = exact_table(true);

// Checks both directions at compile time, so a table edit that breaks the round trip stops the
// build.
constexpr bool inverse_maps() {
  for (unsigned b = 0; b < 256; ++b)
    if (kExact1252To850[kExact850To1252[b]] != b || kExact850To1252[kExact1252To850[b]] != b)
      return false;
  return true;
}
static_assert(inverse_maps(), "stored-text maps must be a bijection");
// Spot checks on known letters catch two swapped entries in a page table, which would still pass
// as a bijection.
static_assert(kExact1252To850[0xE3] == 0xC6, "ã");

static_assert(kUpper[0x87] == 0x80, "ç -> Ç");
static_assert(kUpper[0xC6] == 0xC7, "ã -> Ã");
static_assert(kLower[0x90] == 0x82, "É -> é");
static_assert(k1252To850[0xE7] == 0x87, "ç");

// Decodes one UTF-8 sequence at text[i]; advances i. Invalid input gives U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  // The caller guarantees i < text.size(); i always moves by at least one, so the loop in encode
  // ends.
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size()) return 0xFFFD;
    const auto c = static_cast<unsigned char>(text[i]);
    // The offending byte is not consumed, so it is decoded afresh on the next call: C3 41 gives
    // U+FFFD and then 'A'.
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    // Each continuation byte adds six bits: C3 A7 starts with 3, and 3 * 64 + 27 hex is E7, ç.
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return cp;
}

template <int (*From)(char32_t)>
std::string encode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // Yields one output byte per code point; malformed input arrives as U+FFFD, which neither page
    // has, and so becomes '?'.
    int b = From(next_code_point(utf8, i));
    out += static_cast<char>(b >= 0 ? b : '?');
  }
  return out;
}

template <char32_t (*At)(unsigned)>
std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Runs of plain ASCII (most of any document) are copied as they are, in one append.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    out.append(text.data() + i, run - i);
    // The text ended in ASCII; without this exit text[run] would be read past the end.
    if (run == text.size()) break;
    append_utf8(out, At(static_cast<unsigned char>(text[run])));
    i = run + 1;
  }
  return out;
}

std::string map_bytes(std::string_view text, const ByteMap& t) {
  std::string out(text);
  // The cast to unsigned char matters where char is signed: bytes from 80 up would otherwise be
  // negative indexes.
  for (char& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  return out;
}

// Only the space counts as blank, so the trim functions keep tabs and line ends.
bool is_blank(char c) { return c == ' '; }

}  // namespace

// The size of cp picks one to four bytes, the first carrying the top bits and each later one six
// more. U+2502 becomes E2 94 82.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t unicode_from_cp850(unsigned char byte) { return cp850_at(byte); }
char32_t unicode_from_cp1252(unsigned char byte) { return cp1252_at(byte); }
int cp850_from_unicode(char32_t cp) { return from850(cp); }
int cp1252_from_unicode(char32_t cp) { return from1252(cp); }
// For drawing on screen: byte 07 gives the bullet here, while unicode_from_cp850 gives the control
// character U+0007.
char32_t cell_glyph_cp850(unsigned char byte) {
  if (byte < 0x20) return kControlGlyphs[byte];
  if (byte == 0x7F) return kDeleteGlyph;
  return cp850_at(byte);
}

std::string cp850(std::string_view utf8) { return encode<from850>(utf8); }
std::string cp1252(std::string_view utf8) { return encode<from1252>(utf8); }
std::string utf8_from_cp850(std::string_view text) { return decode<cp850_at>(text); }
std::string utf8_from_cp1252(std::string_view text) { return decode<cp1252_at>(text); }
unsigned char cp1252_to_cp850(unsigned char byte) { return k1252To850[byte]; }
unsigned char cp850_to_cp1252(unsigned char byte) { return k850To1252[byte]; }
std::string cp1252_to_cp850(std::string_view text) { return map_bytes(text, k1252To850); }
std::string cp850_to_cp1252(std::string_view text) { return map_bytes(text, k850To1252); }
// The exact maps are for text that must survive a round trip; the plain conversions above turn
// unmatched characters into '?' and lose them.
const ByteMap& cp850_to_cp1252_exact() { return kExact850To1252; }
const ByteMap& cp1252_to_cp850_exact() { return kExact1252To850; }

unsigned char upper_cp850(unsigned char byte) { return kUpper[byte]; }
bool is_letter_cp850(unsigned char byte) {
  // A byte that either case table changes is a letter; this covers each letter with a pair, in
  // both forms.
  if (kUpper[byte] != byte || kLower[byte] != byte) return true;
  const char32_t cp = cp850_at(byte);
  return cp == 0xDF || cp == 0xFF || cp == 0x131;  // ß, ÿ, ı: letters without a pair
}
bool is_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }
std::string digits_of(std::string_view text) {
  std::string d;
  for (char c : text)
    if (is_digit(static_cast<unsigned char>(c))) d += c;
  return d;
}
std::string UPPER(std::string_view text) { return map_bytes(text, kUpper); }
std::string LOWER(std::string_view text) { return map_bytes(text, kLower); }
void upper_in_place(std::string& text) {
  for (char& c : text) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
}
void lower_in_place(std::string& text) {
  for (char& c : text) c = static_cast<char>(kLower[static_cast<unsigned char>(c)]);
}

std::string RTRIM(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_blank(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}
// Trims the right end only; ALLTRIM does both ends.
std::string TRIM(std::string_view text) { return RTRIM(text); }
std::string LTRIM(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return std::string(text.substr(i));
}
std::string ALLTRIM(std::string_view text) { return LTRIM(RTRIM(text)); }

std::string SPACE(int count) {
  // Clamped before the cast, since a negative count would become a huge size.
  return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

std::string REPLICATE(std::string_view text, int count) {
  std::string out;
  if (count <= 0) return out;
  out.reserve(text.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// The pad functions cut a text longer than the width to its first width characters.
std::string PADR(std::string_view text, int width, char fill) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  std::string out(text.substr(0, w));
  out.resize(w, fill);
  return out;
}
std::string PADL(std::string_view text, int width, char fill) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  // The cut keeps the left part here too: PADL of 12345 to width 3 gives 123, not 345.
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), fill) + std::string(text);
}
std::string PADC(std::string_view text, int width, char fill) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  // An odd blank goes to the right: ab in width 5 gets one fill before and two after.
  const std::size_t left = (w - text.size()) / 2;
  std::string out(left, fill);
  out += text;
  out.resize(w, fill);
  return out;
}

std::string SUBSTR(std::string_view text, int start) {
  // The full length is always enough as a count, because substr stops at the end of the text.
  return SUBSTR(text, start, static_cast<int>(text.size()));
}
std::string SUBSTR(std::string_view text, int start, int count) {
  const int len = static_cast<int>(text.size());
  int from;
  if (start < 0) {
    // Positions count from 1, and negative ones from the end: -2 in a six-character text gives
    // offset 4, the last two characters. A start before the beginning is clamped to it, and 0
    // means the same as 1.
    from = std::max(len + start, 0);
  } else {
    from = start == 0 ? 0 : start - 1;
  }
  // Must come before substr, which throws when the offset lies beyond the text.
  if (from >= len || count <= 0) return {};
  return std::string(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
}
std::string LEFT(std::string_view text, int count) {
  if (count <= 0) return {};
  return std::string(text.substr(0, static_cast<std::size_t>(count)));
}
std::string RIGHT(std::string_view text, int count) {
  if (count <= 0) return {};
  // Limiting n to the size keeps the unsigned subtraction below from wrapping around.
  const auto n = std::min(text.size(), static_cast<std::size_t>(count));
  return std::string(text.substr(text.size() - n));
}

int AT(std::string_view needle, std::string_view text) {
  // Results are 1-based with 0 for not found; find would report an empty needle at offset 0, which
  // would read as a match at 1.
  if (needle.empty()) return 0;
  const auto pos = text.find(needle);
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}
int RAT(std::string_view needle, std::string_view text) {
  if (needle.empty()) return 0;
  const auto pos = text.rfind(needle);
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

std::string STRTRAN(std::string_view text, std::string_view search, std::string_view replace,
                    int start, int count) {
  // An empty search would match without moving i, and the loop would never end.
  if (search.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  int seen = 0;
  int replaced = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto pos = text.find(search, i);
    if (pos == std::string_view::npos) break;
    ++seen;
    // start numbers the occurrences from 1, count limits the replacements and a negative count
    // lifts the limit. Replacing "." by "-" in a.b.c.d with start 2 and count 1 gives a.b-c.d.
    if (seen >= start && (count < 0 || replaced < count)) {
      out += text.substr(i, pos - i);
      out += replace;
      ++replaced;
    } else {
      out += text.substr(i, pos - i + search.size());
    }
    // Continues after the match in the source text, so matches do not overlap and replacement text
    // is not searched again.
    i = pos + search.size();
  }
  out += text.substr(i);
  return out;
}

int LEN(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace kv
