// Form letters: the letter file and its format header, the merge fields, the merged
// printing and the letter of the print run.
#include "print/letters.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/sheet.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/secretstore.h"
#include "sys/fs.h"
#include "tax/fee.h"
#include "toolkit/datetime.h"
#include "toolkit/editor.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The format header at the very start of a letter file, 19 bytes:
//   1-2   0xB2 0xB3
//   3-5   left margin, columns (three digits, leading blanks)
//   6-8   right margin, columns
//   9-11  text width, columns
//   12-13 page length, lines (two digits)
//   14-15 top margin, lines
//   16-17 bottom margin, lines
//   18-19 0xB3 0xB2
constexpr std::string_view kHeaderOpen = "\xB2\xB3";
constexpr std::string_view kHeaderClose = "\xB3\xB2";
constexpr std::size_t kHeaderSize = 19;
struct HeaderField {
  std::size_t offset, size;
  int LetterFormat::*value;
};
constexpr HeaderField kHeaderFields[] = {
    {2, 3, &LetterFormat::left},  {5, 3, &LetterFormat::right}, {8, 3, &LetterFormat::width},
    {11, 2, &LetterFormat::page}, {13, 2, &LetterFormat::top},  {15, 2, &LetterFormat::bottom},
};

constexpr char kMarkerOpen = '\xAE';   // « in code page 850
constexpr char kMarkerClose = '\xAF';  // »

constexpr MergeField kFields[] = {
    {1, "CPF", "CPF"},
    {2, "Nome", "Nome"},
    {3, "TipoEnd", "Tipo Ender."},
    {4, "Logradouro", "Logradouro"},
    {5, "Numero", "Numero"},
    {6, "Complemento", "Complem."},
    {7, "Bairro", "Bairro"},
    {8, "CEP", "CEP"},
    {9, "Municipio", "Municipio"},
    {10, "Estado", "Estado"},
    {11, "MudouEnd", "Mudou Ender"},
    {12, "Email", "Email"},
    {13, "Telefone", "Telefone"},
    {14, "FAX", "FAX"},
    {15, "Celular", "Celular"},
    {16, "TelSecr", "Tel. Secrt"},
    {17, "Titulo", "Titulo"},
    {18, "Nascimento", "Nascimento"},
    {19, "Tempo", "Tempo uso"},
    {20, "Area", "Area usada"},
    {21, "ValorTempo", "Valor*Tempo"},
    {22, "ValorArea", "Valor*Area"},
    {23, "CustoDecl", "Custo Decl"},
    {24, "ValorCobrar", "Val.Cobrar"},
    {25, "Imposto", "Imposto"},
    {26, "NroQuotas", "Nro quotas"},
    {27, "NroRecibo", "Nro Recibo"},
    {28, "ReciboAnt", "Rec. Anter"},
    {29, "CpfConjuge", "Cpf conjug"},
    {30, "Estatus", "Estatus"},
    {31, "Banco", "Banco"},
    {32, "Agen/Conta", "Age./Conta"},
    {33, "Senha", "Senha"},
    {34, "Codigo", "Codigo"},
    {35, "Operador", "Operador"},
    {36, "Empresa", "Empresa"},
    {37, "Reg.Prof", "Reg.Prof"},
    {38, "NIT", "NIT"},
    {39, "VenceSenha", "VenceSenha"},
    {40, "DataEntrega", "DataEntrega"},
    {41, "Beneficio1", "Beneficio 1"},
    {42, "Beneficio2", "Beneficio 2"},
    {43, "DebAuto", "DebAuto"},
};

// A number of the header: digits after leading blanks, nothing else.
bool header_number(std::string_view field, int& value) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view digits = field.substr(first);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value >= 0;
}

bool sound(const LetterFormat& f) { return f.width >= 1 && f.page >= f.top + f.bottom + 1; }

std::string letter_path(const std::string& file) {
  return native_path(text_value(var::ARQDEF) + file);
}

// Text, number and date fields of the register row as the letter shows them.
std::string text_of(const dbf::Table& t, std::string_view name) { return t.get(name).as_text(); }
std::string trimmed_of(const dbf::Table& t, std::string_view name) {
  return ALLTRIM(text_of(t, name));
}
double number_of(const dbf::Table& t, std::string_view name) { return t.get(name).as_number(); }
std::string date_of(const dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return DTOC(v.is_date() ? v.as_date() : Date{});
}
std::string picture_of(const dbf::Table& t, std::string_view name, std::string_view picture) {
  return TRANSFORM(t.get(name), picture);
}
// The area code and the number of a phone.
std::string phone_of(const dbf::Table& t, std::string_view area, std::string_view number) {
  const std::string code = trimmed_of(t, area);
  const std::string phone = picture_of(t, number, "@r 99999-9999");
  return code.empty() ? phone : code + " " + phone;
}
// A portal credential, decrypted for the letter only; a value that cannot be read is
// left out and said (the message never holds the value).
std::string credential_of(const dbf::Table& t, std::string_view name) {
  auto secret = load_secret(text_of(t, name));
  if (!secret) {
    show_failure(secret.failure());
    return {};
  }
  return ALLTRIM(secret.value());
}

}  // namespace

