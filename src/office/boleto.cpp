// The boleto list, the payer look-up and the remittance file of bank 341.
#include "office/boleto.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "office/foldertables.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/output_file.h"
#include "storage/tables.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/transliteration.h"

namespace kv {
namespace {

// A name or an address as the bank's file takes it: plain letters for the accented ones,
// upper case, anything outside printable ASCII a blank, cut or padded to the width.
std::string plain(std::string_view text, int width) {
  // The accents go first: a byte above 0x7e still there when the loop runs becomes a blank, so an
  // accented letter would be lost instead of turned plain.
  std::string s = UPPER(CONVCAR(text));
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7e) c = ' ';
  }
  if (TRIM(s).empty()) s.clear();
  return PADR(s.substr(0, std::min<std::size_t>(s.size(), width)), width);
}

// Drops punctuation and blanks, so "111.111.111-11" and "11111111111" give the same field; text
// without a digit gives an empty string.
std::string digits(std::string_view text) {
  std::string d;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) d += c;
  return d;
}

// Digits right-aligned with leading zeros in the width (cut at the left when longer).
std::string zeros(std::string_view text, int width) {
  std::string d = digits(text);
  if (static_cast<int>(d.size()) > width) d = d.substr(d.size() - width);
  // The cut above keeps d within the width; without it this unsigned subtraction would wrap round.
  // "1.234-5" in 6 becomes "012345".
  return std::string(width - d.size(), '0') + d;
}

std::string ddmmyy(Date d) {
  const std::string s = DTOS(d);  // yyyymmdd
  // 15 April 2024 is "20240415" and gives "150424"; an empty date gives six zeros, so the field
  // keeps its width.
  return TRIM(s).empty() ? std::string(6, '0') : s.substr(6, 2) + s.substr(4, 2) + s.substr(2, 2);
}

std::string sequence(int n) { return STRZERO(n, 6); }

// The most that the 13-character amount of a detail record holds: 99,999,999,999.99 in currency.
// remittance_text refuses anything above it.
constexpr double kLargestCents = 9999999999999.0;  // 13 digits

}  // namespace

// Every value is trimmed, because account_gaps compares exact lengths and takes an empty string as
// not filled.
CollectionAccount collection_account() {
  CollectionAccount a;
  a.agency = TRIM(text_value("BOL_AGENCI"));
  a.account = TRIM(text_value("BOL_CONTA"));
  a.company = TRIM(text_value("BOL_NOME"));
  a.cnpj = TRIM(text_value("BOL_CNPJ"));
  a.cpf = TRIM(text_value("BOL_CPF"));
  a.portfolio = TRIM(text_value("BOL_CARTEI"));
  return a;
}

// Returns one phrase for each missing or malformed item, empty when the account is complete. It
// has to run before remittance_text, whose zeros() hides a short value: an agency "12" would go
// out as "0012".
std::vector<std::string> account_gaps(const CollectionAccount& account) {
  // Exactly the digits of the width, nothing else: "12 4" or "0" is no agency.
  auto whole = [](const std::string& text, std::size_t width) {
    return text.size() == width && digits(text).size() == width;
  };
  std::vector<std::string> gaps;
  if (!whole(account.agency, 4)) gaps.push_back(cp1252("a agência (4 dígitos)"));
  if (!whole(account.account, 6)) gaps.push_back(cp1252("a conta (5 dígitos e o dígito)"));
  if (account.company.empty()) gaps.push_back(cp1252("o nome da empresa"));
  // The CPF counts only when the CNPJ is empty. A half-typed CNPJ is a gap even beside a good CPF,
  // since remittance_text picks the CNPJ as soon as it holds a digit.
  if (!whole(account.cnpj, 14) && !(account.cnpj.empty() && whole(account.cpf, 11)))
    gaps.push_back(cp1252("o CNPJ ou o CPF"));
  if (!whole(account.portfolio, 3)) gaps.push_back(cp1252("a carteira (3 dígitos)"));
  return gaps;
}

