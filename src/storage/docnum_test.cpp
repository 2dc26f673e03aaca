// Tests of the document numbers: check digits of every kind, the verdicts and messages of
// the field checks, punctuation, and a cross-check of the CPF and CNPJ verdicts against
// the independent python-stdnum implementation on a few thousand generated numbers.
#include "storage/docnum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "term/memory.h"

namespace kv {
namespace {

using Lines = std::vector<std::string>;

// Expected box lines are written here in UTF-8, but DocCheck::message holds Windows-1252. Without
// this conversion the accented letters of "ATENÇÃO" would differ byte for byte from what the
// checks return.
Lines cp(std::initializer_list<const char*> utf8) {
  Lines out;
  for (const char* s : utf8) out.push_back(cp1252(s));
  return out;
}

// One table drives all the digit functions, which share a signature, so each row carries its own
// function pointer. An empty expected string stands for a refused base: one of the wrong length,
// or one with a character that is not a digit.
TEST(DocNum, CheckDigits) {
  struct Case {
    std::string (*fn)(std::string_view);
    const char* base;
    const char* digits;
  };
  // First row traced: 111444777 with weights 10 down to 2 sums to 162, remainder 8, digit 11 - 8 =
  // 3. With that 3 appended and weights 11 down to 2 the sum is 204, remainder 6, digit 5, which
  // gives "35".
  const Case cases[] = {
      {cpf_check_digits, "111444777", "35"},
      {cpf_check_digits, "123456789", "09"},
      {cpf_check_digits, "000000001", "91"},
      {cpf_check_digits, "11144477", ""},   // too short
      {cpf_check_digits, "11144477x", ""},  // not a digit
      {cnpj_check_digits, "112223330001", "81"},
      {cnpj_check_digits, "000000000001", "91"},
      {cnpj_check_digits, "191", ""},
      {caepf_check_digits, "123456789012", "42"},
      {caepf_check_digits, "000000000001", "03"},  // 91 + 12 passes 99 and loses 100
      {caepf_check_digits, "999999999999", "74"},
      {nit_check_digit, "1203456789", "9"},
      {nit_check_digit, "1234567890", "0"},  // remainder below 2
      {nit_check_digit, "1700000000", "5"},
      {renavam_check_digit, "0063988496", "2"},
      {renavam_check_digit, "1234567890", "0"},
      {titulo_check_digits, "12345678901", "63"},
      {titulo_check_digits, "00000000191", "00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.base), c.digits) << c.base;
}

TEST(DocNum, Modulo11) {
  struct Case {
    const char* digits;
    char above_nine;
    const char* result;
  };
  // "0000006" gives 6 * 2 = 12, remainder 1, computed digit 10, so the replacement is returned.
  // "1234567" sums to 112, remainder 2, digit 9, which stays as it is. An all-zero input has
  // remainder 0 and computes 11, the other replaced value.
  const Case cases[] = {
      {"0000006", '0', "0"},                         // the computed digit is 10
      {"1234567", '0', "9"}, {"0000000", '0', "0"},  // 11 becomes the replacement too
      {"0000000", '1', "1"}, {"0000006", '1', "1"}, {"1", '0', "9"}, {"", '0', ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MODULO_11(c.digits, c.above_nine), c.result) << c.digits;
}

TEST(DocNum, CpfChecks) {
  struct Case {
    const char* text;
    bool required;
    int kind;
    bool accepted;
    Lines message;
    // Filled when the number was long enough for its digits to be computed and they differ. An
    // incomplete number is refused with this left empty.
    const char* expected;
  };
  // Nine digits followed by blanks count as a number with missing check digits, so the message can
  // name the right ones; seven digits are merely incomplete. For a CAEPF the base is twelve
  // digits, so ten are still incomplete. An empty entry passes when it is not required, or in the
  // taxpayer selection even when it is.
  const Case cases[] = {
      {"11144477735", true, cpf_plain, true, {}, ""},
      {"111444777  ", true, cpf_plain, false,
       cp({"ATENÇÃO! CPF 111.444.777-   está incorreto. ", "O dígito para esse número é:35"}),
       "35"},
      {"11144477736", false, cpf_plain, false,
       cp({"ATENÇÃO! CPF 111.444.777-36 está incorreto. ", "O dígito para esse número é:35"}),
       "35"},
      {"1114447", true, cpf_plain, false, cp({"ATENÇÃO! CPF está incompleto."}), ""},
      {"           ", false, cpf_plain, true, {}, ""},
      {"", true, cpf_plain, false, cp({"ATENÇÃO! CPF está incompleto."}), ""},
      // The taxpayer selection accepts an empty entry and refuses a short one silently.
      {"           ", true, cpf_selection, true, {}, ""},
      {"1114", true, cpf_selection, false, {}, ""},
      {"11144477700", true, cpf_selection, false,
       cp({"ATENÇÃO! CPF 111.444.777-00 está incorreto. ", "O dígito para esse número é:35"}),
       "35"},
      {"12345678901242", true, cpf_caepf, true, {}, ""},
      {"12345678901200", true, cpf_caepf, false,
       cp({"ATENÇÃO! CAEPF 123.456.789.012-00 está incorreto. ", "O dígito para esse número é:42"}),
       "42"},
      {"1234567890", true, cpf_caepf, false, cp({"ATENÇÃO! CAEPF está incompleto."}), ""},
  };
  for (const auto& c : cases) {
    const DocCheck r = check_cpf(c.text, c.required, c.kind);
    EXPECT_EQ(r.accepted, c.accepted) << "[" << c.text << "] kind " << c.kind;
    EXPECT_EQ(r.message, c.message) << "[" << c.text << "]";
    EXPECT_EQ(r.expected, c.expected) << "[" << c.text << "]";
  }
}

TEST(DocNum, CnpjChecks) {
  struct Case {
    const char* text;
    bool required;
    bool accepted;
    Lines message;
  };
  // For base 112223330001 the weights 5 to 2 and then 9 to 2 give 102, remainder 3, digit 8. With
  // the 8 appended and weights starting at 6 the sum is 120, remainder 10, digit 1, hence "81". As
  // with the CPF, a complete base with blank check digits gets the message that names them.
  const Case cases[] = {
      {"11222333000181", true, true, {}},
      {"11222333000182", true, false,
       cp({"ATENÇÃO! CNPJ 11.222.333/0001-82 está incorreto. ", "O dígito para esse número é:81"})},
      {"112223330001  ", true, false,
       cp({"ATENÇÃO! CNPJ 11.222.333/0001-   está incorreto. ", "O dígito para esse número é:81"})},
      {"11222333", true, false, cp({"ATENÇÃO! CNPJ está incompleto."})},
      {"", false, true, {}},
      {"", true, false, cp({"ATENÇÃO! CNPJ está incompleto."})},
  };
  for (const auto& c : cases) {
    const DocCheck r = check_cgc(c.text, c.required);
    EXPECT_EQ(r.accepted, c.accepted) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
}

TEST(DocNum, CpfOrCnpjByPunctuation) {
  // This refusal covers text that could not be brought into either punctuated form, so it
  // describes both formats and names no expected digits.
  const Lines wrong_form =
      cp({" Digite o CPF/CNPJ com número correto ", "de dígitos, 11 para CPF e 14 para CNPJ,",
          "ou coloque os separadores no lugar correto.",
          "CPF=nnn.nnn.nnn-nn CNPJ=nn.nnn.nnn/nnnn-nn "});
  struct Case {
    const char* text;
    bool required;
    bool accepted;
    const char* kept;
    Lines message;
  };
  // Eleven or fourteen bare digits are punctuated first and then checked as CPF or CNPJ. Nine bare
  // digits fit neither length, so they stay unpunctuated and are refused with the format message,
  // whereas the same nine digits already in CPF punctuation reach the check-digit test. The kept
  // text is the punctuated form even when the number is refused.
  const Case cases[] = {
      {"11144477735", true, true, "111.444.777-35    ", {}},
      {"111.444.777-35    ", true, true, "111.444.777-35    ", {}},
      {"111.444.777-      ", true, false, "111.444.777-      ",
       cp({"ATENÇÃO! CPF 111.444.777-   está incorreto. ", "O dígito para esse número é:35"})},
      {"11222333000181", true, true, "11.222.333/0001-81", {}},
      {"11.222.333/0001-82", true, false, "11.222.333/0001-82",
       cp({"ATENÇÃO! CNPJ 11.222.333/0001-82 está incorreto. ", "O dígito para esse número é:81"})},
      {"120.54856.76-7    ", true, true, "120.54856.76-7    ", {}},  // NIT form, unchecked
      {"111444777", true, false, "111444777", wrong_form},
      {"", false, true, "", {}},
      {"", true, false, "", wrong_form},
  };
  for (const auto& c : cases) {
    const DocCheck r = check_cpfcgc(c.text, c.required);
    EXPECT_EQ(r.accepted, c.accepted) << "[" << c.text << "]";
    EXPECT_EQ(r.text, c.kept) << "[" << c.text << "]";
    EXPECT_EQ(r.message, c.message) << "[" << c.text << "]";
  }
}

TEST(DocNum, Punctuation) {
  struct Case {
    const char* text;
    int mode;
    int code;
    const char* result;
    const char* message;  // UTF-8, "" for none
  };
  // Punctuation does not verify check digits: 12345678901 is formatted without a message although
  // the right digits for 123456789 are 09. Input of another length comes back unchanged. A payee
  // of the wrong kind is replaced by blanks of the same length as the entry, 11 or 14. The
  // punctuated CPF of 14 characters is as long as a bare CNPJ, so length alone cannot decide the
  // kind.
  const Case cases[] = {
      {"12345678901", 0, 0, "123.456.789-01    ", ""},
      {"12345678901       ", 0, 0, "123.456.789-01    ", ""},
      {"11222333000181", 0, 0, "11.222.333/0001-81", ""},
      {"11.222.333/0001-81", 0, 0, "11.222.333/0001-81", ""},
      {"123.456.789-01    ", 0, 0, "123.456.789-01    ", ""},
      {"123456", 0, 0, "123456", ""},
      {"", 0, 0, "", ""},
      {"A123", 0, 0, "A123", "Nesse campo só deve ser digitado números!"},
      // Payments page: the payment code decides between CNPJ and CPF.
      {"11144477735", 1, 21, "           ", "Só é permitido CNPJ"},
      {"11222333000181", 1, 21, "11.222.333/0001-81", ""},
      {"11222333000181", 1, 9, "              ", "Só é permitido CPF"},
      {"111.444.777-35", 1, 9, "111.444.777-35    ", ""},
      {"11144477735", 1, 2, "111.444.777-35    ", ""},
      {"11.222.333/0001-81", 1, 2, "11.222.333/0001-81", ""},
      {"                  ", 1, 21, "                  ", ""},
  };
  for (const auto& c : cases) {
    const DocCheck r = poeponto(c.text, c.mode, c.code);
    EXPECT_EQ(r.text, c.result) << "[" << c.text << "] mode " << c.mode << " code " << c.code;
    // An empty message in the table means an empty list of lines. A list holding one empty string
    // would not compare equal to it.
    const Lines expected = *c.message ? Lines{cp1252(c.message)} : Lines{};
    EXPECT_EQ(r.message, expected) << c.text;
  }
  EXPECT_EQ(contaponto("12345678901").text, "123.456.789-01    ");
  EXPECT_EQ(TIRA_PONTO("  111.444.777-35  "), "11144477735");
  // Text without digits yields one blank, not an empty string, so callers cannot use empty() to
  // detect that nothing was found.
  EXPECT_EQ(TIRA_PONTO("abc"), " ");
}

TEST(DocNum, NitNirfRenavamAndTitle) {
  // The message contains a Windows-1252 non-breaking space, the single byte A0. It is added after
  // the conversion because that byte alone is not valid UTF-8 input. An ordinary blank here would
  // look the same on screen but fail the comparison.
  const std::string nbsp_line = cp1252("ATENÇÃO! NIT está") + '\xA0' + "incorreto. ";
  struct Case {
    DocCheck (*fn)(std::string_view, int);
    const char* text;
    int mode;
    bool accepted;
    Lines message;
  };
  // A lambda without captures converts to the plain function pointer that Case::fn holds.
  auto nit = [](std::string_view t, int m) { return check_nit(t, m); };
  // The digit of 1203456789 comes from weights 3, 2, 9 down to 2: the sum is 189, remainder 2,
  // digit 9. Ten digits are therefore incomplete and a final 1 is wrong. The mode leaves these
  // verdicts alone and changes the wording: mode 1 names the employee and, for a wrong digit, adds
  // two lines about a CPF typed in the wrong place.
  const Case cases[] = {
      {nit, "120.34567.89-9", 2, true, {}},
      {nit, "12034567899", 1, true, {}},
      {nit, "", 2, true, {}},
      {nit, "1203456789", 1, false, cp({"ATENÇÃO! O NIT do empregado está errado."})},
      {nit, "1203456789", 2, false, cp({"ATENÇÃO! O NIT está incompleto... "})},
      {nit, "12034567891", 2, false, {nbsp_line}},
      {nit,
       "12034567891",
       1,
       false,
       {nbsp_line, cp1252("Se estiver digitado CPF use seta direita"),
        cp1252("até a última coluna e digite lá. ")}},
  };
  for (const auto& c : cases) {
    const DocCheck r = c.fn(c.text, c.mode);
    EXPECT_EQ(r.accepted, c.accepted) << c.text << " mode " << c.mode;
    EXPECT_EQ(r.message, c.message) << c.text << " mode " << c.mode;
  }

  // These checks take no mode, and some rewrite their text, so the table also compares the value
  // the field keeps.
  struct Single {
    DocCheck (*fn)(std::string_view);
    const char* text;
    bool accepted;
    const char* kept;
    Lines message;
  };
  // The RENAVAM is padded before its digit is checked, so the refused 639884963 also comes back
  // with its zeros; twelve digits or letters come back untouched. For 0063988496 the sum is 284,
  // remainder 9, digit 2. A title has eleven base digits and two check digits: 12345678901 sums to
  // 302, giving 6, then to 360 with the 6 appended, giving 3.
  const Single singles[] = {
      {check_nirf, "12345679", true, "12345679", {}},
      {check_nirf, "00000060", true, "00000060", {}},  // digit 10 counts as 0
      {check_nirf, "12345670", false, "12345670", cp({"NIRF inválido"})},
      {check_nirf, "1234567", false, "1234567", cp({"NIRF inválido"})},
      {check_nirf, "        ", true, "        ", {}},
      {check_renavam, "639884962", true, "00639884962", {}},
      {check_renavam, "00639884962", true, "00639884962", {}},
      {check_renavam, "639884963", false, "00639884963", cp({"Renavam inválido"})},
      {check_renavam, "123456789012", false, "123456789012", cp({"Renavam inválido"})},
      {check_renavam, "RENAVAM", false, "RENAVAM", cp({"Renavam inválido"})},
      {check_renavam, "", true, "", {}},
      {check_titulo, "1234567890163", true, "1234567890163", {}},
      {check_titulo, "1234567890100", false, "1234567890100",
       cp({"ATENÇÃO! Nro está incorreto. ", "O dígito correto deve ser: 63"})},
      {check_titulo, "123456", false, "123456", cp({"ATENÇÃO! Número está incompleto. "})},
      {check_titulo, "", true, "", {}},
  };
  for (const auto& c : singles) {
    const DocCheck r = c.fn(c.text);
    EXPECT_EQ(r.accepted, c.accepted) << c.text;
    EXPECT_EQ(r.text, c.kept) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
}

// The field rules on the memory terminal: each refusal shows its box (closed here with
// Enter), leaves the expected digits, and rewrites the field or variable it was given.
class FieldRules : public ::testing::Test {
 protected:
  // The field rules draw their boxes on the runtime's terminal, so it must be set before a rule is
  // called. Both members are already built when this body runs.
  FieldRules() { RT().terminal = &mt.term; }
  // The box leaves its text in the variable CTEXT1, with the lines joined by CR LF. After several
  // boxes only the last text can be read here.
  std::string last_box() { return RT().vars.get("CTEXT1").as_text(); }
  std::string lines(std::initializer_list<const char*> utf8) {
    std::string out;
    // The separator goes before each line except the first, so the result has no trailing CR LF,
    // just like the text left in CTEXT1.
    for (const char* s : utf8) out += (out.empty() ? "" : "\r\n") + cp1252(s);
    return out;
  }
  ScopedRuntime rt;
  term::MemoryTerminal mt;
};

// A fund's reference digits over its CNPJ as typed, punctuated or not; the same pair
// completes a receipt number; a CNPJ without digits has none.
TEST_F(FieldRules, FundReferenceAndReceiptDigits) {
  struct Case {
    const char* cnpj;
    const char* digits;
  };
  // Both digits run over all fourteen digits of the CNPJ. Weights 15 down to 2 give 212, remainder
  // 3, digit 8; with the 8 appended, weights 16 down to 2 give 255, remainder 2, digit 9.
  // Punctuation makes no difference because it is removed first.
  const Case cases[] = {{"11.222.333/0001-81", "89"}, {"11222333000181", "89"}, {"  ", ""}};
  for (const auto& c : cases) EXPECT_EQ(DVFUNDO(c.cnpj), c.digits) << c.cnpj;
  EXPECT_EQ(check_digit_pair("1234567890", '0'), "91");
  EXPECT_EQ(check_digit_pair("12345a7890", '0'), "");
}

TEST_F(FieldRules, RefusalsShowTheirBoxAndKeepTheExpectedDigits) {
  struct Case {
    // Held as a callable so that the rule runs inside the loop, after its key presses have been
    // queued, and not while the table is being built.
    std::function<bool()> rule;
    bool accepted;
    int boxes;
    std::string last;  // CTEXT1 after the rule (Windows-1252), when a box was shown
  };
  const Case cases[] = {
      {[] { return VAL_CPF("11144477736", true); }, false, 1,
       lines({"ATENÇÃO! CPF 111.444.777-36 está incorreto. ", "O dígito para esse número é:35"})},
      {[] { return VAL_CPF("11144477735", true); }, true, 0, ""},
      {[] { return VAL_CGC("11222333000182", true); }, false, 1,
       lines({"ATENÇÃO! CNPJ 11.222.333/0001-82 está incorreto. ",
              "O dígito para esse número é:81"})},
      {[] { return VAL_NIT("1203456789", 1); }, false, 1,
       lines({"ATENÇÃO! O NIT do empregado está errado."})},
      {[] { return VAL_TITU("1234567890163"); }, true, 0, ""},
      {[] { return CPFCGC("11144477735", true); }, true, 0, ""},
      // A text that is no number: the punctuation's notice, then the refusal.
      {[] { return CPFCGC("A123", true); }, false, 2,
       lines({" Digite o CPF/CNPJ com número correto ", "de dígitos, 11 para CPF e 14 para CNPJ,",
              "ou coloque os separadores no lugar correto.",
              "CPF=nnn.nnn.nnn-nn CNPJ=nn.nnn.nnn/nnnn-nn "})},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that a rule that shows no box is seen to leave this empty and
    // cannot pass on the text of the case before.
    RT().vars.assign("CTEXT1", Value(""));
    // A box waits for a key, so one Enter per expected box must be queued before the rule is
    // called. The script_done check below then fails if fewer boxes appeared and a key was left
    // over.
    for (int i = 0; i < c.boxes; ++i) mt.device.key(K_ENTER);
    EXPECT_EQ(c.rule(), c.accepted) << c.last;
    EXPECT_TRUE(mt.device.script_done()) << c.last;
    EXPECT_EQ(last_box(), c.last);
  }
  mt.device.key(K_ENTER);
  EXPECT_FALSE(VAL_CPF("111444777  ", true));
  // The expected digits remain after the refusal in two forms, as text and as a number. Only the
  // text form can keep a leading zero, as in "09".
  EXPECT_EQ(RT().vars.get("C_DIG").as_text(), "35");
  EXPECT_EQ(RT().vars.get("N_DIG").as_number(), 35);
  EXPECT_EQ(TIRA_PONTO(" 111.444.777-35 "), "11144477735");
  // DOC keeps the punctuation and loses only the outer blanks; DOC1 has the digits alone.
  EXPECT_EQ(RT().vars.get("DOC").as_text(), "111.444.777-35");
  EXPECT_EQ(RT().vars.get("DOC1").as_text(), "11144477735");
}

TEST_F(FieldRules, NamedVariablesAreRewritten) {
  // Nine digits and two trailing blanks fill eleven characters. The blanks must go before the
  // zeros are put in front, otherwise the value would already look full length.
  RT().vars.assign("RENAVAM", Value("639884962  "));
  EXPECT_TRUE(VERENAVAM("M->RENAVAM"));
  EXPECT_EQ(RT().vars.get("RENAVAM").as_text(), "00639884962");

  RT().vars.assign("I1_3", Value("11222333000181    "));
  EXPECT_TRUE(CPFCGC1("M->I1_3", true));
  EXPECT_EQ(RT().vars.get("I1_3").as_text(), "11.222.333/0001-81");

  // The seven base digits 1234567 call for 9, so the final 0 is refused. In mode 0 the rule
  // receives the variable's name and looks up the number itself; the mode 1 call below passes the
  // number directly.
  RT().vars.assign("REG_NIRF", Value("12345670"));
  mt.device.key(K_ENTER);
  EXPECT_FALSE(VENIRF(Value("M->REG_NIRF"), 0));
  EXPECT_EQ(last_box(), cp1252("NIRF inválido"));
  EXPECT_TRUE(VENIRF(Value("12345679"), 1));

  // The taxpayer selection: an empty CPF clears the name shown beside it.
  RT().vars.assign("ALJ", Value::array({Value(3)}));
  // With NT = 1 the first elements count: row 3 + 1 = 4 and column 5 + 18 = 23. The name is
  // written there beforehand so that its removal can be seen.
  RT().vars.assign("ACJ", Value::array({Value(5)}));
  RT().vars.assign("NT", Value(1));
  RT().vars.assign("NOMECONTR", Value("JOSE DA SILVA"));
  mt.term.write(4, 23, "JOSE DA SILVA");
  EXPECT_TRUE(VAL_CPF("           ", true, cpf_selection));
  EXPECT_EQ(RT().vars.get("NOMECONTR").as_text(), std::string(53, ' '));
  EXPECT_EQ(mt.term.cell(4, 23).ch, ' ');
  // The name has 13 letters and starts at column 23, so column 35 held its last one. Checking both
  // ends shows that the whole name was overwritten, not just its start.
  EXPECT_EQ(mt.term.cell(4, 35).ch, ' ');
}

TEST_F(FieldRules, PaymentRowsDecideTheDocumentAndTakeItsPunctuatedForm) {
  const std::string path = (rt.folder() / "PAGTOS.DBF").string();
  // I6_2 is 18 wide, the exact length of both punctuated forms; a narrower field could not hold a
  // punctuated CNPJ. I6_3 is the payment code that POEPONTO reads in mode 1.
  const dbf::FieldDef fields[] = {{"I6_2", 'C', 18}, {"I6_3", 'N', 2}};
  dbf::Error error;
  ASSERT_TRUE(dbf::Table::create(path, fields, error)) << error.message;
  dbf::Workspace areas;
  RT().areas = &areas;
  ASSERT_TRUE(areas.use(path, {}, dbf::Mode::shared));
  dbf::Table& t = *areas.current();
  ASSERT_TRUE(t.append_blank());
  // Code 21 admits only a CNPJ as payee, so the CPF entered below is refused and the CNPJ is
  // accepted.
  ASSERT_TRUE(t.put("I6_3", Value(21)));
  ASSERT_TRUE(t.put("I6_2", Value("11222333000181")));
  t.unlock();  // the rule takes the row lock it needs for its write

  mt.device.key(K_ENTER);
  EXPECT_EQ(POEPONTO("11144477735", 1), std::string(11, ' '));
  EXPECT_EQ(last_box(), cp1252("Só é permitido CNPJ"));
  EXPECT_EQ(POEPONTO("11222333000181", 1), "11.222.333/0001-81");

  // Without the "M->" prefix the name is matched against the current table, which has this field,
  // so the punctuated number is written to the row and not to a variable.
  EXPECT_TRUE(CPFCGC1("I6_2", true));
  EXPECT_EQ(t.get("I6_2").as_text(), "11.222.333/0001-81");
  // The rule must also release the lock it took for its write, or the row would stay blocked for
  // other users of the shared table.
  EXPECT_FALSE(t.row_locked());
  // The workspace is local to this test, so the runtime's pointer is cleared before the object
  // goes out of scope.
  RT().areas = nullptr;
}

// The same verdicts as python-stdnum on generated CPFs and CNPJs: every valid number, and
// the same number with one check digit changed. Numbers made of zeros only are left out
// (stdnum refuses them; the program follows the check digits alone).
TEST(DocNum, SameVerdictsAsPythonStdnum) {
  // A non-zero status means that the interpreter or the module could not be used. The test is then
  // skipped, since there is nothing to compare with.
  if (std::system("/usr/bin/python3 -c 'import stdnum.br.cpf, stdnum.br.cnpj' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-stdnum não está instalado: comparação com stdnum não feita";

  // A fixed seed repeats the same sequence on each run with the same standard library, so a
  // mismatch can be reproduced.
  std::mt19937 gen(20240531);
  std::uniform_int_distribution<int> d(0, 9);
  struct Number {
    char kind;  // 'F' CPF, 'J' CNPJ
    std::string digits;
    bool ours;
  };
  std::vector<Number> numbers;
  for (int i = 0; i < 4000; ++i) {
    // Even i makes a CPF and odd i a CNPJ. In each group of four, 0 and 1 stay valid while 2 and 3
    // are altered below, so both kinds get valid and altered numbers.
    const bool cpf = i % 2 == 0;
    std::string base;
    for (int k = 0; k < (cpf ? 9 : 12); ++k) base += static_cast<char>('0' + d(gen));
    if (base.find_first_not_of('0') == std::string::npos) continue;
    std::string full = base + (cpf ? cpf_check_digits(base) : cnpj_check_digits(base));
    if (i % 4 >= 2) {  // every other number gets one wrong check digit
      // Picks one of the last two positions, so the base stays intact and only a check digit
      // changes.
      const std::size_t pos = full.size() - 1 - static_cast<std::size_t>(d(gen) % 2);
      // The digit moves forward by 1 to 9 modulo 10, so it cannot land on itself. For example, 5
      // with a draw of 8 becomes (5 + 1 + 8) % 10 = 4.
      full[pos] = static_cast<char>('0' + (full[pos] - '0' + 1 + d(gen) % 9) % 10);
    }
    const bool ours = cpf ? check_cpf(full, true).accepted : check_cgc(full, true).accepted;
    numbers.push_back({cpf ? 'F' : 'J', full, ours});
  }

  // The random suffix keeps test runs at the same time from writing to one another's files.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("kv_docnum_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const auto input = folder / "numbers.txt";
  {
    // The inner block closes the stream, which flushes it, before Python opens the file.
    std::ofstream out(input);
    for (const auto& n : numbers) out << n.kind << ' ' << n.digits << '\n';
  }
  // The script prints one verdict per input line in input order. The comparison depends on this,
  // because it matches the answers to the numbers by position alone.
  const std::string script =
      "import sys\n"
      "from stdnum.br import cpf, cnpj\n"
      "for line in open(sys.argv[1]):\n"
      "    kind, number = line.split()\n"
      "    ok = (cpf if kind == 'F' else cnpj).is_valid(number)\n"
      "    print('1' if ok else '0')\n";
  const auto script_path = folder / "check.py";
  // The temporary stream is destroyed at the end of this statement, so the script is fully written
  // before it is run.
  std::ofstream(script_path) << script;
  const std::string command = "/usr/bin/python3 " + script_path.string() + " " + input.string();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string verdicts;
  char buffer[4096];
  // Only the first character of each output line counts, so line ends and any line that starts
  // otherwise do not enter the verdicts.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    if (buffer[0] == '0' || buffer[0] == '1') verdicts += buffer[0];
  // pclose waits for Python to finish and returns its status, so the folder is removed only after
  // the script is done with it. A failed EXPECT does not end the test, so the cleanup still runs.
  EXPECT_EQ(pclose(pipe), 0);
  std::filesystem::remove_all(folder);

  // The sizes must agree before the loop, which indexes verdicts with positions of numbers; ASSERT
  // stops here where EXPECT would go on and read past the end.
  ASSERT_EQ(verdicts.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(numbers[i].ours, verdicts[i] == '1') << numbers[i].kind << " " << numbers[i].digits;
}

}  // namespace
}  // namespace kv
