// The income sections of the declaration document over small fixture declarations:
// income from individuals in each carnê-leão mode with its monthly accounts, the
// dependants' element with and without income, cumulative income with its marks and
// warning, and the exempt and exclusive detail tables, compared with the exact text and
// checked well-formed.
#include <pugixml.hpp>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "export/doc_identification.h"
#include "export/document.h"
#include "rt/date.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::kTaxpayer;

// Rows and the dependant list carry the bare digits; the document shows the same CPF punctuated as
// 111.222.333-96, so expectations use that form.
constexpr const char* kJoao = "11122233396";
constexpr const char* kMaria = "44455566677";

// Adds to the tax fixture a fresh export work area and the settings these tests share. CAL_AUTO 1
// is the starting mode; tests of the other two modes set it again after construction.
struct IncomeDoc : testing::TaxFixture {
  IncomeDoc() {
    // The work area is reached through export_work() and outlives a test, so text and dependants
    // left by an earlier test would otherwise show up in this one.
    reset_export_work();
    set("CAL_AUTO", Value(1));
    set("SO_REC", Value(false));
    set("TIPO_PF", Value("A"));
    // Starts empty so that a test can tell whether a writer stored a warning: one test expects the
    // warning text here, another expects it still empty.
    RT().vars.assign("CTEXT1", Value(""), Where::program);
  }
  // What one section writer appends to the document.
  std::string written(void (*writer)()) {
    // The writers append to TXTDECL, so it is emptied first; the copy returned then holds one
    // section and can be compared from its first character.
    export_work().TXTDECL.clear();
    writer();
    return export_work().TXTDECL;
  }
  // Puts the person straight into the list the writers walk, without a row in the dependants
  // table. Income rows are matched to the entry by the CPF in I1_8, so both must use the same
  // digits.
  void list_dependant(int number, const char* name, int code, const char* cpf, const char* nit) {
    export_work().dependants.push_back({number, name, code, cpf, nit});
  }
};

// The fragment parsed inside a root element: a fragment that is not well-formed fails.
pugi::xml_node parsed(pugi::xml_document& doc, const std::string& fragment) {
  // One writer may put several elements side by side, such as rendPFTitular and rendPFDependente,
  // while XML allows a single root. The section text is in code page 1252 and pugixml is given
  // UTF-8, hence the conversion.
  const std::string text = "<r>" + utf8_from_cp1252(fragment) + "</r>";
  // The tree belongs to the caller's document and the node returned is a handle into it, so that
  // document must live as long as the nodes are used.
  const pugi::xml_parse_result result = doc.load_string(text.c_str());
  // A parse error marks the test failed but does not stop it. The checks that follow then read
  // missing nodes, which pugixml answers with empty strings.
  EXPECT_TRUE(result) << result.description() << " at " << result.offset;
  return doc.child("r");
}

// An expected fragment kept under tests/export/expected/, one element per line there; the
// document itself has no line breaks.
std::string expected(const std::string& name) {
  // KV_SOURCE_DIR comes from the build, so the files are found whatever directory the tests run
  // in.
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/export/expected/" + name);
  // A missing file is reported by name, and the empty text returned then makes the comparison fail
  // as well.
  EXPECT_TRUE(in) << name;
  std::ostringstream all;
  all << in.rdbuf();
  std::string text;
  // Line breaks are the one thing dropped. Indentation or a trailing space in an expected file
  // would stay in the text and break the comparison.
  for (const char c : all.str())
    if (c != '\n' && c != '\r') text += c;
  // The bytes are returned unconverted and are compared with the writer's own text, before any
  // change to UTF-8.
  return text;
}

// The attribute names of an element, in document order.
std::vector<std::string> attribute_names(pugi::xml_node node) {
  // XML gives attribute order no meaning, but the tests compare these lists in order, so moving an
  // attribute in a writer is noticed.
  std::vector<std::string> names;
  for (pugi::xml_attribute a : node.attributes()) names.emplace_back(a.name());
  return names;
}

