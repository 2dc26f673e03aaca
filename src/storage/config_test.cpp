// Tests of the per-terminal records: the configuration row made at a terminal's first
// start and left alone at the next, the colour row loaded and stored, and the settings
// written back to the terminal's and the office's rows.
#include "storage/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "dbf/workspace.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "storage/upgrade.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class Config : public ::testing::Test, public testing::StorageFixture {
 protected:
  dbf::Table& table() { return *areas.current(); }
  std::string text(std::string_view field) { return TRIM(table().get(field).as_text()); }
  double number(std::string_view field) { return table().get(field).as_number(); }
};

TEST_F(Config, FirstStartOfATerminalGetsItsRowWithTheDefaults) {
  RT().vars.assign("NUSU", Value("07"));
  RT().vars.assign("DIRDEF", Value("/srv/dados"));
  ASSERT_TRUE(CONFIGURA("07"));
  EXPECT_EQ(areas.selected(), 42);
  EXPECT_EQ(table().record_count(), 1);
  EXPECT_EQ(text("NRO_TERM"), "07");
  const std::string prog = program.string();
  struct Field {
    const char* name;
    std::string value;
  };
  const Field texts[] = {
      {"ROTAANTER", "C:\\KV2023"},
      {"ROTADOANO", prog},
      {"ROTARECEI", "C:\\ARQUIVOS DE PROGRAMAS RFB\\IRPF2024\\APLICACAO\\DADOS"},
      {"ROTAJAVA", "C:\\ARQUIVOS DE PROGRAMAS RFB\\IRPF2024\\APLICACAO\\DADOS"},
      {"ROTAREANT", "C:\\ARQUIVOS DE PROGRAMAS RFB\\IRPF2023\\TRANSMITIDAS"},
      {"DIRTRAB", prog},
      {"DIRPROV", "/srv/dados"},
      {"DIRINST", "C:\\KV2024"},
      {"IMPBEM", "1"},
      {"IMPBAL", "1"},
      {"MOSIMP", "S"},
      {"MOSTEL", "S"},
      {"ULT_CPF", ""},
      {"XDRIVE", "C"},
      {"OPCIRPF", "J"},
  };
  for (const auto& f : texts) EXPECT_EQ(text(f.name), f.value) << f.name;
  const std::pair<const char*, double> numbers[] = {
      {"QUEIMP", 1},  {"QUEMOD", 1},  {"QUEPAG", 1},  {"QUECON", 1},    {"ENV_STAT", 2},
      {"MARESQ", 0},  {"LINETI", 6},  {"INIFOL", 0},  {"NRO_LIN", 60},  {"OPC_TRAN", 7},
      {"COMPAGA", 1}, {"ULT_TER", 0}, {"ULT_MOD", 1}, {"ULT_SENIR", 0}, {"ULT_SENZUT", 0},
      {"SOESTE", 9},  {"OPTTRAN", 0}, {"OPCFIM", 0},
  };
  for (const auto& [name, value] : numbers) EXPECT_EQ(number(name), value) << name;
  EXPECT_FALSE(table().get("QUERSEN").as_logical());
  EXPECT_EQ(table().get("ULTBACK").as_date(), DATE());
}

TEST_F(Config, SecondStartFindsTheRowAndChangesNothing) {
  ASSERT_TRUE(CONFIGURA("00"));
  ASSERT_TRUE(REC_LOCK(0));
  ASSERT_TRUE(table().put("ROTADOANO", Value("C:\\ESCRITORIO")));
  table().unlock();
  areas.close_all();
  ASSERT_TRUE(CONFIGURA("00"));
  EXPECT_EQ(table().record_count(), 1);
  EXPECT_EQ(text("ROTADOANO"), "C:\\ESCRITORIO");
  // Another terminal gets a row of its own.
  ASSERT_TRUE(CONFIGURA("01"));
  EXPECT_EQ(table().record_count(), 2);
  EXPECT_EQ(text("NRO_TERM"), "01");
}

TEST_F(Config, BusyConfigurationTableEndsTheStart) {
  ASSERT_TRUE(ABERTURA(table::configuration));
  areas.close_all();
  dbf::Error error;
  auto holder = dbf::Table::open((program / "CONFIG.DBF").string(), dbf::Mode::exclusive, error);
  ASSERT_NE(holder, nullptr);
  device.pause(10001);
  device.keys({K_ENTER, K_ENTER});  // the busy table, then the configuration's own box
  EXPECT_FALSE(CONFIGURA("00"));
  EXPECT_EQ(last_box(), "Arquivo de configuração sendo usado no momento");
}

