// Rules of the identification page and its neighbours (taxpayer, address, contacts,
// occupation, spouse, estate and departure, refund bank, rural activity): field checks
// (true accepts, false keeps the cursor in the field) and enabling conditions over the
// declaration values, each showing its own message. Shared with other forms: the yes/no
// checks, state codes and municipalities, the bank look-up of the asset data.
#pragma once

#include <string>
#include <string_view>

#include "rt/date.h"
#include "rt/value.h"

namespace kv {

// ---- shared checks
bool ESIMOUNAO(std::string_view value, std::string_view text = {});
bool MENSSIMNAO(std::string_view text);  // the box; always false
bool VE_LETRSN(std::string_view name);   // the named value: empty, "S" or "N"
// What VE_LETRSN and MENSSIMNAO tell a refused answer (Windows-1252), for the inputs that
// refuse a wrong key as it is typed.
std::string letter_sn_refusal();
std::string yes_no_refusal(std::string_view text = {});
bool VESIGLA(std::string_view uf);
// Municipality of a state: kind says which values take the one found (1 the taxpayer's,
// 2 and 3 the asset's, 4 the company's city, 5 the rural property's, 8 the alimony deed's).
bool VEESTADO(std::string_view uf, std::string_view field, int kind);
bool VELOGRA(std::string_view text, std::string_view field, int row, int col);
bool CECK_EXTERIOR(std::string_view answer, int which);
bool SE_BRASIL();
bool SE_EXTER();

// ---- refund and debit bank
bool VE_TIPBAN(int kind);
// Mode 1 the refund or debit bank (BANCO); mode 2 the bank of a deposit asset, whose name
// and CNPJ fill REG_AVI and CPF_CNPJ. For an asset's institution, against the office's
// list of banks and brokers: mode 3 its CNPJ (the name typed in REG_AVI kept in the list
// or taken from it), mode 4 its name typed without a CNPJ (the list gives the CNPJ),
// mode 5 its trading code (kept with the institution's row).
bool QUALBAN(std::string_view number, int mode);
bool VEJAAG(std::string_view agency);
std::string PICBANCO(std::string_view bank);  // the picture of CONTACO (may shorten it)
bool VE_CONTACC();

// ---- contacts
bool CHECKEMAIL(std::string_view address);
bool MOSOUNAO(std::string_view answer);
// Links of the messaging service: digits only for the number, the query values
// percent-encoded, only an https base address; "" when the base is not https.
std::string chat_link(std::string_view base, std::string_view area, std::string_view phone);
std::string send_link(std::string_view base, std::string_view area, std::string_view phone,
                      std::string_view text);
std::string percent_encode(std::string_view text);
// Opens an https address (one word: no blanks, quotes or control characters) in the terminal's browser
// (setting NAVEGADOR, else xdg-open) as one argument, never through a shell; false after
// the message "O endereço " + whose + " deve começar com https://" or the browser's failure.
bool open_https_address(std::string_view address, std::string_view whose);
// Ctrl+Enter on a phone field: opens the chat with the number in the browser.
bool ACESSOSITE(std::string_view field);
// Sends a note to the mobile phone (which "1") or the office phone ("2").
bool MENSAWHAT(std::string_view text, std::string_view which);

// ---- receipts and rectification
bool VE_RETIF(std::string_view name);
bool SE_RETIFI();
bool VENROREC(std::string_view name, int where);

// ---- spouse
bool VE_TEMCONJ(std::string_view name);
bool VE_TIPREL(int kind);
bool PRENC_MANU(std::string_view answer);
bool SOMA_CONJ();
bool VE_ESPO(int kind);
// The spouse's CPF (mode 1 accepts as typed; mode 3 with an empty CPF also stops fetching
// the spouse's values).
bool CPF_CONJU(std::string_view name, int mode);
// Whether to fetch the values of the spouse's declaration (I9_4).
bool BUSCA_CONJU(std::string_view answer, int show);
// Fetches or clears the spouse's values: the spouse is sought by CPF in the register of
// the spouse's folder (DIRCONJU, else this one), then in every folder of the list.
bool INFO_CONJU(int show);

// ---- final estate and departure declarations
bool VESEFINAL(std::string_view answer, int which);
bool VAL_DATDEC(int which);
bool VECONJ(std::string_view answer);
bool VEMORTE(std::string_view answer);
bool VESESAIDA(std::string_view answer);
bool ANO_CERTO(Date date, int which);

// ---- occupation
// The nature of the occupation (field "M->CODAT" or "M->DESCRAT") and the occupation
// ("M->CDPRO" or "M->OCUPACAO"): sought by code or description, else the look-up list.
bool NAT_OCU(std::string_view field);
bool VERPROF(std::string_view field);
// Country of a resident abroad (kind 1, with the embassy) or of a capital gain (kind 2).
bool VE_PAIS(int kind);
bool VE_OCUP(std::string_view nature);
bool VE_OCUP1(std::string_view value, int kind);

// ---- rural activity
bool VEJARUR(std::string_view name, int which);

}  // namespace kv
