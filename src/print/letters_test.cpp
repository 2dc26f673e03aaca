// Form letters: the format header as bytes, the 43 merge fields of a taxpayer of a real
// folder, the one-pass merge, the letter's paging in the print device, and the safe forms
// of letter names, saving and the print file that holds merged credentials.
#include "print/letters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dbf/table.h"
#include "print/device.h"
#include "print/pdf.h"
#include "print/print.h"
#include "print/print_test_support.h"
#include "print/printout_test_support.h"
#include "print/report.h"
#include "print/sheet.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/secretstore.h"
#include "term/keys.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(LetterHeader, IsWrittenOnlyWhenAFormatValueDiffersAndReadsBackByteForByte) {
  struct Case {
    LetterFormat format;
    std::string bytes;
  };
  const Case cases[] = {
      {{}, "Texto"},  // the defaults: no header
      {{.left = 5, .right = 3, .width = 72},
       "\xB2\xB3"
       "  5  3 7266 0 0"
       "\xB3\xB2Texto"},
      {kNewLetterFormat,
       "\xB2\xB3"
       "  0  0 8066 0 0"
       "\xB3\xB2Texto"},
      {{.left = 120, .right = 10, .width = 6, .page = 70, .top = 12, .bottom = 9},
       "\xB2\xB3"
       "120 10  67012 9"
       "\xB3\xB2Texto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FORMATA({c.format, "Texto"}), c.bytes);
    const Letter back = MEMORDOC(c.bytes);
    EXPECT_EQ(back.format, c.format);
    EXPECT_EQ(back.text, "Texto");
  }
  // A damaged header is not taken for one: the bytes are the text, with the defaults.
  for (const std::string& damaged :
       {std::string("\xB2\xB3  5  3 72"), std::string("\xB2\xB3  x  3 7266 0 0\xB3\xB2T"),
        std::string("\xB2\xB3  5  3 7266 0 0\xB3\xB3T")}) {
    const Letter read = MEMORDOC(damaged);
    EXPECT_EQ(read.format, LetterFormat{});
    if (damaged.find('x') == std::string::npos) {
      EXPECT_EQ(read.text, damaged);
    }
  }
  // Values no page can hold (page shorter than its margins) fall back to the defaults.
  EXPECT_EQ(MEMORDOC("\xB2\xB3  0  0 8010 6 6\xB3\xB2T").format, LetterFormat{});
}

class Letters : public test::PrintoutTest {
 protected:
  Letters() {
    put_value("VAL_SEG", Value(1.0));    // a minute
    put_value("VAL_BYTE", Value(0.5));   // a thousand bytes
    put_value("VAL_MIN", Value(100.0));  // the least fee
  }

  // The taxpayer of every merge field, his portal credentials kept as the program keeps
  // them (protected).
  void taxpayer(double seconds, double tax, std::string name = "MARIA DAS GRACAS") {
    auto password = store_secret(15, "Portal#2024");
    auto code = store_secret(12, "ABC123DEF456");
    ASSERT_TRUE(password && code);
    ASSERT_NE(password.value(), "Portal#2024");
    add_row(9, {{"CPF", Value(kCpf)},
                {"NOMECONTR", Value(name)},
                {"TIPOEND", Value("RUA")},
                {"ENDERECO", Value("DAS FLORES")},
                {"NUMERO", Value("120")},
                {"COMPLEM", Value("APTO 3")},
                {"BAIRRO", Value("CENTRO")},
                {"CEP", Value("01310100")},
                {"MUNICIPIO", Value("SAO PAULO")},
                {"UF", Value("SP")},
                {"NOVOEND", Value("S")},
                {"EMAIL", Value("maria@exemplo.com.br")},
                {"DDDTEL", Value("11")},
                {"TELEFO", Value("987654321")},
                {"NROFAX", Value("912345678")},
                {"TELCELU", Value("998877665")},
                {"TELSECR", Value("933221100")},
                {"TITULO", Value("1234567890123")},
                {"NASCIMENTO", Value(make_date(1970, 5, 17))},
                {"TEM_USO", Value(seconds)},
                {"TAM_USO", Value(40000)},
                {"VALOREC", Value(200.0)},
                {"IMPPGRE", Value(tax)},
                {"QTD_QUOTA", Value(3)},
                {"RECIBOATU", Value("123456789012")},
                {"RECIBOANT", Value("210987654321")},
                {"CPFCONJU", Value("52998224725")},
                {"ESTATUS", Value(5)},
                {"BANCO", Value("341")},
                {"AGENCIA", Value("0123")},
                {"CONTACO", Value("45678-9")},
                {"SENACESSO", Value(password.value())},
                {"CODACESSO", Value(code.value())},
                {"NOMEAG", Value("ANA USUARIA")},
                {"EMPRESA", Value("ACME LTDA")},
                {"REGPROF", Value("CRC 1SP123456")},
                {"NIT_TIT", Value("12345678901")},
                {"VALIDSENA", Value(make_date(2025, 3, 31))},
                {"DENTREGA", Value(make_date(2024, 4, 20))},
                {"NROBEN1", Value("1111111111")},
                {"NROBEN2", Value("2222222222")},
                {"DEBITAUT", Value("S")}});
  }
  dbf::Table& master() {
    dbf::Table* t = open_master();
    EXPECT_TRUE(t && seek_found(*t, Value(std::string(kCpf))));
    return *t;
  }
  std::string letter_file() const { return (program / "CARTA.TXT").string(); }
};

