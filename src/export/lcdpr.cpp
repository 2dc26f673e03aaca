// The LCDPR file: the records of the authority's layout in the order they are written,
// each value checked before it enters its record, and the line count that closes the file.
#include "export/lcdpr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "fields/identification.h"
#include "fields/limits.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/output_file.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "tax/values.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLayoutVersion = "0013";
// Bank rows the file leaves out: the cash account and the closing pseudo-account.
constexpr double kCashAccount = 0, kClosingAccount = 999;

// ---- value forms of the records

// A field's text: the separator and control bytes (line breaks among them) would split
// or garble the record, so they become blanks; the text is trimmed.
std::string field_text(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '|' || static_cast<unsigned char>(c) < 0x20) c = ' ';
  return ALLTRIM(out);
}
// A free text (names, addresses, descriptions): transliterated to plain characters. An
// empty text stays empty (the record keeps an empty field, not a blank).
std::string free_text(std::string_view text) {
  const std::string t = ALLTRIM(text);
  return t.empty() ? t : field_text(CONVCAR(t));
}
// The digits of a text, nothing when it has none.
std::string digits(std::string_view text) { return ALLTRIM(TIRA_PONTO(text)); }
// A whole number zero-padded to the width.
std::string padded(double number, int width) { return STRZERO(number, width); }
// An amount in whole cents (rounded); the records write magnitudes, the sign is told apart.
std::int64_t in_cents(double amount) { return static_cast<std::int64_t>(ROUND(amount * 100, 0)); }
std::string cents19(std::int64_t cents) {
  return PADL(std::to_string(cents < 0 ? -cents : cents), 19, '0');
}
// A balance: its magnitude in cents and "P" above zero, else "N".
std::string balance(std::int64_t cents) { return cents19(cents) + (cents > 0 ? "|P" : "|N"); }
// A percentage times 100 in 5 digits (100.00 % is 10000).
std::string percent5(double percent) { return padded(ROUND(percent * 100, 0), 5); }
std::string ddmmyyyy(Date d) {
  if (d.empty()) return {};
  return STRZERO(DAY(d), 2) + STRZERO(MONTH(d), 2) + STRZERO(YEAR(d), 4);
}
bool is_empty(const Value& value) {
  if (value.is_text()) return ALLTRIM(value.as_text()).empty();
  if (value.is_number()) return value.as_number() == 0;
  if (value.is_date()) return value.as_date().empty();
  return value.is_nil();
}

std::string base_year_text() { return "20" + text_value(var::CANOANTER); }

// ---- the records, each appended with its line end

struct LcdprLines {
  std::string text;
  int count = 0;
  void add(std::string_view line) {
    text.append(line);
    text.append(kLineEnd);
    ++count;
  }
};

// Situation, its date and the period of the "0000" record.
struct Situation {
  std::string code = "0", date, start, end;
};
Situation special_situation() {
  Situation s;
  s.start = "0101" + base_year_text();
  s.end = "3112" + base_year_text();
  Date when;
  if (tax::final_estate()) {
    s.code = "2";
    when = date_value(tax::is(var::DECJUDI, "S") ? "DATAPARTI" : "DATALAVRA");
  } else if (tax::departure()) {
    s.code = "3";
    when = date_value(var::DATASAIDA);
  } else {
    return s;
  }
  s.date = ddmmyyyy(when);
  if (!when.empty()) s.end = s.date;
  return s;
}

// The code of the taxpayer's municipality (CODCID), empty when the towns table has no
// municipality of that name in his state.
std::string municipality_code() {
  if (!is_state_code(UPPER(ALLTRIM(text_value(var::UF))))) return {};
  CatalogueTable towns(64, CatalogueTable::keep_if_open);
  if (!towns.ok() || !VEESTADO(text_value(var::UF), "M->MUNICIPIO", 6)) return {};
  return ALLTRIM(towns->get("CODCID").as_text());
}

