// Tests of the identification-page rules: each rule's cases as a table (value, accepted
// or refused, the message, the values left behind), the bank and municipality look-ups
// over small code tables, and the messaging links that keep only digits, encode the note
// and accept only an https service address.
#include "fields/identification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/settings_test_support.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"

namespace kv {
namespace {

// Fixture for the rules below. A rule reads and writes the program's named values and may wait on
// a message box, so each test sets the values, queues the keys and then looks at the result, the
// box text and the values left behind.
class IdentificationRules : public test::SettingsTest {
 protected:
  // The years that the date and receipt rules put in their messages, as a number and as two-digit
  // text. With 2023 here the tests expect "ano da declaração 2023" and, for the receipt, "Último
  // recibo de 2024", one year on.
  IdentificationRules() {
    put_value(var::NANOANTER, Value(2023.0));
    put_value(var::CANOANTER, Value("23"));
  }
  // Runs a rule with a box closed by Enter when one is expected; the box text afterwards.
  template <class Rule>
  bool run(bool box_expected, Rule rule) {
    // The old box text has to go first: last_box() would otherwise still return the message of an
    // earlier case when this rule shows none. The key is queued before the call because the box is
    // answered inside the rule.
    clear_box();
    if (box_expected) device.keys({K_ENTER});
    return rule();
  }
};

TEST_F(IdentificationRules, EmailAddress) {
  struct Case {
    const char* address;
    bool accepted;
  };
  const Case cases[] = {
      {"", true},
      {"abc@xyz.co", true},
      {"  joana.silva@empresa.com.br ", true},
      {"ab@xyz.com", false},    // two characters before "@"
      {"abc@xy.com", false},    // two before the domain's first dot
      {"abc@xyz.c", false},     // one after it
      {"ab c@xyz.com", false},  // a blank inside
      {"abc@xyz", false},
      {"abcxyz.com", false},
      {"abc@xy;z.com", false},
      {"abc@xyz.c/m", false},
  };
  for (const Case& c : cases) {
    // A refusal is what shows the box here, so the Enter is queued exactly for the cases that
    // expect false.
    const bool result = run(!c.accepted, [&] { return CHECKEMAIL(c.address); });
    EXPECT_EQ(result, c.accepted) << c.address;
    EXPECT_EQ(last_box(), c.accepted ? "" : "Email invalido") << c.address;
  }
}

// A number of ten digits gets its two check digits appended, so 1234567890 becomes 123456789091.
// With twelve digits the last two must match: 91 passes and the swapped 19 is refused. Eight
// digits are too few. A refused number stays as it was typed.
TEST_F(IdentificationRules, ReceiptNumbersCarryTwoCheckDigits) {
  struct Case {
    const char* typed;
    bool accepted;
    const char* kept;
  };
  const Case cases[] = {
      {"", true, ""},
      {"1234567890  ", true, "123456789091"},  // completed with its check digits
      {"123456789091", true, "123456789091"},
      {"123456789019", false, "123456789019"},
      {"12345678", false, "12345678"},
  };
  for (const Case& c : cases) {
    // The rule receives the name of the value and not its text, since it writes the completed
    // number back under that name.
    put_value(var::RECIBOATU, Value(std::string(c.typed)));
    const bool result = run(!c.accepted, [&] { return VENROREC("M->RECIBOATU", 2); });
    EXPECT_EQ(result, c.accepted) << c.typed;
    EXPECT_EQ(last_box(), c.accepted ? "" : "Número do recibo inválido") << c.typed;
    EXPECT_EQ(ALLTRIM(text_value(var::RECIBOATU)), c.kept) << c.typed;
  }
}

// Answering "S" to the rectification moves RECIBOATU into NRORECIBO. An empty NRORECIBO is filled
// without asking, a filled one needs a yes, and with both empty there is nothing to rectify, so
// the answer is refused.
TEST_F(IdentificationRules, RectificationTakesThisYearsReceipt) {
  struct Case {
    const char* current;   // RECIBOATU before
    const char* previous;  // NRORECIBO before
    int keys;              // 0 no box; 1 a box closed with Enter (yes); 2 "no"
    bool accepted;
    const char* message;
    const char* previous_after;
  };
  const Case cases[] = {
      {"123456789091", "", 0, true, "", "123456789091"},
      {"123456789091", "999999999999", 1, true, "Uma nova retificadora?", "123456789091"},
      {"123456789091", "999999999999", 2, true, "Uma nova retificadora?", "999999999999"},
      {"", "", 1, false,
       "Para ser uma retificadora é necessário ter o campo\r\nÚltimo recibo de 2024 preenchido",
       ""},
  };
  for (const Case& c : cases) {
    put_value(var::RETIFICA, Value("S"));
    // Both receipts are padded to 12 characters, the length of a number with its check digits, so
    // an empty one is a field of blanks and not an empty string.
    put_value(var::RECIBOATU, Value(PADR(c.current, 12)));
    put_value("NRORECIBO", Value(PADR(c.previous, 12)));
    clear_box();
    // Enter takes the answer the box offers first, which is yes; "n" chooses no.
    if (c.keys == 1) device.keys({K_ENTER});
    if (c.keys == 2) device.keys({'n'});
    EXPECT_EQ(VE_RETIF("M->RETIFICA"), c.accepted) << c.current << "/" << c.previous;
    EXPECT_EQ(last_box(), c.message) << c.current << "/" << c.previous;
    EXPECT_EQ(ALLTRIM(text_value("NRORECIBO")), c.previous_after) << c.current << "/" << c.previous;
    // On a yes, or when no question was needed, the receipt is moved and not copied, so RECIBOATU
    // ends empty. The "no" case is left out because nothing is moved there.
    if (c.keys != 2 && c.accepted) {
      EXPECT_EQ(ALLTRIM(text_value(var::RECIBOATU)), "");
    }
  }
}

// Covers three rules that depend on the kind of account: the kind itself, the picture and length
// of the account number, and whether an agency is required.
TEST_F(IdentificationRules, AccountKindAndPicture) {
  struct Kind {
    int kind;
    double to_pay;  // IMPPGRE: positive to pay, negative refund
    bool accepted;
    const char* list;  // the box listing the kinds, "" when none
  };
  const char* with_pix =
      "1 - Conta corrente\r\n2 - Conta Poupança\r\n3 - Conta pagamento\r\n4 - PIX";
  const char* without_pix = "1 - Conta corrente\r\n2 - Conta Poupança\r\n3 - Conta pagamento";
  // Kind 4 (PIX) depends on the sign of IMPPGRE: at -100, a refund, it is accepted and listed; at
  // 100, tax to pay, it is refused and the list ends at kind 3. Kinds 0 and 5 are outside the list
  // either way.
  const Kind kinds[] = {
      {4, -100, true, ""},          {4, 100, false, without_pix}, {0, -100, false, with_pix},
      {5, 100, false, without_pix}, {2, 100, true, ""},
  };
  for (const Kind& k : kinds) {
    put_value(var::IMPPGRE, Value(k.to_pay));
    // The first character of the expected text serves as the flag: an empty string starts with its
    // terminating zero, which counts as false, so no Enter is queued.
    EXPECT_EQ(run(*k.list, [&] { return VE_TIPBAN(k.kind); }), k.accepted) << k.kind;
    EXPECT_EQ(last_box(), k.list) << k.kind << " " << k.to_pay;
  }

  struct Picture {
    const char* bank;
    const char* account;
    const char* picture;
    const char* account_after;
  };
  // For bank 104 an account that starts with 013 gets its own picture. With 14 digits it also
  // loses two of the zeros after the 013: 01300012345678 becomes 013012345678. The 13-digit form
  // is left as it is, and other accounts and banks keep their digits and differ in the picture
  // alone.
  const Picture pictures[] = {
      {"104", "01300012345678", "@r !!!--!!!!!!!!-!", "013012345678"},
      {"104", "0130012345678", "@r !!!--!!!!!!!!-!", "0130012345678"},
      {"104", "0009866543210", "@r !!!!!!!!!!!!-!", "0009866543210"},
      {"001", "0009866543210", "@r !!!!!!!!!!!!!-!!", "0009866543210"},
  };
  for (const Picture& p : pictures) {
    // The account is set again for each case because PICBANCO may rewrite it, so a shortened
    // number must not reach the next case.
    put_value("CONTACO", Value(PADR(p.account, 14)));
    EXPECT_EQ(PICBANCO(p.bank), p.picture) << p.bank << " " << p.account;
    EXPECT_EQ(ALLTRIM(text_value("CONTACO")), p.account_after) << p.account;
  }

  // The agency is required by the kind of account: blank is refused for kind 1, while kind 4 (PIX)
  // accepts it without a message.
  put_value("TIPOCONTA", Value(1.0));
  EXPECT_FALSE(run(true, [] { return VEJAAG("   "); }));
  EXPECT_EQ(last_box(), "Informe a Agência!");
  put_value("TIPOCONTA", Value(4.0));
  EXPECT_TRUE(run(false, [] { return VEJAAG(""); }));
}

TEST_F(IdentificationRules, RefundBankMustTakeDepositsOrTheListOpens) {
  // The three banks differ in the two flags the rule reads: 001 takes deposits and automatic
  // debit, 237 takes deposits but does not debit, and 999 does neither.
  test::code_table_rows(*this, "BANCOS", 55,
                        {{{"NUMBAN", Value("001")},
                          {"NOMEBAN", Value("BANCO DO BRASIL")},
                          {"DEBAUTO", Value("S")},
                          {"DEPOSITO", Value("S")}},
                         {{"NUMBAN", Value("237")},
                          {"NOMEBAN", Value("BRADESCO")},
                          {"DEBAUTO", Value("N")},
                          {"DEPOSITO", Value("S")}},
                         {{"NUMBAN", Value("999")},
                          {"NOMEBAN", Value("SEM DEPOSITO")},
                          {"DEBAUTO", Value("N")},
                          {"DEPOSITO", Value("N")}}});
  // Starts as a refund into a current account, with no tax to pay and no automatic debit, so the
  // deposit flag decides.
  put_value("TIPOCONTA", Value(1.0));
  put_value(var::I13_36, Value(0.0));
  put_value(var::DEBITAUT, Value("N"));

  EXPECT_TRUE(run(false, [] { return QUALBAN("237", 1); }));
  EXPECT_EQ(last_box(), "");
  EXPECT_EQ(areas.at(table::banks), nullptr);  // the code table does not stay open

  // A bank that takes no deposits: the notice, then the list of banks, whose pick is kept.
  put_value("BANCO", Value("   "));
  // The first Enter closes the notice and the second picks the row on which the list opens.
  device.keys({K_ENTER, K_ENTER});
  clear_box();
  // The result is true although 999 is refused: the pick from the list has already replaced it in
  // BANCO, so the cursor may leave the field.
  EXPECT_TRUE(QUALBAN("999", 1));
  EXPECT_EQ(last_box(),
            "Esse banco não está autorizado para depósito em conta\r\n"
            "A lista apresentada a seguir estão autorizados.\r\n"
            "Se outro banco desejado não estiver na lista faça a\r\n"
            "opção por PIX se a chave for o próprio CPF");
  EXPECT_EQ(text_value("BANCO"), "001");  // the first of the list

  // With tax to pay and automatic debit, only the banks that debit are accepted.
  put_value(var::I13_36, Value(50.0));
  put_value(var::DEBITAUT, Value("S"));
  // Enter closes the notice and Esc leaves the list without a pick. The rule still returns true,
  // so leaving the list does not hold the cursor in the field.
  device.keys({K_ENTER, K_ESC});
  clear_box();
  EXPECT_TRUE(QUALBAN("237", 1));
  // Position 0 means that the message begins with this sentence; the lines after it are not
  // compared.
  EXPECT_EQ(last_box().find("Esse banco não está autorizado para débito automático!"), 0u);
  EXPECT_TRUE(run(false, [] { return QUALBAN("001", 1); }));

  // A blank number gets a message of its own and is refused at once, without the list of banks.
  put_value("TIPOCONTA", Value(2.0));
  EXPECT_FALSE(run(true, [] { return QUALBAN("   ", 1); }));
  EXPECT_EQ(last_box(), "Informe o número do banco");
}

// The institution of an asset in the office's list of banks and brokers: its CNPJ keeps or
// corrects the name, a name without CNPJ finds the CNPJ, the trading code stays with it.
TEST_F(IdentificationRules, InstitutionsOfTheAssetsInTheOfficesList) {
  const std::string bank = "60746948000112";
  ASSERT_TRUE(ABERTURA(table::banks_and_brokers));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("NOME", Value("BANCO BOM")));
  ASSERT_TRUE(areas.current()->put("CNPJ", Value(bank)));
  areas.current()->unlock();
  // The table is closed again after the row is stored, so that QUALBAN opens it by itself, as it
  // does in use.
  areas.close(table::banks_and_brokers);
  // Gives the stored rows as "name|CNPJ|trading code|exchange mark". They are sorted, so the
  // comparisons do not depend on the order in which the rows were added, and the table is closed
  // again before the next rule runs.
  auto list = [this] {
    std::vector<std::string> rows;
    EXPECT_TRUE(ABERTURA(table::banks_and_brokers));
    dbf::Table& t = *areas.current();
    for (t.go_top(); !t.eof(); t.skip())
      rows.push_back(ALLTRIM(t.get("NOME").as_text()) + "|" + ALLTRIM(t.get("CNPJ").as_text()) +
                     "|" + ALLTRIM(t.get("CONTABAN").as_text()) + "|" +
                     ALLTRIM(t.get("DVBAN").as_text()));
    areas.close(table::banks_and_brokers);
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  struct Case {
    const char* cnpj;
    const char* typed_name;
    int answer;  // key that closes the box; 0: no box
    bool accepted;
    const char* message;
    const char* name_after;
  };
  // The cases share one list and their order matters. The CNPJ 11222333000181 first comes without
  // a name, which gives just the notice, and then with a name, which adds it. Names are compared
  // without regard to case, so "banco bom" raises no question and stays as typed.
  const Case cases[] = {
      {"", "", 0, true, "", ""},
      {"60746948000113", "", K_ENTER, false, "", ""},  // the CNPJ check's own refusal
      {"60746948000112", "", 0, true, "", "BANCO BOM"},
      {"60746948000112", "banco bom", 0, true, "", "banco bom"},
      {"60746948000112", "BANCO OUTRO", 'N', true,
       "O nome cadastrado está diferente do digitado!\r\nDigitado:  BANCO OUTRO\r\n"
       "Cadastrado:BANCO BOM\r\nSIM = Substitui o cadastrado.\r\nNÃO = Corrige o digitado. ",
       "BANCO BOM"},
      {"11222333000181", "", K_ENTER, true,
       "Entidade ainda não cadastrada na sua lista!\r\nPara cadastrá-la preencha o nome", ""},
      {"11222333000181", "Corretora Nova", 0, true, "", "Corretora Nova"},
  };
  for (const Case& c : cases) {
    put_value("REG_AVI", Value(c.typed_name));
    clear_box();
    if (c.answer) device.keys({c.answer});
    EXPECT_EQ(QUALBAN(c.cnpj, 3), c.accepted) << c.cnpj << " " << c.typed_name;
    // An empty message means that the text is not compared here: the CNPJ ending in 13 is refused
    // with a box that belongs to the CNPJ check.
    if (*c.message) {
      EXPECT_EQ(last_box(), c.message) << c.cnpj << " " << c.typed_name;
    }
    if (c.accepted) {
      EXPECT_EQ(ALLTRIM(text_value("REG_AVI")), c.name_after) << c.cnpj;
    }
  }
  // The name is stored in capitals although REG_AVI keeps "Corretora Nova" as typed. Neither the
  // empty nor the refused CNPJ left a row, and answering "N" did not change the stored name.
  EXPECT_EQ(list(), (std::vector<std::string>{"BANCO BOM|" + bank + "||",
                                              "CORRETORA NOVA|11222333000181||"}));

  // A different name confirmed with Yes replaces the stored one.
  put_value("REG_AVI", Value("Banco Melhor"));
  device.keys({'S'});
  EXPECT_TRUE(QUALBAN(bank, 3));
  EXPECT_EQ(list()[0], "BANCO MELHOR|" + bank + "||");

  // The name without a CNPJ finds the CNPJ; with a CNPJ typed the name is left alone.
  put_value("CPF_CNPJ", Value(""));
  // The beginning of the name in any case is enough: "corretora" finds CORRETORA NOVA and takes
  // its CNPJ.
  EXPECT_TRUE(QUALBAN("corretora", 4));
  EXPECT_EQ(ALLTRIM(text_value("CPF_CNPJ")), "11222333000181");
  put_value("CPF_CNPJ", Value(bank));
  EXPECT_TRUE(QUALBAN("corretora", 4));
  EXPECT_EQ(ALLTRIM(text_value("CPF_CNPJ")), bank);

  // The trading code and the exchange mark are kept on the institution's row.
  put_value("BOLSA", Value("S"));
  EXPECT_TRUE(QUALBAN("BBOM3", 5));
  EXPECT_EQ(list()[0], "BANCO MELHOR|" + bank + "|BBOM3|S");
}

// The enabling conditions of the identification page: which fields open for a final estate,
// a departure, a nature of occupation without an occupation and the registered professions.
TEST_F(IdentificationRules, FieldsOpenByTheDeclarationAndTheOccupation) {
  struct Espo {
    const char* final_decl;
    const char* departure;
    bool kind1, kind2;
  };
  // A final estate closes both kinds, while a departure closes kind 2 and leaves kind 1 open.
  for (const Espo& e :
       {Espo{"N", "N", true, true}, Espo{"S", "N", false, false}, Espo{"N", "S", true, false}}) {
    put_value(var::DECFINAL, Value(e.final_decl));
    put_value(var::DECSAIDA, Value(e.departure));
    EXPECT_EQ(VE_ESPO(1), e.kind1) << e.final_decl << e.departure;
    EXPECT_EQ(VE_ESPO(2), e.kind2) << e.final_decl << e.departure;
  }
  // VE_OCUP answers false while this is "S", so it must be "N" for the nature of the occupation to
  // decide.
  put_value(var::DECFINAL, Value("N"));
  // The occupation opens for any nature but 81, which also clears it.
  put_value(var::CDPRO, Value("225"));
  put_value(var::OCUPACAO, Value("MEDICO"));
  EXPECT_TRUE(VE_OCUP("11"));
  EXPECT_EQ(text_value(var::CDPRO), "225");
  // This condition changes values as well as answering: asking it with 81 empties both the code
  // and the description, so it must not be called just to look.
  EXPECT_FALSE(VE_OCUP("81"));
  EXPECT_EQ(ALLTRIM(text_value(var::CDPRO)), "");
  EXPECT_EQ(ALLTRIM(text_value(var::OCUPACAO)), "");
  put_value(var::DECFINAL, Value("S"));
  EXPECT_FALSE(VE_OCUP("11"));  // a final estate declaration has no occupation
  put_value(var::DECFINAL, Value("N"));
  // Descriptions are typed only while no code was given; the register for six professions.
  struct Ocup1 {
    const char* value;
    int kind;
    const char* nature;
    bool open;
  };
  // Kind 0 gets the nature's code and kinds 1 and 2 the occupation's. Kind 1 also reads CODAT: an
  // empty occupation code opens the description for nature 11 but not for 81, which has no
  // occupation. For kind 2, 225 and 254 are among the registered professions and 227 is not.
  for (const Ocup1& o :
       {Ocup1{"", 0, "11", true}, Ocup1{"11", 0, "11", false}, Ocup1{"", 1, "11", true},
        Ocup1{"", 1, "81", false}, Ocup1{"225", 2, "11", true}, Ocup1{"254", 2, "11", true},
        Ocup1{"227", 2, "11", false}}) {
    put_value(var::CODAT, Value(o.nature));
    EXPECT_EQ(VE_OCUP1(o.value, o.kind), o.open) << o.value << " " << o.kind << " " << o.nature;
  }
  put_value(var::RETIFICA, Value("S"));
  EXPECT_TRUE(SE_RETIFI());
  put_value(var::RETIFICA, Value("N"));
  EXPECT_FALSE(SE_RETIFI());
}

TEST_F(IdentificationRules, MunicipalityOfTheState) {
  // Two towns begin with CAMPINAS, one in each state, so a match by name alone would not be enough
  // to tell them apart.
  test::code_table_rows(
      *this, "TABMUNI", 64,
      {{{"NOMEMUNI", Value("CAMPINAS")}, {"UNIFED", Value("SP")}, {"NROMUNI", Value("6291")}},
       {{"NOMEMUNI", Value("SAO PAULO")}, {"UNIFED", Value("SP")}, {"NROMUNI", Value("7107")}},
       {{"NOMEMUNI", Value("CAMPINAS DO SUL")},
        {"UNIFED", Value("RS")},
        {"NROMUNI", Value("8561")}},
       {{"NOMEMUNI", Value("VACARIA")}, {"UNIFED", Value("RS")}, {"NROMUNI", Value("8907")}}});
  struct Case {
    const char* typed;
    const char* uf;
    const char* town;
    const char* code;
  };
  // The typed text may be the beginning of the name and in any case. "CAMP" with RS has to pass
  // over CAMPINAS, which comes first but belongs to SP. The state is accepted in small letters
  // too.
  const Case cases[] = {
      {"campinas", "SP", "CAMPINAS", "6291"},
      {"CAMP", "RS", "CAMPINAS DO SUL", "8561"},  // the first of the state that starts so
      {"Sao Paulo", "sp", "SAO PAULO", "7107"},
  };
  for (const Case& c : cases) {
    put_value(var::MUNICIPIO, Value(c.typed));
    put_value(var::CODMUNI, Value("    "));
    // Filled beforehand so that its clearing can be seen: a town found with kind 1 empties the
    // country code.
    put_value("CODPAIS", Value("105"));
    EXPECT_TRUE(VEESTADO(c.uf, "M->MUNICIPIO", 1)) << c.typed;
    EXPECT_EQ(ALLTRIM(text_value(var::MUNICIPIO)), c.town) << c.typed;
    EXPECT_EQ(text_value(var::CODMUNI), c.code) << c.typed;
    EXPECT_EQ(ALLTRIM(text_value("CODPAIS")), "") << c.typed;
  }
  put_value(var::MUNICIPIO, Value("XIQUE"));
  EXPECT_FALSE(VEESTADO("SP", "M->MUNICIPIO", 6));  // kind 6 refuses a town not found

  // A town not found opens the list of every town; one of another state is refused.
  put_value(var::MUNICIPIO, Value("XIQUE"));
  put_value(var::CODMUNI, Value("    "));
  // Three steps down from the first of the four rows reach VACARIA, which is in RS. The first
  // Enter picks it and the second closes the message that refuses it.
  device.keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER, K_ENTER});  // the last town (RS), the box
  clear_box();
  EXPECT_FALSE(VEESTADO("SP", "M->MUNICIPIO", 1));
  EXPECT_EQ(last_box(), "Escolha um município da UF SP.");
  // The code is still blank, so a town of another state is refused before its number is kept.
  EXPECT_EQ(text_value(var::CODMUNI), "    ");
  // Home puts the cursor on the first row wherever the list opens, so the pick is CAMPINAS of SP.
  device.keys({K_HOME, K_ENTER});  // the first town of the list, of the state
  EXPECT_TRUE(VEESTADO("SP", "M->MUNICIPIO", 1));
  EXPECT_EQ(ALLTRIM(text_value(var::MUNICIPIO)), "CAMPINAS");
  EXPECT_EQ(text_value(var::CODMUNI), "6291");
  // No key is left over, which shows that the lists and the box opened just as often as the script
  // expected.
  EXPECT_TRUE(device.script_done());
  // EX (abroad) counts as a state and small letters are accepted. Blanks, a single letter and an
  // unknown pair are refused.
  for (const char* uf : {"EX", "to", "SP"}) {
    EXPECT_TRUE(run(false, [&] { return VESIGLA(uf); })) << uf;
    EXPECT_EQ(last_box(), "") << uf;
  }
  for (const char* uf : {"XX", "  ", "S"}) {
    EXPECT_FALSE(run(true, [&] { return VESIGLA(uf); })) << uf;
    EXPECT_EQ(last_box(), "UF inválida: informe a sigla do estado ou EX (exterior)") << uf;
  }
}