TEST_F(Letters, EveryMergeFieldTakesItsValueFromTheRegister) {
  taxpayer(9000, -1234.56);
  struct Case {
    int number;
    const char* marker;
    std::string value;
  };
  const Case cases[] = {
      {1, "CPF", "111.444.777-35"},
      {2, "Nome", "MARIA DAS GRACAS"},
      {3, "TipoEnd", "RUA"},
      {4, "Logradouro", "DAS FLORES"},
      {5, "Numero", "120"},
      {6, "Complemento", "APTO 3"},
      {7, "Bairro", "CENTRO"},
      {8, "CEP", "01310-100"},
      {9, "Municipio", "SAO PAULO"},
      {10, "Estado", "SP"},
      {11, "MudouEnd", "S"},
      {12, "Email", "maria@exemplo.com.br"},
      {13, "Telefone", "11 98765-4321"},
      {14, "FAX", "91234-5678"},  // no area code
      {15, "Celular", "99887-7665"},
      {16, "TelSecr", "93322-1100"},
      {17, "Titulo", "12345678901-23"},
      {18, "Nascimento", "17/05/1970"},
      {19, "Tempo", "00D02h30m"},
      {20, "Area", " 40.000"},
      {21, "ValorTempo", "       150,00"},  // 150 minutes at 1,00
      {22, "ValorArea", "        20,00"},   // 40 thousand bytes at 0,50
      {23, "CustoDecl", "       170,00"},   // above the least fee
      {24, "ValorCobrar", "       200,00"},
      {25, "Imposto", "Devolucao       1.234,56"},
      {26, "NroQuotas", "3"},
      {27, "NroRecibo", "123456789012"},
      {28, "ReciboAnt", "210987654321"},
      {29, "CpfConjuge", "529.982.247-25"},
      {30, "Estatus", " 5"},
      {31, "Banco", "341"},
      {32, "Agen/Conta", "Ag. 0123 -  CC 45678-9"},
      {33, "Senha", "Portal#2024"},  // decrypted for the letter only
      {34, "Codigo", "ABC123DEF456"},
      {35, "Operador", "ANA USUARIA"},
      {36, "Empresa", "ACME LTDA"},
      {37, "Reg.Prof", "CRC 1SP123456"},
      {38, "NIT", "12345678901"},
      {39, "VenceSenha", "31/03/2025"},
      {40, "DataEntrega", "20/04/2024"},
      {41, "Beneficio1", "1111111111 "},
      {42, "Beneficio2", "2222222222 "},
      {43, "DebAuto", "S"},
  };
  ASSERT_EQ(merge_fields().size(), std::size(cases));
  // A letter without the password's or the access code's marker never decrypts them.
  const std::vector<std::string> plain = merge_values(master(), false);
  EXPECT_EQ(plain[32], "");
  EXPECT_EQ(plain[33], "");
  EXPECT_EQ(plain[1], "MARIA DAS GRACAS");
  const std::vector<std::string> values = merge_values(master(), true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    const MergeField& field = merge_fields()[static_cast<std::size_t>(c.number - 1)];
    EXPECT_EQ(field.number, c.number);
    EXPECT_STREQ(field.marker, c.marker);
    EXPECT_EQ(merge_marker(c.number), "\xAE" + std::string(c.marker) + "\xAF");
    EXPECT_EQ(values[static_cast<std::size_t>(c.number - 1)], c.value);
    // Twice in one text, both replaced; the blanks the editor puts around stay.
    const std::string marker = merge_marker(c.number);
    EXPECT_EQ(merge_text("<" + marker + "|" + marker + ">", values),
              "<" + c.value + "|" + c.value + ">");
  }
}