// Runs mode 1, where the months come from the columns I1_401 to I1_412 of the income rows. The
// rows differ in kind, type and owner so that each tests whether an amount is counted and where it
// is put.
TEST(IndividualIncome, HolderMonthByMonthWithAlimonyCarneLeaoAndAccounts) {
  IncomeDoc f;
  // The count is set without listing a dependant: it is a figure of the holder's element, while
  // the dependants' element follows the list and so stays the empty one.
  export_work().NQT_DEPEND = 1;
  f.set("NIT_TIT", Value("10987654321"));
  // Work income of a payer who is the beneficiary, in January and February.
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("S")},
            {"I1_3", Value("98765432100")},
            {"I1_41", Value("T")},
            {"I1_401", Value(1000.0)},
            {"I1_402", Value(1000.5)}});
  // Work income paid by one person for another (I1_40), untyped: work, as it names a payer.
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("S")},
            {"I1_3", Value("11144477735")},
            {"I1_40", Value("22233344405")},
            {"I1_401", Value(300.0)}});
  // Untyped without a payer: the declaration's default type, rent.
  // It is no account of work income either, though it has no type of its own.
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("S")},
            {"I1_401", Value(5.0)},
            {"I1_403", Value(700.0)}});
  // The last two digits of the column are the month, so this row adds 40,00 to April under type
  // "O".
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("S")},
            {"I1_41", Value("O")},
            {"I1_404", Value(40.0)}});
  // Kinds "P" and "L" are deductions: the cash-book test below finds them under previdencia and
  // livroCaixa, not among the income.
  f.row(2, {{"I1_1", Value("P")}, {"I1_11", Value("S")}, {"I1_401", Value(110.0)}});
  f.row(2, {{"I1_1", Value("E")}, {"I1_11", Value("S")}, {"I1_412", Value(50.0)}});
  f.row(2, {{"I1_1", Value("L")}, {"I1_11", Value("S")}, {"I1_402", Value(80.0)}});
  // Neither a company's income, nor a dependant's, nor kind "I" reach the holder's sums.
  f.row(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_401", Value(9000.0)}});
  // A row with "N" in I1_11 belongs to the person in I1_8. The 9000 here, as in the rows around
  // it, is far above the amounts that count, so a leak into a sum is easy to see.
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("N")},
            {"I1_8", Value(kJoao)},
            {"I1_401", Value(9000.0)}});
  // This row is marked as the holder's, so its kind alone has to keep it out.
  f.row(2, {{"I1_1", Value("I")}, {"I1_11", Value("S")}, {"I1_401", Value(9000.0)}});
  // Alimony paid (codes 30 to 34) and a doctor's bill, which is no alimony.
  f.row(6, {{"I6_3", Value(30)}, {"I6_401", Value(250.0)}});
  // Code 10 lies outside 30 to 34. If the range check were lost, the alimony would show 1.249,00
  // instead of 250,00.
  f.row(6, {{"I6_3", Value(10)}, {"I6_401", Value(999.0)}});
  // The holder's carnê-leão: paid and due; the larger of the two counts as paid.
  f.row(12, {{"I2_501", Value(40.0)},
             {"I2_601", Value(60.0)},
             {"I2_502", Value(90.0)},
             {"I2_602", Value(30.0)}});
  // By the rule above, January takes 60,00 out of 40 and 60, and February 90,00 out of 90 and 30:
  // one month for each side being the larger.
  const std::string holder = f.written(write_individual_income);
  // One call writes the holder's element and, directly after it, the dependants' one. Comparing
  // the joined text also fixes attribute order, number format and the absence of anything between
  // the two.
  EXPECT_EQ(holder,
            expected("rendPF_holder_by_month.xml") + expected("rendPF_dependants_empty.xml"));
  pugi::xml_document doc;
  parsed(doc, holder);
}

// Uses the January pair of the test above, 40 paid and 60 due, to show what SO_REC changes.
TEST(IndividualIncome, PaidOnlyCountsThePaidCarneLeao) {
  IncomeDoc f;
  f.set("SO_REC", Value(true));
  // I2_5xx holds the amount paid and I2_6xx the amount due, with the month in the last two digits.
  f.row(12, {{"I2_501", Value(40.0)}, {"I2_601", Value(60.0)}});
  pugi::xml_document doc;
  const pugi::xml_node r = parsed(doc, f.written(write_individual_income));
  const pugi::xml_node holder = r.child("rendPFTitular");
  // With SO_REC false the larger amount, 60,00, would count as paid; with it true the amount due
  // is left out of this total.
  EXPECT_STREQ(holder.attribute("totalDarfPago").value(), "40,00");
  // The amount due is still written in its month, so the setting changes what counts as paid and
  // not what is owed.
  EXPECT_STREQ(holder.child("janeiro").attribute("carneLeao").value(), "60,00");
}

