// Test fixture of a declaration's load and save: the settings fixture with the tables and
// settings the copy-in and copy-out read, a work folder of the terminal, and rows added to
// the folder's year tables as another program would leave them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/settings_test_support.h"
#include "workspace/declaration.h"

namespace kv::test {

// The settings fixture with what a declaration's load and save read: the shipped code
// tables, no transfer after a save, no timed autosave, a status that protects nothing in
// the tests, the user's name and the terminal's own work folder.
class DeclarationFolderTest : public SettingsTest {
 protected:
  DeclarationFolderTest() {
    ship_code_tables();
    put_value(var::OPTTRAN, Value(0));
    put_value(var::TEMP_SAL, Value(0));
    put_value(var::STATRAVA, Value(99));
    put_value(var::NOMEAG, Value("ANA USUARIA"));
    put_value(var::LOCTRAB, Value(folder_text(work)));
    std::filesystem::create_directories(work);
  }

  // Appends a row to folder table n (held exclusively) with the fields given.
  void add(int n, std::initializer_list<std::pair<const char*, Value>> fields) {
    ASSERT_TRUE(ABERTURA(folder_area(n), true)) << n;
    ASSERT_TRUE(ADD_REC(5));
    for (const auto& [name, value] : fields) ASSERT_TRUE(areas.current()->put(name, value)) << name;
    areas.current()->unlock();
    areas.close(folder_area(n));
  }

  std::filesystem::path work = root / "trab";
};

}  // namespace kv::test