bool address_record(LcdprLines& out) {
  const std::string code = municipality_code();
  if (code.empty()) {
    error_box(cp1252("Cidade não encontrada! Verifique o nome"));
    return false;
  }
  const std::string email = field_text(text_value(var::EMAIL));
  if (email.empty()) {
    error_box(cp1252("O e-mail é um campo obrigatório! Preenche-o e refaça esse Arquivo"));
    return false;
  }
  const std::string street =
      free_text(ALLTRIM(text_value(var::TIPOEND)) + " " + ALLTRIM(text_value(var::ENDERECO)));
  out.add("0030|" + street + "|" + field_text(text_value(var::NUMERO)) + "|" +
          free_text(text_value(var::COMPLEM)) + "|" + free_text(text_value(var::BAIRRO)) + "|" +
          field_text(text_value(var::UF)) + "|" + code + "|" + field_text(text_value(var::CEP)) +
          "|" + digits(ALLTRIM(text_value("DDDTEL")) + ALLTRIM(text_value(var::TELEFO))) + "|" +
          email);
  return true;
}

// One rural property of the activity in Brazil and, when another party shares or works it,
// its third party.
bool property_records(const tax::CopyRow& row, LcdprLines& out) {
  const double number = row.num("I2R_00");
  const auto get = [&](const char* field) { return row.table().get(field); };
  const auto need = [&](const char* label, const char* field) {
    return AVIS_IMOV(cp1252(label), get(field), number);
  };
  if (!need("o CAFIR", "I2R_03") || !need("o CAEPF", "CAEPF") || !need("o nome", "I2R_01") ||
      !need("o endereço", "I2R_06") || !need("a cidade/distrito", "DISTR_IMR") ||
      !need("o Estado (UF)", "UF_IMR") || !need("o CEP", "CEP_IMR") ||
      !need("a condição de exploração", "I2R_05") || !need("o % de participação", "I2R_04"))
    return false;
  // The postal code is kept as a number: its leading zero is put back, as the layout
  // wants the 8 digits of the code.
  out.add("0040|" + padded(number, 3) + "|BR|BRL|" + field_text(row.txt("I2R_03")) + "|" +
          field_text(row.txt("CAEPF")) + "|" + digits(row.txt("INSCR_ES")) + "|" +
          free_text(row.txt("I2R_01")) + "|" + free_text(row.txt("I2R_06")) + "|" +
          field_text(row.txt("NUM_IMR")) + "|" + free_text(row.txt("COMP_IMR")) + "|" +
          free_text(row.txt("DISTR_IMR")) + "|" + field_text(row.txt("UF_IMR")) + "|" +
          field_text(row.txt("CODM_IMR")) + "|" + padded(row.num("CEP_IMR"), 8) + "|" +
          padded(row.num("I2R_05"), 1) + "|" + percent5(row.num("I2R_04")));
  if (row.num("I2R_04") >= 100 && row.num("I2R_05") == 1) return true;
  if (!need("a condição de exploração do terceiro", "TIPO_CONTR") ||
      !need("o CPF/CNPJ do terceiro", "CPFPJ_CONT") || !need("o nome do terceiro", "NOME_CONTR"))
    return false;
  out.add("0045|" + padded(number, 3) + "|" + padded(row.num("TIPO_CONTR"), 1) + "|" +
          digits(row.txt("CPFPJ_CONT")) + "|" + free_text(row.txt("NOME_CONTR")) + "|" +
          percent5(row.num("PERC_CONTR")));
  return true;
}

bool property_section(LcdprLines& out) {
  const std::string activity = text_value(var::CATVATUAL, "S") == "N" ? "N" : "S";
  bool any = false, ok = true;
  tax::each_row(table::rural_properties, [&](const tax::CopyRow& row) {
    if (!ok || row.txt("ATV_BRASIL") != activity) return;
    any = true;
    ok = property_records(row, out);
  });
  if (!ok) return false;
  if (!any) {
    error_box(cp1252("Nenhum imovel rural cadastrado!"));
    return false;
  }
  return true;
}