// A configuration or office table whose header no longer adds up (its rows shifted) is
// refused with what is wrong, not taken for a table in use, and the settings in it are
// kept: the start-up steps that read them never write fresh defaults over it.
TEST_F(Config, DamagedConfigurationTablesAreNamedAndKept) {
  struct Case {
    const char* file;
    std::function<bool()> made;
    std::function<bool()> start_step;
  };
  const Case cases[] = {
      {"CONFIG.DBF", [] { return CONFIGURA("00"); }, [] { return CONFIGURA("00"); }},
      {"DEFINE.DBF", [] { return ABERTURA(table::office_settings); },
       [] { return CORRIGE("43") || ABERTURA(table::office_settings); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(c.made());
    areas.close_all();
    const fs::path file = program / c.file;
    auto bytes = [&] {
      std::ifstream in(file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string shifted = bytes();
    shifted[10] = static_cast<char>(shifted[10] + 1);  // record length one byte off
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << shifted;
    }
    clear_box();
    device.keys({K_ENTER, K_ENTER, K_ENTER});
    EXPECT_FALSE(c.start_step());
    EXPECT_EQ(last_box().rfind("Arquivo danificado: " + std::string(c.file) + " (", 0), 0u)
        << last_box();
    EXPECT_EQ(bytes(), shifted) << "the damaged table was rewritten";
    areas.close_all();
  }
}

TEST_F(Config, ColoursAreLoadedFromTheTerminalsRowAndStoredBack) {
  CRIACOR();
  EXPECT_EQ(areas.at(table::colours), nullptr);
  EXPECT_EQ(number_value(var::COR_TEL1), 30);
  EXPECT_EQ(number_value(var::COR_ESCOL), 79);
  EXPECT_EQ(text_value(var::COR_ESC_CL), "W/R+");
  EXPECT_EQ(text_value(var::COR_SAY), "N/W+");

  put_value(var::COR_TEL1, Value(27));
  put_value(var::COR_1_CLI, Value("W+/G"));
  GRAVACOR();
  EXPECT_EQ(areas.at(table::colours), nullptr);
  put_value(var::COR_TEL1, Value(0));
  put_value(var::COR_1_CLI, Value(""));
  CRIACOR();
  EXPECT_EQ(number_value(var::COR_TEL1), 27);
  EXPECT_EQ(text_value(var::COR_1_CLI), "W+/G");
  ASSERT_TRUE(ABERTURA(table::colours));
  EXPECT_EQ(table().record_count(), 1);

  // A terminal without a row gets one when its colours are stored.
  RT().vars.assign("NUSU", Value("03"));
  GRAVACOR();
  ASSERT_TRUE(ABERTURA(table::colours));
  EXPECT_EQ(table().record_count(), 2);
  ASSERT_TRUE(seek_found(table(), Value("03")));
  EXPECT_EQ(number("COR_TEL1"), 27);
}

TEST_F(Config, SettingsAreWrittenBackToTheirRowsUnderALock) {
  ASSERT_TRUE(CONFIGURA("00"));
  areas.close_all();
  put_value(var::ROTADOANO, Value("C:\\PASTA2"));
  put_value(var::ULT_CPF, Value("12345678901"));
  ASSERT_TRUE(store_terminal_settings({"ROTADOANO", "ULT_CPF"}));
  EXPECT_EQ(areas.at(table::configuration), nullptr);  // closed again: it was not open before
  ASSERT_TRUE(CONFIGURA("00"));
  EXPECT_EQ(text("ROTADOANO"), "C:\\PASTA2");
  EXPECT_EQ(text("ULT_CPF"), "12345678901");

  // Held by another station for longer than 5 seconds: the value stays in memory only.
  dbf::Error error;
  auto other = dbf::Table::open((program / "CONFIG.DBF").string(), dbf::Mode::shared, error);
  ASSERT_TRUE(other && other->go_top() && other->lock_row());
  put_value(var::ROTADOANO, Value("C:\\PASTA3"));
  device.pause(5001);
  device.key(K_ENTER);
  EXPECT_FALSE(store_terminal_settings({"ROTADOANO"}));
  other->unlock();
  ASSERT_TRUE(table().go_top());
  EXPECT_EQ(text("ROTADOANO"), "C:\\PASTA2");
  EXPECT_EQ(areas.selected(), 42);

  ASSERT_TRUE(ABERTURA(table::office_settings));
  areas.close(table::office_settings);
  put_value(var::TEMP_SAL, Value(25));
  ASSERT_TRUE(store_office_settings({"TEMP_SAL"}));
  ASSERT_TRUE(ABERTURA(table::office_settings));
  EXPECT_EQ(number("TEMP_SAL"), 25);
}

}  // namespace
}  // namespace kv