TEST_F(IdentificationRules, MessagingLinksKeepOnlyDigitsAndEncodeTheNote) {
  struct Case {
    const char* base;
    const char* area;
    const char* phone;
    const char* chat;
  };
  // The number is 55, the country code of Brazil, then the area and the phone with anything but
  // digits dropped: "(11)" and "9 8765 4321;rm -rf" give 5511987654321. A slash at the end of the
  // base is not doubled. A base with another scheme or with a query gives an empty link.
  const Case cases[] = {
      {"https://wa.me", "11", "98765-4321", "https://wa.me/5511987654321"},
      {"https://wa.me/", "(11)", "9 8765 4321;rm -rf", "https://wa.me/5511987654321"},
      {"http://wa.me", "11", "987654321", ""},       // only https
      {"https://wa.me?x=1", "11", "987654321", ""},  // no query of its own
      {"javascript:alert(1)", "11", "987654321", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chat_link(c.base, c.area, c.phone), c.chat) << c.base << " " << c.phone;
  // The note arrives in code page 850 and is turned into UTF-8 before it is encoded, so "á"
  // becomes %C3%A1. The "&", "?" and "=" of the note are encoded as well; left plain, "&" would
  // end the text parameter and cut the note short.
  EXPECT_EQ(send_link("https://api.example.com", "21", "9999-0000", cp850("Olá & até já?text=x")),
            "https://api.example.com/"
            "send?phone=552199990000&text=Ol%C3%A1%20%26%20at%C3%A9%20j%C3%A1%3Ftext%3Dx");
  EXPECT_EQ(send_link("ftp://x.com", "21", "1", "a"), "");
}

TEST_F(IdentificationRules, PhoneLinkNeedsTheAreaCodeAndAnHttpsAddress) {
  // The area code of TELCELU is read from DDDFAX. A blank one gives the message, yet the rule
  // returns true, unlike the failures of the address and of the browser below.
  put_value("TELCELU", Value("987654321"));
  put_value("DDDFAX", Value("  "));
  EXPECT_TRUE(run(true, [] { return ACESSOSITE("M->TELCELU"); }));
  EXPECT_EQ(last_box(), "Preencha o número do DDD");
  put_value("DDDFAX", Value("11"));
  put_value("ENDWHATS", Value("http://wa.me"));
  EXPECT_FALSE(run(true, [] { return ACESSOSITE("M->TELCELU"); }));
  EXPECT_EQ(last_box(), "O endereço do serviço de mensagens deve começar com https://");
  put_value("ENDWHATS", Value("https://wa.me"));
  put_value(var::NAVEGADOR, Value("true"));  // a program that takes the link and ends
  EXPECT_TRUE(run(false, [] { return ACESSOSITE("M->TELCELU"); }));
  EXPECT_EQ(last_box(), "");
  // A browser that cannot be started gives false and a message with its name. The setting stays in
  // force for the last check, where a blank phone returns true without a message because no link
  // is opened.
  put_value(var::NAVEGADOR, Value("navegador-que-nao-existe"));
  EXPECT_FALSE(run(true, [] { return ACESSOSITE("M->TELCELU"); }));
  EXPECT_EQ(last_box(), "Não foi possível abrir o navegador: navegador-que-nao-existe");
  put_value("TELCELU", Value("         "));
  EXPECT_TRUE(run(false, [] { return ACESSOSITE("M->TELCELU"); }));  // no phone: nothing
}

TEST_F(IdentificationRules, YesNoAnswersAndTheirSideEffects) {
  struct Case {
    const char* answer;
    int which;
    bool accepted;
    const char* message;
    const char* brazil;  // EBRASIL afterwards
    const char* abroad;  // EXTERIOR afterwards
  };
  // EBRASIL and EXTERIOR are kept opposite: the answer goes to the one chosen by which, 1 for
  // Brazil and 2 for abroad, and its contrary to the other. Nothing is reset between cases, so the
  // refused "X" must leave the S and N of the case before it.
  const Case cases[] = {
      {"S", 1, true, "", "S", "N"},
      {"S", 2, true, "", "N", "S"},
      {"n", 2, true, "", "S", "N"},
      {"X", 1, false, "Informe com 'S'(Sim) ou 'N'(Não) Se Brasil ou Exterior", "S", "N"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(*c.message, [&] { return CECK_EXTERIOR(c.answer, c.which); }), c.accepted)
        << c.answer;
    EXPECT_EQ(last_box(), c.message) << c.answer;
    EXPECT_EQ(text_value(var::EBRASIL), c.brazil) << c.answer << c.which;
    EXPECT_EQ(text_value(var::EXTERIOR), c.abroad) << c.answer << c.which;
  }
  put_value(var::TEMRURAL, Value("x"));
  EXPECT_FALSE(run(true, [] { return VE_LETRSN("M->TEMRURAL"); }));
  EXPECT_EQ(last_box(), "Digite S de sim ou N de não");

  // A departure and a final estate exclude each other, so "S" here sets DECFINAL to "N". It also
  // brings the number of instalments down to 1.
  EXPECT_TRUE(run(false, [] { return VESESAIDA("S"); }));
  EXPECT_EQ(text_value(var::DECFINAL), "N");
  EXPECT_EQ(number_value(var::QTD_QUOTA), 1);
  EXPECT_FALSE(run(true, [] { return VEMORTE("?"); }));
  EXPECT_EQ(last_box(), "Informe com 'S'(Sim) ou 'N'(Não) se Morte de Ambos");
  // Eleven blanks are an empty CPF. The answer "S" needs the spouse's CPF from the identification
  // page and is refused without it.
  put_value(var::CPFCONJU, Value(std::string(11, ' ')));
  EXPECT_FALSE(run(true, [] { return VECONJ("S"); }));
  EXPECT_EQ(last_box(), "Não foi encontrado o CPF do(a) Meeiro(a) na tela de identificação!(F6)");
}

TEST_F(IdentificationRules, EstateAnswersAndWhatTheyClear) {
  struct Case {
    int which;
    const char* answer;
    bool accepted;
    const char* message;
    const char* field;  // a value afterwards
    const char* value;
  };
  // The which numbers select separate questions, each with its own effects. Case 5 shows a
  // reminder and still accepts, so a box does not always mean a refusal; case 6 is the reverse,
  // refused with no box.
  const Case cases[] = {
      {1, "X", false, "Informe com 'S'(Sim) ou 'N'(Não) se é uma declaração final.", "DECFINAL",
       "S"},
      {1, "S", true, "", "DECJUDI", "S"},
      {2, "S", true, "", "USAPADRAO", "N"},
      {3, "N", true, "", "INDPES", ""},
      {5, "S", true,
       "Retire o(s) nome(s) do(s) herdeiro(s) no bem\r\nque ainda está para inventariar", "INDSFIM",
       "S"},
      {6, "?", false, "", "INDPES", "S"},  // refused without a message; nothing changes
  };
  for (const Case& c : cases) {
    // Set again before each case so that no effect carries over. The starting values differ from
    // those expected where a change is due: DECJUDI goes from blank to "S", USAPADRAO from "S" to
    // "N", INDPES from "S" to blank and QTD_QUOTA from 3 to 1.
    put_value(var::DECFINAL, Value("S"));
    put_value(var::DECJUDI, Value(" "));
    put_value(var::USAPADRAO, Value("S"));
    put_value(var::INDPES, Value("S"));
    put_value(var::QTD_QUOTA, Value(3.0));
    put_value("EMAIL", Value("joana@empresa.com"));
    clear_box();
    if (*c.message) device.keys({K_ENTER});
    EXPECT_EQ(VESEFINAL(c.answer, c.which), c.accepted) << c.which << c.answer;
    EXPECT_EQ(last_box(), c.message) << c.which << c.answer;
    EXPECT_EQ(ALLTRIM(text_value(c.field)), c.value) << c.which << c.answer;
    if (c.which == 2) {
      EXPECT_EQ(ALLTRIM(text_value("EMAIL")), "");  // a judicial sharing has no e-mail
      EXPECT_EQ(number_value(var::QTD_QUOTA), 1);
    }
  }
}

TEST_F(IdentificationRules, RuralActivityCannotLeaveWhileItHasValues) {
  struct Case {
    int which;
    const char* answer;
    const char* field;  // a value of the activity set to 10 before the answer
    bool accepted;
    const char* message;
  };
  const char* brazil_left =
      "Existem lançamentos na Atividade que devem ser retirados\r\nantes da retirada da Atividade "
      "Rural!";
  // Leaving the activity (which 1) is refused by values of either side, Brazil (TRIB_BR) or abroad
  // (DIVPG_EX). Leaving the activity abroad (which 2) is refused by a value from abroad, such as
  // PREJU_EX, and not by TRIB_BR. The answer "S" is accepted.
  const Case cases[] = {
      {1, "N", "TRIB_BR", false, brazil_left},
      {1, "N", "DIVPG_EX", false, brazil_left},
      {2, "N", "PREJU_EX", false,
       "Existem lançamentos na Atividade que devem ser retirados\r\nantes da retirada da Atividade "
       "Rural no exterior!"},
      {2, "N", "TRIB_BR", true, ""},
      {1, "N", "", true, ""},
      {1, "S", "", true, ""},
  };
  for (const Case& c : cases) {
    // The three values are zeroed first, so that the one set by the case is what decides.
    for (const char* f : {"TRIB_BR", "DIVPG_EX", "PREJU_EX"}) put_value(f, Value(0.0));
    if (*c.field) put_value(c.field, Value(10.0));
    put_value(var::TEMRURAL, Value(c.answer));
    put_value(var::ATV_BRASIL, Value("S"));
    EXPECT_EQ(run(*c.message, [&] { return VEJARUR("M->TEMRURAL", c.which); }), c.accepted)
        << c.which << c.field;
    EXPECT_EQ(last_box(), c.message) << c.which << c.field;
  }
  // The last case answered "S", which leaves the mark of the activity in Brazil alone.
  EXPECT_EQ(text_value(var::ATV_BRASIL), "S");
  put_value(var::TEMRURAL, Value("N"));
  EXPECT_TRUE(VEJARUR("M->TEMRURAL", 1));
  EXPECT_EQ(text_value(var::ATV_BRASIL), " ");  // leaving the activity clears it
}

TEST_F(IdentificationRules, EstateAndDepartureDates) {
  struct Case {
    int which;
    const char* decision;
    const char* sharing;
    const char* deed;
    bool accepted;
    const char* message;
  };
  // The decision has two conditions: it must be later than the sharing and fall in 2023. May 10
  // against June 1 fails the first; May 2022 comes after its sharing but fails the second; July
  // 10, 2023 meets both. An empty decision is accepted. The deed (which 2) is checked for the
  // year.
  const Case cases[] = {
      {1, "20230510", "20230601", "", false,
       "A data da decisão em julgado deve\r\nser superior a data da partilha."},
      {1, "20220510", "20220101", "", false,
       "A data da decisão em julgado deve\r\nser no ano da declaração 2023"},
      {1, "20230710", "20230601", "", true, ""},
      {1, "", "20230601", "", true, ""},
      {2, "", "", "20240110", false,
       "A data da lavratura da partilha deve\r\nser no ano da declaração 2023"},
      {2, "", "", "20231110", true, ""},
  };
  for (const Case& c : cases) {
    put_value(var::DATADECIS, Value(STOD(c.decision)));
    put_value(var::DATAPARTI, Value(STOD(c.sharing)));
    put_value(var::DATALAVRA, Value(STOD(c.deed)));
    EXPECT_EQ(run(*c.message, [&] { return VAL_DATDEC(c.which); }), c.accepted)
        << c.decision << c.deed;
    EXPECT_EQ(last_box(), c.message) << c.decision << c.deed;
  }
  // With a departure on March 1, a residence date of April 1 is refused and February 1 is
  // accepted. Kind 1 checks the departure date itself, whose year must be 2023, so the first day
  // of 2024 is refused.
  put_value(var::DATASAIDA, Value(STOD("20230301")));
  EXPECT_FALSE(run(true, [] { return ANO_CERTO(STOD("20230401"), 2); }));
  EXPECT_EQ(last_box(), "A data de residente deve ser anterior a de saída");
  EXPECT_FALSE(run(true, [] { return ANO_CERTO(STOD("20240101"), 1); }));
  EXPECT_EQ(last_box(), "O programa destina-se apenas a saída Definitiva ocorrida em 2023");
  EXPECT_TRUE(run(false, [] { return ANO_CERTO(STOD("20230201"), 2); }));
}

TEST_F(IdentificationRules, NatureOfTheOccupationByCodeOrDescription) {
  test::code_table_rows(*this, "CODNATUR", 59,
                        {{{"CODAT", Value("11")}, {"DESCRAT", Value("EMPREGADO DE EMPRESA")}},
                         {{"CODAT", Value("81")}, {"DESCRAT", Value("APOSENTADO")}}});
  struct Case {
    const char* field;
    const char* code;
    const char* text;
    const char* message;
    const char* code_after;
    const char* text_after;
  };
  // Either field fills the other: code 11 brings its description, and the description typed in
  // small letters brings the code. Code 81 is accepted with a notice that it has no main
  // occupation.
  const Case cases[] = {
      {"M->CODAT", "11", "", "", "11", "EMPREGADO DE EMPRESA"},
      {"M->DESCRAT", "  ", "empregado de empresa", "", "11", "EMPREGADO DE EMPRESA"},
      {"M->CODAT", "81", "", "O código 81 não tem a ocupação principal", "81", "APOSENTADO"},
      {"M->CODAT", "  ", "", "", "", ""},  // an empty code is accepted as it is
  };
  for (const Case& c : cases) {
    put_value(var::CODAT, Value(c.code));
    put_value(var::DESCRAT, Value(c.text));
    put_value(var::CDPRO, Value("225"));
    EXPECT_TRUE(run(*c.message, [&] { return NAT_OCU(c.field); })) << c.field << c.code;
    EXPECT_EQ(last_box(), c.message) << c.code;
    EXPECT_EQ(ALLTRIM(text_value(var::CODAT)), c.code_after) << c.field << c.code;
    EXPECT_EQ(ALLTRIM(text_value(var::DESCRAT)), c.text_after) << c.field << c.code;
    // The case with a message is the one of code 81, and there the occupation code must be
    // emptied. In the others 225 has to survive.
    EXPECT_EQ(ALLTRIM(text_value(var::CDPRO)), *c.message ? "" : "225") << c.code;
  }
}

TEST_F(IdentificationRules, SpouseValuesComeFromTheFolderWhereTheSpouseIs) {
  // The spouse's declaration is in a second folder of the list.
  const std::filesystem::path other = root / "pasta2";
  std::filesystem::create_directories(other);
  dbf::Error error;
  // The register of the second folder is built by hand with the field layout of table 9, since the
  // program's own tables are in the first folder.
  const std::string reg = (other / "IMP0924.DBF").string();
  ASSERT_TRUE(dbf::Table::create(reg, table_structure(9)->fields, error)) << error.message;
  {
    // Opened for exclusive use inside this block, so the pointer closes the file at its end. Left
    // open, it would keep the rule from reading the spouse's register.
    std::unique_ptr<dbf::Table> t = dbf::Table::open(reg, dbf::Mode::exclusive, error);
    ASSERT_TRUE(t && t->append_blank());
    for (auto [field, v] : {std::pair{"CPF", Value("52998224725")},
                            std::pair{"USAPADRAO", Value("N")}, std::pair{"I13_20", Value(1000.0)},
                            std::pair{"I13_44", Value(200.0)}, std::pair{"I13_45", Value(50.0)},
                            std::pair{"I13_35", Value(250.0)}, std::pair{"SALDO", Value(10.0)}})
      ASSERT_TRUE(t->put(field, v)) << field;
    t->unlock();
  }
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders));
  // The taxpayer's own folder comes first in the list and does not hold the spouse, so the search
  // has to go on to the second one.
  for (const std::filesystem::path& folder : {taxpayer, other}) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("DIRETOR", Value(folder.string() + "/")));
    areas.current()->unlock();
  }
  put_value(var::CPFCONJU, Value("52998224725"));
  // An empty DIRCONJU makes the search start in the current folder. After a successful fetch it
  // holds the folder where the spouse was found, with its final slash, as checked below.
  put_value("DIRCONJU", Value(""));
  put_value(var::I9_4, Value("S"));
  put_value(var::I9_5, Value("N"));
  EXPECT_TRUE(run(false, [] { return BUSCA_CONJU("S", 0); }));
  EXPECT_EQ(number_value(var::I9_2), 1000.0);  // 1000 + 200 + 50 + 0 - 250
  EXPECT_EQ(number_value(var::I13_1C), 1000.0);
  EXPECT_EQ(text_value("I9_6"), "S");
  EXPECT_EQ(text_value("DIRCONJU"), other.string() + "/");

  // A spouse found in no folder: the message, and the answer stays as typed.
  put_value(var::CPFCONJU, Value("11144477735"));
  // Emptied again because the fetch above filled it with the second folder. This CPF is in none of
  // the registers, so the whole list is searched before the message.
  put_value("DIRCONJU", Value(""));
  EXPECT_FALSE(run(true, [] { return BUSCA_CONJU("S", 0); }));
  EXPECT_EQ(last_box(), "ATENÇÃO!CPF do conjuge não foi localizado nenhuma pasta.");
  EXPECT_EQ(text_value(var::I9_4), "S");

  // I9_5 is still "N" from above, so with I9_4 also "N" nothing asks for the spouse's values.
  // INFO_CONJU then returns false and sets them to zero.
  put_value(var::I9_4, Value("N"));  // neither fetched nor typed: the values are cleared
  EXPECT_FALSE(INFO_CONJU(0));
  EXPECT_EQ(number_value(var::I9_2), 0);
}

}  // namespace
}  // namespace kv
