// Check digits, punctuation and input checks of the Brazilian document numbers. The
// check functions only compute a verdict and the lines of its message; the field rules
// at the end show the message and leave the program-wide values of the last check.
#include "storage/docnum.h"

#include <algorithm>
#include <initializer_list>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/terminal.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

// An empty text gives false, so the check digit functions return an empty result for it rather
// than a digit worked out from nothing.
bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

int digit(char c) { return c - '0'; }

// Sum of digit times weight, the weights given for the digits from left to right.
int weighted_sum(std::string_view digits, std::initializer_list<int> weights) {
  // The weight pointer moves once per digit with no end check, so the list must hold at least as
  // many weights as there are digits. The callers test the length of their base first.
  int sum = 0;
  auto w = weights.begin();
  for (char c : digits) sum += digit(c) * *w++;
  return sum;
}

// The published modulus-11 reduction of CPF and CNPJ: remainder 0 or 1 gives 0.
char mod11_digit(int sum) {
  // Remainders 0 and 1 would give 11 and 10, which do not fit in one character, hence the 0. A sum
  // of 162 leaves 8 and gives '3'; a sum of 204 leaves 6 and gives '5'.
  const int r = sum % 11;
  return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

// Weights from n + 1 (first digit) down to 2 (last digit).
int descending_sum(std::string_view digits) {
  // The starting weight follows the length, so the same function serves a base and the base with
  // its first check digit appended. For 111444777 the weights run 10 to 2 and the sum is 27 + 72 +
  // 63 = 162.
  int sum = 0;
  int weight = static_cast<int>(digits.size()) + 1;
  for (char c : digits) sum += digit(c) * weight--;
  return sum;
}

// The text padded (or cut) to width and laid into a picture whose '9' take characters.
std::string picture(std::string_view text, std::string_view mask) {
  std::string out;
  std::size_t i = 0;
  for (char m : mask) {
    if (m == '9') {
      out += i < text.size() ? text[i] : ' ';
      ++i;
    } else {
      out += m;
    }
  }
  return out;
}

// Fixing the width lets callers take substrings at set positions without going past the end;
// places not typed become spaces, which fail the digit checks.
std::string pad(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

// An empty text counts as blank too, since no character contradicts it.
bool blank(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' '; });
}

std::string rtrim(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// The '\0' past the end matches no separator, so short texts need no length test in the callers.
// The position must be at least 1.
char at(std::string_view text, std::size_t position) {  // 1-based; 0 past the end
  return position <= text.size() ? text[position - 1] : '\0';
}

int count_digits(std::string_view s) {
  return static_cast<int>(std::ranges::count_if(s, [](char c) { return c >= '0' && c <= '9'; }));
}

// A refusal keeps the text it was given, so the caller can leave the entry as typed. Without
// expected digits, report leaves C_DIG and N_DIG as they were.
DocCheck refuse(std::string text, std::vector<std::string> message, std::string expected = {}) {
  return {false, std::move(text), std::move(message), std::move(expected)};
}

DocCheck accept(std::string text) { return {true, std::move(text), {}, {}}; }

// The two lists share no code, so the order in which poeponto tests them does not matter. A code
// in neither list takes the general route by length.
constexpr int kCnpjOnlyCodes[] = {1, 21, 26, 36, 37, 38, 40, 43, 98};
constexpr int kCpfOnlyCodes[] = {9, 10, 11, 12, 13, 14, 15, 30, 31, 33, 34, 66, 76, 80, 81, 94};

}  // namespace

// ---- Check digits ------------------------------------------------------------------------

std::string cpf_check_digits(std::string_view base9) {
  // The second digit is computed over the base plus the first, so the two steps cannot be swapped.
  // For 111444777 the first sum, 162, gives 3; the second, 204 over 1114447773, gives 5; the
  // result is "35".
  if (base9.size() != 9 || !all_digits(base9)) return {};
  std::string d(base9);
  d += mod11_digit(descending_sum(d));  // weights 10..2
  d += mod11_digit(descending_sum(d));  // weights 11..2
  return d.substr(9);
}

