// Test fixture of the folders above the catalogue (field rules, grids, the shell): the
// storage fixture (a fresh Runtime over a temporary folder, the memory terminal with the
// window layer started, work areas, program, taxpayer and shipped folders) with the
// settings record filled as start-up leaves it, so single rules and menu codes can run
// without the whole start-up.
#pragma once

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "storage/catalogue_test_support.h"
#include "storage/settings.h"

namespace kv::test {

using testing::CurrentFolder;
using testing::EnvSetting;

class SettingsTest : public ::testing::Test, public testing::StorageFixture {
 protected:
  SettingsTest() {
    set_start_values(DATE());
    put_value(var::NUSU, Value("00"));
    put_value(var::MOS_MENS, Value(false));
    put_value(var::ROTADEF, Value(program.string()));
    put_value(var::ARQDEF, Value(program.string() + "/"));
    put_value(var::ROTADOANO, Value(taxpayer.string()));
    put_value(var::ROTA, Value(taxpayer.string()));
    put_value(var::LOCARQ, Value(taxpayer.string() + "/"));
    put_value(var::DIRTRAB, Value(taxpayer.string()));
    put_value(var::LOCTRAB, Value(taxpayer.string() + "/"));
    build_colour_strings();
    set_print_defaults();
    build_print_lists();
    for (auto name : {"QUEIMP", "QUEMOD", "QUEPAG", "QUECON", "OPTTRAN", "SOESTE", "OPCFIM"})
      put_value(name, Value(1));
    for (auto name : {"MOSIMP", "MOSTEL", "MOSCPF"}) put_value(name, Value("N"));
    put_value(var::NOMEIMP, Value("NAO DOS"));
  }
};

}  // namespace kv::test