// Builds the whole file in memory: a header, one detail record per slip and a trailer, each 400
// characters before its CR LF. Fields have no separators, so a piece of another width shifts all
// that follow it. One slip with an unusable amount gives up the whole text, with the payer's name
// in fault.
std::optional<std::string> remittance_text(const CollectionAccount& account,
                                           const std::vector<Slip>& slips, Date today,
                                           std::string& fault) {
  const std::string crlf = "\r\n";
  const std::string agency = zeros(account.agency, 4);
  const std::string acct = zeros(account.account, 6);
  // Number of the record within the file, raised just before each later one: with two slips the
  // header is 1, the details 2 and 3, the trailer 4.
  int n = 1;
  std::string out;
  std::string header = "01REMESSA01COBRANCA       " + agency + "00" + acct + std::string(8, ' ') +
                       plain(account.company, 30) + "341" + "BANCO ITAU SA  " + ddmmyy(today) +
                       std::string(294, ' ') + sequence(n);
  out += header + crlf;
  const bool with_cnpj = !digits(account.cnpj).empty();
  // Both forms take 16 characters: "02" with 14 digits, or "01" with three zeros and 11 digits.
  const std::string office = with_cnpj ? "02" + zeros(account.cnpj, 14)
                                       : "01" + std::string("000") + zeros(account.cpf, 11);
  for (const Slip& s : slips) {
    // Rounded because the product may fall just under the cent: 0.29 * 100 is 28.999999999999996
    // in a double.
    const double cents = std::round(s.amount * 100);
    // Written as a negation so that a NaN amount is refused along with zero and negative ones.
    if (!(cents > 0) || cents > kLargestCents) {
      fault = TRIM(s.name);
      return std::nullopt;
    }
    const PayerRow& p = s.payer;
    // Always 40 characters: 5 + 1 + 27 + 1 + 6.
    std::string street =
        plain(p.street_type, 5) + " " + plain(p.street, 27) + " " + plain(p.number, 6);
    std::string d = "1" + office + agency + "00" + acct + std::string(33, ' ') +
                    STRZERO(static_cast<double>(s.reference), 8) + std::string(13, '0') +
                    zeros(account.portfolio, 3) + std::string(21, ' ') + "I01" +
                    STRZERO(s.document, 5) + std::string(5, ' ') + ddmmyy(s.due) +
                    STRZERO(cents, 13) + "3410000017N" + ddmmyy(today) + std::string(62, '0') +
                    "01" + "000" + zeros(s.cpf, 11) + plain(s.name, 30) + std::string(10, ' ') +
                    street + plain(p.district, 12) + PADR(digits(p.postal_code).substr(0, 8), 8) +
                    plain(p.municipality, 15) + plain(p.state, 2) + std::string(34, ' ') +
                    "00000000" + " " + sequence(++n);
    out += d + crlf;
  }
  out += "9" + std::string(393, ' ') + sequence(++n) + crlf;
  return out;
}

// The first free name of the day, as "C240415A.txt" after the ARQDEF prefix for 15 April 2024,
// then B and so on. After Z it returns an empty string, which the caller must check.
std::string remittance_name(Date today) {
  const std::string stem =
      text_value(var::ARQDEF) + "C" + DTOS(today).substr(2, 2) + DTOS(today).substr(4, 4);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = stem + letter + ".txt";
    // A link at the name counts as taken: it is never written through.
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling one is seen too. A status that cannot
    // be read is not not_found either, and counts as taken.
    const bool entry = std::filesystem::symlink_status(native_path(name), error).type() !=
                       std::filesystem::file_type::not_found;
    if (!entry && !path_exists(name)) return name;
  }
  return {};
}

