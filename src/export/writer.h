// The one way every section of the declaration document writes an element: Element opens
// its start tag, takes its attributes in order, each value written by the export's value
// writers (CONVNRO, POEASPAS, quoted_verbatim) so it is escaped for the markup, and ends the
// start tag with ">" for an element with children (open) or "/>" for one without (close);
// end() writes the end tag. They append to the document's text buffer, or to the buffer
// given (the capital-gain sections build theirs apart).
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "export/export_work.h"
#include "rt/date.h"
#include "storage/value_writers.h"

namespace kv::section {

inline std::string& text() { return export_work().TXTDECL; }

// The eleven totals of the real-estate and movable-asset collections of the capital-gain
// section, in the document's order.
inline constexpr std::string_view kAssetTotals[] = {
    "totalImpostoDevidoAnoAtual",
    "totalImpostoDiferidoAnosAnteriores",
    "totalImpostoDiferidoAnosPosteriores",
    "totalImpostoPagoBrasil",
    "totalImpostoPagoExterior",
    "totalImpostoReferenteAlienacaoAnoAtual",
    "totalImpostoTotal",
    "totalRendIsentosNaoTributaveisBrasil",
    "totalRendIsentosNaoTributaveisExterior",
    "totalRendSujeitosTributacaoBrasil",
    "totalRendSujeitosTributacaoExterior",
};

// The eight totals of the participations.
inline constexpr std::string_view kParticipationTotals[] = {
    "totalImpostoDevidoAnoAtual",
    "totalImpostoDiferidoAnosAnteriores",
    "totalImpostoDiferidoAnosPosteriores",
    "totalImpostoPago",
    "totalImpostoReferenteAlienacaoAnoAtual",
    "totalImpostoTotal",
    "totalRendIsentosNaoTributaveis",
    "totalRendSujeitosTributacao",
};

class Element {
 public:
  Element(std::string& out, std::string_view name) : out_(out) {
    out_ += '<';
    out_ += name;
  }
  explicit Element(std::string_view name) : Element(::kv::section::text(), name) {}

  // A value already quoted (CONVNRO, POEASPAS, quoted_verbatim, a literal in quotes).
  Element& attr(std::string_view name, std::string_view quoted) {
    put_attr(out_, name, quoted);
    return *this;
  }
  // A stored value, trimmed.
  Element& text(std::string_view name, std::string_view value) {
    return attr(name, POEASPAS(value));
  }
  // A stored number text below 10 with two digits ("7" as "07"), trimmed.
  Element& two_digits(std::string_view name, std::string_view value) {
    return attr(name, POEASPAS(value, 0, 2));
  }
  // Free text, transliterated (a name, a description).
  // A text that lost a character the document does not take names its attribute in the
  // export's list of changed fields.
  Element& free_text(std::string_view name, std::string_view value) {
    bool changed = false;
    attr(name, quoted_free_text(value, changed));
    if (changed) note_changed_free_text(name);
    return *this;
  }
  // A value written with its blanks: the pictures of CPF, CNPJ and date keep their
  // punctuation when the value is blank ("   .   .   -  ", "  /  /    ").
  Element& verbatim(std::string_view name, std::string_view value) {
    return attr(name, quoted_verbatim(value));
  }
  Element& verbatims(std::initializer_list<std::string_view> names, std::string_view value) {
    for (std::string_view n : names) verbatim(n, value);
    return *this;
  }
  // Numbers in the export's formats (CONVNRO): money ("1.234,56", "0,00" for zero);
  // money left empty when zero; a whole number with thousands separators; one decimal; a
  // whole number without separators; an index of five digits with leading zeros.
  Element& money(std::string_view name, double value) { return attr(name, CONVNRO(value)); }
  Element& money_or_empty(std::string_view name, double value) {
    return attr(name, CONVNRO(value, 0, 10));
  }
  Element& whole(std::string_view name, double value) { return attr(name, CONVNRO(value, 0, 1)); }
  Element& one_decimal(std::string_view name, double value) {
    return attr(name, CONVNRO(value, 0, 2));
  }
  Element& digits(std::string_view name, double value) { return attr(name, CONVNRO(value, 0, 3)); }
  Element& index(std::string_view name, double value) { return attr(name, CONVNRO(value, 0, 9)); }
  Element& rate5(std::string_view name, double value) { return attr(name, CONVNRO(value, 0, 5)); }
  Element& rate6(std::string_view name, double value) { return attr(name, CONVNRO(value, 0, 6)); }
  Element& zero(std::string_view name) { return attr(name, "\"0,00\""); }
  Element& zeros(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) zero(n);
    return *this;
  }
  Element& zeros(std::span<const std::string_view> names) {
    for (std::string_view n : names) zero(n);
    return *this;
  }
  Element& empty(std::string_view name) { return attr(name, "\"\""); }
  Element& empties(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) empty(n);
    return *this;
  }
  Element& cpf(std::string_view name, std::string_view digits) {
    return verbatim(name, cpf_picture(digits));
  }
  Element& cnpj(std::string_view name, std::string_view digits) {
    return verbatim(name, cnpj_picture(digits));
  }
  // A date as "dd/mm/yyyy", its blanks kept when it is empty.
  Element& date(std::string_view name, Date d) { return verbatim(name, DTOC(d)); }
  // A date trimmed as a stored value is (an empty one written as "/  /").
  Element& trimmed_date(std::string_view name, Date d) { return text(name, DTOC(d)); }
  // "1" for yes, "0" for no.
  Element& flag(std::string_view name, bool yes) { return attr(name, yes ? "\"1\"" : "\"0\""); }

  // The element goes on with children.
  void open() { out_ += '>'; }
  // The element ends here.
  void close() { out_ += "/>"; }
  // The same with a blank before the start tag's end, where the document has one.
  void close_after_blank() { out_ += " />"; }

 private:
  std::string& out_;
};

// The end tag of an element opened with children.
inline void end(std::string& out, std::string_view name) {
  out += "</";
  out += name;
  out += '>';
}
inline void end(std::string_view name) { end(text(), name); }

}  // namespace kv::section
