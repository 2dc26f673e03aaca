// The document from the tax paid to the departure data over small fixture declarations:
// the payment totals and the values they replace, each section's exact text, the refund
// account, the automatic-debit decision with its questions and notices, the delivery date
// in the master, and the whole run well-formed in the order the reader expects.
#include "export/doc_summary.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "export/document.h"
#include "rt/date.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/catalogue.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/paths.h"
#include "toolkit/window.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

// Checks the section writers against exact text. The fixture builds a small declaration on disk,
// rows and values are put into it, counted() refreshes the summary, and written() returns what a
// single writer appended to the shared buffer. Dialogs are answered by keys queued before the
// call, and script_done() then proves that each queued key was used, so a box that failed to
// appear is noticed too. The summary does not follow later changes by itself: rows and values have
// to be in place before it is refreshed.
constexpr const char* kCpf = "11144477735";

// The start tag of the first element of that name in a text ("" when none).
std::string element_tag(const std::string& text, const std::string& element) {
  // The blank after the name keeps a longer element name from matching. It also means that an
  // element without attributes is not found.
  const auto start = text.find("<" + element + " ");
  if (start == std::string::npos) return {};
  // The tag ends at the first '>', which works because the writers escape that character inside
  // values.
  return text.substr(start, text.find('>', start) - start + 1);
}
// The value of an attribute of a start tag ("?" when the tag has none).
std::string attribute(const std::string& tag, const std::string& name) {
  // The leading blank makes the name match as a whole and not as the tail of a longer one. A
  // missing attribute gives "?", so it can be told from an empty one.
  const auto at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "?";
  // Skips the blank, the name, the equals sign and the opening quote: the name's length plus 3.
  const auto value = at + name.size() + 3;
  return tag.substr(value, tag.find('"', value) - value);
}

// An open declaration of the taxpayer kCpf with empty working copies of the tables these
// sections read (income, dependants, payments, gains) and his row in the folder's master.
class SummaryTest : public test::DeclarationFolderTest {
 protected:
  using Fields = std::initializer_list<std::pair<const char*, Value>>;

  SummaryTest() {
    // The last day for the debit. The debit tests set the clock to either side of it.
    RT().vars.assign("DDIADEBA", Value(make_date(2024, 5, 10)), Where::program);
    decl = std::make_unique<Declaration>(11);
    decl->put("CPF", Value(kCpf));
    // Each working copy is created as an empty file with its table's structure first, because
    // open_copy needs a file to open.
    for (int table : {2, 3, 6, 7}) {
      dbf::Error error;
      const std::string file = native_path(copy_file(table) + ".DBF");
      EXPECT_TRUE(dbf::Table::create(file, table_structure(table)->fields, error)) << error.message;
      EXPECT_TRUE(decl->open_copy(table)) << table;
    }
    // The export's buffer and dependants list are shared by the whole program, so anything left by
    // an earlier test is cleared here.
    reset_export_work();
    // The text of each button dialog answered with Enter (a native box takes its keys
    // itself: last_box() tells the last one).
    term.set_after_key_hook([this](int key) {
      // The text is noted while the box is still waiting, before the key goes on to the normal
      // handler. Without that handler the dialogs would lose their usual key treatment.
      if (key == K_ENTER) boxes.push_back(RT().vars.get("CTEXT1").as_text());
      return NAFTERINKEY(key);
    });
  }
  // The hook refers to this fixture and must be gone before it is. The declaration is released
  // next, ahead of the base class's own clean-up.
  ~SummaryTest() override {
    term.set_after_key_hook({});
    decl.reset();
  }

  // Adds the taxpayer's row with his CPF and the given fields, then unlocks and closes the master
  // so that the code under test finds it closed and the row free. A failed ASSERT ends only this
  // helper, not the test that called it.
  void master(Fields fields) {
    std::vector<std::pair<const char*, Value>> all{{"CPF", Value(kCpf)}};
    all.insert(all.end(), fields.begin(), fields.end());
    ASSERT_TRUE(ABERTURA(table::taxpayer_register, true));
    ASSERT_TRUE(ADD_REC(5));
    for (const auto& [name, value] : all) ASSERT_TRUE(areas.current()->put(name, value)) << name;
    areas.current()->unlock();
    areas.close(table::taxpayer_register);
  }
  // Opens the master afresh and so reads what was stored in the file, not what the code under test
  // may have kept in memory. The value is taken before the table is closed.
  Value master_field(const char* name) {
    EXPECT_TRUE(ABERTURA(table::taxpayer_register));
    dbf::Table* t = areas.current();
    t->set_order(1);
    EXPECT_TRUE(seek_found(*t, Value(kCpf)));
    Value v = t->get(name);
    areas.close(table::taxpayer_register);
    return v;
  }
  // Appends one row to a working copy and gives it the taxpayer's CPF before the listed fields.
  // The commit completes the row before the summary or a writer walks the table.
  void row(int table, Fields fields) {
    dbf::Table* t = decl->copy(table);
    ASSERT_NE(t, nullptr) << table;
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(kCpf)));
    for (const auto& [name, value] : fields) ASSERT_TRUE(t->put(name, value)) << name;
    ASSERT_TRUE(t->commit());
  }
  // One payment row. The defaults describe a payment for the holder himself (person 0), fully
  // deductible and without number or description, so that a test names only what matters to it.
  void pay(const char* name, int code, double paid, double not_deductible = 0, int person = 0,
           const char* number = "", const char* description = "") {
    row(6, {{"I6_1", Value(name)},
            {"I6_2", Value(number)},
            {"I6_3", Value(code)},
            {"I6_4", Value(paid)},
            {"I6_5", Value(not_deductible)},
            {"I6_6", Value(person)},
            {"I6_9", Value(description)}});
  }
  void set(const char* name, Value v) { decl->put(name, std::move(v)); }
  // The summary's payments over the rows and values as they are now (the recomputation's
  // last step).
  const tax::Payments& counted() {
    tax::refresh_summary();
    return tax::summary().payments;
  }
  // Without this call the summary counts as for the simplified form, which leaves out funds and
  // incentives.
  void complete_form() { set("USAPADRAO", Value("N")); }
  void today(int year, int month, int day) {
    scoped.clock().set(make_date(year, month, day), 36000000);
  }
  // What one writer appended.
  template <class F>
  std::string written(F writer) {
    // The buffer is emptied before and after, so the result holds only this writer's text. Calls
    // must not be nested, since the inner one would wipe what the outer had gathered.
    export_work().TXTDECL.clear();
    writer();
    return std::exchange(export_work().TXTDECL, {});
  }
  // Gives the last text shown whatever the kind of box, while boxes holds only those whose Enter
  // passed through the key hook.
  std::string last_box() { return RT().vars.get("CTEXT1").as_text(); }
  // The last text stays in CTEXT1 until replaced, so it has to be cleared before a test can claim
  // that no box was shown.
  void forget_boxes() {
    RT().vars.assign("CTEXT1", Value(""));
    boxes.clear();
  }
  // The identification attributes as IDENTIF writes them after an element name.
  std::string identif() {
    // Writes an element named x and cuts off "<x", which leaves the attributes and the end of the
    // tag, ready to be put behind any other element name in an expected text.
    return written([] { IDENTIF("x"); }).substr(std::string_view("<x").size());
  }

  std::unique_ptr<Declaration> decl;
  std::vector<std::string> boxes;  // the text of each box a key answered
};