std::string merge_marker(int number) {
  for (const MergeField& f : kFields)
    if (f.number == number) return kMarkerOpen + std::string(f.marker) + kMarkerClose;
  return {};
}

namespace {

// Whether the text asks for the portal password or access code: only then are they
// decrypted.
bool holds_credentials(std::string_view text) {
  return text.find(merge_marker(33)) != std::string_view::npos ||
         text.find(merge_marker(34)) != std::string_view::npos;
}

std::string cost_money(double value) { return TRANSFORM(Value(value), "@Ez 99,999,999.99"); }

std::string tax_text(double tax) {
  if (tax > 0) return "Imposto " + TRANSFORM(Value(tax), "@Ez 999,999,999.99");
  if (tax < 0) return "Devolucao " + TRANSFORM(Value(-tax), "@Ez 999,999,999.99");
  return "Isento ";
}

}  // namespace

std::string FORMATA(const Letter& letter) {
  const LetterFormat& f = letter.format;
  if (f == LetterFormat{}) return letter.text;
  std::string header(kHeaderOpen);
  for (const HeaderField& h : kHeaderFields)
    header += PADL(std::to_string(f.*h.value), static_cast<int>(h.size));
  header += kHeaderClose;
  return header + letter.text;
}

Letter MEMORDOC(std::string_view bytes) {
  Letter letter;
  if (bytes.size() < kHeaderSize || !bytes.starts_with(kHeaderOpen) ||
      bytes.substr(kHeaderSize - 2, 2) != kHeaderClose) {
    letter.text = std::string(bytes);
    return letter;
  }
  LetterFormat f;
  bool readable = true;
  for (const HeaderField& h : kHeaderFields)
    readable = header_number(bytes.substr(h.offset, h.size), f.*h.value) && readable;
  // A header whose values cannot be read or printed is left for the defaults; the text
  // is still the text after it.
  letter.format = readable && sound(f) ? f : LetterFormat{};
  letter.text = std::string(bytes.substr(kHeaderSize));
  return letter;
}

std::string letter_name_refusal(std::string_view name) {
  if (name.empty() || name.size() > 8)
    return cp1252("O nome da carta deve ter de 1 a 8 caracteres.");
  for (char ch : name)
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_'))
      return cp1252("O nome da carta aceita só letras de A a Z, números, \"-\" e \"_\".");
  return {};
}

sys::Result<Letter> read_letter(const std::string& file) {
  const std::string path = letter_path(file);
  // Only a regular file is read: a folder or FIFO at the name is no letter.
  const sys::Result<std::string> read = sys::read_file(path, 1u << 24);
  if (!read) return sys::Failure{cp1252("Não foi possível ler a carta ") + cp850_to_cp1252(file)};
  return MEMORDOC(read.value());
}

sys::Status write_letter(const std::string& file, const Letter& letter) {
  return sys::write_file_atomic(letter_path(file), FORMATA(letter));
}

std::span<const MergeField> merge_fields() { return kFields; }

std::vector<std::string> merge_values(const dbf::Table& t, bool credentials) {
  const double seconds = number_of(t, "TEM_USO");
  const double bytes = number_of(t, "TAM_USO");
  const fee::Rates rates = fee::office_rates();
  return {
      picture_of(t, "CPF", "@r 999.999.999-99"),
      trimmed_of(t, "NOMECONTR"),
      trimmed_of(t, "TIPOEND"),
      trimmed_of(t, "ENDERECO"),
      trimmed_of(t, "NUMERO"),
      trimmed_of(t, "COMPLEM"),
      trimmed_of(t, "BAIRRO"),
      picture_of(t, "CEP", "@r 99999-999"),
      trimmed_of(t, "MUNICIPIO"),
      text_of(t, "UF"),
      text_of(t, "NOVOEND"),
      trimmed_of(t, "EMAIL"),
      phone_of(t, "DDDTEL", "TELEFO"),
      phone_of(t, "DDDFAX", "NROFAX"),
      picture_of(t, "TELCELU", "@r 99999-9999"),
      picture_of(t, "TELSECR", "@r 99999-9999"),
      picture_of(t, "TITULO", "@r 99999999999-99"),
      date_of(t, "NASCIMENTO"),
      SEG_HOR_2(seconds),
      TRANSFORM(Value(bytes), "@Ez 999,999"),
      cost_money(fee::time_cost(seconds, rates)),
      cost_money(fee::size_cost(bytes, rates)),
      // No time recorded: no declaration was made, so nothing is charged for it.
      cost_money(fee::declaration_fee(seconds, bytes, rates, fee::WithoutTime::zero)),
      cost_money(number_of(t, "VALOREC")),
      tax_text(number_of(t, "IMPPGRE")),
      picture_of(t, "QTD_QUOTA", "@EZ 9"),
      picture_of(t, "RECIBOATU", "@r 999999999999"),
      picture_of(t, "RECIBOANT", "@r 999999999999"),
      picture_of(t, "CPFCONJU", "@R 999.999.999-99"),
      picture_of(t, "ESTATUS", "@Z 99"),
      text_of(t, "BANCO"),
      "Ag. " + picture_of(t, "AGENCIA", "@r !!!!!-!") + " CC " + trimmed_of(t, "CONTACO"),
      credentials ? credential_of(t, "SENACESSO") : std::string(),
      credentials ? credential_of(t, "CODACESSO") : std::string(),
      trimmed_of(t, "NOMEAG"),
      trimmed_of(t, "EMPRESA"),
      trimmed_of(t, "REGPROF"),
      trimmed_of(t, "NIT_TIT"),
      date_of(t, "VALIDSENA"),
      date_of(t, "DENTREGA"),
      text_of(t, "NROBEN1"),
      text_of(t, "NROBEN2"),
      text_of(t, "DEBITAUT"),
  };
}

