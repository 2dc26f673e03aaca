// The bank-slip forms as a user types into them, through the dispatcher's code 33: a typed
// boleto for a payer of another folder, boletos from the agreed fees of the marked
// taxpayers, Ins on the boleto grid, then the remittance file of what was typed.
#include "office/fees.h"

#include "office/office_golden_test_support.h"
#include "office/office_test_support.h"
#include "rt/named.h"
#include "rt/number.h"
#include "rt/text.h"
#include "shell/dispatcher.h"
#include "storage/catalogue.h"
#include "tax/fee.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::OfficeFixture;
namespace fs = std::filesystem;

struct SlipForms : OfficeFixture {
  SlipForms() {
    scoped.clock().set(make_date(2025, 1, 31), 10 * 3600 * 1000);
    for (const auto& [name, value] : {std::pair{"BOL_AGENCI", "0123"},
                                      {"BOL_CONTA", "456789"},
                                      {"BOL_NOME", "ESCRITORIO"},
                                      {"BOL_CARTEI", "109"},
                                      {"BOL_CNPJ", "12345678000195"},
                                      {"BOL_CPF", ""}})
      put_value(name, Value(value));
    {
      CatalogueTable list(50);
      EXPECT_TRUE(append_filled(*list, {{"DIRETOR", Value(text(other))}}));
    }
    register_taxpayer(other, "52998224725", "ANA DE OUTRA PASTA");
  }
  // The boletos of the list as "document|reference|amount|name|cpf", in key order.
  std::vector<std::string> slips() {
    std::vector<std::string> out;
    CatalogueTable list(67);
    for (bool more = list->go_top(); more && !list->eof(); more = list->skip())
      out.push_back(std::to_string(static_cast<int>(list->get("NRODOCUM").as_number())) + "|" +
                    std::to_string(static_cast<long>(list->get("NOSSONRO").as_number())) + "|" +
                    STR(list->get("VALORDOC").as_number(), 10, 2) + "|" +
                    TRIM(list->get("NOMESAC").as_text()) + "|" +
                    TRIM(list->get("CPFSAC").as_text()));
    return out;
  }
  // A typed boleto: payer, today's due date, amount, document and reference, confirmed.
  void type_boleto(const char* cpf, const char* amount, const char* document, const char* reference,
                   bool another) {
    device.type(cpf);
    device.key(K_ENTER);
    device.key(K_ENTER);  // due today
    device.type(amount);
    device.key(K_ENTER);
    device.type(document);
    device.key(K_ENTER);
    device.type(reference);
    device.key(K_ENTER);
    device.key('S');                  // "Confirma os dados ?"
    device.key(another ? 'S' : 'N');  // "Outro boleto ? "
  }
};

TEST_F(SlipForms, TypedBoletosThenTheRemittanceFileOfThem) {
  type_boleto("52998224725", "150.75", "6", "20000001", true);
  // The next one comes with the numbers up by one: only the payer and amount are typed.
  device.type("52998224725");
  device.key(K_ENTER);
  device.key(K_ENTER);
  device.type("10");
  device.keys({K_ENTER, K_ENTER, K_ENTER, 'S', 'N'});
  EXPECT_FALSE(MENUSELECT(33, 2));  // ran, no declaration open
  EXPECT_EQ(slips(),
            (std::vector<std::string>{"6|20000001|    150.75|ANA DE OUTRA PASTA|52998224725",
                                      "7|20000002|     10.00|ANA DE OUTRA PASTA|52998224725"}));
  EXPECT_EQ(number_value("BOL_NOSNRO"), 20000003);

  device.key(K_ENTER);
  EXPECT_FALSE(MENUSELECT(33, 5));  // ran, no declaration open
  EXPECT_EQ(last_box(), "Arquivo " + (program / "C250131A.txt").string() + " gerado com sucesso.");
  const std::string file = testing::file_bytes(program / "C250131A.txt");
  ASSERT_EQ(file.size(), 4u * 402);
  EXPECT_EQ(file.substr(402 + 126, 13), "0000000015075");
  EXPECT_TRUE(slips().empty());
}

TEST_F(SlipForms, F1OnThePayerListsTheFolderWithTheAgreedFees) {
  register_taxpayer(taxpayer, "11144477735", "BRUNO", dbf::RowWrite().set("VALOREC", Value(300.0)));
  register_taxpayer(taxpayer, "39053344705", "CARLA", dbf::RowWrite().set("VALOREC", Value(80.0)));
  // F1 lists this folder's taxpayers by name with their fees; the second is picked: her
  // CPF, her name and her fee fill the form. Esc in a second list changes nothing.
  device.keys({K_F1, K_DOWN, K_ENTER, K_F1, K_ESC});
  device.keys({K_ENTER, K_ENTER, K_ENTER});
  device.type("5");
  device.key(K_ENTER);
  device.type("900");
  device.keys({K_ENTER, 'S', 'N'});
  EXPECT_FALSE(MENUSELECT(33, 2));  // ran, no declaration open
  EXPECT_EQ(slips(), (std::vector<std::string>{"5|900|     80.00|CARLA|39053344705"}));
}

TEST_F(SlipForms, AFormLeftIncompleteIsRefusedAndAnUnknownPayerNamed) {
  // No amount: refused, back to the form, then left with Esc.
  device.type("52998224725");
  device.keys({K_ENTER, K_ENTER, K_ENTER});
  device.type("1");
  device.key(K_ENTER);
  device.type("1");
  device.keys({K_ENTER, 'S', K_ENTER, K_ESC});
  EXPECT_FALSE(MENUSELECT(33, 2));  // ran, no declaration open
  EXPECT_EQ(last_box(), "Preencha o Valor do boleto");
  EXPECT_TRUE(slips().empty());

  // A payer in no folder: the look-up's box, and the form stays on the CPF.
  device.type("11144477735");
  device.keys({K_ENTER, K_ENTER, K_ESC});
  EXPECT_FALSE(MENUSELECT(33, 2));  // ran, no declaration open
  EXPECT_EQ(last_box("|"),
            "O contribuinte não foi localizado em nenhum das pastas |registradas. Confira o CPF "
            "ou as pastas digitadas.   ");
  EXPECT_TRUE(slips().empty());
}