TEST(IndividualIncome, DependantsWithoutIncomeGetTheEmptyElement) {
  const std::string empty =
      R"(<rendPFDependente tipoItens="serpro.ppgd.irpf.rendpf.ItemRendPFDependente" totalAlugueis="0,00" totalDarfPago="0,00" totalDependentes="0,00" totalExterior="0,00" totalImpostoPagoExteriorCompensar="0,00" totalLivroCaixa="0,00" totalOutros="0,00" totalPensao="0,00" totalPessoaFisica="0,00" totalPrevidencia="0,00" usouImportacaoCarneLeaoWeb="0"/>)";
  // Ties the expected file, which the first test relies on, to the text spelled out here, so the
  // two cannot drift apart.
  EXPECT_EQ(expected("rendPF_dependants_empty.xml"), empty);
  {
    // No dependants: a dependant's row left in the income table changes nothing.
    IncomeDoc f;
    // The row names a CPF, but the dependant list is empty and the element is built from the list,
    // so the 500,00 has nobody to go to.
    f.row(2, {{"I1_1", Value("F")},
              {"I1_11", Value("N")},
              {"I1_8", Value(kJoao)},
              {"I1_401", Value(500.0)}});
    // The dependants' element is the last thing written, so the text from its start tag to the end
    // must be that element alone. If the tag were missing, substr would throw and fail the test.
    const std::string text = f.written(write_individual_income);
    EXPECT_EQ(text.substr(text.find("<rendPFDependente")), empty);
  }
  {
    // Dependants without income of individuals.
    IncomeDoc f;
    // The reverse case: the person is listed, but the one row is a company's (kind "J"), which is
    // not income from individuals. Being listed is not enough for an item.
    f.list_dependant(1, "JOAO", 3, kJoao, "");
    f.row(2, {{"I1_1", Value("J")},
              {"I1_11", Value("N")},
              {"I1_8", Value(kJoao)},
              {"I1_4", Value(500.0)}});
    const std::string text = f.written(write_individual_income);
    EXPECT_EQ(text.substr(text.find("<rendPFDependente")), empty);
  }
}

TEST(IndividualIncome, OneItemForEachDependantWithIncome) {
  IncomeDoc f;
  // The count and the list are separate fields of the export work, so the test keeps them in step
  // by hand. The holder's totalNumDependentes is read from the count.
  export_work().NQT_DEPEND = 2;
  f.list_dependant(1, "JOAO", 3, kJoao, "12312312312");
  // Listed second and given no rows, so the loop over the list has someone to skip.
  f.list_dependant(2, "MARIA", 4, kMaria, "");
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("N")},
            {"I1_8", Value(kJoao)},
            {"I1_3", Value("98765432100")},
            {"I1_41", Value("T")},
            {"I1_402", Value(500.0)}});
  // Type "A" is rent and lands in alugueis, while the "T" row above lands in pessoaFisica. The
  // months differ too, so a mixed-up column would show.
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("N")},
            {"I1_8", Value(kJoao)},
            {"I1_41", Value("A")},
            {"I1_403", Value(120.0)}});
  // The holder's alimony is his own: the dependants' pensao stays zero.
  f.row(6, {{"I6_3", Value(31)}, {"I6_401", Value(250.0)}});
  pugi::xml_document doc;
  const pugi::xml_node r = parsed(doc, f.written(write_individual_income));
  const pugi::xml_node deps = r.child("rendPFDependente");
  // The totals of the outer element cover the dependants together; with one of them earning, they
  // equal that person's own figures.
  EXPECT_STREQ(deps.attribute("totalPessoaFisica").value(), "500,00");
  EXPECT_STREQ(deps.attribute("totalAlugueis").value(), "120,00");
  EXPECT_STREQ(deps.attribute("totalPensao").value(), "0,00");
  std::vector<std::string> cpfs;
  for (pugi::xml_node item : deps.children("item"))
    cpfs.emplace_back(item.attribute("cpf").value());
  // Two people are listed but one item is expected.
  EXPECT_EQ(cpfs, std::vector<std::string>{"111.222.333-96"}) << "Maria has no income";
  const pugi::xml_node income = deps.child("item").child("rendimentos");
  // The dependant's block has its own attribute set: NITPISPASEP comes first and there is no
  // totalNumDependentes, which the holder's element does have.
  EXPECT_EQ(attribute_names(income),
            (std::vector<std::string>{
                "NITPISPASEP", "totalAlugueis", "totalDarfPago", "totalDependentes",
                "totalExterior", "totalImpostoPagoExteriorCompensar", "totalLivroCaixa",
                "totalOutros", "totalPensao", "totalPessoaFisica", "totalPrevidencia"}));
  EXPECT_STREQ(income.attribute("NITPISPASEP").value(), "12312312312");
  // The 500,00 was stored in I1_402, the second month, and must be found in fevereiro.
  const pugi::xml_node february = income.child("fevereiro");
  EXPECT_EQ(attribute_names(february),
            (std::vector<std::string>{"alugueis", "carneLeao", "darfPago", "dependentes",
                                      "exterior", "impostoPagoCompensarExterior", "livroCaixa",
                                      "mes", "outros", "pensao", "pessoaFisica", "previdencia"}));
  EXPECT_STREQ(february.attribute("pessoaFisica").value(), "500,00");
  // The accounts repeat the months inside contasAno, with one item here for the February payment.
  const pugi::xml_node account = income.child("contasAno").child("fevereiro").child("item");
  // The taxpayer named in a dependant's account is the dependant, not the holder; the payer on the
  // next line is the I1_3 of the income row.
  EXPECT_STREQ(account.attribute("cpfContribuinte").value(), "111.222.333-96");
  EXPECT_STREQ(account.attribute("cpfTitularPagamento").value(), "987.654.321-00");
  EXPECT_STREQ(account.attribute("valor").value(), "500,00");
  // Completes the check on alimony: the 250,00 missing from the dependants is found in the
  // holder's total.
  EXPECT_STREQ(r.child("rendPFTitular").attribute("totalPensao").value(), "250,00");
  EXPECT_STREQ(r.child("rendPFTitular").attribute("totalNumDependentes").value(), "2");
}

