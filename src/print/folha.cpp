// The opening of every kind of the report dispatcher, the common page header with the
// continuation headers of the sections that run over a page, and the page break.
#include "print/folha.h"

#include <string>

#include "print/sheet.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

std::string trimmed(std::string_view s) { return ALLTRIM(std::string(s)); }

// The line the screen shows while a kind is printed ("" for the kinds that show none).
std::string screen_line(int kind) {
  switch (kind) {
    case 5: return "Imprimindo a malha fina.";
    case 6: return "Imprimindo o demostrativo do ganho de Capital.";
    case 7: return "Imprimindo o demostrativo do ganho em R.Variável.";
    case 9: return "Imprimindo as avisos/notas pessoais.";
    case 10:
      return int_value(var::QUEIMP) == 4 ? "Imprimindo o Livro caixa da Atividade Rural."
                                         : "Imprimindo o Livro Caixa Normal.";
    case 11: return "Imprimindo os valores a cobrar.";
    case 12: return "Imprimindo o Comprovante de Rendimento.";
    case 13: return "Imprimindo etiquetas para o Disquete.";
    case 14:
    case 15: return "Imprimindo a Atividade Rural.";
    case 16: return "Imprimindo relatório das atividades.";
    default: return {};
  }
}

std::string declaration_kind_title() {
  if (text_value(var::DECFINAL) == "S") return "DECLARACAO DE FINAL DE ESPOLIO";
  if (text_value(var::DECSAIDA) == "S") return "DECLARACAO DE SAIDA DEFINITIVA";
  return "DECLARACAO DE AJUSTE ANUAL";
}

// The condensed title of a continuation header.
void condensed_title(std::string_view title) {
  put_pitch_line(1, page().lin_div2);
  put_line(0, title);
}

void continuation_header(int kind) {
  const PageState& p = page();
  switch (kind) {
    case 1:
      condensed_title(std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS PELO") +
                      (p.income_kind == 'J' ? " TITULAR" : "S DEPENDENTES"));
      put_line(0,
               "       NOME DA FONTE PAGADORA               CNPJ/CPF          REND. RECEBIDOS    "
               "CONTR.PREVID.    IMPOSTO NA FONTE    13ro SALARIO");
      put_line(63, "DE PES.JURIDICA      OFICIAL");
      put_line(0, p.lin_div2);
      break;
    case 2:
      condensed_title("DEPENDENTES ");
      put_at(0, "CODIGO");
      put_at(30, "NOME");
      put_at(85, "DATA DE NASCIMENTO");
      put_line(119, "CPF");
      put_line(0, p.lin_div2);
      break;
    case 3:
      condensed_title("DECLARACAO DE BENS E DIREITOS");
      print_asset_heads();
      put_line(0, p.lin_div2);
      break;
    case 4:
      condensed_title("DIVIDAS E ONUS REAIS");
      print_debt_heads();
      put_line(0, p.lin_div2);
      break;
    case 6:
      condensed_title("PAGAMENTOS E DOACOES EFETUADOS ");
      put_line(0, payment_columns());
      put_line(0, p.lin_div2);
      break;
    case 7:
      condensed_title("ALIMENTANDOS");
      put_at(1, "NOME");
      put_at(70, "RESIDENTE");
      put_at(85, "DATA DE NASCIMENTO");
      put_line(119, "CPF");
      put_line(0, p.lin_div2);
      break;
    default: break;
  }
}

// Closes the current page of a section with its running totals (header kinds 1 to 7).
void close_page(int kind) {
  const PageState& p = page();
  const Subtotals& t = subtotals();
  switch (kind) {
    case 1:
      put_pitch_line(1, p.lin_div2);
      put_at(0, "VALORES PARCIAIS ");
      put_at(64, money14(t.i1_4));
      put_at(81, money14(t.i1_6));
      put_at(102, money14(t.i1_5));
      put_line(117, money14(t.i1_7));
      put_line(0, p.lin_div2);
      break;
    case 2: put_line(0, p.lin_div2); break;
    case 3:
      // The asset subtotals stand under the items' values and the total, in their picture.
      put_at(2, "SUBTOTAL");
      put_at(102, money15(t.i7_3));
      put_line(119, money15(t.i7_4));
      break;
    case 4:
      put_at(2, "SUBTOTAL");
      put_at(89, money14(t.i8_3));
      put_at(104, money14(t.i8_4));
      put_line(119, money14(t.i8_7));
      break;
    default: break;
  }
  end_page();
}

}  // namespace

std::string payment_columns() {
  return "CODIGO       NOME DO BENEFICIARIO                                 CPF ou CNPJ            "
         " "
         "VALOR PAGO          PARC. NAO DEDUTIVEL";
}

void CABEC_PAG(int kind) {
  if (kind >= 1 && kind <= 7) close_page(kind);
  PageState& p = page();
  p.qlin = 0;
  put_pitch_line(0, p.lin_div1);
  put_line(0, "Nome: " + trimmed(text_value(var::NOMECONTR)));
  put_at(0, "CPF: ");
  put_at(6, cpf_text(trimmed(text_value(var::CPF))));
  put_line(44, "IMPOSTO DE RENDA - PESSOA FISICA");
  put_at(0, declaration_kind_title());
  put_line(44, "EXERCICIO 20" + trimmed(text_value(var::CANOATUAL)) + " Ano-Calendario 20" +
                   trimmed(text_value(var::CANOANTER)));
  put_line(0, "Atualizado no dia " + date_text(named_value("DATAFIM")) + " - " +
                  trimmed(text_value("HORAFIM")));
  put_line(0, p.lin_div1);
  continuation_header(kind);
}

bool PULA_PAG(int lines) {
  const PageState& p = page();
  if (p.qlin + lines <= p.nrolinhas) return false;
  end_page();
  CABEC_PAG(0);
  return true;
}

// The lines of the sections stand where AVISO writes by default: the screen's last row.
constexpr int kSectionLineRow = term::kRows - 1;

SectionLineKept::SectionLineKept()
    : saved_(toolkit_terminal().save({kSectionLineRow, 0, kSectionLineRow, term::kCols - 1})) {}

SectionLineKept::~SectionLineKept() { toolkit_terminal().restore(saved_); }

bool begin_section(int kind) {
  set_dividing_lines(trimmed(text_value(var::NOMEIMP)));
  if (flag_value(var::CAN_IMP)) return false;
  put_value("QTDEVENTO", Value(0));
  if (const std::string line = screen_line(kind); !line.empty())
    AVISO(cp850(PADR(line, 79)), kSectionLineRow);
  // The balance sheet of page 4, except for the page choices that leave it out.
  const int report = int_value(var::QUEIMP);
  const int choice = int_value(var::QUEPAG);
  const bool no_balance =
      (report == 1 || report == 2) && (choice == 2 || choice == 3 || choice == 10);
  put_value("LIMPBAL", Value(!no_balance));
  return true;
}

}  // namespace kv