std::string merge_text(std::string_view text, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(kMarkerOpen, at);
    if (open == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::size_t close = text.find(kMarkerClose, open + 1);
    bool replaced = false;
    if (close != std::string_view::npos) {
      const std::string_view name = text.substr(open + 1, close - open - 1);
      for (std::size_t i = 0; i < std::size(kFields) && i < values.size(); ++i)
        if (name == kFields[i].marker) {
          out += values[i];
          at = close + 1;
          replaced = true;
          break;
        }
    }
    if (!replaced) {
      out.push_back(kMarkerOpen);
      at = open + 1;
    }
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

std::string merged_letter_body(std::string_view letter_bytes, const dbf::Table& master) {
  const std::string text = MEMORDOC(letter_bytes).text;
  return merge_text(text, merge_values(master, holds_credentials(text)));
}

void IMPR_EDT(std::string_view letter_bytes) {
  const Letter letter = MEMORDOC(letter_bytes);
  if (letter.text.empty()) return;
  const LetterFormat& f = letter.format;
  PrintDevice& device = print_device();
  PageState& p = page();
  // Wider than a normal-pitch line: the letter prints condensed. The pitch byte takes no
  // column of the paper.
  const bool condensed = f.left + f.width > 80;
  const auto pitch = [&device](int n) {
    MUDAIMP(n);
    device.reset_position(device.row(), device.col() - 1);
  };
  if (condensed) pitch(1);
  p.qlin += f.top;
  for (const std::string& line : wrapped_lines(letter.text, f.width)) {
    if (p.qlin >= f.page - f.bottom) {
      // The page is full: the next line starts a new page below its top margin.
      device.print_at(p.qlin, 0, " ");
      p.qlin = f.top;
      device.print_at(p.qlin, 0, " ");
    }
    device.print_at(p.qlin, f.left, line);
    ++p.qlin;
  }
  if (condensed) pitch(0);
}

void IMPR_MAIL(std::string_view letter_bytes, const dbf::Table& master) {
  // The merged text may carry the portal password and access code.
  print_device().make_private();
  const Letter letter = MEMORDOC(letter_bytes);
  IMPR_EDT(
      FORMATA({letter.format,
               merge_text(letter.text, merge_values(master, holds_credentials(letter.text)))}));
}

bool letter_section(int dispatcher_kind, bool& printed) {
  if (dispatcher_kind != 8) return false;
  printed = false;
  const std::string file = ALLTRIM(text_value(var::NOMCART));
  auto letter = read_letter(file);
  if (!letter) {
    show_failure(letter.failure());
    put_value(var::CAN_IMP, Value(true));
    return true;
  }
  dbf::Table* master = open_master();
  const std::string cpf = declaration().text(var::CPF);
  if (!master || !seek_found(*master, Value(cpf))) return true;
  // Each taxpayer's letter is a sheet of its own: it goes to him alone.
  if (page().qlin > 0) end_page();
  // With a text copy per taxpayer the run gathers the letters into the whole print file
  // too, which keeps its permission bits: it becomes the owner's only as well.
  if (text_value(var::MOSCPF) == "S") {
    const fs::path whole = native_path(print_file_name());
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(whole, ec)))
      fs::permissions(whole, fs::perms::owner_read | fs::perms::owner_write, ec);
  }
  IMPR_MAIL(FORMATA(letter.value()), *master);
  printed = !flag_value(var::CAN_IMP);
  return true;
}

bool letter_report(int report_kind, bool& printed) {
  if (report_kind != 8) return false;
  printed = false;
  printed = begin_section(8) && letter_section(8, printed) && printed && !flag_value(var::CAN_IMP);
  return true;
}

}  // namespace kv