TEST_F(SlipForms, BoletosFromTheAgreedFeesOfTheMarkedTaxpayers) {
  register_taxpayer(taxpayer, "11144477735", "BRUNO",
                    dbf::RowWrite().set("IMPRE", Value("S")).set("VALOREC", Value(300.0)));
  register_taxpayer(taxpayer, "39053344705", "CARLA SEM HONORARIO",
                    dbf::RowWrite().set("IMPRE", Value("S")));
  register_taxpayer(taxpayer, "86288366757", "DANIEL NAO MARCADO",
                    dbf::RowWrite().set("IMPRE", Value("N")).set("VALOREC", Value(99.0)));
  register_taxpayer(taxpayer, "07068093868", "EVA",
                    dbf::RowWrite().set("IMPRE", Value("S")).set("VALOREC", Value(1.5)));
  device.type("40");
  device.key(K_ENTER);
  device.type("500");
  // Confirmed; the selection grid left as marked; the count's box.
  device.keys({K_ENTER, 'S', K_ESC, K_ENTER});
  EXPECT_FALSE(MENUSELECT(33, 3));  // ran, no declaration open
  EXPECT_EQ(last_box(), "002 boletos gerados");
  EXPECT_EQ(slips(), (std::vector<std::string>{"40|500|      1.50|EVA|07068093868",
                                               "41|501|    300.00|BRUNO|11144477735"}));
}

TEST_F(SlipForms, InsOnTheBoletoGridPreparesATypedOne) {
  device.key(K_ENTER);
  EXPECT_FALSE(MENUSELECT(33, 4));  // ran, no declaration open
  EXPECT_EQ(last_box(), "Sem boletos para editar. Use essa opcão apenas para alterar valor");

  type_boleto("52998224725", "20", "1", "700", false);
  EXPECT_FALSE(MENUSELECT(33, 2));  // ran, no declaration open
  device.key(K_INS);
  type_boleto("52998224725", "30", "2", "701", false);
  device.key(K_ESC);                // leaves the grid
  EXPECT_FALSE(MENUSELECT(33, 4));  // ran, no declaration open
  EXPECT_EQ(slips(), (std::vector<std::string>{"1|700|     20.00|ANA DE OUTRA PASTA|52998224725",
                                               "2|701|     30.00|ANA DE OUTRA PASTA|52998224725"}));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST_F(SlipForms, TheFeeRatesTypedGoToTheOfficeRecord) {
  put_value("VAL_SEG", Value(1.0));
  put_value("VAL_BYTE", Value(0.5));
  put_value("VAL_MIN", Value(120.0));
  put_value("TEMP_DES", Value(4));
  for (const char* typed : {"2.5", "0.4", "150", "10"}) {
    device.type(typed);
    device.key(K_ENTER);
  }
  EXPECT_FALSE(MENUSELECT(25));
  CatalogueTable office(43);
  ASSERT_TRUE(office->go_top());
  EXPECT_EQ(office->get("VAL_SEG").as_number(), 2.5);
  EXPECT_EQ(office->get("VAL_BYTE").as_number(), 0.4);
  EXPECT_EQ(office->get("VAL_MIN").as_number(), 150);
  EXPECT_EQ(office->get("TEMP_DES").as_number(), 10);
  // The one fee routine of the balance page and the fee list charges at the typed rates.
  EXPECT_DOUBLE_EQ(fee::declaration_fee(6000, 100000, fee::office_rates()), 2.5 * 100 + 0.4 * 100);
  EXPECT_DOUBLE_EQ(fee::declaration_fee(60, 1000, fee::office_rates()), 150);

  // Esc leaves the rates as they were.
  device.type("9");
  device.key(K_ESC);
  EXPECT_FALSE(MENUSELECT(25));
  EXPECT_EQ(number_value("VAL_SEG"), 2.5);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST_F(SlipForms, TheCollectionAccountTypedGoesToTheOfficeRecord) {
  for (const char* name : {"BOL_AGENCI", "BOL_CONTA", "BOL_NOME", "BOL_CNPJ", "BOL_CARTEI"})
    put_value(name, Value(""));
  // Agency, account, company, CNPJ (the CPF is passed over with a CNPJ), portfolio; the
  // first answer to "Confirma os dados ?" is No: the form comes back as typed.
  for (const char* typed : {"0987", "123456", "CONTABIL NOVA", "11222333000181", "112"}) {
    device.type(typed);
    device.key(K_ENTER);
  }
  device.key('N');
  device.keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER, 'S'});
  EXPECT_FALSE(MENUSELECT(33, 1));
  CatalogueTable office(43);
  ASSERT_TRUE(office->go_top());
  const std::pair<const char*, const char*> stored[] = {
      {"BOL_BANCO", "341"},          {"BOL_AGENCI", "0987"},         {"BOL_CONTA", "123456"},
      {"BOL_NOME", "CONTABIL NOVA"}, {"BOL_CNPJ", "11222333000181"}, {"BOL_CPF", ""},
      {"BOL_CARTEI", "112"}};
  for (const auto& [field, value] : stored)
    EXPECT_EQ(TRIM(office->get(field).as_text()), value) << field;
}

}  // namespace
}  // namespace kv
