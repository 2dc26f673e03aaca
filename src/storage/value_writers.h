// Value writers of the exports: Brazilian number notation, quoted values, the
// transliteration of free text, punctuation removal and the municipality code. Every
// attribute of the authority's document is written through these, so escaping and number
// formats live in one place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/transliteration.h"  // CONVCAR, the free-text writer

namespace kv {

// The number in one of the export formats, trimmed and in double quotes; closing 1
// appends ">", 2 appends "/>". Format 0 is money ("0,00" for zero, "." between thousands,
// "," and two decimals); 1 whole number with thousands separators; 2 one decimal; 3 whole
// number without separators; 5 two digits and six decimals, empty when zero; 6 three
// digits and six decimals, empty when zero; 7 and 10 money, empty when zero; 9 five digits
// with leading zeros.
[[nodiscard]] std::string CONVNRO(double value, int closing = 0, int format = 0);
// The text trimmed on both sides and quoted, then by closing: 0 nothing, 1 ">", 2 "/>",
// 3 ": " (a JSON key), 4 "," + CR LF (a JSON value). Mode 0 keeps the text, 1 passes it
// through free_text_for_document, 2 writes a number below 10 with two digits. Empty rule 1 turns an empty
// value into "...". The value is escaped for where it goes: in a document (closings 0 to 2)
// "&", "<", ">" and '"' become character references; in a JSON body (3 and 4) '"' and "\"
// get a backslash; control bytes become blanks in both.
[[nodiscard]] std::string POEASPAS(std::string_view text, int closing = 0, int mode = 0,
                                   int empty_rule = 0);
// Free text (a name, an address, a description) as the document carries it: CONVCAR's
// plain letters for the accented ones, but "&", "<", ">", '"' and "'" kept as typed (the
// quoted writers escape them, as the markup allows). A character the document does not
// take (CONVCAR gives a blank or a hyphen for it: "#", "_", a control byte, a symbol)
// changes the value: `changed`, when given, is set then, so the export can name the
// fields it altered.
[[nodiscard]] std::string free_text_for_document(std::string_view text, bool* changed = nullptr);
// POEASPAS(text, 0, 1), telling in `changed` whether the text lost a character the
// document does not take.
[[nodiscard]] std::string quoted_free_text(std::string_view text, bool& changed);

// Full stops, commas, slashes, backslashes and parentheses replaced by blanks (length kept).
[[nodiscard]] std::string SEMPONTO(std::string_view text);
// The municipality code of a name and state (NROMUNI), or a blank when neither
// municipality table has it. Mode 1 opens and closes the tables itself, except while a
// batch keeps them (KeepMunicipalities).
[[nodiscard]] std::string BUSCA_CIDADE(std::string_view name, std::string_view state, int mode);

// While one lives (a batch of exports owns one), the municipality tables mode 1 of
// BUSCA_CIDADE opens stay open for the next look-ups, instead of being opened and closed
// again for every declaration; the outermost one keeps the list of those it opened and
// closes them when it ends. Nested ones share the outermost's.
class KeepMunicipalities {
 public:
  KeepMunicipalities();
  ~KeepMunicipalities();
  KeepMunicipalities(const KeepMunicipalities&) = delete;
  KeepMunicipalities& operator=(const KeepMunicipalities&) = delete;

  // The outermost one alive, none outside a batch.
  static KeepMunicipalities* open();
  // Notes a table the look-ups opened under it, to be closed at its end.
  void opened(int number) { opened_.push_back(number); }
  bool keeps(int number) const;

 private:
  KeepMunicipalities* outer_ = nullptr;
  std::vector<int> opened_;  // the areas of the tables opened under it
};

// Appends ' name=' + an already quoted value (as CONVNRO and POEASPAS give it) to out.
void put_attr(std::string& out, std::string_view name, std::string_view quoted);

// The text with the markup's own characters as references and control bytes (which XML
// forbids) as blanks, as POEASPAS writes every value.
[[nodiscard]] std::string markup_safe(std::string_view text);
// A value written with its blanks, past POEASPAS (which trims): quoted and made safe.
[[nodiscard]] std::string quoted_verbatim(std::string_view text);
// CPF and CNPJ with their punctuation from the digits of the stored text; a blank number
// gives the picture's punctuation alone ("   .   .   -  "), so a number stored with its
// punctuation comes out once.
[[nodiscard]] std::string cpf_picture(std::string_view stored);
[[nodiscard]] std::string cnpj_picture(std::string_view stored);
// The postal code as 99999-999 from the digits of the stored text (typed with or without
// its hyphen).
[[nodiscard]] std::string cep_picture(std::string_view stored);

// A list of people typed as documents and names separated by commas (a rural property's
// partners, a sale's acquirers): a piece without any digit is a name, the n-th document
// goes with the n-th name, blank pieces (an empty list, a doubled or trailing comma) are
// nobody. The pieces come trimmed; false when the documents and the names do not pair.
struct ListedPerson {
  std::string document, name;
};
[[nodiscard]] bool people_of_list(std::string_view list, std::vector<ListedPerson>& people);

}  // namespace kv