std::string cnpj_check_digits(std::string_view base12) {
  if (base12.size() != 12 || !all_digits(base12)) return {};
  std::string d(base12);
  // The second list is one longer because the first check digit has been appended by then. For
  // 112223330001 the sums are 102 (remainder 3, digit 8) and 120 (remainder 10, digit 1), giving
  // "81".
  d += mod11_digit(weighted_sum(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  d += mod11_digit(weighted_sum(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  return d.substr(12);
}

std::string caepf_check_digits(std::string_view base12) {
  if (base12.size() != 12 || !all_digits(base12)) return {};
  // Weights 9, 8, ..., 2 repeating from the rightmost digit leftwards; 10 counts as 0.
  auto reduce = [](std::string_view digits) {
    // Here the remainder itself is the digit, unlike mod11_digit, which subtracts it from 11.
    // Walking from the right keeps weight 9 on the last digit for both 12 and 13 digits.
    int sum = 0;
    int weight = 9;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      sum += digit(*it) * weight;
      weight = weight == 2 ? 9 : weight - 1;
    }
    const int r = sum % 11;
    return r == 10 ? 0 : r;
  };
  const int d1 = reduce(base12);
  const int d2 = reduce(std::string(base12) + static_cast<char>('0' + d1));
  // The pair is shifted by 12 and wrapped to stay within two digits. For 000000000001 the first
  // digit is 9 and the second is 89 % 11 = 1, so 91 + 12 = 103 becomes "03".
  int n = d1 * 10 + d2 + 12;
  if (n > 99) n -= 100;
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string nit_check_digit(std::string_view base10) {
  if (base10.size() != 10 || !all_digits(base10)) return {};
  return {mod11_digit(weighted_sum(base10, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))};
}

std::string renavam_check_digit(std::string_view base10) {
  if (base10.size() != 10 || !all_digits(base10)) return {};
  // Weights 2, 3, ..., 9, 2, 3 from the tenth digit leftwards.
  const int sum = weighted_sum(base10, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  // Multiplying by 10 modulo 11 equals subtracting the remainder from 11, so no subtraction is
  // needed. A sum of 2 gives 20 % 11 = 9; a result of 10 becomes 0.
  const int r = sum * 10 % 11;
  return {static_cast<char>('0' + (r == 10 ? 0 : r))};
}

std::string titulo_check_digits(std::string_view base11) {
  if (base11.size() != 11 || !all_digits(base11)) return {};
  // Same two steps as for the CPF, but on 11 digits: the weights start at 12 for the first digit
  // and at 13 for the second.
  std::string d(base11);
  d += mod11_digit(descending_sum(d));
  d += mod11_digit(descending_sum(d));
  return d.substr(11);
}

std::string MODULO_11(std::string_view digits, char above_nine) {
  if (!all_digits(digits)) return {};
  // The value runs from 1 to 11, and both 10 and 11 turn into the caller's character. That is the
  // difference from mod11_digit, where they are fixed at 0.
  const int d = 11 - descending_sum(digits) % 11;
  return {d > 9 ? above_nine : static_cast<char>('0' + d)};
}

std::string check_digit_pair(std::string_view base, char above_nine) {
  // The first result becomes part of the base of the second, so above_nine has to be a digit
  // itself: with any other character the second call would return an empty text.
  const std::string first = MODULO_11(base, above_nine);
  if (first.empty()) return {};
  return first + MODULO_11(std::string(base) + first, above_nine);
}

// ---- Punctuation ------------------------------------------------------------------------

std::string TIRA_PONTO(std::string_view text) {
  // Besides returning the digits, this replaces the program-wide DOC (the text without outer
  // spaces), DOC1 and DOC2 (the digits), so DVFUNDO changes them as well.
  const std::string digits = digits_of(text);
  Variables& vars = RT().vars;
  std::string trimmed(text);
  // For a text of spaces the search finds nothing, and the minimum turns that into erasing the
  // whole text.
  trimmed.erase(0, std::min(trimmed.find_first_not_of(' '), trimmed.size()));
  vars.assign("DOC", Value(rtrim(trimmed)), Where::program);
  vars.assign("DOC1", Value(digits), Where::program);
  vars.assign("DOC2", Value(digits), Where::program);
  // A text without digits comes back as one space, not as an empty text; check_digit_pair then
  // returns empty for it.
  return digits.empty() ? std::string(" ") : digits;
}

std::string DVFUNDO(std::string_view cnpj) { return check_digit_pair(TIRA_PONTO(cnpj), '1'); }

// The four trailing spaces bring the CPF form to 18 characters, the length of the CNPJ form.
std::string cpf_form(std::string_view digits) { return picture(digits, "999.999.999-99    "); }

std::string cnpj_form(std::string_view digits) { return picture(digits, "99.999.999/9999-99"); }

bool is_punctuated(std::string_view text) {
  // A dot in third place marks the CNPJ form and one in fourth place the CPF form. A space in
  // fourth place also counts, so "123" followed by spaces is left as typed and check_cpfcgc later
  // handles it as a CPF.
  return at(text, 3) == '.' || at(text, 4) == '.' || at(text, 4) == ' ';
}

bool payment_needs_cnpj(int code) { return std::ranges::count(kCnpjOnlyCodes, code) > 0; }

bool payment_needs_cpf(int code) { return std::ranges::count(kCpfOnlyCodes, code) > 0; }

DocCheck contaponto(std::string_view text) {
  if (text.empty() || blank(text)) return accept(std::string(text));
  // The verdict still accepts here: the message is shown by report, but the text stays and the
  // entry is not refused.
  if (text[0] < '0' || text[0] > '9')
    return {true, std::string(text), {cp1252("Nesse campo só deve ser digitado números!")}, {}};
  if (is_punctuated(text)) return accept(std::string(text));
  // Trailing spaces of a field must go before the length can decide. "11144477735" has 11
  // characters and becomes "111.444.777-35" plus four spaces; lengths other than 11 and 14 are
  // returned untouched.
  const std::string body = rtrim(text);
  if (body.size() == 14) return accept(cnpj_form(body));
  if (body.size() == 11) return accept(cpf_form(body));
  return accept(std::string(text));
}

DocCheck poeponto(std::string_view text, int mode, int payment_code) {
  if (mode == 1 && !blank(text)) {
    const std::string digits = digits_of(text);
    if (payment_needs_cnpj(payment_code)) {
      // A number of the other document's length is replaced with spaces, with a message but still
      // accepted. Any other count of digits is laid into the picture, with gaps where digits are
      // missing.
      if (digits.size() == 11)
        return {true, std::string(11, ' '), {cp1252("Só é permitido CNPJ")}, {}};
      return accept(cnpj_form(digits));
    }
    if (payment_needs_cpf(payment_code)) {
      if (digits.size() == 14)
        return {true, std::string(14, ' '), {cp1252("Só é permitido CPF")}, {}};
      return accept(cpf_form(digits));
    }
    return contaponto(text);
  }
  // Tested ahead of contaponto, which looks at the first character before the separators: "AB."
  // passes here without the message about numbers.
  if (mode != 1 && is_punctuated(text)) return accept(std::string(text));
  return contaponto(text);
}

// ---- Checks ------------------------------------------------------------------------------

DocCheck check_cpf(std::string_view text, bool required, int kind) {
  const bool caepf = kind == cpf_caepf;
  const std::size_t base_len = caepf ? 12 : 9;
  const std::string number = pad(text, base_len + 2);
  // A blank CPF that is required falls through and is reported as incomplete, except in selection,
  // where blank is accepted whatever the flag says.
  if (blank(number)) {
    if (kind == cpf_selection || !required) return accept(std::string(text));
  }
  const std::string base = number.substr(0, base_len);
  // Separators take up places in the base, so a punctuated number counts as incomplete;
  // check_cpfcgc strips them before calling. Past this point the base holds digits alone, so the
  // expected digits are not empty.
  if (count_digits(base) < static_cast<int>(base_len)) {
    if (kind == cpf_selection) return refuse(std::string(text), {});
    return refuse(std::string(text), {cp1252(caepf ? "ATENÇÃO! CAEPF está incompleto."
                                                   : "ATENÇÃO! CPF está incompleto.")});
  }
  const std::string expected = caepf ? caepf_check_digits(base) : cpf_check_digits(base);
  // Check digits left out are spaces after padding and do not match: "111444777" is refused with
  // "35" as the expected pair.
  if (number.substr(base_len, 2) == expected) return accept(std::string(text));
  const std::string shown = caepf
                                ? cp1252("ATENÇÃO! CAEPF ") + picture(number, "999.999.999.999-99")
                                : cp1252("ATENÇÃO! CPF ") + picture(number, "999.999.999-99");
  return refuse(
      std::string(text),
      {shown + cp1252(" está incorreto. "), cp1252("O dígito para esse número é:") + expected},
      expected);
}

DocCheck check_cgc(std::string_view text, bool required) {
  const std::string number = pad(text, 14);
  if (blank(number) && !required) return accept(std::string(text));
  const std::string base = number.substr(0, 12);
  if (count_digits(base) < 12)
    return refuse(std::string(text), {cp1252("ATENÇÃO! CNPJ está incompleto.")});
  const std::string expected = cnpj_check_digits(base);
  if (number.substr(12, 2) == expected) return accept(std::string(text));
  return refuse(std::string(text),
                {cp1252("ATENÇÃO! CNPJ ") + picture(number, "99.999.999/9999-99") +
                     cp1252(" está incorreto. "),
                 cp1252("O dígito para esse número é:") + expected},
                expected);
}

DocCheck check_cpfcgc(std::string_view text, bool required) {
  if (blank(text) && !required) return accept(std::string(text));
  const DocCheck punctuated = poeponto(text, 0, 0);
  const std::string& p = punctuated.text;
  DocCheck verdict;
  // This test must come first, because the NIT form also has a dot in fourth place and would be
  // checked as a CPF.
  if (at(p, 10) == '.') {
    verdict = accept(p);  // the NIT form 999.99999.99-9 is taken as it is
  } else if (at(p, 4) == '.' || at(p, 4) == ' ') {
    verdict = check_cpf(digits_of(p) + "  ", required);
  } else if (at(p, 3) == '.') {
    verdict = check_cgc(digits_of(p) + "  ", required);
  } else {
    // Reached when the length fits neither document and there are no separators, as with 12 plain
    // digits.
    verdict = refuse(p, {cp1252(" Digite o CPF/CNPJ com número correto "),
                         cp1252("de dígitos, 11 para CPF e 14 para CNPJ,"),
                         cp1252("ou coloque os separadores no lugar correto."),
                         cp1252("CPF=nnn.nnn.nnn-nn CNPJ=nn.nnn.nnn/nnnn-nn ")});
  }
  // The inner checks return the bare digits they were given, so the punctuated form is put back. A
  // message from the punctuation step is not passed on.
  verdict.text = p;
  return verdict;
}

DocCheck check_nit(std::string_view text, int mode) {
  if (blank(text)) return accept(std::string(text));
  const std::string digits = digits_of(text);
  // Punctuation is ignored by counting digits only. The mode changes the wording of the messages,
  // not the verdict.
  if (digits.size() != 11) {
    return refuse(std::string(text), {cp1252(mode == 1 ? "ATENÇÃO! O NIT do empregado está errado."
                                                       : "ATENÇÃO! O NIT está incompleto... ")});
  }
  const std::string expected = nit_check_digit(digits.substr(0, 10));
  if (digits.substr(10) == expected) return accept(std::string(text));
  // The no-break space between "está" and "incorreto" is part of these texts.
  const std::string first = cp1252("ATENÇÃO! NIT está\u00A0incorreto. ");
  if (mode == 1) {
    return refuse(std::string(text),
                  {first, cp1252("Se estiver digitado CPF use seta direita"),
                   cp1252("até a última coluna e digite lá. ")},
                  expected);
  }
  return refuse(std::string(text), {first}, expected);
}

DocCheck check_nirf(std::string_view value) {
  if (blank(value)) return accept(std::string(value));
  const std::string number = pad(value, 8);
  const std::string expected = MODULO_11(number.substr(0, 7), '0');
  // The expected digit is empty when one of the first seven places is not a digit, so it is tested
  // before its first character is read. For 0000001 the sum is 2 and the digit 9, so "00000019" is
  // accepted.
  if (!expected.empty() && number[7] == expected[0]) return accept(std::string(value));
  return refuse(std::string(value), {cp1252("NIRF inválido")}, expected);
}

DocCheck check_renavam(std::string_view value) {
  if (blank(value)) return accept(std::string(value));
  // The number the text starts with (as VAL reads it), written with 11 digits.
  std::string_view rest = value.substr(std::min(value.find_first_not_of(' '), value.size()));
  std::string digits;
  for (char c : rest) {
    if (c < '0' || c > '9') break;
    digits += c;
  }
  if (digits.empty()) return refuse(std::string(value), {cp1252("Renavam inválido")});
  // Leading zeros go before the length is tested, so extra zeros do no harm, and the limit of 11
  // keeps the padding count below from going under zero. "19" becomes "00000000019", whose base
  // ends in 1 and expects 9.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > 11) return refuse(std::string(value), {cp1252("Renavam inválido")});
  const std::string number = std::string(11 - digits.size(), '0') + digits;
  const std::string expected = renavam_check_digit(number.substr(0, 10));
  if (number.substr(10) == expected) return accept(number);
  return refuse(number, {cp1252("Renavam inválido")}, expected);
}

DocCheck check_titulo(std::string_view text) {
  if (blank(text)) return accept(std::string(text));
  const std::string digits = digits_of(text);
  // This keeps the substrings below within the text. With exactly 11 digits the typed check part
  // is empty, so the number is refused and the expected pair shown.
  if (digits.size() < 11)
    return refuse(std::string(text), {cp1252("ATENÇÃO! Número está incompleto. ")});
  const std::string expected = titulo_check_digits(digits.substr(0, 11));
  if (digits.substr(11) == expected) return accept(std::string(text));
  return refuse(
      std::string(text),
      {cp1252("ATENÇÃO! Nro está incorreto. "), cp1252("O dígito correto deve ser: ") + expected},
      expected);
}

// ---- Field rules ----------------------------------------------------------------------

namespace {

// Shows the verdict's message and keeps its expected digits; returns whether it accepts.
bool report(const DocCheck& verdict) {
  // The message is shown for accepted verdicts too, since the punctuation rules can accept a text
  // and still warn.
  if (!verdict.message.empty()) AVISOSN(MessageText(verdict.message), AV_ERROR);
  // C_DIG keeps the digits as text and N_DIG as a number, so "05" is stored as "05" and 5. Other
  // verdicts leave the values of the earlier refusal in place.
  if (!verdict.accepted && !verdict.expected.empty()) {
    RT().vars.assign("C_DIG", Value(verdict.expected), Where::program);
    RT().vars.assign("N_DIG", Value(static_cast<double>(std::stoi(verdict.expected))),
                     Where::program);
  }
  return verdict.accepted;
}

dbf::Table* current_table() { return RT().areas ? RT().areas->current() : nullptr; }

std::string_view variable_name(std::string_view name) {
  if (name.size() > 3 && (name[0] == 'M' || name[0] == 'm') && name.substr(1, 2) == "->")
    return name.substr(3);
  return name;
}

// The field of the current row when the name is one of its fields and not "M->NAME".
int row_field(std::string_view name) {
  // A name with the "M->" prefix gets shorter when stripped, which sends it to the variables even
  // if the row has a field of that name. At the end of the table there is no row, so plain names
  // go to the variables too.
  if (variable_name(name).size() != name.size()) return -1;
  dbf::Table* t = current_table();
  return t && !t->eof() ? t->field_index(name) : -1;
}

Value read_named(std::string_view name) {
  // A field of the current row hides a variable of the same name. write_named chooses through the
  // same row_field, so a value goes back to where it was read as long as the current row stays the
  // same.
  if (const int f = row_field(name); f >= 0) return current_table()->field(f);
  const Value* v = RT().vars.find(variable_name(name));
  return v ? *v : Value();
}

// Writes a field of the current row under its lock (taken for the write when the caller
// holds none) or the variable. The write failing shows the engine's message.
void write_named(std::string_view name, const Value& value) {
  if (const int f = row_field(name); f >= 0) {
    dbf::Table* t = current_table();
    if (t->put(f, value)) return;
    // Only a missing lock is worth a second attempt; other faults go straight to the message. The
    // lock taken here is released here, while one already held by the caller is left alone.
    if (t->error().fault == dbf::Fault::not_locked && t->lock_row()) {
      const bool written = t->put(f, value);
      t->unlock();
      if (written) return;
    }
    show_failure(t->error());
    return;
  }
  RT().vars.assign(variable_name(name), value);
}

// Values that are not text become empty, and the checks then treat them as blank.
std::string text_of(const Value& v) { return v.is_text() ? v.as_text() : std::string(); }

}  // namespace

std::string CONTAPONTO(std::string_view text) {
  const DocCheck r = contaponto(text);
  report(r);
  return r.text;
}

std::string POEPONTO(std::string_view text, int mode) {
  int code = 0;
  if (mode == 1) {
    dbf::Table* t = current_table();
    // Without a row or this field the code stays 0, which is in neither payment list, so the text
    // is punctuated by its length.
    if (t && !t->eof() && t->field_index("I6_3") >= 0)
      code = static_cast<int>(t->get("I6_3").as_number());
  }
  const DocCheck r = poeponto(text, mode, code);
  report(r);
  return r.text;
}

bool CPFCGC(std::string_view text, bool required) {
  // POEPONTO shows its own warning here, because check_cpfcgc drops the one from its punctuation
  // step; a text starting with a letter can therefore bring up two boxes.
  const std::string punctuated = blank(text) ? std::string(text) : POEPONTO(text, 0);
  return report(check_cpfcgc(punctuated, required));
}

bool CPFCGC1(std::string_view field, bool required) {
  const std::string value = text_of(read_named(field));
  if (blank(value)) return report(check_cpfcgc(value, required));
  const std::string punctuated = POEPONTO(value, 0);
  // The punctuated form is written before the check, so it stays in the field even when the number
  // is then refused. An unchanged value is not written, which avoids taking a lock.
  if (punctuated != value) write_named(field, Value(punctuated));
  return report(check_cpfcgc(punctuated, required));
}

bool VAL_CPF(std::string_view text, bool required, int kind) {
  const DocCheck r = check_cpf(text, required, kind);
  // Accepting a blank CPF in selection means no taxpayer is chosen, so the name is cleared in the
  // variable and on the screen.
  if (kind == cpf_selection && r.accepted && blank(text)) {
    const std::string name(53, ' ');
    RT().vars.assign(var::NOMECONTR, Value(name));
    // The blanked name is shown beside the CPF, at the origin of the current main frame.
    const int nt = int_value(var::NT);
    const ArrayRef alj = array_value(var::ALJ);
    const ArrayRef acj = array_value(var::ACJ);
    // The frame number counts from 1 and must fall within both lists, so the shorter one sets the
    // limit. Without a terminal or a valid frame only the variable is cleared.
    if (RT().terminal && alj && acj && nt >= 1 &&
        nt <= static_cast<int>(std::min(alj->size(), acj->size())))
      RT().terminal->write(list_number(var::ALJ, nt) + 1, list_number(var::ACJ, nt) + 18, name);
  }
  return report(r);
}

bool VAL_CGC(std::string_view text, bool required) { return report(check_cgc(text, required)); }

bool VAL_NIT(std::string_view text, int mode) { return report(check_nit(text, mode)); }

bool VENIRF(const Value& value, int mode) {
  // In mode 0 the value is the name of a field or variable to read; in other modes it is the
  // number itself.
  const Value v = mode == 0 ? read_named(text_of(value)) : value;
  return report(check_nirf(text_of(v)));
}

bool VERENAVAM(std::string_view name) {
  const std::string value = text_of(read_named(name));
  const DocCheck r = check_renavam(value);
  // The 11-digit form is stored even when the check digit is wrong, since that refusal also
  // carries the padded number: "18" is stored as "00000000018" and then refused.
  if (r.text != value) write_named(name, Value(r.text));
  return report(r);
}

bool VAL_TITU(std::string_view text) { return report(check_titulo(text)); }

}  // namespace kv
