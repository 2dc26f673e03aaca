// The expression compiler: the key and filter expressions of the tables, operators and
// functions, binding of names to fields or variables, compile errors and run-time errors.
#include "rt/expr.h"

#include <gtest/gtest.h>

#include "rt/runtime.h"
#include "rt/test_row.h"
#include "rt/text.h"

namespace kv {
namespace {

// Runs expression texts through compile and eval against one in-memory row and a runtime with a
// fixed date, then checks the value, the error column or the RtError that comes out. Most tests go
// through the eval helper, which binds names to the fixture's row; the others call compile
// directly to look at a failure, to evaluate later or to leave out the binder. Variables, settings
// and registered functions live in the current runtime. GoogleTest builds a new fixture for each
// test, so a changed row or setting does not reach the next one.
class ExprTest : public ::testing::Test {
 protected:
  // The fixed day makes DATE() predictable: the operator table expects 15 March 2024 from it.
  ScopedRuntime rt{make_date(2024, 3, 15)};
  // The order of the fields matters: PlainFieldIsRecognised expects CPF at index 0 and CODIDEPEN
  // at index 7.
  testing::MemoryRow row{
      {"CPF", Value("12345678901")},
      {"I7_0", Value(7.0)},
      {"NOMECONTR", Value(cp850("joão da silva"))},
      {"ATV_BRASIL", Value("S")},
      {"DT_LC", Value(make_date(2024, 5, 31))},
      {"HORAG", Value("10:30")},
      {"DATAG", Value(make_date(2024, 1, 2))},
      {"CODIDEPEN", Value(98.0)},
  };