bool bank_section(LcdprLines& out) {
  bool first = true, further = false, ok = true;
  tax::each_row(table::rural_bank_accounts, [&](const tax::CopyRow& row) {
    if (!ok) return;
    if (std::exchange(first, false)) return;  // the cash account
    further = true;
    const double code = row.num("COD_CONTA");
    if (code == kCashAccount || code == kClosingAccount) return;
    const auto need = [&](const char* label, const char* field) {
      return AVIS_BANCO(cp1252(label), row.table().get(field), code);
    };
    if (!need("Nro. do Banco", "NRO_BANCO") || !need("Nome do Banco", "NOM_BANCO") ||
        !need("Nro.da Agência", "NRO_AGENC") || !need("Nro.da Conta", "NRO_CONTA")) {
      ok = false;
      return;
    }
    out.add("0050|" + padded(code, 3) + "|BR|" + field_text(row.txt("NRO_BANCO")) + "|" +
            free_text(row.txt("NOM_BANCO")) + "|" + padded(row.num("NRO_AGENC"), 4) + "|" +
            padded(row.num("NRO_CONTA"), 16));
  });
  if (!ok) return false;
  if (!further) {
    error_box(cp1252("Falta o cadastro dos Bancos"));
    return false;
  }
  return true;
}

// One cash-book entry as read, its date already moved into the base year.
struct Entry {
  Date date;
  std::int64_t recno = 0;
  double property = 0, account = 0, document_kind = 0, amount = 0;
  std::string document, description, party;
  bool receipt = false;
};

// The day and month of the date in the base year; 29/02 of a base year without it falls
// on 28/02 (and is counted).
Date in_base_year(Date d, int year, int& moved_leap_days) {
  if (d.empty() || YEAR(d) == year) return d;
  int day = DAY(d);
  if (MONTH(d) == 2 && day == 29 && !is_leap_year(year)) {
    day = 28;
    ++moved_leap_days;
  }
  return make_date(year, MONTH(d), day);
}

// The entries of the cash book in ascending date order (entries of one date in their
// stored order). The dates are corrected here, on what was read: the stored entries keep
// the dates the user typed.
std::vector<Entry> cash_book_entries(int& moved_leap_days) {
  const int year = static_cast<int>(number_value(var::NANOANTER));
  std::vector<Entry> entries;
  tax::each_row(table::rural_cash_book, [&](const tax::CopyRow& row) {
    Entry e;
    e.date = in_base_year(row.date("DT_LC"), year, moved_leap_days);
    e.recno = row.table().recno();
    e.property = row.num("NROIMO");
    e.account = row.num("COD_CONTA");
    e.document_kind = row.num("TIPODOC");
    e.amount = row.num("VALOR");
    e.document = row.txt("NUM_DOC");
    e.description = row.txt("DESCR");
    e.party = row.txt("ID_PARTIC");
    e.receipt = UPPER(row.txt("TIPOCR")) == "C";
    entries.push_back(std::move(e));
  });
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const std::string ka = DTOS(a.date), kb = DTOS(b.date);
    return ka != kb ? ka < kb : a.recno < b.recno;
  });
  return entries;
}

bool entry_section(const std::vector<Entry>& entries, LcdprLines& out) {
  std::int64_t running = 0;
  int receipts = 0, expenses = 0;
  const std::string zero = cents19(0);
  for (const Entry& e : entries) {
    const int item = e.receipt ? ++receipts : ++expenses;
    const std::string where =
        std::string(e.receipt ? "Receita " : "Despesa ") + "no item " + STR(item, 4);
    const char* missing = nullptr;
    if (e.document_kind == 0)
      missing = "Falta o tipo documento na ";
    else if (free_text(e.description).empty())
      missing = "Falta a descrição na ";
    else if (digits(e.party).empty())
      missing = "Falta o CPF/CNPJ na ";
    else if (in_cents(e.amount) == 0)
      missing = "Falta o valor na ";
    if (missing != nullptr) {
      error_box(cp1252(missing) + where);
      return false;
    }
    const std::int64_t cents = in_cents(e.amount);
    std::string kind;
    if (e.receipt) {
      kind = "1|" + cents19(cents) + "|" + zero;
      running += cents;
    } else {
      kind = "2|" + zero + "|" + cents19(cents);
      running -= cents;
    }
    out.add("Q100|" + ddmmyyyy(e.date) + "|" + padded(e.property == 0 ? 1 : e.property, 3) + "|" +
            padded(e.account, 3) + "|" + field_text(e.document) + "|" + padded(e.document_kind, 1) +
            "|" + free_text(e.description) + "|" + digits(e.party) + "|" + kind + "|" +
            balance(running));
  }
  return true;
}