// ---- payment totals

TEST_F(SummaryTest, PaymentTotalsReplaceTheValuesTheyStandFor) {
  complete_form();
  // The four values start with an amount no total reaches, so one that was not replaced would show
  // at the end.
  for (auto name : {"I13_14", "I13_15", "I13_11T", "I13_22T"}) set(name, Value(99999.0));
  pay("ESCOLA", 1, 2000);
  pay("HOSPITAL", 10, 1500.50, 200);
  pay("", 10, 777);  // no beneficiary: not counted
  pay("PENSAO JUDICIAL", 30, 6000);
  pay("PENSAO ESCRITURA", 33, 800);
  pay("PREVIDENCIA", 36, 2500, 100);
  pay("FUNPRESP", 37, 1000, 300);
  pay("FUNPRESP", 37, 500, 700);  // sponsor above the contribution: nothing to I13_11T
  pay("FUNDO CRIANCA", 39, 1000, 100);
  pay("FUNDO IDOSO", 49, 300);
  pay("CULTURA", 40, 400);
  pay("AUDIOVISUAL", 46, 50);
  pay("ESPORTE", 47, 60);    // a donation, but not an incentive of the deduction
  pay("ESPOLIO", 90, 5000);  // passed over
  pay("PARTIDO", 98, 1000);
  pay("", 98, 50);  // no beneficiary: not in the electoral total
  const tax::Payments& t = counted();
  // Sixteen rows, less the two without a name and the ones of codes 90 and 98, make twelve. The
  // last index is one lower.
  EXPECT_EQ(t.payments, 12);
  EXPECT_EQ(t.last_index(), 11);
  EXPECT_DOUBLE_EQ(t.education, 2000);
  // Only the deductible part counts: 1500.50 less 200. The nameless row of 777 adds nothing.
  EXPECT_DOUBLE_EQ(t.medical, 1300.50);
  EXPECT_DOUBLE_EQ(t.alimony_court, 6000);
  EXPECT_DOUBLE_EQ(t.alimony_deed, 800);
  // Code 36 gives 2500 - 100 = 2400 and the first code 37 row 1000 - 300 = 700. The second would
  // give 500 - 700, below zero, and adds nothing.
  EXPECT_DOUBLE_EQ(t.pension, 2400 + 700);
  // The sponsor's parts are summed in full, 300 + 700, even where one exceeds its row's
  // contribution.
  EXPECT_DOUBLE_EQ(t.sponsor, 1000);
  EXPECT_DOUBLE_EQ(t.funpresp, 1500);
  EXPECT_DOUBLE_EQ(t.children_gross, 1000);
  EXPECT_DOUBLE_EQ(t.children_net, 900);
  EXPECT_EQ(t.children_count, 1);
  EXPECT_DOUBLE_EQ(t.elderly_gross, 300);
  EXPECT_EQ(t.elderly_count, 1);
  // Codes 40 and 46 count, 400 + 50; the 60 of code 47 does not, so the incentive count is 2 as
  // well.
  EXPECT_DOUBLE_EQ(t.incentive, 450);
  EXPECT_EQ(t.incentive_count, 2);
  EXPECT_DOUBLE_EQ(t.electoral, 1000);
  // Writing the document replaces the values by the summary's totals (the two rows
  // without a beneficiary are told).
  device.keys({K_ENTER, K_ENTER});
  static_cast<void>(written([] { write_paid_to_departure(); }));
  EXPECT_TRUE(device.script_done());
  EXPECT_DOUBLE_EQ(decl->number("I13_14"), 1300.50);
  EXPECT_DOUBLE_EQ(decl->number("I13_15"), 6000);
  EXPECT_DOUBLE_EQ(decl->number("I13_11T"), 3100);
  EXPECT_DOUBLE_EQ(decl->number("I13_22T"), 450);
}

// No form is chosen here, which the summary treats as simplified. The three rows still count as
// payments, but they enter no fund or incentive total.
TEST_F(SummaryTest, SimplifiedFormCountsNoFundsNorIncentives) {
  pay("FUNDO CRIANCA", 39, 1000);
  pay("FUNDO IDOSO", 49, 300);
  pay("CULTURA", 40, 400);
  set("I13_22T", Value(400.0));
  const tax::Payments& t = counted();
  EXPECT_EQ(t.payments, 3);
  EXPECT_EQ(t.children_count + t.elderly_count + t.incentive_count, 0);
  EXPECT_DOUBLE_EQ(t.children_gross + t.elderly_gross + t.incentive, 0);
  // The text itself is not wanted, only its effect: the 400 set above must be overwritten by the
  // summary's zero.
  static_cast<void>(written([] { write_paid_to_departure(); }));
  EXPECT_DOUBLE_EQ(decl->number("I13_22T"), 0);
  // The fund rows are still in the totals, yet the collection comes out without items, because
  // write_fund looks at the rows only when the count is above zero.
  const std::string children = written([&] { write_children_fund(t); });
  EXPECT_EQ(
      children,
      R"(<colecaoEstatutoCriancaAdolescente tipoItens="serpro.ppgd.irpf.doacaodeclaracao.EstatutoCriancaAdolescente")"
      R"( totalDeducaoIncentivoBruto="0,00" totalDeducaoIncentivoLiquido="0,00"></colecaoEstatutoCriancaAdolescente>)");
  const std::string elderly = written([&] { write_elderly_fund(t); });
  EXPECT_EQ(
      elderly,
      R"(<colecaoEstatutoIdoso tipoItens="serpro.ppgd.irpf.doacaodeclaracao.EstatutoIdoso")"
      R"( totalDeducaoIncentivoBruto="0,00" totalDeducaoIncentivoLiquido="0,00"></colecaoEstatutoIdoso>)");
}

// ---- pagamentos

