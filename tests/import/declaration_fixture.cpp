// Writes authority declaration files for the import window's end-to-end tests, each line
// from the same record layouts the importer reads: a header of this year's exercise, the
// identification and the trailer, plus a company income row.
// Usage: declaration_fixture [--full|--damaged] <folder> <CPF> <name> [<CPF> <name>...]
// --full adds a dependant past his age, a payment whose columns of another code are
// blank, two assets and an exempt income whose second amount's columns are blank;
// --damaged writes a receipt number with a letter in it, --damaged-ident one in the
// identification's receipt of the declaration to rectify.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "import/import_test_support.h"

int main(int argc, char** argv) {
  using kv::test::cents;
  using kv::test::line_of;
  const std::string option = argc > 1 && std::string(argv[1]).rfind("--", 0) == 0 ? argv[1] : "";
  const int first = option.empty() ? 1 : 2;
  if (argc - first < 3 || (argc - first - 1) % 2 != 0) {
    std::cerr << "usage: declaration_fixture [--full|--damaged|--damaged-ident] <folder> <CPF> "
                 "<name> ...\n";
    return 2;
  }
  // Columns of a line blanked: what the authority's program leaves there for another code.
  const auto blank = [](std::string line, int from, int to) {
    return line.replace(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1),
                        std::string(static_cast<std::size_t>(to - from + 1), ' '));
  };
  const std::string folder = argv[first];
  for (int i = first + 1; i + 1 < argc; i += 2) {
    const std::string cpf = argv[i], name = argv[i + 1];
    std::ofstream out(folder + "/" + cpf + "-IRPF-A-2024-2023-ORIGI.DEC", std::ios::binary);
    std::vector<std::string> lines = {
        line_of(kv::kHeaderType, {{"KIND", "IRPF"},
                                  {"EXERCICIO", "2024"},
                                  {"CODE", "2400"},
                                  {"RECIBO_1", option == "--damaged" ? "12345X7890" : "1234567890"},
                                  {"RECIBO_3", "0987654321"}}),
        line_of("16", {{"CPF", cpf},
                       {"NOMECONTR", name},
                       {"ENDERECO", "RUA DAS FLORES"},
                       {"UF", "SP"},
                       {"NASCIMENTO", "15031980"},
                       {"NRORECIBO", option == "--damaged-ident" ? "1234567890A1" : ""}}),
        line_of("21",
                {{"PAYER", "12345678000195"}, {"NAME", "EMPRESA UM"}, {"I1_4", cents(50000)}})};
    if (option == "--full") {
      lines.push_back(line_of("25", {{"NUMBER", "1"},
                                     {"CODIDEPEN", "22"},
                                     {"NOMEDEPEN", "MARCOS PEREIRA"},
                                     {"DATADEPEN", "01011990"}}));
      lines.push_back(blank(line_of("26", {{"CODE", "10"},
                                           {"NUMBER", "12345678000195"},
                                           {"NAME", "CLINICA"},
                                           {"I6_4", cents(300)}}),
                            132, 144));
      for (const char* asset : {"CASA", "CARRO"})
        lines.push_back(line_of("27", {{"GRPO", "01"},
                                       {"CODB", "11"},
                                       {"ABROAD", "0"},
                                       {"I7_2", asset},
                                       {"I7_3", cents(1000)},
                                       {"I7_4", cents(1000)}}));
      lines.push_back(blank(line_of("84", {{"WHO", "T"},
                                           {"TYPE", "1"},
                                           {"PAYER", "12345678000195"},
                                           {"NAME", "EMPRESA UM"},
                                           {"AMOUNT", cents(200)}}),
                            117, 129));
    }
    lines.push_back("T9");
    for (const std::string& l : lines) out << l << "\r\n";
    if (!out) {
      std::cerr << "cannot write the declaration of " << cpf << "\n";
      return 1;
    }
  }
  return 0;
}
