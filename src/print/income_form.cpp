// The income-statement form of the loaded taxpayer, printed from the payroll statements
// imported into the program folder: one form a statement, each on a page of its own.
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "print/office_reports.h"
#include "print/sheet.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

// Prints the loaded taxpayer's payroll statements from the imported table. The table is first
// checked for and opened, then searched by CPF; each matching record is handed to the form, which
// writes it top to bottom through the page vocabulary of sheet.h. The payer and the amounts come
// from the record, but the beneficiary's CPF and name come from the run's variables, so these must
// be set before the printing starts.
std::string trimmed(std::string_view s) { return ALLTRIM(std::string(s)); }

// A field that does not hold text gives an empty string, so the form leaves its place blank.
std::string text_of(const dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return v.is_text() ? trimmed(v.as_text()) : std::string();
}

// A labelled amount of the form: the label at column 3, the value at 64.
void amount_line(const dbf::Table& t, std::string_view label, std::string_view field,
                 std::string_view text_field = {}) {
  // Label, description and value go out from left to right, since a step back on the row would
  // overprint it. The label has columns 3 to 63, 61 characters, before it meets the value.
  put_at(3, cp850(label));
  // "07. Outros" fills columns 3 to 12, so the description at 14 stands one blank after it.
  if (!text_field.empty()) put_at(14, text_of(t, text_field));
  const Value v = t.get(field);
  // A field without a number counts as zero, which the Z of the picture shows as blanks; the E
  // swaps point and comma, so 1234.5 prints as 1.234,50.
  put_line(64, TRANSFORM(Value(v.is_number() ? v.as_number() : 0.0), "@Ez 999,999,999.99"));
}

void form(const dbf::Table& t) {
  const PageState& p = page();
  // The page is ended before a form and not after it: the first form on an unused page causes no
  // blank sheet, and the page of the last one is left open for the caller.
  if (p.qlin > 0) end_page();
  put_line(0, "MINISTERIO DA FAZENDA                    COMPROVANTE DE RENDIMENTOS PAGOS E DE");
  put_line(41, "RETENCAO DE IMPOSTO DE RENDA NA FONTE");
  put_line(0, "SECRETARIA DA RECEITA FEDERAL                        ANO CALENDARIO 20" +
                  trimmed(text_value(var::CANOANTER)) + std::string(8, ' '));
  put_pitch_line(0, p.lin_div1);
  put_line(0, "1. FONTE PAGADORA PESSOA JURIDICA OU PESSOA FISICA");
  put_line(3, "Nome Empresarial/Nome                                CNPJ/CPF");
  put_at(3, text_of(t, "NOMEFONTE"));
  put_line(57, text_of(t, "CNPJFONTE"));
  put_line(0, p.lin_div1);
  put_line(0, "2. PESSOA FISICA BENEFICIARIA DOS RENDIMENTOS");
  put_line(3, "CPF                  NOME  COMPLETO");
  // The record was chosen by this same CPF, so the variables and the record speak of the same
  // person.
  put_at(3, cpf_text(trimmed(text_value(var::CPF))));
  put_line(25, trimmed(text_value(var::NOMECONTR)));
  skip_lines(1);
  put_line(3, "NATUREZA DO RENDIMENTO");
  put_line(3, "Rendimento do trabalho assalariado");
  put_line(0, p.lin_div1);
  put_line(0, "3. RENDIMENTO TRIBUTAVEIS, DEDUCOES E IMPOSTO RETIDO NA FONTE         EM REAIS");
  skip_lines(1);
  amount_line(t, "01. Total dos Rendimentos (inclusive Férias)", "RENDIMENT");
  amount_line(t, "02. Contribuicao Previdenciaria Oficial", "PREVOFICA");
  amount_line(t, "03. Contribuicao Previdenciaria privada ou FAPI", "PREVPRIVA");
  amount_line(t, "04. Pensao Alimenticia -Informar nome beneficiario em (6)", "PENSAOPAG");
  amount_line(t, "05. Imposto Retido na Fonte", "IRRETIDO");
  put_line(0, p.lin_div1);
  put_line(0, "4. RENDIMENTO ISENTOS E NAO TRIBUTAVEIS                               EM REAIS");
  skip_lines(1);
  amount_line(t, "01. Parcela Isenta dos Prov. Aposentadoria,Pensao", "ISENTOAPO");
  amount_line(t, "02. Diarias e Ajudas de Custo", "DIARIAS");
  amount_line(t, "03. Pensao, proventos de Aposentadoria ou Reforma", "PENSAOREC");
  amount_line(t, "04. Lucro e dividendo pago por pessoa juridica", "LUCRODIV");
  amount_line(t, "05. Valores pagos ao Titular ou socio de micro OU EPP", "SOCIO");
  amount_line(t, "06. Idenizacoes por rescisao de contrato de trabalho", "IDENIZA");
  // This line and the second of section 5 also name a text field, whose content describes the
  // amount beside the label.
  amount_line(t, "07. Outros", "VALOUTRO", "OUTROS");
  put_line(0, p.lin_div1);
  put_line(0, "5. RENDIMENTO SUJEITOS A TRIBUTACAO EXCLUSIVA                         EM REAIS");
  skip_lines(1);
  amount_line(t, "01. Decimo terceiro salario", "DECIMO3RO");
  amount_line(t, "02. Outros", "VALOUTRE", "OUTROSEXC");
  put_line(0, p.lin_div1);
  put_line(0, "6. INFORMACOES COMPLEMENTARES");
  skip_lines(1);
  put_at(3, "01.");
  put_line(7, text_of(t, "COMPLENTA"));
  skip_lines(4);
  put_line(0, p.lin_div1);
  put_line(0, "7. RESPONSAVEL PELAS INFORMACOES");
  put_line(3, "Nome                                       Data            Assinatura");
  put_at(3, trimmed(text_value("CNOMERES")));
  // The date is the day of printing, not one taken from the statement.
  put_at(44, date_text(Value(DATE())));
  put_line(56, "Dispensa assinatura de");
  put_line(56, "acordo c/IN/SRF 120/00");
  put_line(0, p.lin_div1);
}

}  // namespace

// Looks only for the table's file on disk, without opening it. The box is shown here, so a caller
// that gets false need not explain anything.
bool payroll_statements_made() {
  if (path_exists(catalogue_file(table::payroll_statements) + ".DBF")) return true;
  error_box({cp1252("Não foi criado ainda o arquivo nesta pasta!"),
             cp1252("Para criá-lo vá em importação/comprovante.")});
  return false;
}

bool FAZ_COMPROV() {
  // The check comes before the opening so that a missing import is answered with the box.
  if (!payroll_statements_made()) return false;
  CatalogueTable payroll(table::payroll_statements, CatalogueTable::keep_if_open);
  if (!payroll.ok()) return false;
  dbf::Table& t = payroll.table();
  const std::string cpf = trimmed(text_value(var::CPF));
  bool printed = false;
  // The search lands on a record of the CPF and the loop goes on to its neighbours, so it relies
  // on the table standing in CPF order. With records A, B, B, C and the CPF B, two forms are
  // printed and C ends the loop.
  for (bool more = seek_found(t, Value(cpf)); more && !t.eof(); more = t.skip(1)) {
    if (text_of(t, "CPF") != cpf) break;
    form(t);
    printed = true;
  }
  // False also means that the taxpayer has no statement, not just that the table was missing or
  // did not open.
  return printed;
}

}  // namespace kv
