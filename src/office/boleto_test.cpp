// The bank slips over tables written with the table engine: the remittance file byte for
// byte for offices with a CNPJ and with a CPF (the second file of a day named with "B"),
// refusals that leave the list as it was, reference numbers never repeated, and the payer
// found in another registered folder.
#include "office/boleto.h"

#include "dbf/table.h"
#include "office/office_golden_test_support.h"
#include "office/office_test_support.h"
#include "rt/named.h"
#include "storage/catalogue.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::OfficeFixture;
namespace fs = std::filesystem;

constexpr const char* kAna = "52998224725";    // registered in the second folder
constexpr const char* kBruno = "11144477735";  // registered nowhere
constexpr const char* kCarla = "39053344705";  // registered in this folder

struct Slips : OfficeFixture {
  Slips() {
    scoped.clock().set(make_date(2025, 1, 31), 10 * 3600 * 1000);
    put_value("BOL_AGENCI", Value("0123"));
    put_value("BOL_CONTA", Value("456789"));
    put_value("BOL_NOME", Value(cp850("Escritório Contábil Modelo Ltda")));
    put_value("BOL_CARTEI", Value("109"));
    put_value("BOL_CNPJ", Value("12345678000195"));
    put_value("BOL_CPF", Value(""));
    {
      CatalogueTable list(50);
      EXPECT_TRUE(list.ok());
      EXPECT_TRUE(append_filled(*list, {{"DIRETOR", Value(text(other))}}));
    }
    dbf::RowWrite address;
    address.set("TIPOEND", Value("AVENIDA"))
        .set("ENDERECO", Value(cp850("São João do Açaí, esquina com a Rua Longa")))
        .set("NUMERO", Value("1234"))
        .set("BAIRRO", Value(cp850("Jardim Paulistano Norte")))
        .set("CEP", Value("01310-100"))
        .set("MUNICIPIO", Value(cp850("São José dos Campos")))
        .set("UF", Value("SP"))
        .set("EMAIL", Value("ana@exemplo.com.br"));
    register_taxpayer(other, kAna, cp850("ANA MARIA DE ÁVILA"), address);
    register_taxpayer(taxpayer, kCarla, "CARLA", dbf::RowWrite().set("EMAIL", Value("c@x.br")));
  }

  void add_slip(int document, long reference, const std::string& name, const std::string& cpf,
                double amount) {
    CatalogueTable list(67);
    ASSERT_TRUE(list.ok());
    dbf::RowWrite row;
    row.set("NRODOCUM", Value(document))
        .set("NOSSONRO", Value(static_cast<double>(reference)))
        .set("DATADOC", Value(make_date(2025, 2, 15)))
        .set("VALORDOC", Value(amount))
        .set("NOMESAC", Value(name))
        .set("CPFSAC", Value(cpf));
    ASSERT_TRUE(append_filled(*list, row));
  }
  int slips_left() {
    CatalogueTable list(67);
    int n = 0;
    for (bool more = list->go_top(); more && !list->eof(); more = list->skip()) ++n;
    return n;
  }
  bool generate() {
    device.key(K_ENTER);  // the box that reports the file or the refusal
    return GERA_BOLETO();
  }
};

TEST_F(Slips, RemittanceFilesOfOfficesWithCnpjAndWithCpf) {
  struct Case {
    const char* cnpj;
    const char* cpf;
    const char* file;
    const char* expected;
  };
  // The second run of the day finds C250131A.txt taken and writes the B file.
  const Case cases[] = {{"12345678000195", "", "C250131A.txt", "remessa_cnpj.txt"},
                        {"", "98765432100", "C250131B.txt", "remessa_cpf.txt"}};
  for (const Case& c : cases) {
    put_value("BOL_CNPJ", Value(c.cnpj));
    put_value("BOL_CPF", Value(c.cpf));
    // Written out of key order: the file follows NOSSONRO.
    add_slip(7, 20000002, "BRUNO SEM CADASTRO", kBruno, 1234567.89);
    add_slip(6, 20000001, cp850("ANA MARIA DE ÁVILA"), kAna, 150.75);
    ASSERT_TRUE(generate()) << last_box();
    EXPECT_EQ(last_box(), "Arquivo " + (program / c.file).string() + " gerado com sucesso.");
    const std::string bytes = testing::file_bytes(program / c.file);
    for (std::size_t at = 0; at < bytes.size(); at += 402)
      EXPECT_EQ(bytes.substr(at + 400, 2), "\r\n") << c.file << " record at " << at;
    testing::expect_expected_file(c.expected, bytes);
    EXPECT_EQ(slips_left(), 0) << c.file;
  }
}

TEST_F(Slips, RefusalsLeaveTheListAndWriteNoFile) {
  EXPECT_FALSE(generate());
  EXPECT_EQ(last_box(), "Não existe boleto cadastrado para ser gerado o arquivo.");

  add_slip(1, 30000001, "CARLA", kCarla, 10.00);
  add_slip(2, 30000002, "ANA", kAna, 100000000000.00);  // 14 digits of cents
  EXPECT_FALSE(generate());
  EXPECT_EQ(last_box("|"),
            "O valor do boleto de ANA|não cabe no arquivo do banco. Corrija o valor e gere outra "
            "vez.");
  EXPECT_EQ(slips_left(), 2);
  EXPECT_FALSE(fs::exists(program / "C250131A.txt"));

  // A link planted at the day's first name is taken as a name in use, never written through.
  fs::create_symlink(root / "elsewhere.txt", program / "C250131A.txt");
  CatalogueTable list(67);
  ASSERT_TRUE(list->go_bottom());
  ASSERT_TRUE(list->lock_row());
  ASSERT_TRUE(write_row(*list, dbf::RowWrite().set("VALORDOC", Value(5.0))));
  list->unlock();
  ASSERT_TRUE(generate()) << last_box();
  EXPECT_FALSE(fs::exists(root / "elsewhere.txt"));
  EXPECT_TRUE(fs::exists(program / "C250131B.txt"));
}