TEST_F(SummaryTest, PaymentsWithPersonsCodesAndWarnings) {
  // The list is filled by hand, since only the writers are run here. One CPF is plain and one
  // formatted, and both must come out formatted; code 98 makes the second person an alimony
  // beneficiary.
  export_work().dependants = {
      {1, "JOAO FILHO", 3, "22233344405", ""},
      {2, "MARIA ALIMENTANDA", 98, "333.444.555-06", ""}};  // kept formatted
  set("I13_13", Value(2000.0));
  pay("HOSPITAL SAO LUCAS", 10, 1500.50, 200, 0, "11.222.333/0001-81", "CONSULTAS & EXAMES");
  pay("", 10, 100);  // item 02: no beneficiary
  // The full stop at the end of the name must be gone from the document.
  pay("ESCOLA ABC LTDA.", 1, 2000, 0, 1, "44.555.666/0001-99");
  // The same person appears again in the last row. Under code 30 the CPF stays empty, while for
  // the hospital it is written.
  pay("MARIA ALIMENTANDA", 30, 6000, 0, 2, "33344455506");
  pay("FUNPRESP", 37, 1000, 300);
  pay("FUNPRESP", 37, 500, 100);
  // Code 92 is written as 61.
  pay("SINDICATO", 92, 300);
  pay("CLINICA", 0, 50);            // item 08: code 0
  pay("DENTISTA", 11, 0);           // item 09: no amount
  pay("FUNDO MUNICIPAL", 39, 100);  // a donation: written below
  pay("PARTIDO", 98, 1000);         // electoral: written below
  pay("CUIDADORA", 71, 1200, 0, 1);
  pay("PLANO DO FILHO", 36, 900, 50, 7);  // person 7 is not in the list
  pay("HOSPITAL B", 10, 100, 0, 2);       // the alimony beneficiary's CPF
  // One Enter for each of the items 02, 08 and 09.
  device.keys({K_ENTER, K_ENTER, K_ENTER});
  const tax::Payments& totals = counted();
  const std::string text = written([&] { write_payments(totals); });
  const std::string common = R"( nitEmpregadoDomestico="")";
  // The pension total is 900 - 50 for the plan plus 700 and 400 from the code 37 rows, 1950 in
  // all. Medical is 1300.50 + 100. Both code 37 items show the sponsor total of 400, and the
  // indices run from 1 to 9 without gaps over the rows left out.
  EXPECT_EQ(
      text,
      R"(<pagamentos totalContribuicaoPreviPrivada="1.950,00")"
      R"( tipoItens="serpro.ppgd.irpf.pagamentos.Pagamento" totalContribEmpregadoDomestico="0,00")"
      R"( totalContribuicaoFunpresp="1.500,00" totalDeducoesInstrucao="2.000,00")"
      R"( totalDespesasMedicas="1.400,50" totalPensao="6.000,00" totalPensaoCartoral="0,00")"
      R"( ultimoIndiceGerado="11">)"
      R"(<item codigo="10" contribuicaoEntePatrocinador="0,00" cpfAlimentando="" cpfDependente="")"
      R"( dependenteOuAlimentando="" descricao="CONSULTAS &amp; EXAMES" indice="1")"
      R"( niBeneficiario="11.222.333/0001-81")" +
          common +
          R"( nomeBeneficiario="HOSPITAL SAO LUCAS" parcelaNaoDedutivel="200,00" tipo="T")"
          R"( valorPago="1.500,50"/>)"
          R"(<item codigo="01" contribuicaoEntePatrocinador="0,00" cpfAlimentando="")"
          R"( cpfDependente="222.333.444-05" dependenteOuAlimentando="JOAO FILHO" descricao="")"
          R"( indice="2" niBeneficiario="44.555.666/0001-99")" +
          common +
          R"( nomeBeneficiario="ESCOLA ABC LTDA" parcelaNaoDedutivel="0,00" tipo="D")"
          R"( valorPago="2.000,00"/>)"
          R"(<item codigo="30" contribuicaoEntePatrocinador="0,00" cpfAlimentando="" cpfDependente="")"
          R"( dependenteOuAlimentando="MARIA ALIMENTANDA" descricao="" indice="3")"
          R"( niBeneficiario="33344455506")" +
          common +
          R"( nomeBeneficiario="MARIA ALIMENTANDA" parcelaNaoDedutivel="0,00" tipo="A")"
          R"( valorPago="6.000,00"/>)"
          R"(<item codigo="37" contribuicaoEntePatrocinador="400,00" cpfAlimentando="" cpfDependente="")"
          R"( dependenteOuAlimentando="" descricao="" indice="4" niBeneficiario="")" +
          common +
          R"( nomeBeneficiario="FUNPRESP" parcelaNaoDedutivel="0,00" tipo="T" valorPago="1.000,00"/>)"
          R"(<item codigo="37" contribuicaoEntePatrocinador="400,00" cpfAlimentando="" cpfDependente="")"
          R"( dependenteOuAlimentando="" descricao="" indice="5" niBeneficiario="")" +
          common +
          R"( nomeBeneficiario="FUNPRESP" parcelaNaoDedutivel="0,00" tipo="T" valorPago="500,00"/>)"
          R"(<item codigo="61" contribuicaoEntePatrocinador="0,00" cpfAlimentando="" cpfDependente="")"
          R"( dependenteOuAlimentando="" descricao="" indice="6" niBeneficiario="")" +
          common +
          R"( nomeBeneficiario="SINDICATO" parcelaNaoDedutivel="0,00" tipo="T" valorPago="300,00"/>)"
          R"(<item codigo="71" contribuicaoEntePatrocinador="0,00" cpfAlimentando="" cpfDependente="")"
          R"( dependenteOuAlimentando="JOAO FILHO" descricao="" indice="7" niBeneficiario="")" +
          common +
          R"( nomeBeneficiario="CUIDADORA" parcelaNaoDedutivel="0,00" tipo="V" valorPago="1.200,00"/>)"
          R"(<item codigo="36" contribuicaoEntePatrocinador="0,00" cpfAlimentando="")"
          R"( cpfDependente="   .   .   -  " dependenteOuAlimentando="" descricao="" indice="8")"
          R"( niBeneficiario="")" +
          common +
          R"( nomeBeneficiario="PLANO DO FILHO" parcelaNaoDedutivel="50,00" tipo="D")"
          R"( valorPago="900,00"/>)"
          R"(<item codigo="10" contribuicaoEntePatrocinador="0,00" cpfAlimentando="333.444.555-06")"
          R"( cpfDependente="" dependenteOuAlimentando="MARIA ALIMENTANDA" descricao="" indice="9")"
          R"( niBeneficiario="")" +
          common +
          R"( nomeBeneficiario="HOSPITAL B" parcelaNaoDedutivel="0,00" tipo="A")"
          R"( valorPago="100,00"/>)"
          R"(</pagamentos>)");
  EXPECT_TRUE(device.script_done());  // one box for each of the three faulty rows
  // The number 09 is the row's place among all rows read, not its index in the document.
  EXPECT_EQ(last_box(), cp1252("ATENÇÃO! Falta valor nos Pagamentos Efetuados!Item 09"));
}