// Mode 2 reads monthly figures from table 12 and leaves the income rows aside. Its I2_4xx column
// holds social security and the dependants' deduction as one amount, which the writer has to
// split.
TEST(IndividualIncome, MonthlyCarneLeaoModeSplitsDeductionsAndWritesOneAccountPerMonth) {
  IncomeDoc f;
  f.set("CAL_AUTO", Value(2));
  f.set("TIPO_PF", Value("T"));
  export_work().NQT_DEPEND = 3;  // 3 x 189,59 = 568,77 a month for the dependants
  // The column families are told apart by the hundreds: I2_1xx income, I2_2xx abroad, I2_3xx cash
  // book, I2_4xx deductions. February has a deduction but no income, which matters for the
  // accounts below.
  f.row(12, {{"I2_101", Value(1000.0)},
             {"I2_201", Value(20.0)},
             {"I2_301", Value(30.0)},
             {"I2_401", Value(1000.0)},
             {"I2_402", Value(100.0)},
             {"I2_103", Value(400.0)},
             {"I2_403", Value(568.77)}});
  // Income rows do not count in this mode.
  f.row(2, {{"I1_1", Value("F")}, {"I1_11", Value("S")}, {"I1_401", Value(9000.0)}});
  pugi::xml_document doc;
  const pugi::xml_node holder =
      parsed(doc, f.written(write_individual_income)).child("rendPFTitular");
  const pugi::xml_node january = holder.child("janeiro");
  EXPECT_STREQ(january.attribute("pessoaFisica").value(), "1.000,00");
  EXPECT_STREQ(january.attribute("exterior").value(), "20,00");
  EXPECT_STREQ(january.attribute("livroCaixa").value(), "30,00");
  // The three months cover the three outcomes of the split: above, below and equal to 568,77. The
  // equal case is delicate, because 3 x 189,59 worked out in binary may differ from a typed 568.77
  // in its last bits, and that must not turn March into 568,77 of social security.
  EXPECT_STREQ(january.attribute("previdencia").value(), "431,23") << "1.000 less 568,77";
  EXPECT_STREQ(holder.child("fevereiro").attribute("previdencia").value(), "100,00")
      << "below the dependants' deduction: all social security";
  EXPECT_STREQ(holder.child("marco").attribute("previdencia").value(), "0,00")
      << "equal to the dependants' deduction: none is social security";
  // January's 1.000 plus March's 400. The income row of 9000 would have made it 10.400,00.
  EXPECT_STREQ(holder.attribute("totalPessoaFisica").value(), "1.400,00");
  const pugi::xml_node accounts = holder.child("contasAno");
  const pugi::xml_node item = accounts.child("janeiro").child("item");
  // The month element carries the number of the month in nomeMes, while the item inside it carries
  // the name under the same attribute.
  EXPECT_STREQ(accounts.child("janeiro").attribute("nomeMes").value(), "1");
  EXPECT_EQ(attribute_names(item),
            (std::vector<std::string>{
                "cpfBeneficiarioServico", "cpfContribuinte", "cpfTitularPagamento", "dataMesAno",
                "indBeneficiarioNaoPossuiCPF", "indTitularEhBeneficiario", "nomeMes", "valor"}));
  // The account stands for a whole month of income and names no single payer, so both payer and
  // beneficiary are the blank CPF mask: the punctuation with spaces for digits.
  EXPECT_STREQ(item.attribute("cpfBeneficiarioServico").value(), "   .   .   -  ");
  EXPECT_STREQ(item.attribute("cpfContribuinte").value(), "123.456.789-09");
  EXPECT_STREQ(item.attribute("cpfTitularPagamento").value(), "   .   .   -  ");
  // Two digits of the month followed by the year, without a separator.
  EXPECT_STREQ(item.attribute("dataMesAno").value(), "012024");
  EXPECT_STREQ(item.attribute("indTitularEhBeneficiario").value(), "1");
  EXPECT_STREQ(item.attribute("nomeMes").value(), "Janeiro");
  EXPECT_STREQ(item.attribute("valor").value(), "1.000,00");
  // Looking up a child of a missing node also gives nothing, so this line alone would pass if
  // fevereiro were absent. The count of twelve months at the end rules that out.
  EXPECT_FALSE(accounts.child("fevereiro").child("item")) << "no income in February";
  // The name is written without the cedilla.
  EXPECT_STREQ(accounts.child("marco").child("item").attribute("nomeMes").value(), "Marco");
  int months = 0;
  // Counts the direct children of contasAno: a month without income keeps its element and merely
  // has no item.
  for (pugi::xml_node m = accounts.first_child(); m; m = m.next_sibling()) ++months;
  EXPECT_EQ(months, 12);
}