TEST_F(Letters, TheFeeIsNothingWithoutTimeAndTheTaxTextFollowsItsSign) {
  struct Case {
    double seconds, tax;
    std::string fee;
    const char* tax_text;
  };
  const Case cases[] = {
      {0, 0, std::string(13, ' '), "Isento "},  // no time recorded: no declaration, no fee
      {60, 500, "       100,00", "Imposto         500,00"},  // the least fee
  };
  for (const Case& c : cases) {
    reset();
    taxpayer(c.seconds, c.tax);
    const std::vector<std::string> values = merge_values(master(), true);
    EXPECT_EQ(values[22], c.fee) << c.seconds;
    EXPECT_EQ(values[24], c.tax_text) << c.tax;
  }
}

TEST_F(Letters, AValuePutInIsNeverSearchedForMarkersAgain) {
  // A name that holds a marker of its own prints as it is typed.
  taxpayer(9000, 0,
           "JOSE \xAE"
           "CPF\xAF SILVA");
  const std::vector<std::string> values = merge_values(master(), true);
  EXPECT_EQ(merge_text("Caro \xAENome\xAF, CPF \xAE"
                       "CPF\xAF",
                       values),
            "Caro JOSE \xAE"
            "CPF\xAF SILVA, CPF 111.444.777-35");
  // The body of an e-mail is the merged text without the format header.
  EXPECT_EQ(merged_letter_body(FORMATA({kNewLetterFormat, "Caro \xAENome\xAF."}), master()),
            "Caro JOSE \xAE"
            "CPF\xAF SILVA.");
  // Unknown markers and lone marker bytes stay as they are.
  EXPECT_EQ(merge_text("\xAENada\xAF \xAE \xAF\xAENome", values), "\xAENada\xAF \xAE \xAF\xAENome");
}

TEST_F(Letters, ALetterPrintsAtItsMarginsAndPagesBelowItsBottomMargin) {
  taxpayer(9000, 0);
  std::string text;
  for (int n = 1; n <= 60; ++n) text += "Linha " + std::to_string(n) + "\r\n";
  print_device().open_in_memory();
  page().qlin = 0;
  IMPR_EDT(FORMATA({{.left = 5, .right = 3, .width = 72, .top = 5, .bottom = 5}, text}));
  const auto pages = test::paper(print_device().bytes());
  ASSERT_EQ(pages.size(), 2u);
  // Page length 66, top and bottom 5: the rows 5 to 60 hold text.
  ASSERT_EQ(pages[0].size(), 61u);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(pages[0][static_cast<std::size_t>(row)], "");
  EXPECT_EQ(pages[0][5], "     Linha 1");
  EXPECT_EQ(pages[0][60], "     Linha 56");
  EXPECT_EQ(pages[1][5], "     Linha 57");
  EXPECT_EQ(pages[1].back(), "     Linha 60");
  // The text wraps at the letter's width, as the editor shows it.
  print_device().open_in_memory();
  page().qlin = 0;
  IMPR_EDT(FORMATA({{.left = 2, .width = 12}, "Prezado \xAENome\xAF, segue o recibo."}));
  EXPECT_EQ(test::paper(print_device().bytes()).front(),
            (std::vector<std::string>{"  Prezado", "  «Nome»,", "  segue o", "  recibo."}));
  // An empty letter prints nothing.
  print_device().open_in_memory();
  IMPR_EDT(FORMATA({kNewLetterFormat, ""}));
  EXPECT_EQ(print_device().bytes(), "");
}