// Each case sets one row beside a good one, which shows that leaving it out does not disturb its
// neighbour. An empty message stands for a row passed over silently.
TEST_F(SummaryTest, EachFaultyPaymentIsLeftOutWithItsMessage) {
  struct Case {
    const char* name;
    int code;
    double paid;
    std::string message;
  };
  const Case cases[] = {
      {"", 10, 100, cp1252("ATENÇÃO! Falta nome do beneficiado nos Pagamentos Efetuados! Item 02")},
      {"CLINICA", 0, 50, cp1252("ATENÇÃO! Código em branco (0) nos Pagamentos Efetuados!Item 02")},
      {"DENTISTA", 11, 0, cp1252("ATENÇÃO! Falta valor nos Pagamentos Efetuados!Item 02")},
      {"ESPOLIO", 90, 10, ""},
      {"PARTIDO", 98, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Empties the payments so that the rows of the previous case do not count.
    ASSERT_TRUE(decl->copy(table::payments)->zap());
    forget_boxes();
    // The good row goes first, which makes the row under test item 02 in the messages.
    pay("LABORATORIO", 12, 40);
    pay(c.name, c.code, c.paid);
    // A key is queued only where a box is due. If the box failed to come, the key would remain and
    // script_done() would fail.
    if (!c.message.empty()) device.key(K_ENTER);
    const std::string text = written([this] { write_payments(counted()); });
    EXPECT_EQ(last_box(), c.message);
    EXPECT_TRUE(device.script_done());
    // No second index may appear: only the good row becomes an item.
    EXPECT_EQ(text.find("indice=\"2\""), std::string::npos) << text;
    EXPECT_NE(text.find("nomeBeneficiario=\"LABORATORIO\""), std::string::npos) << text;
  }
}

// ---- herdeiros, doacoes, funds and electoral donations

TEST_F(SummaryTest, HeirsAreTheRowsWithCodeFrom100) {
  // Three rows around the rule: a code below 100, a code of exactly 100 with a name, and 100
  // without a name. Only the second is an heir, and its angle brackets must be escaped.
  row(3, {{"NOMEDEPEN", Value("FILHO")}, {"CODIDEPEN", Value(3)}});
  row(3, {{"NOMEDEPEN", Value("HERDEIRO <UM>")},
          {"CODIDEPEN", Value(100)},
          {"CPFHERDE", Value("222.333.444-05")}});
  row(3, {{"NOMEDEPEN", Value("")}, {"CODIDEPEN", Value(100)}});
  EXPECT_EQ(written([] { write_heirs(); }),
            R"(<herdeiros tipoItens="serpro.ppgd.irpf.herdeiros.Herdeiro">)"
            R"(<item niHerdeiro="222.333.444-05" nome="HERDEIRO &lt;UM&gt;"/></herdeiros>)");
}

TEST_F(SummaryTest, DonationsFundsAndElectoralDonations) {
  complete_form();
  const char* cnpj = "11.222.333/0001-81";  // check digits 89
  // The names are built to reach each kind of fund: a municipal one with the city from character
  // 5, a national one without a state, and a state one.
  pay("FIA Campinas - SP", 39, 1000, 100, 0, cnpj);
  pay("Fundo Nacional da Crianca", 39, 500, 0, 0, cnpj);
  pay("Fundo Estadual - MG", 39, 200, 200, 0, cnpj);  // nothing net: counted, not written
  pay("FMDPI Jundiai - SP", 49, 300, 0, 0, cnpj);
  pay("Fundo Estadual do Idoso - RJ", 49, 100, 0, 0, cnpj);
  pay("INSTITUTO CULTURAL", 40, 400, 0, 0, "12.345.678/0001-95");
  // Code 89 must be written as 99. The brackets in the name turn into blanks, so two stand before
  // "filial", and the one at the end disappears.
  pay("APAE (filial)", 89, 150);
  pay("PARTIDO DOS TESTES", 98, 1000, 0, 0, "12.345.678/0001-95");
  pay("", 98, 50);
  const tax::Payments& t = counted();
  EXPECT_EQ(
      written([&] { write_donations(t); }),
      R"(<doacoes tipoItens="serpro.ppgd.irpf.doacoes.Doacao" totalDeducaoIncentivo="400,00")"
      R"( ultimoIndiceGerado="1">)"
      R"(<item codigo="40" indice="1" niBeneficiario="12.345.678/0001-95")"
      R"( nomeBeneficiario="INSTITUTO CULTURAL" parcelaNaoDedutivel="0,00" valorPago="400,00"/>)"
      R"(<item codigo="99" indice="2" niBeneficiario="" nomeBeneficiario="APAE  filial")"
      R"( parcelaNaoDedutivel="0,00" valorPago="150,00"/></doacoes>)");
  // Gross is 1000 + 500 + 200 and net 900 + 500 + 0. The third fund is part of the gross total but
  // has no item, as nothing of it remains.
  EXPECT_EQ(
      written([&] { write_children_fund(t); }),
      R"(<colecaoEstatutoCriancaAdolescente tipoItens="serpro.ppgd.irpf.doacaodeclaracao.EstatutoCriancaAdolescente")"
      R"( totalDeducaoIncentivoBruto="1.700,00" totalDeducaoIncentivoLiquido="1.400,00">)"
      R"(<item cnpjFundo="11.222.333/0001-81" dvNumeroReferencia="89" municipio="11.222.333/0001-81")"
      R"( nomeMunicipio="Campinas" tipoFundo="M" uf="SP" valor="900,00"/>)"
      R"(<item cnpjFundo="11.222.333/0001-81" dvNumeroReferencia="89" municipio="" nomeMunicipio="")"
      R"( tipoFundo="N" uf="" valor="500,00"/>)"
      R"(</colecaoEstatutoCriancaAdolescente>)");
  // Here the city starts at character 7. The state fund gives its state but neither number nor
  // name of a municipality.
  EXPECT_EQ(
      written([&] { write_elderly_fund(t); }),
      R"(<colecaoEstatutoIdoso tipoItens="serpro.ppgd.irpf.doacaodeclaracao.EstatutoIdoso")"
      R"( totalDeducaoIncentivoBruto="400,00" totalDeducaoIncentivoLiquido="400,00">)"
      R"(<item cnpjFundo="11.222.333/0001-81" dvNumeroReferencia="89" municipio="11.222.333/0001-81")"
      R"( nomeMunicipio="Jundiai" tipoFundo="M" uf="SP" valor="300,00"/>)"
      R"(<item cnpjFundo="11.222.333/0001-81" dvNumeroReferencia="89" municipio="" nomeMunicipio="")"
      R"( tipoFundo="E" uf="RJ" valor="100,00"/>)"
      R"(</colecaoEstatutoIdoso>)");
  // The 50 without a name appears neither in the total nor among the items.
  EXPECT_EQ(
      written([&] { write_electoral_donations(t); }),
      R"(<doacoesEleitorais tipoItens="serpro.ppgd.irpf.eleicoes.DoacaoEleitoral" totalDoacoes="1.000,00">)"
      R"(<item cnpj="12.345.678/0001-95" nome="PARTIDO DOS TESTES" valor="1.000,00"/></doacoesEleitorais>)");
}

// ---- impostoPago, comparativo, saida

TEST_F(SummaryTest, TaxPaidComparisonAndDeparture) {
  set("I13_30", Value(120.0));
  set("I13_29", Value(1234567.5));
  set("I13_31", Value(10.0));
  set("IR_EXTER", Value(55.55));
  set("I13_33", Value(3.0));
  set("I13_28", Value(28.0));
  set("I13_27", Value(27.0));
  set("I13_32", Value(32.0));
  // The values differ from one another, so two attributes that changed places would show in the
  // text. The large one also checks the thousands points and the decimal comma.
  EXPECT_EQ(
      written([] { write_tax_paid(); }),
      R"(<impostoPago carneLeaoDependentes="120,00" carneLeaoTitular="1.234.567,50")"
      R"( impostoComplementar="10,00" impostoDevidoComRendExterior="0,00")"
      R"( impostoDevidoSemRendExterior="0,00" impostoPagoExterior="55,55" impostoRetidoFonte="3,00")"
      R"( impostoRetidoFonteDependentes="28,00" impostoRetidoFonteTitular="27,00")"
      R"( limiteImpPagoExterior="32,00"/>)");

  // The simplified discount is 20% of the income up to the year's cap.
  set("I13_08", Value(60000.03));
  set("I13_20", Value(45000.0));
  set("I13_38", Value(700.0));
  set("I13_36", Value(0.0));
  // The discount is held in the summary, so the new income has no effect on the comparison until
  // this refresh. It is 20% of 60000.03, rounded to 12000.00, which leaves a base of 48000.03.
  tax::refresh_summary();
  EXPECT_EQ(
      written([] { write_comparison(); }),
      R"(<comparativo baseCalcCompleta="45.000,00" baseCalcSimplificada="48.000,03")"
      R"( impRestituirCompleta="700,00" impRestituirSimplificada="10,00" saldoPagarCompleta="0,00")"
      R"( saldoPagarSimplificada="10,00" totalRendTribCompleta="60.000,03")"
      R"( totalRendTribSimplificada="60.000,03"/>)");
  set("I13_08", Value(200000.0));
  tax::refresh_summary();
  // 20% of 200000 would be 40000, so the cap applies.
  EXPECT_DOUBLE_EQ(tax::summary().simplified_discount, 16754.34);

  set("CPFINVENT", Value("22233344405"));
  set("DATASAIDA", Value(make_date(2024, 2, 1)));
  set("ENDINVENT", Value(std::string("RUA \"DAS\" FLORES, 10") + std::string(60, ' ') + "X"));
  set("NOMINVENT", Value("PROCURADOR D'ALVA"));
  // The X stands at position 81, beyond the 70 characters kept, and the blanks before it are
  // trimmed as well. Quotes are escaped but the apostrophe is not, and a date that was never set
  // keeps its blanks between the slashes.
  EXPECT_EQ(written([] { write_departure(); }),
            R"(<saida cpfProcurador="22233344405" dtCondicaoNaoResidente="01/02/2024")"
            R"( dtCondicaoResidente="  /  /    " endProcurador="RUA &quot;DAS&quot; FLORES, 10")"
            R"( nomeProcurador="PROCURADOR D'ALVA"/>)");
}

// ---- the refund account

TEST(RefundAccount, BankAgencyAccountAndTheSavingsBankOperation) {
  struct Case {
    const char* bank;
    const char* agency;
    const char* account;
    RefundAccount expected;
  };
  // The expected fields follow the struct: bank, agency, agency digit, account, account digit,
  // operation. The cases cover a short agency, separators inside the number, an empty account,
  // bank "000", and bank 104 with and without an operation in front.
  const Case cases[] = {
      {"001", "1234", "12345-6", {"001", "1234", "", "12345", "6", ""}},
      {"237", "0123", "1.234.567/8", {"237", "0123", "", "1234567", "8", ""}},
      {"104", "0123", "013.00009876-5", {"104", "0123", "", "9876", "5", "013"}},
      {"341", "12", " 98765 ", {"341", "0012", "", "9876", "5", ""}},
      {"033", "", "", {"033", "", "", "", "", ""}},
      {"000", "1234", "4321", {"", "", "", "432", "1", ""}},
      {"104", "1234", "001000123457", {"104", "1234", "", "12345", "7", "001"}},
      {"104", "1234", "013000009876", {"104", "1234", "", "987", "6", "013"}},
      {"104", "1234", "1234567890123", {"104", "1234", "", "123456789012", "3", ""}},
  };
  for (const Case& c : cases) {
    const RefundAccount a = refund_account(c.bank, c.agency, c.account);
    SCOPED_TRACE(std::string(c.bank) + " " + c.agency + " " + c.account);
    EXPECT_EQ(a.bank, c.expected.bank);
    EXPECT_EQ(a.agency, c.expected.agency);
    // Compared with a literal, since no input may ever fill this field.
    EXPECT_EQ(a.agency_digit, "");
    EXPECT_EQ(a.account, c.expected.account);
    EXPECT_EQ(a.account_digit, c.expected.account_digit);
    EXPECT_EQ(a.operation, c.expected.operation);
  }
}

// ---- the automatic debit

TEST_F(SummaryTest, MarkedDebitBeforeAndAfterTheLastDay) {
  struct Case {
    int quotas;
    Date today;
    const char* debit;
    const char* first_quota;
    bool clear_bank;
    std::string notice;  // the box shown, empty for none
  };
  // The first case falls on the last day itself, which is still in time; the third is one day
  // later. The final one is marked and late but has no quotas, so it ends with "N", keeps the bank
  // and shows no notice.
  const Case cases[] = {
      {3, make_date(2024, 5, 10), "autorizado", "1", false, ""},
      {1, make_date(2024, 4, 1), "autorizado", "1", false, ""},
      {1, make_date(2024, 5, 11), "", "", true,
       cp1252("Não é possível o débito automático da quota única\r\nO dia limite foi 10/05/2024\r\n"
              "Essa quota deverá paga na Agência Bancaria")},
      {2, make_date(2024, 5, 11), "autorizado", "0", false,
       cp1252("Não será possível o débito automático da primeira quota\r\n"
              "A primeira quota deverá paga na Agência Bancaria\r\n"
              "A segunda quota estará  no débito automático.")},
      {4, make_date(2024, 6, 1), "autorizado", "0", false,
       cp1252("Não será possível o débito automático da primeira quota\r\n"
              "A primeira quota deverá paga na Agência Bancaria\r\n"
              "As demais 3 quotas estarão no débito automático.")},
      {0, make_date(2024, 6, 1), "N", "", false, ""},
  };
  set("DEBITAUT", Value("S"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.quotas) + " " + DTOC(c.today));
    // Otherwise the notice of the previous case would still stand in CTEXT1 and be taken for one
    // of this case.
    forget_boxes();
    set("QTD_QUOTA", Value(c.quotas));
    scoped.clock().set(c.today, 36000000);
    // Only the late cases show a box that waits for a key.
    if (!c.notice.empty()) device.key(K_ENTER);
    const DebitDecision d = automatic_debit();
    EXPECT_EQ(d.debit, c.debit);
    EXPECT_EQ(d.first_quota, c.first_quota);
    EXPECT_EQ(d.clear_bank, c.clear_bank);
    EXPECT_EQ(last_box(), c.notice);
    EXPECT_TRUE(device.script_done());
  }
}

TEST_F(SummaryTest, UnmarkedDebitAsksAndMarksTheRegister) {
  // The mark is blank both in the register and in the declaration's values, which are set
  // separately below, so that the test can see the answer reach both places.
  master({{"BANCO", Value("001")}, {"AGENCIA", Value("1234")}, {"DEBITAUT", Value(" ")}});
  set("BANCO", Value("001"));
  set("AGENCIA", Value("1234"));
  set("QTD_QUOTA", Value(2));
  set("DEBITAUT", Value(" "));
  // The first answer is the one already selected, so Enter alone takes it.
  device.key(K_ENTER);  // 1) Marque agora.
  const DebitDecision d = automatic_debit();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Nao esta marcado a opcao para o debito automatico\r\n 1) Marque agora.\r\n"
            " 2) Nao marque.  \r\n 3) Nao pergunte mais nessa sessao ");
  // The mark set by the answer already counts in the same call: the debit is authorised without a
  // second run.
  EXPECT_EQ(d.debit, "autorizado");
  EXPECT_EQ(d.first_quota, "1");
  EXPECT_EQ(decl->text("DEBITAUT"), "S");
  // Read back from the file, which shows that the row was written and committed.
  EXPECT_EQ(master_field("DEBITAUT").as_text(), "S");
}

