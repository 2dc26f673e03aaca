// Brazilian document numbers: CPF, CNPJ, CAEPF, NIT, NIRF, RENAVAM and voter title. The
// check-digit rules and the checks behind every input field are plain functions that
// return their verdict and message; the field rules (VAL_CPF, CPFCGC, ...) show that
// message in the error box and leave the program-wide values DOC, DOC1, DOC2, C_DIG, N_DIG.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

class Value;

// ---- Check digits (digits only; a base of the wrong length or with a non-digit gives "")

std::string cpf_check_digits(std::string_view base9);
std::string cnpj_check_digits(std::string_view base12);
std::string caepf_check_digits(std::string_view base12);
std::string nit_check_digit(std::string_view base10);
std::string renavam_check_digit(std::string_view base10);
// The voter title's two digits, computed like the CPF's over 11 base digits.
std::string titulo_check_digits(std::string_view base11);
// Weights n + 1 for the first of the n digits down to 2 for the last; digit = 11 - sum
// mod 11; 10 and 11 become above_nine. Empty input (or a non-digit) gives "". Also the
// check digits of the authority's receipt numbers and fund references.
std::string MODULO_11(std::string_view digits, char above_nine);
// Two MODULO_11 digits, the second over the base and the first ("" when the base is not
// digits): the authority's receipt numbers (above_nine '0') and the fund references.
std::string check_digit_pair(std::string_view base, char above_nine);
// DVFUNDO: the two check digits of a fund's reference (the donation's DARF and the export),
// over the digits of the fund's CNPJ as typed (through TIRA_PONTO, so DOC, DOC1 and DOC2
// are left as it leaves them).
std::string DVFUNDO(std::string_view cnpj);

// ---- Punctuation

// The digits of the trimmed text, in order; one blank when it has none.
std::string TIRA_PONTO(std::string_view text);
// "nnn.nnn.nnn-nn" + 4 blanks and "nn.nnn.nnn/nnnn-nn" (18 characters each), filled from
// the digits given; missing digits leave blanks.
std::string cpf_form(std::string_view digits);
std::string cnpj_form(std::string_view digits);
// A dot as third character, or a dot or blank as fourth: the text is already punctuated.
bool is_punctuated(std::string_view text);

// Result of a check or a punctuation: what the field keeps, whether it is accepted, and
// the lines of the error box (Windows-1252; none when nothing is shown).
struct [[nodiscard]] DocCheck {
  bool accepted = true;
  std::string text;                  // the field's value afterwards
  std::vector<std::string> message;  // error box lines
  std::string expected;              // check digits the number should have (refusals)
};

// Payment codes that admit only a company or only a person as payee.
bool payment_needs_cnpj(int code);
bool payment_needs_cpf(int code);

// CONTAPONTO and POEPONTO without the box: mode 1 is the payments page, which looks at
// the row's payment code.
DocCheck contaponto(std::string_view text);
DocCheck poeponto(std::string_view text, int mode, int payment_code);

// Kinds of the CPF check: a CPF, the CPF typed in the taxpayer selection, a CAEPF.
enum CpfKind { cpf_plain = 0, cpf_selection = 1, cpf_caepf = 2 };

DocCheck check_cpf(std::string_view text, bool required, int kind = cpf_plain);
DocCheck check_cgc(std::string_view text, bool required);
// A CPF or CNPJ as typed, punctuated or not: decides which by its punctuation (text is the
// punctuated form; a notice of the punctuation itself is contaponto's).
DocCheck check_cpfcgc(std::string_view text, bool required);
// Mode 1: the NIT of an employee in a payroll statement; other modes: any NIT.
DocCheck check_nit(std::string_view text, int mode);
DocCheck check_nirf(std::string_view value);
// text is the RENAVAM rewritten with leading zeros to 11 digits.
DocCheck check_renavam(std::string_view value);
DocCheck check_titulo(std::string_view text);

// ---- Field rules: each refusal (and each notice of the punctuation) shows its lines in an
// error box; true accepts the field, false keeps the cursor in it. A refusal leaves the
// expected check digits in C_DIG (text) and N_DIG (number); TIRA_PONTO leaves its trimmed
// input in DOC and the digits in DOC1 and DOC2. A field given by name is a variable when
// written "M->NAME" or when the current table has no field of that name.

std::string CONTAPONTO(std::string_view text);
// Mode 1 (payments page) reads the payment code I6_3 of the current table's row.
std::string POEPONTO(std::string_view text, int mode = 0);
bool CPFCGC(std::string_view text, bool required);
// The same for a field given by name; its punctuated form is written back first.
bool CPFCGC1(std::string_view field, bool required);
// Kind 1 (taxpayer selection): an empty entry also clears the taxpayer name NOMECONTR
// (53 blanks) shown at row ALJ[NT] + 1, column ACJ[NT] + 18.
bool VAL_CPF(std::string_view text, bool required, int kind = cpf_plain);
bool VAL_CGC(std::string_view text, bool required);
bool VAL_NIT(std::string_view text, int mode);
// Mode 0: value is the name of the variable or field that holds the NIRF.
bool VENIRF(const Value& value, int mode);
// The named variable or field is rewritten with leading zeros to 11 digits.
bool VERENAVAM(std::string_view name);
bool VAL_TITU(std::string_view text);

}  // namespace kv