  // A text that does not compile is recorded as a failure and yields an empty Value, so a table
  // loop goes on to its next case. An RtError from evaluation is not caught here, which lets
  // callers wrap this in EXPECT_THROW.
  Value eval(std::string_view text) {
    Compiled c = compile(text, &row);
    EXPECT_TRUE(c) << text << ": " << c.error.message;
    if (!c) return Value();
    return c.expr->eval(row);
  }
};

TEST_F(ExprTest, KeysAndFiltersOfTheTables) {
  struct Case {
    const char* text;
    Value value;
  };
  // Numbers are padded to a fixed width inside keys: 7 becomes "   7" with STR(I7_0,4) and "007"
  // with STRZERO(I7_0,3).
  const Case cases[] = {
      {"CPF+STR(I7_0,4)", Value("12345678901   7")},
      {"UPPER(NOMECONTR)", Value(cp850("JOÃO DA SILVA"))},
      {"CPF+ATV_BRASIL+DTOS(DT_LC)", Value("12345678901S20240531")},
      {"HORAG+DTOC(DATAG)", Value("10:3002/01/2024")},
      {"codidepen >97 .AND. CODIDEPEN <100", Value(true)},
      {"CPF+STRZERO(I7_0,3)", Value("12345678901007")},
      {"cpf", Value("12345678901")},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(values_exact(eval(c.text), c.value))
        << c.text << " -> " << display_text(eval(c.text));
  // 97 and 100 are the limits themselves, which the strict comparisons must exclude; the row's
  // initial 98 passed above.
  for (double code : {97.0, 100.0, 1.0}) {
    row.set("CODIDEPEN", Value(code));
    EXPECT_FALSE(eval("codidepen >97 .AND. CODIDEPEN <100").as_logical()) << code;
  }
}

TEST_F(ExprTest, OperatorsAndFunctions) {
  // DELETED() and RECNO() take their results from the row, so both are set before the table runs.
  row.deleted_ = true;
  row.recno_ = 42;
  struct Case {
    const char* text;
    Value value;
  };
  // Several cases pin down rules that are easy to break. Power binds tighter than the sign, so
  // -2**2 is -4, and .NOT. applies after a comparison, so ! 1 = 2 negates false. Text equality
  // stops at the end of the right operand: 'abc'='ab' holds but 'ab'='abc' does not. Minus on
  // texts moves the left one's trailing blanks to the end. Division by zero gives 0. 0.29*100
  // falls just below 29 in binary floating point, yet INT must return 29; ROUND(1.005,2) is a
  // similar case.
  const Case cases[] = {
      {"1+2*3", Value(7)},
      {"(1+2)*3", Value(9)},
      {"-2**2", Value(-4)},
      {"2^3", Value(8)},
      {"7%3", Value(1)},
      {"10/0", Value(0)},
      {"10/4", Value(2.5)},
      {".5+1", Value(1.5)},
      {"'ab '+\"cd\"", Value("ab cd")},
      {"'ab  '-'cd'", Value("abcd  ")},
      {"'abc'='ab'", Value(true)},
      {"'abc'=='ab'", Value(false)},
      {"'ab'='abc'", Value(false)},
      {"'abc'=''", Value(true)},
      {"'ab'$'xaby'", Value(true)},
      {"'ba'$'xaby'", Value(false)},
      {".NOT. .T.", Value(false)},
      {"!.F.", Value(true)},
      {".T. .AND. .F.", Value(false)},
      {".F. .OR. .T.", Value(true)},
      {".t. .and. .not. .f.", Value(true)},
      {"! 1 = 2", Value(true)},
      {"'a'<>'b'", Value(true)},
      {"'a'#'a'", Value(false)},
      {"'a'!='b'", Value(true)},
      {"1<=1 .AND. 2>=3 .OR. 1<2", Value(true)},
      {"IIF(1>2,'a','b')", Value("b")},
      {"iif(.t.,1,2)", Value(1)},
      {"LEN('abc')", Value(3)},
      {"SUBSTR('hello',2,3)", Value("ell")},
      {"SUBSTR('hello',4)", Value("lo")},
      {"LEFT('hello',2)+RIGHT('hello',2)", Value("helo")},
      {"CTOD('31/05/2024')+1", Value(make_date(2024, 6, 1))},
      {"CTOD('01/06/2024')-CTOD('31/05/2024')", Value(1)},
      {"DATE()", Value(make_date(2024, 3, 15))},
      {"0d20240531", Value(make_date(2024, 5, 31))},
      {"{^2024/05/31}", Value(make_date(2024, 5, 31))},
      {"STOD('20240531')", Value(make_date(2024, 5, 31))},
      {"VAL('12abc')", Value(12)},
      {"EMPTY('  ')", Value(true)},
      {"EMPTY(DT_LC)", Value(false)},
      {"STRZERO(5,3)", Value("005")},
      {"PADL('7',3,'0')", Value("007")},
      {"PADR('ab',4)+'|'", Value("ab  |")},
      {"ROUND(1.005,2)", Value(1.01)},
      {"INT(0.29*100)", Value(29)},
      {"ABS(-3)", Value(3)},
      {"DELETED()", Value(true)},
      {"RECNO()", Value(42)},
      {"Upper('x')", Value("X")},
      {"ALLTRIM('  a  ')+TRIM(' b ')+LTRIM(' c')", Value("a bc")},
      {"SPACE(2)+'x'", Value("  x")},
      {"YEAR(DT_LC)*100+MONTH(DT_LC)", Value(202405)},
      {"DAY(DT_LC)", Value(31)},
      {"DOW(DT_LC)", Value(6)},
      {"TRANSFORM(1234.5,'@E 9,999.99')", Value("1.234,50")},
      {"(1, 2, 3)", Value(3)},
      {"VALTYPE(DT_LC)", Value("D")},
      {"MAX(3,5)+MIN(3,5)", Value(8)},
      {"AT('3','12345')", Value(3)},
      {"[abc]+'d'", Value("abcd")},
      {"STR(1234.567,8,2)", Value(" 1234.57")},
  };
  for (const auto& c : cases) {
    const Value got = eval(c.text);
    EXPECT_TRUE(values_exact(got, c.value)) << c.text << " -> " << display_text(got);
  }
}

TEST_F(ExprTest, NamesBindToFieldsThenVariables) {
  RT().vars.assign("LIMITE", Value(5.0), Where::program);
  RT().vars.assign("CPF", Value("variavel"), Where::program);
  EXPECT_EQ(eval("I7_0 > LIMITE").as_logical(), true);
  EXPECT_EQ(eval("CPF").as_text(), "12345678901");  // the field hides the variable
  EXPECT_EQ(eval("M->CPF").as_text(), "variavel");  // unless M-> asks for it
  EXPECT_EQ(eval("memvar->limite").as_number(), 5.0);
  EXPECT_EQ(eval("FIELD->CPF").as_text(), "12345678901");
  // A variable is read when the expression runs, not when it is compiled.
  Compiled c = compile("I7_0 > LIMITE", &row);
  ASSERT_TRUE(c);
  // The same compiled expression now compares 7 with 50 instead of 5, so its result turns false
  // without compiling again.
  RT().vars.assign("LIMITE", Value(50.0));
  EXPECT_FALSE(c.expr->eval(row).as_logical());
  // The unknown name must still compile: the helper would return an empty Value on a compile
  // error, and nothing would be thrown.
  EXPECT_THROW(eval("NAO_EXISTE + 1"), RtError);
}

TEST_F(ExprTest, CompiledWithoutBinderUsesTheRowByName) {
  // The variable holds 1 and the row's field 7, so the results below show which of the two was
  // read.
  RT().vars.assign("I7_0", Value(1.0), Where::program);
  Compiled c = compile("CPF+STR(I7_0,2)");
  ASSERT_TRUE(c);
  EXPECT_EQ(c.expr->eval(row).as_text(), "12345678901 7");
  EXPECT_THROW(c.expr->eval(), RtError);  // no row and no variable CPF
  Compiled v = compile("I7_0 + 1");
  ASSERT_TRUE(v);
  EXPECT_EQ(v.expr->eval().as_number(), 2.0);  // no row: the variable
  // With no binder the field name cannot be checked until a row is present; with one, the same
  // text is a compile error at column 8.
  Compiled f = compile("FIELD->NADA");
  ASSERT_TRUE(f);
  EXPECT_THROW(f.expr->eval(row), RtError);
}

TEST_F(ExprTest, PlainFieldIsRecognised) {
  EXPECT_EQ(compile("CPF", &row).expr->plain_field(), 0);
  // Surrounding blanks and letter case do not stop the text from counting as a single field
  // reference.
  EXPECT_EQ(compile(" codidepen ", &row).expr->plain_field(), 7);
  EXPECT_EQ(compile("CPF+''", &row).expr->plain_field(), -1);
  EXPECT_EQ(compile("UPPER(CPF)", &row).expr->plain_field(), -1);
}

TEST_F(ExprTest, CompileErrorsAreReportedNotThrown) {
  struct Case {
    std::string text;
    int position;
  };
  // An error at the end of the text points one past it: "CPF+" has four characters and reports 5.
  // A wrong argument count points at the function's name, and an unclosed string at its opening
  // quote. Position 0 means the column is not checked, as for the 2000 nested parentheses, which
  // must be refused although they balance.
  const Case cases[] = {
      {"", 1},
      {"   ", 1},
      {"CPF+", 5},
      {"(1+2", 5},
      {"1+2)", 4},
      {"FOO(1)", 1},
      {"UPPER(1,2)", 1},
      {"UPPER()", 1},
      {"'abc", 1},
      {"1 2", 3},
      {".AN. 1", 1},
      {"STR(I7_0,4", 11},
      {"A->CPF", 1},
      {"@", 1},
      {"1 +* 2", 4},
      {",", 1},
      {"IIF(.T.,1)", 1},
      {"M->", 4},
      {"{^2024/13/01}", 1},
      {"CPF .AND", 5},
      {std::string(2000, '(') + "1" + std::string(2000, ')'), 0},
      {"FIELD->NADA", 8},
  };
  for (const auto& c : cases) {
    Compiled r = compile(c.text, &row);
    EXPECT_FALSE(r) << c.text;
    EXPECT_FALSE(r.error.message.empty()) << c.text;
    if (c.position > 0) {
      EXPECT_EQ(r.error.position, c.position) << c.text << ": " << r.error.message;
    }
  }
  EXPECT_THROW(compile_or_throw("CPF+", &row), RtError);
}

TEST_F(ExprTest, TypeErrorsRaiseAtEvaluation) {
  // Each text is well formed, so it has to compile even where literals alone show the type clash;
  // the error belongs to eval.
  const char* cases[] = {"1+'a'",   ".T. .AND. 1", "-'a'",     "UPPER(1)",   "'a' < 1",
                         "'a' $ 1", "DTOS('x')",   "STR('x')", "IIF(1,2,3)", "NOMECONTR * 2"};
  for (const char* text : cases) {
    Compiled c = compile(text, &row);
    ASSERT_TRUE(c) << text;
    EXPECT_THROW(c.expr->eval(row), RtError) << text;
  }
  // The branch not taken and the operand not needed are never evaluated.
  EXPECT_EQ(eval("IIF(.T., 1, 1+'a')").as_number(), 1.0);
  EXPECT_FALSE(eval(".F. .AND. 1+'a' = 2").as_logical());
  EXPECT_TRUE(eval(".T. .OR. 1+'a' = 2").as_logical());
}

TEST_F(ExprTest, NumbersBeyondTheirRangeRaiseAtEvaluation) {
  // Counts, widths and days far out of range are argument errors, not conversions the
  // machine cannot do (a typed filter must not crash the program).
  const char* cases[] = {"SPACE(1000000000000)",   "SUBSTR(CPF, -10000000000)",
                         "STR(I7_0, 10000000000)", "STRZERO(I7_0, 3, 10000000000)",
                         "DT_LC + 1000000000000",  "1000000000000 + DT_LC",
                         "DT_LC - 1000000000000",  "LEFT(CPF, I7_0 * 1000000000000)"};
  for (const char* text : cases) {
    Compiled c = compile(text, &row);
    ASSERT_TRUE(c) << text << ": " << c.error.message;
    EXPECT_THROW(c.expr->eval(row), RtError) << text;
  }
  // Ordinary amounts still work after the range checks: 31 May plus one day rolls over to 1 June.
  EXPECT_EQ(eval("DT_LC + 1").as_date(), make_date(2024, 6, 1));
  EXPECT_EQ(eval("STR(I7_0, 3)").as_text(), "  7");
}

TEST_F(ExprTest, SetExactChangesTextEquality) {
  // With exact on, the prefix match is gone, so 'abc'='ab' turns false, while trailing blanks are
  // still ignored.
  RT().settings.exact = true;
  EXPECT_FALSE(eval("'abc'='ab'").as_logical());
  EXPECT_TRUE(eval("'abc'='abc  '").as_logical());
}

TEST_F(ExprTest, RegisteredFunctions) {
  EXPECT_FALSE(compile("DOBRO(21)"));
  // Registered in lower case and called in upper case. The limits of one argument are checked at
  // compile time, so a[0] exists whenever the lambda runs.
  register_function("dobro",
                    {[](std::span<const Value> a) { return Value(a[0].as_number() * 2); }, 1, 1});
  EXPECT_EQ(eval("DOBRO(21)").as_number(), 42.0);
  Compiled wrong = compile("DOBRO(1, 2)", &row);
  EXPECT_FALSE(wrong);
  {
    // The inner runtime is current until the block ends, and DOBRO is unknown to it.
    ScopedRuntime other;  // functions belong to the runtime they were registered in
    EXPECT_FALSE(compile("DOBRO(21)"));
  }
}

}  // namespace
}  // namespace kv