TEST_F(SummaryTest, DebitQuestionWithoutBankAndSilencedForTheRun) {
  set("QTD_QUOTA", Value(3));
  set("DEBITAUT", Value(" "));
  device.keys({K_ENTER, K_ENTER});  // 1) Marque agora, then the notice
  DebitDecision d = automatic_debit();
  // The notice that follows is a native box and takes its Enter itself, so only the question is in
  // the list; last_box() gives the notice.
  EXPECT_EQ(boxes.size(), 1u);  // the question
  EXPECT_EQ(last_box(), cp1252("Para o débito automático é necessário o número do Banco/Agência"));
  EXPECT_EQ(decl->text("DEBITAUT"), " ");
  // Without bank and agency the mark stays blank, so the answer leads to no debit and the bank
  // fields are emptied.
  EXPECT_EQ(d.debit, "N");
  EXPECT_TRUE(d.clear_bank);

  // Two steps down reach the third answer. The question came up again because answer 1 does not
  // silence it.
  device.keys({K_DOWN, K_DOWN, K_ENTER});  // 3) Nao pergunte mais nessa sessao
  d = automatic_debit();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(d.debit, "N");
  forget_boxes();
  // No key is queued for this call: answer 3 must keep the question from appearing at all.
  d = automatic_debit();  // asked no more
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(last_box(), "");
  EXPECT_TRUE(d.clear_bank);

  // A single quota after the last day is not asked about.
  RT().vars.assign("CQUER", Value("1"), Where::program);
  set("QTD_QUOTA", Value(1));
  // The flag was put back to "1" above, so it is the late single quota and not the earlier answer
  // that prevents the question.
  today(2024, 5, 20);
  d = automatic_debit();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(last_box(), "");
  EXPECT_TRUE(device.script_done());
}