TEST_F(Slips, AnIncompleteCollectionAccountIsRefusedNamingWhatIsMissing) {
  add_slip(1, 30000001, "CARLA", kCarla, 10.00);
  struct Case {
    const char* field;
    const char* value;
    const char* missing;
  };
  // The account as a restart without it left it (blank), and parts cut short.
  const Case cases[] = {
      {"BOL_AGENCI", "", "a agência (4 dígitos)"},
      {"BOL_AGENCI", "12", "a agência (4 dígitos)"},
      {"BOL_CONTA", "", "a conta (5 dígitos e o dígito)"},
      {"BOL_CONTA", "4567 9", "a conta (5 dígitos e o dígito)"},
      {"BOL_NOME", "", "o nome da empresa"},
      {"BOL_CNPJ", "", "o CNPJ ou o CPF"},  // and no CPF either
      {"BOL_CNPJ", "1234567800019", "o CNPJ ou o CPF"},
      {"BOL_CARTEI", "", "a carteira (3 dígitos)"},
  };
  for (const Case& c : cases) {
    const std::string kept = text_value(c.field);
    put_value(c.field, Value(c.value));
    EXPECT_FALSE(generate()) << c.field;
    EXPECT_EQ(last_box("|"), std::string("A conta de cobrança não está completa. Falta:|- ") +
                                 c.missing +
                                 "|Preencha em Conta de cobrança (boletos) e gere o arquivo outra "
                                 "vez.")
        << c.field << "=" << c.value;
    EXPECT_EQ(slips_left(), 1);
    EXPECT_FALSE(fs::exists(program / "C250131A.txt"));
    put_value(c.field, Value(kept));
  }
  // Every part missing is named at once.
  for (const char* field : {"BOL_AGENCI", "BOL_CONTA", "BOL_NOME", "BOL_CNPJ", "BOL_CARTEI"})
    put_value(field, Value(""));
  EXPECT_FALSE(generate());
  EXPECT_EQ(last_box("|"),
            "A conta de cobrança não está completa. Falta:|- a agência (4 dígitos)|- a conta (5 "
            "dígitos e o dígito)|- o nome da empresa|- o CNPJ ou o CPF|- a carteira (3 dígitos)|"
            "Preencha em Conta de cobrança (boletos) e gere o arquivo outra vez.");
  // A CPF serves when there is no CNPJ.
  put_value("BOL_AGENCI", Value("0123"));
  put_value("BOL_CONTA", Value("456789"));
  put_value("BOL_NOME", Value("ESCRITORIO"));
  put_value("BOL_CARTEI", Value("109"));
  put_value("BOL_CPF", Value("98765432100"));
  EXPECT_TRUE(generate()) << last_box();
  EXPECT_TRUE(fs::exists(program / "C250131A.txt"));
}

TEST_F(Slips, ReferenceNumbersAreTakenUnderTheOfficeRecordAndNeverRepeated) {
  {
    CatalogueTable office(43);
    ASSERT_TRUE(office.ok());
    ASSERT_TRUE(office->go_top());
    ASSERT_TRUE(office->lock_row());
    ASSERT_TRUE(write_row(*office, dbf::RowWrite().set("BOL_NOSNRO", Value(100))));
    office->unlock();
  }
  add_slip(1, 100, "CARLA", kCarla, 10);
  add_slip(2, 101, "CARLA", kCarla, 10);
  CatalogueTable list(67);
  ASSERT_TRUE(list.ok());
  struct Case {
    long wanted, taken, next;
  };
  // The stored next number, moved past those already in the list; a lower number (issued
  // before, perhaps sent to the bank already) gives the stored next one; a higher one is
  // used and the next follows it.
  const Case cases[] = {{100, 102, 103}, {50, 103, 104}, {200, 200, 201}};
  for (const Case& c : cases) {
    EXPECT_EQ(take_reference_number(c.wanted), c.taken) << c.wanted;
    CatalogueTable office(43);
    ASSERT_TRUE(office->go_top());
    EXPECT_EQ(office->get("BOL_NOSNRO").as_number(), c.next) << c.wanted;
    EXPECT_EQ(number_value("BOL_NOSNRO"), c.next) << c.wanted;
  }
}

TEST_F(Slips, ThePayerIsFoundInThisOrAnotherRegisteredFolder) {
  ASSERT_TRUE(LOCALI_CPF(kAna, 1));
  EXPECT_EQ(text_value("NOMESAC"), PADR(cp850("ANA MARIA DE ÁVILA"), 30));
  ASSERT_TRUE(LOCALI_CPF(kAna, 2));
  EXPECT_EQ(TRIM(text_value("CEMAIL_ENV")), "ana@exemplo.com.br");
  ASSERT_TRUE(LOCALI_CPF(kCarla, 2));
  EXPECT_EQ(TRIM(text_value("CEMAIL_ENV")), "c@x.br");

  device.key(K_ENTER);
  EXPECT_FALSE(LOCALI_CPF(kBruno, 1));
  EXPECT_EQ(last_box("|"),
            "O contribuinte não foi localizado em nenhum das pastas |registradas. Confira o CPF "
            "ou as pastas digitadas.   ");
  device.key(K_ENTER);
  EXPECT_FALSE(LOCALI_CPF("12345678900", 1));  // fails the CPF rule
}

}  // namespace
}  // namespace kv