// Mode 3 takes the amount from I1_4 and the month from the date in DT_LC, in place of the twelve
// monthly columns.
TEST(IndividualIncome, CashBookModeTakesPostedAmountsByTheirDate) {
  IncomeDoc f;
  f.set("CAL_AUTO", Value(3));
  const Date march = make_date(2024, 3, 15);
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("S")},
            {"I1_3", Value("98765432100")},
            {"I1_4", Value(800.0)},
            {"DT_LC", Value(march)}});
  // A posting of kind "D" counts in the sums but is no account of its own.
  f.row(2, {{"I1_1", Value("F")},
            {"I1_11", Value("S")},
            {"I1_3", Value("98765432100")},
            {"I1_4", Value(200.0)},
            {"DT_LC", Value(march)},
            {"TIPOCR", Value("D")}});
  // Without a date there is no month to post to. If the row still reached the total,
  // totalPessoaFisica would be 6.000,00.
  f.row(2, {{"I1_1", Value("F")}, {"I1_11", Value("S")}, {"I1_4", Value(5000.0)}});  // no date
  f.row(2, {{"I1_1", Value("L")},
            {"I1_11", Value("S")},
            {"I1_4", Value(50.0)},
            {"DT_LC", Value(make_date(2024, 4, 2))}});
  // Social security keeps to the monthly columns even in this mode: the 100,00 of I1_401 belongs
  // to January, and neither the posted 7777 nor the March date may be used.
  f.row(2, {{"I1_1", Value("P")},
            {"I1_11", Value("S")},
            {"I1_401", Value(100.0)},
            {"I1_4", Value(7777.0)},
            {"DT_LC", Value(march)}});
  pugi::xml_document doc;
  const pugi::xml_node holder =
      parsed(doc, f.written(write_individual_income)).child("rendPFTitular");
  // 800 plus the 200 of kind "D".
  EXPECT_STREQ(holder.child("marco").attribute("pessoaFisica").value(), "1.000,00");
  EXPECT_STREQ(holder.child("abril").attribute("livroCaixa").value(), "50,00");
  EXPECT_STREQ(holder.child("janeiro").attribute("previdencia").value(), "100,00");
  EXPECT_STREQ(holder.attribute("totalPessoaFisica").value(), "1.000,00");
  EXPECT_STREQ(holder.attribute("totalPrevidencia").value(), "100,00");
  const pugi::xml_node march_accounts = holder.child("contasAno").child("marco");
  // The total of the month's accounts includes the "D" posting although the items below do not, so
  // the items do not have to add up to it.
  EXPECT_STREQ(march_accounts.attribute("totalRendTrabNaoAssPF").value(), "1.000,00");
  std::vector<std::string> amounts;
  for (pugi::xml_node item : march_accounts.children("item"))
    amounts.emplace_back(item.attribute("valor").value());
  // A single item of 800,00: the 200,00 posting is absent.
  EXPECT_EQ(amounts, std::vector<std::string>{"800,00"});
}