void month_section(LcdprLines& out) {
  for (int m = 1; m <= 12; ++m) {
    const std::string mm = STRZERO(m, 2);
    const std::int64_t in = in_cents(number_value("I3_" + mm + "OR"));
    const std::int64_t spent = in_cents(number_value("I3_" + mm + "OD"));
    out.add("Q200|" + mm + base_year_text() + "|" + cents19(in) + "|" + cents19(spent) + "|" +
            balance(in - spent));
  }
}

bool required(std::string_view message_start, std::string_view label, double number,
              const Value& value) {
  if (!is_empty(value)) return true;
  error_box(cp1252("Falta ") + std::string(label) + std::string(message_start) + padded(number, 3));
  return false;
}

}  // namespace

bool AVIS_IMOV(std::string_view label, const Value& value, double property) {
  return required(cp1252(" no imóvel "), label, property, value);
}

bool AVIS_BANCO(std::string_view label, const Value& value, double account) {
  return required(" no Banco ", label, account, value);
}

std::string lcdpr_text(int& moved_leap_days) {
  moved_leap_days = 0;
  LcdprLines out;
  const Situation s = special_situation();
  out.add("0000|LCDPR|" + std::string(kLayoutVersion) + "|" + digits(text_value(var::CPF)) + "|" +
          free_text(text_value(var::NOMECONTR)) + "|" + s.code + "|0|" + s.date + "|" + s.start +
          "|" + s.end);
  out.add(std::string("0010|") + (tax::is("OPT_20", "S") ? "2" : "1"));
  if (!address_record(out) || !property_section(out) || !bank_section(out)) return {};
  const std::vector<Entry> entries = cash_book_entries(moved_leap_days);
  if (!entry_section(entries, out)) return {};
  month_section(out);
  out.add("9999|" + free_text(text_value("NOME_CONT")) + "|" + digits(text_value("CPFCNPJ_CO")) +
          "|" + field_text(text_value("CRC_CONT")) + "|" + field_text(text_value("EMAIL_CONT")) +
          "|" + digits(text_value("FONE_CONT")) + "|" + std::to_string(out.count + 1));
  return std::move(out.text);
}

bool GERA_LCDPR() {
  int moved_leap_days = 0;
  const std::string text = lcdpr_text(moved_leap_days);
  if (text.empty()) return false;
  const std::string file =
      sys::join_program(text_value(var::ARQDEF),
                        "LCDPR" + text_value(var::CANOATUAL) + "-" + text_value(var::CPF) + ".txt");
  // Written beside its name and renamed over it: an earlier file stays whole until the
  // new one is complete.
  if (const sys::Status written = sys::write_file_atomic(native_path(file), text); !written) {
    // The system's message for the error, naming the file; a failure with no error code
    // behind it is told in the file layer's own words.
    if (VEJAERRO(system_error_code(written.failure().code), file))
      error_box(cp1252("Erro ao gravar o arquivo ") + path_text(file) + ": " + written.message());
    return false;
  }
  if (moved_leap_days > 0)
    inform({cp1252("Lançamentos de 29/02 passaram para 28/02/") + base_year_text() + ":",
            std::to_string(moved_leap_days) + cp1252(" lançamento(s); o ano-base não tem 29/02.")});
  inform(cp1252("Arquivo ") + path_text(file) + cp1252(" gerado com sucesso."));
  return true;
}

}  // namespace kv