// Hands out a slip's reference number and moves the office's stored counter past it, all under the
// lock of the office row. Returns 0 when no number could be reserved.
long take_reference_number(long wanted) {
  dbf::Table* slips = work_areas().at(table::bank_slips);
  CatalogueTable office(43, CatalogueTable::keep_if_open);
  if (!office) return 0;
  if (!office->go_top() || office->eof() || !REC_LOCK(5)) {
    AVISOSN(cp1252("O registro do escritório está em uso. Tente outra vez."), AV_INFO);
    return 0;
  }
  // Read only once the row is locked, so two stations cannot start from the same counter.
  long next = static_cast<long>(office->get("BOL_NOSNRO").as_number());
  // A number below the stored next one was issued already (perhaps sent to the bank in an
  // earlier file, and gone from the list): never issued again.
  long number = std::max(wanted, next);
  // Steps over numbers already in the list, when it is open. With 120 stored, 100 wanted and 120
  // listed, the result is 121 and the counter becomes 122.
  if (slips != nullptr)
    while (seek_found(*slips, Value(static_cast<double>(number)))) ++number;
  // A wanted number above the counter pulls it along: 500 wanted with 120 stored leaves 501, and
  // the numbers skipped are not offered again.
  if (number >= next) next = number + 1;
  dbf::RowWrite w;
  w.set("BOL_NOSNRO", Value(static_cast<double>(next)));
  const bool written = write_row(*office, w, dbf::Commit::now);
  office->unlock();
  if (!written) return 0;
  // Changed only after the row is written, so the variable does not run ahead of the table.
  put_value("BOL_NOSNRO", Value(static_cast<double>(next)));
  return number;
}

// Writes every slip of the list to a new remittance file, then empties the list. Each early return
// comes before the zap, so a refusal or a failed write leaves the slips in place.
bool GERA_BOLETO() {
  CatalogueTable list(67, CatalogueTable::exclusive);
  if (!list) return false;
  std::vector<Slip> slips;
  for (bool more = list->go_top(); more && !list->eof(); more = list->skip()) {
    Slip s;
    s.document = static_cast<int>(list->get("NRODOCUM").as_number());
    s.reference = static_cast<long>(list->get("NOSSONRO").as_number());
    s.due = list->get("DATADOC").as_date();
    s.amount = list->get("VALORDOC").as_number();
    s.name = list->get("NOMESAC").as_text();
    s.cpf = list->get("CPFSAC").as_text();
    // A payer who is not found does not stop the file; the slip keeps the payer data it was
    // created with.
    if (std::optional<PayerRow> payer = find_payer(s.cpf)) s.payer = *payer;
    slips.push_back(std::move(s));
  }
  if (slips.empty()) {
    AVISOSN(cp1252("Não existe boleto cadastrado para ser gerado o arquivo."), AV_INFO);
    return false;
  }
  // A file of zeros for the office would be taken by nobody's account: never written.
  const CollectionAccount account = collection_account();
  if (const std::vector<std::string> gaps = account_gaps(account); !gaps.empty()) {
    std::vector<std::string> lines{cp1252("A conta de cobrança não está completa. Falta:")};
    for (const std::string& gap : gaps) lines.push_back("- " + gap);
    lines.push_back(cp1252("Preencha em Conta de cobrança (boletos) e gere o arquivo outra vez."));
    AVISOSN(MessageText(lines), AV_INFO);
    return false;
  }
  // Taken once, so the header, the details and the file name agree even if midnight passes
  // meanwhile.
  const Date today = DATE();
  std::string fault;
  const std::optional<std::string> text = remittance_text(account, slips, today, fault);
  if (!text) {
    AVISOSN({cp1252("O valor do boleto de ") + fault,
             cp1252("não cabe no arquivo do banco. Corrija o valor e gere outra vez.")},
            AV_INFO);
    return false;
  }
  const std::string name = remittance_name(today);
  if (name.empty()) {
    AVISOSN(cp1252("Já foram gerados todos os arquivos possíveis para hoje."), AV_INFO);
    return false;
  }
  if (!ABRE_DISCO(name)) return false;
  // Closed even after a failed write: the close gives the file up and tells the error.
  const bool written = write_output(*text);
  if (!close_output() || !written) {
    VEJAERRO(output_error() != 0 ? system_error_code(output_error()) : 112, name);
    return false;
  }
  AVISOSN(cp1252("Arquivo ") + path_text(name) + cp1252(" gerado com sucesso."), AV_INFO);
  // Only after the file has closed without error, as the list is the source of its slips. A failed
  // emptying is shown, yet the result stays true because the file exists.
  if (!list->zap()) show_failure(list->error());
  return true;
}

}  // namespace kv
