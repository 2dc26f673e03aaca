// Writes authority declaration files for the import window's end-to-end tests, each line
// from the same record layouts the importer reads: a header of this year's exercise, the
// identification and the trailer, plus a company income row.
// Usage: declaration_fixture <folder> <CPF> <name> [<CPF> <name>...]
#include <fstream>
#include <iostream>
#include <string>

#include "import/import_test_support.h"

int main(int argc, char** argv) {
  using kv::test::line_of;
  if (argc < 4 || (argc - 2) % 2 != 0) {
    std::cerr << "usage: declaration_fixture <folder> <CPF> <name> [<CPF> <name>...]\n";
    return 2;
  }
  const std::string folder = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string cpf = argv[i], name = argv[i + 1];
    std::ofstream out(folder + "/" + cpf + "-IRPF-A-2024-2023-ORIGI.DEC", std::ios::binary);
    const std::string lines[] = {line_of(kv::kHeaderType, {{"KIND", "IRPF"},
                                                           {"EXERCICIO", "2024"},
                                                           {"CODE", "2400"},
                                                           {"RECIBO_1", "1234567890"},
                                                           {"RECIBO_3", "0987654321"}}),
                                 line_of("16", {{"CPF", cpf},
                                                {"NOMECONTR", name},
                                                {"ENDERECO", "RUA DAS FLORES"},
                                                {"UF", "SP"},
                                                {"NASCIMENTO", "15031980"}}),
                                 line_of("21", {{"PAYER", "12345678000195"},
                                                {"NAME", "EMPRESA UM"},
                                                {"I1_4", kv::test::cents(50000)}}),
                                 "T9"};
    for (const std::string& l : lines) out << l << "\r\n";
    if (!out) {
      std::cerr << "cannot write the declaration of " << cpf << "\n";
      return 1;
    }
  }
  return 0;
}