// Fills the holder's and the dependants' collections at once, and checks three effects of the
// writer: its text, the warning it leaves in CTEXT1 and the marks it sets in the income table.
TEST(CumulativeIncome, BothSidesWithGroupsMarksAndTheWarning) {
  IncomeDoc f;
  f.row(
      3,
      {{"CODIDEPEN", Value(3)}, {"NOMEDEPEN", Value("JOAO DA SILVA")}, {"CPFDEPEN", Value(kJoao)}});
  // Holder: one row taxed exclusively, one in the adjustment; a company row in between.
  f.row(2, {{"I1_1", Value("A")},
            {"I1_11", Value("S")},
            {"TIPOCR", Value("N")},
            {"I1_2", Value("INSS & CIA")},
            {"I1_3", Value("29.979.036/0001-40")},
            {"I1_4", Value(10000.0)},
            {"I1_5", Value(300.0)},
            {"I1_6", Value(200.0)},
            {"I1_12", Value(150.0)},
            {"I1_17", Value(1000.0)},
            {"I1_20", Value(450.0)},
            {"I1_21", Value(12.5)},
            {"I1_22", Value(kJoao)},
            {"I1_25", Value(11000.0)},
            {"I1_36", Value("3")},
            {"I1_42", Value(55.0)}});
  // Takes the second record, so the marks checked at the end are tied to record positions and not
  // merely to the order of the cumulative rows.
  f.row(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_4", Value(1.0)}});
  f.row(2, {{"I1_1", Value("A")},
            {"I1_11", Value("S")},
            {"TIPOCR", Value("S")},
            {"I1_3", Value("29.979.036/0001-40")},
            {"I1_4", Value(2000.0)},
            {"I1_5", Value(100.0)},
            {"I1_25", Value(2000.0)},
            {"I1_36", Value("11")},
            {"I1_21", Value(2.0)}});
  // The dependant's row names no payer and has no deductions, so its item must cope with empty
  // fields.
  f.row(2, {{"I1_1", Value("A")},
            {"I1_11", Value("N")},
            {"I1_8", Value(kJoao)},
            {"TIPOCR", Value("S")},
            {"I1_4", Value(500.0)},
            {"I1_25", Value(500.0)}});
  // The key is supplied before the call because the message appears while the writer runs.
  f.device.key(K_ENTER);  // the warning on the tax due of the exclusive group
  const std::string text = f.written(write_cumulative_income);
  EXPECT_EQ(text, expected("rendAcm_both_sides.xml"));
  pugi::xml_document doc;
  parsed(doc, text);
  // The fixture set this to an empty text, so what is here was put there by the writer.
  EXPECT_EQ(RT().vars.get("CTEXT1").as_text(),
            "Confira no Rendimento Recebido Acumulado\r\no valor do imposto devido no RRA");
  // The marks left are the dependants' side, written last.
  std::vector<bool> marks;
  // The marks are a side effect in the table itself and do not appear in the text, so they are
  // read back record by record.
  dbf::Table* income = f.decl->copy(table::income);
  for (std::int64_t r = 1; r <= 4; ++r) {
    // An assertion that ends the test, since a mark read after a failed move would say nothing
    // about this record.
    ASSERT_TRUE(income->go_to(r));
    marks.push_back(income->get("NEW1").as_logical());
  }
  // The four records are holder, company, holder, dependant. Records 1 and 3 are unmarked again
  // because the second side replaces the marks of the first.
  EXPECT_EQ(marks, (std::vector<bool>{false, false, false, true}));
}

TEST(CumulativeIncome, NoRowsGiveZeroTotalsAndNoItems) {
  IncomeDoc f;
  f.row(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_4", Value(1.0)}});
  // The run of zero totals is shared by both collections. It is kept in two pieces because
  // totaisJuros follows the first piece for the holder but comes ahead of tipoItens for the
  // dependants.
  const std::string zeros =
      R"( totaisContribuicaoPrevOficial="0,00" totaisContribuicaoPrevOficialAjuste="0,00" totaisContribuicaoPrevOficialExclusiva="0,00" totaisImpostoDevidoRRA="0,00" totaisImpostoRetidoFonte="0,00" totaisImpostoRetidoFonteAjuste="0,00" totaisImpostoRetidoFonteExclusiva="0,00")";
  const std::string alimony_and_received =
      R"( totaisPensaoAlimenticia="0,00" totaisPensaoAlimenticiaAjuste="0,00" totaisPensaoAlimenticiaExclusiva="0,00" totaisRendRecebidos="0,00" totaisRendRecebidosAjuste="0,00" totaisRendRecebidosExclusiva="0,00">)";
  // Even without rows both collections are written, each with a start and an end tag instead of a
  // self-closed one.
  EXPECT_EQ(
      f.written(write_cumulative_income),
      R"(<rendAcm totalRendRecebAcumuladamente="0,00"><colecaoRendAcmTitular tipoItens="serpro.ppgd.irpf.rendacm.RendAcmTitular")" +
          zeros + R"( totaisJuros="0,00")" + alimony_and_received +
          R"(</colecaoRendAcmTitular><colecaoRendAcmDependente totaisJuros="0,00" tipoItens="serpro.ppgd.irpf.rendacm.RendAcmTitular")" +
          zeros + alimony_and_received + "</colecaoRendAcmDependente></rendAcm>");
  // No key is supplied in this test, in keeping with no message being shown.
  EXPECT_EQ(RT().vars.get("CTEXT1").as_text(), "") << "no warning";
}

TEST(ExemptIncome, DetailTablesOfEachLayout) {
  IncomeDoc f;
  // The totals are set by hand and agree with the rows below: the 6000 of I3_07 is the 5000 and
  // 1000 of the two I1_18 amounts, and the 2500 of I3_10 is the gift in I1_23. The large amounts
  // exercise the thousands separator, as in 1.234.567,50.
  for (const auto& [name, value] :
       std::initializer_list<std::pair<const char*, double>>{{"I3_04GCPV", 10},
                                                             {"I3_04GCPVC", 5},
                                                             {"I3_04UNIC", 7},
                                                             {"I3_06", 1000},
                                                             {"I3_07", 6000},
                                                             {"I3_10", 2500},
                                                             {"I3_24", 300},
                                                             {"I3_26", 90},
                                                             {"I3_18", 1234567.5},
                                                             {"I13_44", 1245474.5}})
    f.set(name, Value(value));
  // Retirement over 65 of the holder's cumulative income, with its 13th salary.
  f.row(2, {{"I1_1", Value("A")},
            {"I1_11", Value("S")},
            {"I1_2", Value("PREVI")},
            {"I1_3", Value("00.000.000/0001-91")},
            {"I1_17", Value(1000.0)},
            {"I1_43", Value(100.0)}});
  // Pensions for serious illness, of the holder and of a dependant.
  f.row(2, {{"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_2", Value("FUNDO")},
            {"I1_3", Value("11.111.111/0001-11")},
            {"I1_18", Value(5000.0)},
            {"I1_7", Value(400.0)},
            {"I1_5", Value(50.0)},
            {"I1_39", Value(20.0)},
            {"I1_6", Value(30.0)}});
  // Uses the same payer as the holder's pension, so the two rows can be told apart by their
  // beneficiary and not by their source.
  f.row(2, {{"I1_1", Value("D")},
            {"I1_11", Value("N")},
            {"I1_8", Value(kJoao)},
            {"I1_2", Value("FUNDO")},
            {"I1_3", Value("11.111.111/0001-11")},
            {"I1_18", Value(1000.0)},
            {"I1_7", Value(100.0)},
            {"I1_5", Value(10.0)},
            {"I1_39", Value(5.0)},
            {"I1_6", Value(8.0)}});
  // Other exempt income of a dependant, with a description that needs transliteration.
  f.row(2, {{"I1_1", Value("D")},
            {"I1_11", Value("N")},
            {"I1_8", Value(kJoao)},
            {"I1_2", Value("LOTERIA")},
            {"I1_3", Value("33.333.333/0001-33")},
            {"I1_35", Value("PREMIO <X> & \"Y\"")},
            {"I1_9", Value(300.0)}});
  // A gift, gains on shares and alimony received.
  f.row(2, {{"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_2", Value("PAI")},
            {"I1_3", Value("98765432100")},
            {"I1_23", Value(2500.0)},
            {"I1_27", Value(1234567.5)},
            {"I1_44", Value(90.0)}});
  // An income row of individuals is no detail of these tables.
  f.row(2, {{"I1_1", Value("F")}, {"I1_11", Value("S")}, {"I1_9", Value(999.0)}});
  // The pension rows' totals come from the lists made before the document is written.
  prepare_export_lists();
  // The lists must be prepared after the last row is added and before this call.
  const std::string text = f.written(write_exempt_income);
  EXPECT_EQ(text, expected("rendIsentos_layouts.xml"));
  pugi::xml_document doc;
  const pugi::xml_node exempt = parsed(doc, text).child("rendIsentos");
  // A separate count of the attributes gives a short, clear failure when one is added or lost,
  // where the comparison above would show two long texts.
  EXPECT_EQ(std::distance(exempt.attributes_begin(), exempt.attributes_end()), 39);
}

TEST(ExclusiveIncome, TotalsAndTheApplicationsTable) {
  IncomeDoc f;
  f.set("I4_01", Value(1200.0));
  f.set("I4_04", Value(350.0));
  f.set("I4_10", Value(0.0));
  // The overall total is set too and equals 1200 plus 350.
  f.set("I13_45", Value(1550.0));
  // The 350,00 of this row matches I4_04, the line its table details.
  f.row(2, {{"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_2", Value("BANCO")},
            {"I1_3", Value("22.222.222/0001-22")},
            {"I1_38", Value(350.0)}});
  // Other exclusive income with a zero line writes no item even when a row has it.
  f.row(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_34", Value(80.0)}});
  const std::string text = f.written(write_exclusive_income);
  // The one item names the holder as beneficiary through the CPF and "Titular", and has a blank
  // mask for the alimony payer. The three other tables are written with zero totals and no items.
  EXPECT_EQ(
      text,
      R"(<rendTributacaoExclusiva decimoTerceiro="1.200,00" decimoTerceiroDependentes="0,00" ganhosCapital="0,00" ganhosCapitalEmEspecie="0,00" ganhosCapitalEstrangeira="0,00" ganhosRendaVariavel="0,00" jurosCapitalProprio="0,00" outros="0,00" participacaoLucrosResultados="0,00" rendAplicacoes="350,00" rraDependentes="0,00" rraTitular="0,00" total="1.550,00">)"
      R"(<rendAplicacoesQuadroAuxiliar tipoItens="serpro.ppgd.irpf.rendIsentos.ItemQuadroTransporteDetalhado" totais="350,00">)"
      R"(<item cnpjEmpresa="22.222.222/0001-22" codBem="" cpfAlimentante="   .   .   -  " cpfBeneficiario="123.456.789-09" nomeFonte="BANCO" tipoBeneficiario="Titular" valor="350,00" valor13Salario="0,00"/>)"
      R"(</rendAplicacoesQuadroAuxiliar>)"
      R"(<outrosQuadroAuxiliar tipoItens="serpro.ppgd.irpf.rendIsentos.ItemQuadroOutrosRendimentos" totais="0,00"></outrosQuadroAuxiliar>)"
      R"(<jurosCapitalProprioQuadroAuxiliar tipoItens="serpro.ppgd.irpf.rendIsentos.ItemQuadroTransporteDetalhado" totais="0,00"></jurosCapitalProprioQuadroAuxiliar>)"
      R"(<participacaoLucrosResultadosQuadroAuxiliar tipoItens="serpro.ppgd.irpf.rendIsentos.ItemQuadroTransporteDetalhado" totais="0,00"></participacaoLucrosResultadosQuadroAuxiliar>)"
      R"(</rendTributacaoExclusiva>)");
  pugi::xml_document doc;
  parsed(doc, text);
}

}  // namespace
}  // namespace kv
