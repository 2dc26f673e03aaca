// Page 6, the taxpayer's identification: one form over the declaration values loaded
// from the taxpayer register, on template 6. Fields that only make sense for an address
// in Brazil or abroad, with a spouse, a rectification, quotas or notices to the mobile
// open only then; the rules of the fields are taken by name from the rule registry.
#include <string>

#include "dbf/table.h"
#include "fields/identification.h"
#include "import/receipts.h"
#include "pages/bodies.h"
#include "pages/paint.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "screens/pageforms.h"
#include "screens/templates.h"
#include "storage/tables.h"
#include "tax/brackets.h"
#include "term/keys.h"
#include "toolkit/datetime.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv::page {
namespace {

bool abroad() { return SE_EXTER(); }
bool in_brazil() { return SE_BRASIL(); }
// Not for a final estate declaration: the voter title and the e-mail.
bool not_estate() { return VE_ESPO(1); }
// The street type has no list of its own for an address abroad.
bool street_type_open() { return !yes_value(var::EXTERIOR); }

const PageField kIdentification[] = {
    {.name = "TEMRURAL", .row = 1, .col = 28, .picture = "!", .rule = "VEJARUR_BRASIL"},
    {.name = "ZUT_EXTER",
     .row = 1,
     .col = 51,
     .picture = "!",
     .rule = "VEJARUR_EXTERIOR",
     .open_when = [] { return yes_value(var::TEMRURAL); }},
    {.name = "NOMECONTR", .row = 2, .col = 5},
    {.name = "NASCIMENTO", .row = 3, .col = 12, .picture = "@d", .rule = "DIZANOS"},
    {.name = "TITULO",
     .row = 3,
     .col = 35,
     .picture = "@r 99999999999-99",
     .open_when = not_estate},
    {.name = "TEMCONJU", .row = 4, .col = 28, .picture = "@!", .rule = "VE_TEMCONJ"},
    {.name = "TIPOREL",
     .row = 4,
     .col = 50,
     .picture = "9",
     .rule = "VE_TIPREL",
     .open_when = [] { return yes_value(var::TEMCONJU); }},
    {.name = "CPFCONJU",
     .row = 4,
     .col = 64,
     .picture = "@r 999.999.999-99",
     .rule = "VAL_CPF_CONJU",
     .open_when = [] { return yes_value(var::TEMCONJU); }},
    {.name = "RETIFICA", .row = 5, .col = 18, .picture = "!", .rule = "VE_RETIF"},
    {.name = "DENTREGA", .row = 5, .col = 30, .picture = "@d"},
    {.name = "NRORECIBO",
     .row = 5,
     .col = 65,
     .picture = "@r 9999999999-99",
     .rule = "VENROREC_1",
     .open_when = SE_RETIFI},
    {.name = "RECIBOATU", .row = 6, .col = 24, .picture = "@r 9999999999-99", .rule = "VENROREC_2"},
    {.name = "RECIBOANT", .row = 6, .col = 65, .picture = "@r 9999999999-99", .rule = "VENROREC_3"},
    {.name = "DEBITAUT",
     .row = 8,
     .col = 19,
     .picture = "!",
     .rule = "VE_LETRSN",
     .open_when =
         [] {
           Told told;
           const bool open = VE_DEBIT(text_value(var::DEBITAUT), told);
           pages::show_notices(told);
           return open;
         }},
    {.name = "TIPOCONTA", .row = 8, .col = 31, .picture = "9", .rule = "VE_TIPBAN"},
    {.name = "BANCO", .row = 8, .col = 39, .picture = "@r ###", .rule = "QUALBAN"},
    {.name = "AGENCIA", .row = 8, .col = 51, .picture = "@r !!!!", .rule = "VEJAAG"},
    {.name = "CONTACO",
     .row = 8,
     .col = 62,
     .picture = "@r !!!!!!!!!!!!!-!!",
     .rule = "VE_CONTACC"},
    {.name = "E_INVALIDO", .row = 9, .col = 43, .picture = "!", .rule = "VE_LETRSN"},
    {.name = "VOLTA_RES", .row = 9, .col = 75, .picture = "!", .rule = "VE_LETRSN"},
    {.name = "DATARETOR",
     .row = 10,
     .col = 67,
     .picture = "@d",
     .open_when = [] { return yes_value(var::VOLTA_RES); }},
    {.name = "EBRASIL", .row = 11, .col = 8, .picture = "!", .rule = "CECK_EXTERIOR_1"},
    {.name = "EXTERIOR", .row = 11, .col = 19, .picture = "!", .rule = "CECK_EXTERIOR_2"},
    {.name = "PROCBRASIL",
     .row = 11,
     .col = 51,
     .picture = "@r 999.999.999-99",
     .rule = "VAL_CPF_PROCURADOR",
     .open_when = abroad},
    {.name = "NOVOEND", .row = 11, .col = 76, .picture = "!", .rule = "VE_LETRSN"},
    {.name = "CEP",
     .row = 12,
     .col = 4,
     .picture = "@r 99999-999",
     .rule = "BUSCA_CEP",
     .open_when = in_brazil},
    {.name = "TIPOEND", .row = 12, .col = 18, .rule = "VELOGRA", .open_when = street_type_open},
    {.name = "ENDERECO", .row = 12, .col = 40},
    {.name = "NUMERO", .row = 13, .col = 8},
    {.name = "COMPLEM", .row = 13, .col = 28},
    {.name = "BAIRRO", .row = 13, .col = 57, .picture = "@s19"},
    {.name = "UF", .row = 14, .col = 4, .picture = "@!", .rule = "VESIGLA", .open_when = in_brazil},
    {.name = "MUNICIPIO",
     .row = 14,
     .col = 20,
     .rule = "VEESTADO_MUNICIPIO",
     .open_when = in_brazil},
    {.name = "MUNICIPIO", .row = 14, .col = 20, .open_when = abroad},
    {.name = "CODPAIS", .row = 15, .col = 6, .rule = "VE_PAIS", .open_when = abroad},
    {.name = "CODEMB", .row = 16, .col = 11, .rule = "VE_PAIS", .open_when = abroad},
    {.name = "DDDTEL", .row = 15, .col = 65, .picture = "@R 99"},
    {.name = "TELEFO", .row = 15, .col = 68, .picture = "@R #9999-9999"},
    {.name = "cEnvia", .row = 17, .col = 7, .picture = "@!", .rule = "MOSOUNAO"},
    {.name = "DDDFAX",
     .row = 17,
     .col = 17,
     .picture = "@R 99",
     .open_when = [] { return flag_value(var::NOVREG); }},
    {.name = "TELCELU",
     .row = 17,
     .col = 20,
     .picture = "@R #9999-9999",
     .open_when = [] { return flag_value(var::NOVREG); }},
    {.name = "EMAIL",
     .row = 17,
     .col = 38,
     .picture = "@S40",
     .rule = "CHECKEMAIL",
     .open_when = not_estate},
    {.name = "CODAT", .row = 19, .col = 6, .picture = "99", .rule = "NAT_OCU"},
    // The description is typed only while no nature code was given; the occupation only
    // for a nature that has one, and its description only while no code was given.
    {.name = "DESCRAT",
     .row = 19,
     .col = 9,
     .picture = "@k ",
     .rule = "NAT_OCU",
     .open_when = [] { return VE_OCUP1(text_value(var::CODAT), 0); }},
    {.name = "CDPRO",
     .row = 20,
     .col = 5,
     .picture = "999",
     .rule = "VERPROF",
     .open_when = [] { return VE_OCUP(text_value(var::CODAT)); }},
    {.name = "OCUPACAO",
     .row = 20,
     .col = 9,
     .picture = "@K ",
     .rule = "VERPROF",
     .open_when = [] { return VE_OCUP1(text_value(var::CDPRO), 1); }},
    // The professional register only for the occupations that have one.
    {.name = "REGPROF",
     .row = 21,
     .col = 24,
     .picture = "@!",
     .open_when = [] { return VE_OCUP1(text_value(var::CDPRO), 2); }},
    {.name = "NIT_TIT", .row = 21, .col = 64, .picture = "@r 999.99999.99-9", .rule = "VAL_NIT"},
};

// The mobile cells: masked while notices to the mobile are off.
void show_mobile(int top) {
  term::Terminal& t = toolkit_terminal();
  if (!flag_value(var::NOVREG)) {
    t.write(top + 17, 17, "**");
    t.write(top + 17, 20, "*****-****");
    put_value("cEnvia", Value("N"));
  } else {
    show(top + 17, 17, "DDDFAX", "@R 99");
    show(top + 17, 20, "TELCELU", "@R #9999-9999");
    put_value("cEnvia", Value("S"));
  }
}

// A taxpayer marked with rural activity keeps the mark only while the rural properties
// copy has a row of his; without any property the rural pages are not offered.
void check_rural_mark() {
  if (!yes_value(var::TEMRURAL)) return;
  Declaration* d = open_declaration();
  dbf::Table* properties = d ? d->copy(table::rural_properties) : nullptr;
  if (properties == nullptr) return;
  properties->go_top();
  if (properties->eof() || TRIM(properties->get("CPF").as_text()) != TRIM(d->cpf())) {
    put_value(var::TEMRURAL, Value("N"));
    put_value(var::ATV_BRASIL, Value("N"));
  }
}

}  // namespace