// ---- resumo

TEST_F(SummaryTest, SummaryWithTheRefundAccountAndTheTotals) {
  // Nearly all values differ, so that the expected text shows which value feeds which attribute.
  for (auto [name, v] : std::initializer_list<std::pair<const char*, double>>{
           {"I13_39", 100000},  {"I13_40", 120000.5}, {"I13_41", 5000}, {"I13_42", 4000},
           {"I13_46", 12},      {"I13_47", 150.25},   {"I13_44", 3000}, {"I13_20", 48000},
           {"I13_30", 1},       {"I13_29", 2},        {"I13_22", 3},    {"I13_08", 60000},
           {"I13_21", 5000.12}, {"I13_31", 4},        {"I13_23", 4000}, {"I13_24", 100},
           {"I13_25", 5},       {"I13_32", 6},        {"I13_38", 1200}, {"I13_28", 7},
           {"I13_33", 8},       {"I13_27", 5200},     {"I13_34", 9},    {"I13_06", 10},
           {"I13_05", 11},      {"I13_04", 12},       {"I13_50", 0.5},  {"I13_03", 13},
           {"I13_49", 0.25},    {"I13_02", 14},       {"I13_01", 15},   {"I13_07", 16},
           {"I13_36", 0},       {"I13_35", 5300},     {"I13_37", 0},    {"I13_12", 17},
           {"I13_13", 18},      {"I13_14", 19},       {"I13_18", 20},   {"I13_15", 21},
           {"I13_17", 22},      {"I13_16", 23},       {"I13_11", 24},   {"I13_09", 25},
           {"I13_10", 26},      {"I13_19", 27}})
    set(name, Value(v));
  set("BANCO", Value("104"));
  set("AGENCIA", Value("0123"));
  set("CONTACO", Value("013.00009876-5"));
  set("DEBITAUT", Value("N"));
  set("QTD_QUOTA", Value(0));
  set("TIPOCONTA", Value(2));
  // Only the row marked "D" counts towards the judicial deposits, 250; the 999 of the "J" row must
  // stay out.
  row(2, {{"I1_1", Value("D")}, {"I1_20", Value(250.0)}});
  row(2, {{"I1_1", Value("J")}, {"I1_20", Value(999.0)}});
  // The tax withheld is gathered from several rows and months: 10 + 5 here, 2.5 and 1 in the next
  // two rows, 18.50 together.
  row(7, {{"TIPO_BEM", Value(4)},
          {"RVAR_NRO", Value(24)},
          {"DAY_TRADE", Value("1")},
          {"REC_MES01", Value(10.0)},
          {"REC_MES12", Value(5.0)}});
  row(7, {{"TIPO_BEM", Value(4)},
          {"RVAR_NRO", Value(21)},
          {"DAY_TRADE", Value("2")},
          {"REC_MES03", Value(2.5)}});
  row(7, {{"TIPO_BEM", Value(4)},
          {"RVAR_NRO", Value(7)},
          {"DAY_TRADE", Value("3")},
          {"REC_MES06", Value(1.0)}});
  row(7, {{"TIPO_BEM", Value(4)},
          {"RVAR_NRO", Value(24)},
          {"DAY_TRADE", Value("2")},
          {"REC_MES01", Value(1000.0)}});  // another row of the matrix
  // Needed after the rows and values above, because the discount, the deposits, the tax withheld
  // and the income from abroad are all read from the summary.
  tax::refresh_summary();
  // These totals are made by hand without any payment rows, which shows that write_summary uses
  // the ones it is given.
  tax::Payments totals;
  totals.electoral = 75;
  totals.medical = 19;
  totals.alimony_court = 21;
  // Fetched before the section is written, as identif() uses written() itself and would otherwise
  // empty the buffer in between.
  const std::string id = identif();
  // Among the derived figures, the discount is 20% of 60000, impostoDevidoI and II are 4000 - 100,
  // and income from abroad is 12 + 0.50 and 13 + 0.25. The account splits into operation 013,
  // number 9876 and digit 5, which makes the savings kind "1".
  EXPECT_EQ(
      written([&] { write_summary(totals); }),
      R"(<resumo><outrasInformacoes bensDireitosExercicioAnterior="100.000,00")"
      R"( bensDireitosExercicioAtual="120.000,50" depositosJudiciais="250,00")"
      R"( dividasOnusReaisExercicioAnterior="5.000,00" dividasOnusReaisExercicioAtual="4.000,00")"
      R"( impostoDevidoGCAP="12,00" impostoDevidoGCME="0,00" impostoDevidoRendaVariavel="150,25")"
      R"( impostoDiferidoGCAP="12,00" impostoPagoGCAP="12,00" impostoEspecie="0,00")"
      R"( impostoPagoME="0,00" impostoPagoSobreRendaVariavel="150,25")"
      R"( rendIsentosNaoTributaveis="3.000,00" rendIsentosTributacaoExclusiva="0,00")"
      R"( rendTributaveisExigibilidadeSuspensa="0,00" totalDoacoesCampanhasEleitorais="75,00")"
      R"( totalImpostoRetidoNaFonte="18,50"/>)"
      R"(<calculoImposto agencia="0123" aliquotaEfetiva="0,00" banco="104" baseCalculo="48.000,00")"
      R"( carneLeaoDependentes="1,00" carneLeaoTitular="2,00" contaCredito="9876")"
      R"( deducaoIncentivo="3,00" descontoSimplificado="12.000,00" dvAgencia="" dvContaCredito="5")"
      R"( imposto="5.000,12" impostoComplementar="4,00" impostoDevido="4.000,00")"
      R"( impostoDevidoI="3.900,00" impostoDevidoII="3.900,00" impostoDevidoRRA="5,00")"
      R"( impostoPagoExterior="6,00" impostoRestituir="1.200,00")"
      R"( impostoRetidoFonteDependentes="7,00" impostoRetidoFonteLei11033="8,00")"
      R"( impostoRetidoFonteTitular="5.200,00" impostoRetidoRRA="9,00" operacao="013")"
      R"( rendAcmDependentes="10,00" rendAcmTitular="11,00" rendPFEXTRecebidoDependentes="12,50")"
      R"( rendPFEXTRecebidoTitular="13,25" rendPJRecebidoDependentes="14,00")"
      R"( rendPJRecebidoTitular="15,00" resultadoTributavelAR="16,00" saldoImpostoPagar="0,00")"
      R"( tipoConta="2" tipoContaCEF="1" totalContribEmpregadoDomestico="100,00")"
      R"( totalImpostoPago="5.300,00" totalResultadosTributaveis="60.000,00">)"
      R"(<parcelamento debitoAutomatico="N" indicadorPrimeiraQuota="" numQuotas="0")"
      R"( valorQuota="0,00"/><identificadorDec)" +
          id +
          R"(</calculoImposto>)"
          R"(<rendimentosTributaveisDeducoes dependentes="17,00" despesasInstrucao="18,00")"
          R"( despesasMedicas="19,00" livroCaixa="20,00" pensaoAlimenticia="21,00")"
          R"( pensaoAlimenticiaRRA="22,00" pensaoCartoral="23,00" previdencia="24,00")"
          R"( previdenciaOficial="25,00" previdenciaOficialRRA="26,00")"
          R"( rendRecebidoAcmDependentes="10,00" rendRecebidoAcmTitular="11,00")"
          R"( rendRecebidoPFEXTDependentes="12,50" rendRecebidoPFEXTTitular="13,25")"
          R"( rendRecebidoPJDependentes="14,00" rendRecebidoPJTitular="15,00")"
          R"( rendTributavelAR="16,00" totalDeducoes="27,00" totalRendimentos="60.000,00"/>)"
          R"(<identificadorDeclaracao)" +
          id + R"(</resumo>)");
}