TEST_F(Letters, UnsafeNamesSavesAndCredentialsAreRefusedOrKeptPrivate) {
  // Typed letter names name nothing but a letter of the program folder.
  for (const char* name : {"CARTA", "A", "COBRA-24", "AVISO_1", "12345678"})
    EXPECT_EQ(letter_name_refusal(name), "") << name;
  for (const char* name :
       {"", "CARTA1234", "../X", "..", "A/B", "A\\B", "A.B", "carta", "C D", "C:X",
        "\xC7"
        "ARTA"})
    EXPECT_NE(letter_name_refusal(name), "") << name;

  // A save goes through a new file renamed over the old one: the old letter is whole
  // until then, and a save that cannot be done (a link at the name) leaves it alone.
  ASSERT_TRUE(write_letter("CARTA.TXT", {kNewLetterFormat, "Primeira"}));
  EXPECT_EQ(test::read_file(letter_file()), FORMATA({kNewLetterFormat, "Primeira"}));
  ASSERT_TRUE(write_letter("CARTA.TXT", {{}, "Segunda"}));
  EXPECT_EQ(test::read_file(letter_file()), "Segunda");
  const fs::path other = program / "OUTRA.DAT";
  { std::ofstream(other) << "de outro"; }
  fs::create_symlink(other, program / "LINK.TXT");
  EXPECT_FALSE(write_letter("LINK.TXT", {{}, "Terceira"}));
  EXPECT_EQ(test::read_file(other.string()), "de outro");
  EXPECT_TRUE(fs::is_symlink(program / "LINK.TXT"));
  for (const fs::directory_entry& e : fs::directory_iterator(program))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "no temporary file left";
  // A letter read back, and one that is not there, say so.
  auto read = read_letter("carta.txt");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, "Segunda");
  EXPECT_FALSE(read_letter("NAOHA.TXT"));
  fs::create_directory(program / "PASTA.TXT");
  const auto unreadable = read_letter("PASTA.TXT");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.message(), cp1252("Não foi possível ler a carta PASTA.TXT"));

  // The print file of a merged letter is the owner's only, even where it was not before.
  taxpayer(9000, 0);
  ASSERT_TRUE(PREP_IMP());
  const std::string path = print_device().path();
  IMPR_MAIL(FORMATA({{}, "Senha: \xAESenha\xAF"}), master());
  ASSERT_TRUE(close_print_file());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(test::read_file(path).find("Senha: Portal#2024"), std::string::npos);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST_F(Letters, ThePrintRunPrintsTheNamedLetterMergedWithTheLoadedTaxpayer) {
  taxpayer(9000, 0);
  {
    std::ofstream(program / "COBRA.TXT", std::ios::binary)
        << FORMATA({{.left = 3}, "Caro \xAENome\xAF"});
  }
  put_value("QUEIMP", Value(8));
  put_value("NOMCART", Value("COBRA.TXT"));
  load();
  // Something printed before: the letter starts a sheet of its own. At the default width
  // of 136 it prints condensed, and the pitch byte takes no column.
  page().qlin = 2;
  print_device().print_at(0, 0, "antes");
  EXPECT_TRUE(print_report_kind(8));
  const auto sheets = pages();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[1], (std::vector<std::string>{"   Caro MARIA DAS GRACAS"}));
}

// A letter run over four taxpayers after an earlier run in the session: the print file
// starts with the first letter, each letter on a sheet of its own, and its PDF has the
// four pages (no blank one in front).
TEST_F(Letters, ALetterRunStartsItsFileWithTheFirstLetter) {
  const char* const cpfs[] = {"11144477735", "52998224725", "39053344705", "12345678909"};
  for (const char* cpf : cpfs) {
    add_row(9, {{"CPF", Value(cpf)}, {"NOMECONTR", Value(std::string("CLIENTE ") + cpf)}});
    add_row(1, {{"CPF", Value(cpf)}});
  }
  {
    std::ofstream(program / "COBRA.TXT", std::ios::binary)
        << FORMATA({{.width = 80}, "Prezado \xAENome\xAF,\r\nsegue o recibo."});
  }
  test::EnvSetting editor{"KV_EDITOR", "/bin/true"};
  put_value(var::NOMEIMP, Value("Sem Impressora"));
  put_value("QUEIMP", Value(8));
  const auto run = [&](std::vector<std::string> who) {
    put_value("QUECON", Value(who.size() == 1 ? 1 : 3));
    device.type("COBRA");
    device.key(K_ENTER);
    EXPECT_NE(open_master(), nullptr);
    Declaration d(51);
    EXPECT_TRUE(FAZIMP(who));
    EXPECT_TRUE(device.script_done());
    return test::read_file(native_path(print_file_name()));
  };
  static_cast<void>(run({cpfs[0]}));
  const std::string bytes = run({cpfs, cpfs + 4});
  EXPECT_EQ(bytes.rfind("Prezado CLIENTE 11144477735,", 0), 0u) << bytes;
  const auto sheets = test::print_file_pages(bytes);
  ASSERT_EQ(sheets.size(), 4u);
  for (std::size_t n = 0; n < 4; ++n)
    EXPECT_EQ(sheets[n], (std::vector<std::string>{"Prezado CLIENTE " + std::string(cpfs[n]) + ",",
                                                   "segue o recibo."}));
  const std::string pdf = (root / "cartas.pdf").string();
  ASSERT_TRUE(render_pdf(bytes, pdf));
  EXPECT_EQ(test::pdf_page_count(pdf), 4);
}

}  // namespace
}  // namespace kv