// The answer to the notices to the mobile switches the flag and the masking at once.
bool MOSOUNAO(Get& g) {
  const std::string answer = TRIM(g.edited_value().as_text());
  if (answer != "S" && answer != "N") {
    error_box(yes_no_refusal());
    return false;
  }
  put_value(var::NOVREG, Value(answer == "S"));
  show_mobile(origin_row(6));
  put_value("cEnvia", Value(answer));
  return true;
}

void identification_page() {
  MRODAPE(11);
  put_value("NONCOD", Value(" "));
  check_rural_mark();
  const int top = origin_row(6);
  term::Terminal& t = toolkit_terminal();
  show(top + 1, 5, "CPF", "@r 999.999.999-99");
  t.write(top + 1, 56, LEFT(text_value(var::NOMEAG), 20));
  if (TRIM(text_value(var::VOLTA_RES)).empty()) put_value(var::VOLTA_RES, Value("N"));
  put_value(var::TEMCONJU, Value(TRIM(text_value(var::CPFCONJU)).empty() ? "N" : "S"));
  DIZANOS(date_value(var::NASCIMENTO));
  if (TRIM(text_value(var::EBRASIL)).empty() || TRIM(text_value(var::EXTERIOR)).empty()) {
    put_value(var::EBRASIL, Value("S"));
    put_value(var::EXTERIOR, Value("N"));
  }
  // The nature and the occupation are shown even when their fields stay closed.
  t.write(top + 19, 9, text_value(var::DESCRAT));
  t.write(top + 20, 9, text_value(var::OCUPACAO));
  if (int_value(var::NRETIF) > 0) show(top + 5, 1, "NRETIF", "99");
  show_mobile(top);
  // A delivered declaration without its receipt: the authority's transmitted files have it.
  if (!EMPTY(date_value(var::DENTREGA)) && TRIM(text_value(var::RECIBOATU)).empty())
    static_cast<void>(BUSCAREC(text_value(var::CPF), 1, 1));
  if (yes_value(var::TEMRURAL)) {
    put_value(var::ATV_BRASIL, Value("S"));
  } else {
    put_value(var::ATV_BRASIL, Value(" "));
    put_value(var::ZUT_EXTER, Value(" "));
  }
  t.write(top + 1, 40, LEFT(text_value(var::ATV_BRASIL), 1));
  t.write(top + 14, 20, LEFT(text_value(var::MUNICIPIO), 40));
  if (!abroad()) t.write(top + 14, 73, LEFT(text_value(var::CODMUNI), 5));

  const int key = read_page_form(6, kIdentification, Columns::absolute);
  if (key == K_ESC) {
    if (yes_value(var::TEMRURAL) && TRIM(text_value(var::CATVATUAL)).empty())
      put_value(var::CATVATUAL, Value("S"));
    set_last_key(K_ESC);
  } else if (key == K_TAB || key == K_SH_TAB || key == K_PGUP || key == K_PGDN) {
    set_last_key(key);
  }
}

}  // namespace kv::page