TEST_F(SummaryTest, QuotasWithoutDebitAndAfterTheLastDayWriteNoBank) {
  set("BANCO", Value("001"));
  set("AGENCIA", Value("1234"));
  set("CONTACO", Value("55555-5"));
  set("TIPOCONTA", Value(1));
  set("I13_37", Value(333.33));
  struct Case {
    const char* debit;
    int quotas;
    Date today;
    const char* expected;
  };
  // Three outcomes for the same account: a late single quota empties the bank and the debit text,
  // quotas without a mark empty the bank but write "N", and a marked debit in time keeps the
  // account. The account type is empty in all three, because there are quotas to pay.
  const Case cases[] = {
      {"S", 1, make_date(2024, 5, 11),
       R"(agencia="" banco="" contaCredito="" dvAgencia="" dvContaCredito="" operacao="" tipoConta="")"
       R"( tipoContaCEF="" debitoAutomatico="" indicadorPrimeiraQuota="" numQuotas="1")"},
      {"N", 3, make_date(2024, 4, 1),
       R"(agencia="" banco="" contaCredito="" dvAgencia="" dvContaCredito="" operacao="" tipoConta="")"
       R"( tipoContaCEF="" debitoAutomatico="N" indicadorPrimeiraQuota="" numQuotas="3")"},
      {"S", 3, make_date(2024, 4, 1),
       R"(agencia="1234" banco="001" contaCredito="55555" dvAgencia="" dvContaCredito="5" operacao="")"
       R"( tipoConta="" tipoContaCEF="" debitoAutomatico="autorizado" indicadorPrimeiraQuota="1")"
       R"( numQuotas="3")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.debit) + std::to_string(c.quotas));
    set("DEBITAUT", Value(c.debit));
    set("QTD_QUOTA", Value(c.quotas));
    scoped.clock().set(c.today, 36000000);
    // Only the first case is late and shows a notice.
    if (c.today > make_date(2024, 5, 10)) device.key(K_ENTER);
    // Empty totals are enough, since the payments play no part in the attributes compared.
    const std::string text = written([] { write_summary(tax::Payments{}); });
    const std::string calc = element_tag(text, "calculoImposto");
    const std::string quotas = element_tag(text, "parcelamento");
    // Collects the chosen attributes into one string, so that a single comparison covers them and
    // a failure shows them side by side. The order is that of the lists here, not that of the
    // document.
    std::string seen;
    for (const char* name : {"agencia", "banco", "contaCredito", "dvAgencia", "dvContaCredito",
                             "operacao", "tipoConta", "tipoContaCEF"})
      seen += std::string(seen.empty() ? "" : " ") + name + "=\"" + attribute(calc, name) + "\"";
    for (const char* name : {"debitoAutomatico", "indicadorPrimeiraQuota", "numQuotas"})
      seen += std::string(" ") + name + "=\"" + attribute(quotas, name) + "\"";
    EXPECT_EQ(seen, c.expected);
    // The amount of the quota is written whatever becomes of the debit.
    EXPECT_EQ(attribute(quotas, "valorQuota"), "333,33");
    EXPECT_TRUE(device.script_done());
  }
}

// ---- the whole run

TEST_F(SummaryTest, TheWholeRunIsWellFormedAndInTheReadersOrder) {
  complete_form();
  // The texts are given in code page 850 with accents, quotes and markup characters, to test
  // transliteration and escaping together.
  export_work().dependants = {{1, cp850("JOSÉ FILHO"), 3, "22233344405", ""}};
  row(3, {{"NOMEDEPEN", Value(cp850("HERDEIRA ÁGUA & SOL"))}, {"CODIDEPEN", Value(100)}});
  pay(cp850("FARMÁCIA \"BOA\" <SAÚDE>").c_str(), 10, 80, 0, 1, "", cp850("ÓCULOS").c_str());
  pay("FIA Campinas - SP", 39, 100, 0, 0, "11.222.333/0001-81");
  pay("PARTIDO", 98, 10);
  set("DEBITAUT", Value("N"));
  set("NOMINVENT", Value(cp850("PROCURADOR JOÃO")));
  // write_paid_to_departure reads the summary without refreshing it, so the rows above would be
  // missing without this call.
  tax::refresh_summary();
  write_paid_to_departure();
  // The sections stand side by side, and a well-formed document needs a single root, so one is put
  // around them.
  const std::string text = "<raiz>" + std::exchange(export_work().TXTDECL, {}) + "</raiz>";
  // The loop variable is unsigned because a plain char can be negative for bytes from 0x80 on and
  // would then pass the comparison.
  for (unsigned char c : text) EXPECT_LT(c, 0x80) << text;
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed = xml.load_string(text.c_str());
  ASSERT_TRUE(parsed) << parsed.description() << "\n" << text;
  std::vector<std::string> mine;
  const std::vector<std::string> order{"impostoPago",
                                       "herdeiros",
                                       "pagamentos",
                                       "doacoes",
                                       "resumo",
                                       "colecaoEstatutoCriancaAdolescente",
                                       "colecaoEstatutoIdoso",
                                       "comparativo",
                                       "doacoesEleitorais",
                                       "saida"};
  // Elements outside the list, such as those from the assets and debts part, are passed over.
  // Comparing the whole list then checks the order and also that each section occurs once.
  for (pugi::xml_node n : xml.child("raiz").children())
    if (std::find(order.begin(), order.end(), n.name()) != order.end()) mine.emplace_back(n.name());
  EXPECT_EQ(mine, order);
  const pugi::xml_node root = xml.child("raiz");
  // The parser has already undone the escaping, so these comparisons are with the plain text:
  // accents gone, but quotes, brackets and ampersand intact.
  EXPECT_STREQ(root.child("herdeiros").child("item").attribute("nome").value(),
               "HERDEIRA AGUA & SOL");
  const pugi::xml_node item = root.child("pagamentos").child("item");
  EXPECT_STREQ(item.attribute("nomeBeneficiario").value(), "FARMACIA \"BOA\" <SAUDE>");
  EXPECT_STREQ(item.attribute("descricao").value(), "OCULOS");
  EXPECT_STREQ(root.child("saida").attribute("nomeProcurador").value(), "PROCURADOR JOAO");
  EXPECT_STREQ(
      root.child("colecaoEstatutoCriancaAdolescente").child("item").attribute("valor").value(),
      "100,00");
}

// ---- the delivery date

TEST_F(SummaryTest, DeliveryDateGoesToTheMasterAndTheValues) {
  master({{"NOMECONTR", Value("ANA")}});
  today(2024, 4, 22);
  store_delivery_date(decl->cpf());
  EXPECT_EQ(master_field("DENTREGA").as_date(), make_date(2024, 4, 22));
  EXPECT_EQ(decl->date("DENTREGA"), make_date(2024, 4, 22));
  // The row's other fields must survive the write. Only the start is compared, because a stored
  // text field may be padded with blanks.
  EXPECT_EQ(master_field("NOMECONTR").as_text().substr(0, 3), "ANA");
}

TEST_F(SummaryTest, DeliveryDateRefusedWhileAnotherStationHoldsTheRow) {
  master({{"NOMECONTR", Value("ANA")}});
  // The value as it was before the attempt, for comparison at the end.
  const Date deadline = decl->date("DENTREGA");
  dbf::Error error;
  // A second handle on the same file, opened for sharing, plays the other station. It locks row 1,
  // the only row of this master.
  auto other = dbf::Table::open(native_path(catalogue_file(table::taxpayer_register)) + ".DBF",
                                dbf::Mode::shared, error);
  ASSERT_TRUE(other) << error.message;
  ASSERT_TRUE(other->go_to(1));
  ASSERT_TRUE(other->lock_row());
  device.pause(6000);   // the five seconds of tries pass
  device.key(K_ENTER);  // the failure box
  store_delivery_date(decl->cpf());
  EXPECT_TRUE(device.script_done());
  // The other handle lets go of the row and the file before the master is opened for checking.
  other.reset();
  EXPECT_TRUE(master_field("DENTREGA").as_date().empty());
  // The declaration's value must not run ahead of the master: a refused write leaves both undated.
  EXPECT_EQ(decl->date("DENTREGA"), deadline);
}

// Writing the sections and storing the delivery date are separate steps; the date is set only by
// store_delivery_date. The "N" mark keeps the debit question from waiting for a key.
TEST_F(SummaryTest, WritingTheDocumentStoresNoDeliveryDate) {
  master({{"NOMECONTR", Value("ANA")}});
  set("DEBITAUT", Value("N"));
  write_paid_to_departure();
  EXPECT_TRUE(master_field("DENTREGA").as_date().empty());
}

}  // namespace
}  // namespace kv
