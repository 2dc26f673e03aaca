// The declaration document from the tax paid to the departure data. The payments and the
// derived totals are the recomputation's summary (tax/summary.h); before anything is
// written its payment totals replace the declaration values they stand for, and the
// sections then read those values. Every attribute goes through
// the value writers of format.h (numbers, quoting, transliteration of free text), except
// the CPFs and dates, which keep their blanks and can hold nothing but digits and marks.
#include "export/doc_summary.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "dbf/row_write.h"
#include "dbf/table.h"
#include "dbf/workspace.h"
#include "export/document.h"
#include "export/writer.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "tax/values.h"
#include "toolkit/messages.h"
#include "workspace/declaration.h"
#include "workspace/yearconst.h"

namespace kv {

using tax::CopyRow;
using tax::each_row;
using tax::num;
using tax::txt;

namespace {

constexpr double kLockSeconds = 5;

using section::close_tag;
using section::end_empty_tag;
using section::end_start_tag;
using section::open_tag;

std::string& doc() { return section::text(); }

bool in_range(int code, int low, int high) { return code >= low && code <= high; }
bool one_of(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

// ---- attribute writers over put_attr
void put_money(std::string_view name, double value) { put_attr(doc(), name, CONVNRO(value)); }
void put_digits(std::string_view name, double value) {
  put_attr(doc(), name, CONVNRO(value, 0, 3));
}
void put_text_attr(std::string_view name, std::string_view value) {
  put_attr(doc(), name, POEASPAS(value));
}
// Free text, transliterated.
void put_free_text(std::string_view name, std::string_view value) {
  put_attr(doc(), name, POEASPAS(value, 0, 1));
}
void put_empty(std::string_view name) { put_attr(doc(), name, "\"\""); }
// A CPF with its punctuation, blanks kept ("   .   .   -  " for a blank CPF). Written
// past POEASPAS (which would trim the blanks away), so only its digits are taken and
// nothing reaches the markup unescaped.
void put_cpf(std::string_view name, std::string_view stored) {
  put_attr(doc(), name, quoted_verbatim(cpf_picture(stored)));
}
// A date as dd/mm/yyyy, blanks kept for the empty date.
void put_date(std::string_view name, Date value) {
  put_attr(doc(), name, "\"" + DTOC(value) + "\"");
}

// An element closed by the identification attributes.
void identification(std::string_view element) {
  open_tag(element);
  IDENTIF();
}

// Writes fields of the taxpayer's master row under its row lock; the master is left open
// or closed, in the order and on the row it had. False when the row was not written (a
// lock or write refusal has been shown; a taxpayer missing from the master writes nothing).
bool write_master(const std::string& cpf, const dbf::RowWrite& fields) {
  CatalogueTable master(9, CatalogueTable::keep_if_open);
  if (!master) return false;
  dbf::Table& t = master.table();
  const int order = t.order();
  const auto recno = t.recno();
  t.set_order(1);
  bool written = false;
  if (seek_found(t, Value(cpf))) {
    written = REC_LOCK(kLockSeconds) && write_row(t, fields, dbf::Commit::now);
    t.unlock();
  }
  t.set_order(order);
  t.go_to(recno);
  return written;
}

// The question flag of the automatic debit: "1" until answered, the last answer after.
std::string debit_question() {
  const std::string flag = TRIM(text_value("CQUER"));
  return flag.empty() ? "1" : flag;
}
void set_debit_question(const std::string& answer) {
  RT().vars.assign("CQUER", Value(answer), Where::program);
}

// The dependants-list entry of a person number, nullptr when none.
const ExportDependant* dependant_numbered(int number) {
  for (const ExportDependant& d : export_work().dependants)
    if (d.number == number) return &d;
  return nullptr;
}

// The written code of a payment: 91 to 97 become the authority's codes.
int written_code(int code) {
  static constexpr int kMapped[] = {60, 61, 62, 66, 70, 76, 99};
  return in_range(code, 91, 97) ? kMapped[code - 91] : code;
}

std::string two_digits(int n) { return STRZERO(n, 2); }

// ---- the funds of the children and of the elderly

// "N" national, "E" state, "M" municipal fund, by the words of the name.
std::string fund_type(std::string_view name) {
  if (AT("Nacional", name) > 0) return "N";
  if (AT("Estadual", name) > 0) return "E";
  return "M";
}
// The state after the first " - " of the name; empty without one.
std::string fund_state(std::string_view name) {
  const int dash = AT(" - ", name);
  return dash > 0 ? SUBSTR(name, dash + 3, 2) : std::string();
}
// The city of a municipal fund: from character `start` up to the first " - ".
std::string fund_city(std::string_view name, int start) {
  const int dash = AT(" - ", name);
  if (dash <= start) return {};
  return ALLTRIM(SUBSTR(name, start, dash - start));
}

void write_fund(const tax::Payments& totals, std::string_view element, std::string_view item_class,
                int code, int city_start, double gross, double net, int count) {
  open_tag(element);
  put_text_attr("tipoItens", item_class);
  put_money("totalDeducaoIncentivoBruto", gross);
  put_money("totalDeducaoIncentivoLiquido", net);
  end_start_tag();
  if (count > 0) {
    for (const tax::PaymentRow& p : totals.rows) {
      if (p.code != code || p.name.empty() || p.paid - p.not_deductible <= 0) continue;
      const std::string type = fund_type(p.name);
      open_tag("item");
      put_text_attr("cnpjFundo", p.number);
      put_text_attr("dvNumeroReferencia", DVFUNDO(p.number));
      put_free_text("municipio", type == "M" ? p.number : std::string());
      put_free_text("nomeMunicipio", type == "M" ? fund_city(p.name, city_start) : std::string());
      put_text_attr("tipoFundo", type);
      put_text_attr("uf", type == "N" ? std::string() : fund_state(p.name));
      put_money("valor", p.paid - p.not_deductible);
      end_empty_tag();
    }
  }
  close_tag(element);
}

}  // namespace

// ---- totals and decisions

RefundAccount refund_account(std::string_view bank, std::string_view agency,
                             std::string_view account) {
  RefundAccount a;
  const std::string bank_code = ALLTRIM(bank);
  if (bank_code != "000") {
    a.bank = bank_code;
    if (!ALLTRIM(agency).empty()) {
      const std::string five = STRZERO(VAL(UPPER(SUBSTR(agency, 1, 5))), 5);
      a.agency = five.front() == '0' ? SUBSTR(five, 2, 4) : SUBSTR(five, 1, 4);
    }
  }
  // The account's separators (the punctuation SEMPONTO blanks, the blanks themselves and
  // the hyphen before the digit) are dropped, so the positions below count characters of
  // the number only.
  std::string plain;
  for (char c : SEMPONTO(account))
    if (c != ' ' && c != '-') plain += c;
  if (bank_code == "104") {
    const std::string head = SUBSTR(plain, 1, 3);
    if (head == "001" || head == "013") {
      a.operation = head;
      a.account = ALLTRIM(STR(VAL(SUBSTR(plain, 4, 8)), 8, 0));
      a.account_digit = SUBSTR(plain, 12, 1);
    } else {
      a.account = SUBSTR(plain, 1, 12);
      a.account_digit = SUBSTR(plain, 13, 1);
    }
  } else if (!plain.empty()) {
    a.account = plain.substr(0, plain.size() - 1);
    a.account_digit = plain.substr(plain.size() - 1);
  }
  return a;
}

DebitDecision automatic_debit() {
  DebitDecision d;
  const int quotas = static_cast<int>(num("QTD_QUOTA"));
  const Date last = tax::date("DDIADEBA");
  const bool late = !last.empty() && DATE() > last;
  if (txt("DEBITAUT").empty() && quotas > 0 && !(quotas == 1 && late)) {
    const std::string asked = debit_question();
    if (asked == "1" || asked == "2") {
      const Answer answer = AVISOSN(
          MessageText{"Nao esta marcado a opcao para o debito automatico", " 1) Marque agora.",
                      " 2) Nao marque.  ", " 3) Nao pergunte mais nessa sessao "},
          AV_123);
      if (answer == "1" || answer == "2" || answer == "3") set_debit_question(answer.code);
      if (answer == "1") {
        if (!txt("BANCO").empty() || !txt("AGENCIA").empty()) {
          // The values carry the mark to the document and to the next save even when the
          // register's row could not be written now (its refusal has been shown).
          tax::put_text("DEBITAUT", "S");
          static_cast<void>(write_master(declaration().cpf(), {{"DEBITAUT", Value("S")}}));
        } else {
          inform(cp1252("Para o débito automático é necessário o número do Banco/Agência"));
        }
      }
    }
  }
  if (txt("DEBITAUT") != "S") {
    d.clear_bank = quotas > 0;
    return d;
  }
  if (quotas <= 0) return d;
  if (!late) {
    d.debit = "autorizado";
    d.first_quota = "1";
    return d;
  }
  if (quotas == 1) {
    inform(MessageText{cp1252("Não é possível o débito automático da quota única"),
                       "O dia limite foi " + DTOC(last),
                       cp1252("Essa quota deverá paga na Agência Bancaria")});
    d.debit.clear();
    d.clear_bank = true;
    return d;
  }
  const std::string rest =
      quotas == 2 ? std::string(cp1252("A segunda quota estará "))
                  : "As demais " + std::to_string(quotas - 1) + cp1252(" quotas estarão");
  inform(MessageText{cp1252("Não será possível o débito automático da primeira quota"),
                     cp1252("A primeira quota deverá paga na Agência Bancaria"),
                     rest + cp1252(" no débito automático.")});
  d.debit = "autorizado";
  d.first_quota = "0";
  return d;
}

// ---- the sections

void write_tax_paid() {
  open_tag("impostoPago");
  put_money("carneLeaoDependentes", num("I13_30"));
  put_money("carneLeaoTitular", num("I13_29"));
  put_money("impostoComplementar", num("I13_31"));
  put_money("impostoDevidoComRendExterior", 0);
  put_money("impostoDevidoSemRendExterior", 0);
  put_money("impostoPagoExterior", num("IR_EXTER"));
  put_money("impostoRetidoFonte", num("I13_33"));
  put_money("impostoRetidoFonteDependentes", num("I13_28"));
  put_money("impostoRetidoFonteTitular", num("I13_27"));
  put_money("limiteImpPagoExterior", num("I13_32"));
  end_empty_tag();
}

void write_heirs() {
  open_tag("herdeiros");
  put_text_attr("tipoItens", "serpro.ppgd.irpf.herdeiros.Herdeiro");
  end_start_tag();
  each_row(table::dependants, [](const CopyRow& row) {
    if (row.txt("NOMEDEPEN").empty() || row.num("CODIDEPEN") < 100) return;
    open_tag("item");
    put_text_attr("niHerdeiro", row.txt("CPFHERDE"));
    put_free_text("nome", row.txt("NOMEDEPEN"));
    end_empty_tag();
  });
  close_tag("herdeiros");
}

void write_payments(const tax::Payments& totals) {
  open_tag("pagamentos");
  put_money("totalContribuicaoPreviPrivada", totals.pension);
  put_text_attr("tipoItens", "serpro.ppgd.irpf.pagamentos.Pagamento");
  put_money("totalContribEmpregadoDomestico", 0);
  put_money("totalContribuicaoFunpresp", totals.funpresp);
  put_money("totalDeducoesInstrucao", num("I13_13"));
  put_money("totalDespesasMedicas", totals.medical);
  put_money("totalPensao", totals.alimony_court);
  put_money("totalPensaoCartoral", totals.alimony_deed);
  put_digits("ultimoIndiceGerado", totals.last_index());
  end_start_tag();
  int read = 0;
  int index = 0;
  for (const tax::PaymentRow& p : totals.rows) {
    const std::string item = two_digits(++read);
    if (p.name.empty()) {
      error_box(cp1252("ATENÇÃO! Falta nome do beneficiado nos Pagamentos Efetuados! Item ") +
                item);
      continue;
    }
    if (p.code == 90 || p.code == 98) continue;
    if (p.code == 0) {
      error_box(cp1252("ATENÇÃO! Código em branco (0) nos Pagamentos Efetuados!Item ") + item);
      continue;
    }
    if (p.paid == 0) {
      error_box(cp1252("ATENÇÃO! Falta valor nos Pagamentos Efetuados!Item ") + item);
      continue;
    }
    if (in_range(p.code, 39, 49) || one_of(p.code, {80, 81, 89})) continue;
    ++index;
    const int code = written_code(p.code);
    const double not_deductible = in_range(p.code, 4, 29) || p.code == 36 ? p.not_deductible : 0;
    // The person the payment was made for: the holder, a dependant or an alimony
    // beneficiary of the dependants list.
    const ExportDependant* person = p.person == 0 ? nullptr : dependant_numbered(p.person);
    std::string type = p.person == 0                                          ? "T"
                       : person && (person->code == 98 || person->code == 99) ? "A"
                                                                              : "D";
    if (p.code == 71 || p.code == 72) type = "V";
    const std::string person_cpf = person ? person->cpf : std::string();
    open_tag("item");
    put_text_attr("codigo", two_digits(code));
    put_money("contribuicaoEntePatrocinador", p.code == 37 ? totals.sponsor : 0);
    if (type == "A" && !in_range(code, 30, 34))
      put_cpf("cpfAlimentando", person_cpf);
    else
      put_empty("cpfAlimentando");
    if (type == "D")
      put_cpf("cpfDependente", person_cpf);
    else
      put_empty("cpfDependente");
    put_free_text("dependenteOuAlimentando", person ? person->name : std::string());
    put_free_text("descricao", p.description);
    put_digits("indice", index);
    put_text_attr("niBeneficiario", p.number);
    put_empty("nitEmpregadoDomestico");
    put_free_text("nomeBeneficiario", SEMPONTO(p.name));
    put_money("parcelaNaoDedutivel", not_deductible);
    put_text_attr("tipo", type);
    put_money("valorPago", p.paid);
    end_empty_tag();
  }
  close_tag("pagamentos");
}

void write_donations(const tax::Payments& totals) {
  open_tag("doacoes");
  put_text_attr("tipoItens", "serpro.ppgd.irpf.doacoes.Doacao");
  put_money("totalDeducaoIncentivo", totals.incentive);
  put_digits("ultimoIndiceGerado", totals.incentive_count);
  end_start_tag();
  int index = 0;
  for (const tax::PaymentRow& p : totals.rows) {
    if (p.name.empty() || !(in_range(p.code, 40, 48) || one_of(p.code, {80, 81, 89}))) continue;
    open_tag("item");
    put_digits("codigo", p.code == 89 ? 99 : p.code);
    put_digits("indice", ++index);
    put_free_text("niBeneficiario", p.number);
    put_free_text("nomeBeneficiario", SEMPONTO(p.name));
    put_money("parcelaNaoDedutivel", 0);
    put_money("valorPago", p.paid);
    end_empty_tag();
  }
  close_tag("doacoes");
}

void write_summary(const tax::Payments& totals) {
  open_tag("resumo");
  end_start_tag();

  open_tag("outrasInformacoes");
  put_money("bensDireitosExercicioAnterior", num("I13_39"));
  put_money("bensDireitosExercicioAtual", num("I13_40"));
  put_money("depositosJudiciais", tax::summary().dependants_judicial_deposits);
  put_money("dividasOnusReaisExercicioAnterior", num("I13_41"));
  put_money("dividasOnusReaisExercicioAtual", num("I13_42"));
  put_money("impostoDevidoGCAP", num("I13_46"));
  put_money("impostoDevidoGCME", 0);
  put_money("impostoDevidoRendaVariavel", num("I13_47"));
  put_money("impostoDiferidoGCAP", num("I13_46"));
  put_money("impostoPagoGCAP", num("I13_46"));
  put_money("impostoEspecie", 0);
  put_money("impostoPagoME", 0);
  put_money("impostoPagoSobreRendaVariavel", num("I13_47"));
  put_money("rendIsentosNaoTributaveis", num("I13_44"));
  put_money("rendIsentosTributacaoExclusiva", 0);
  put_money("rendTributaveisExigibilidadeSuspensa", 0);
  put_money("totalDoacoesCampanhasEleitorais", totals.electoral);
  put_money("totalImpostoRetidoNaFonte", tax::summary().variable_income_withheld);
  end_empty_tag();

  const DebitDecision debit = automatic_debit();
  RefundAccount account = refund_account(txt("BANCO"), txt("AGENCIA"), txt("CONTACO"));
  if (debit.clear_bank) account = RefundAccount{};
  const int quotas = static_cast<int>(num("QTD_QUOTA"));
  open_tag("calculoImposto");
  put_text_attr("agencia", account.agency);
  put_money("aliquotaEfetiva", 0);
  put_text_attr("banco", account.bank);
  put_money("baseCalculo", num("I13_20"));
  put_money("carneLeaoDependentes", num("I13_30"));
  put_money("carneLeaoTitular", num("I13_29"));
  put_text_attr("contaCredito", account.account);
  put_money("deducaoIncentivo", num("I13_22"));
  put_money("descontoSimplificado", tax::summary().simplified_discount);
  put_text_attr("dvAgencia", account.agency_digit);
  put_text_attr("dvContaCredito", account.account_digit);
  put_money("imposto", num("I13_21"));
  put_money("impostoComplementar", num("I13_31"));
  put_money("impostoDevido", num("I13_23"));
  put_money("impostoDevidoI", num("I13_23") - num("I13_24"));
  put_money("impostoDevidoII", num("I13_23") - num("I13_24"));
  put_money("impostoDevidoRRA", num("I13_25"));
  put_money("impostoPagoExterior", num("I13_32"));
  put_money("impostoRestituir", num("I13_38"));
  put_money("impostoRetidoFonteDependentes", num("I13_28"));
  put_money("impostoRetidoFonteLei11033", num("I13_33"));
  put_money("impostoRetidoFonteTitular", num("I13_27"));
  put_money("impostoRetidoRRA", num("I13_34"));
  put_text_attr("operacao", account.operation);
  put_money("rendAcmDependentes", num("I13_06"));
  put_money("rendAcmTitular", num("I13_05"));
  put_money("rendPFEXTRecebidoDependentes", tax::summary().individuals_abroad_dependants);
  put_money("rendPFEXTRecebidoTitular", tax::summary().individuals_abroad_holder);
  put_money("rendPJRecebidoDependentes", num("I13_02"));
  put_money("rendPJRecebidoTitular", num("I13_01"));
  put_money("resultadoTributavelAR", num("I13_07"));
  // The balance of tax to pay of the complete form, the value the name stands for.
  put_money("saldoImpostoPagar", num("I13_36"));
  if (quotas > 0)
    put_empty("tipoConta");
  else
    put_digits("tipoConta", num("TIPOCONTA"));
  // The savings-bank account kind, as the asset accounts write it: "1" for the operations
  // 001 and 013, "2" for any other.
  put_text_attr("tipoContaCEF", account.bank != "104"                                      ? ""
                                : account.operation == "001" || account.operation == "013" ? "1"
                                                                                           : "2");
  put_money("totalContribEmpregadoDomestico", num("I13_24"));
  put_money("totalImpostoPago", num("I13_35"));
  put_money("totalResultadosTributaveis", num("I13_08"));
  end_start_tag();
  open_tag("parcelamento");
  put_text_attr("debitoAutomatico", debit.debit);
  put_text_attr("indicadorPrimeiraQuota", debit.first_quota);
  put_attr(doc(), "numQuotas", CONVNRO(quotas, 0, 1));
  put_money("valorQuota", num("I13_37"));
  end_empty_tag();
  identification("identificadorDec");
  close_tag("calculoImposto");

  open_tag("rendimentosTributaveisDeducoes");
  put_money("dependentes", num("I13_12"));
  put_money("despesasInstrucao", num("I13_13"));
  put_money("despesasMedicas", totals.medical);
  put_money("livroCaixa", num("I13_18"));
  put_money("pensaoAlimenticia", totals.alimony_court);
  put_money("pensaoAlimenticiaRRA", num("I13_17"));
  put_money("pensaoCartoral", num("I13_16"));
  put_money("previdencia", num("I13_11"));
  put_money("previdenciaOficial", num("I13_09"));
  put_money("previdenciaOficialRRA", num("I13_10"));
  put_money("rendRecebidoAcmDependentes", num("I13_06"));
  put_money("rendRecebidoAcmTitular", num("I13_05"));
  put_money("rendRecebidoPFEXTDependentes", tax::summary().individuals_abroad_dependants);
  put_money("rendRecebidoPFEXTTitular", tax::summary().individuals_abroad_holder);
  put_money("rendRecebidoPJDependentes", num("I13_02"));
  put_money("rendRecebidoPJTitular", num("I13_01"));
  put_money("rendTributavelAR", num("I13_07"));
  put_money("totalDeducoes", num("I13_19"));
  put_money("totalRendimentos", num("I13_08"));
  end_empty_tag();

  identification("identificadorDeclaracao");
  close_tag("resumo");
}

void write_children_fund(const tax::Payments& totals) {
  write_fund(totals, "colecaoEstatutoCriancaAdolescente",
             "serpro.ppgd.irpf.doacaodeclaracao.EstatutoCriancaAdolescente", 39, 5,
             totals.children_gross, totals.children_net, totals.children_count);
}

void write_elderly_fund(const tax::Payments& totals) {
  write_fund(totals, "colecaoEstatutoIdoso", "serpro.ppgd.irpf.doacaodeclaracao.EstatutoIdoso", 49,
             7, totals.elderly_gross, totals.elderly_net, totals.elderly_count);
}

void write_comparison() {
  open_tag("comparativo");
  put_money("baseCalcCompleta", num("I13_20"));
  put_money("baseCalcSimplificada", num("I13_08") - tax::summary().simplified_discount);
  put_money("impRestituirCompleta", num("I13_38"));
  put_money("impRestituirSimplificada", num("I13_31"));
  put_money("saldoPagarCompleta", num("I13_36"));
  put_money("saldoPagarSimplificada", num("I13_31"));
  put_money("totalRendTribCompleta", num("I13_08"));
  put_money("totalRendTribSimplificada", num("I13_08"));
  end_empty_tag();
}

void write_electoral_donations(const tax::Payments& totals) {
  open_tag("doacoesEleitorais");
  put_text_attr("tipoItens", "serpro.ppgd.irpf.eleicoes.DoacaoEleitoral");
  put_money("totalDoacoes", totals.electoral);
  end_start_tag();
  for (const tax::PaymentRow& p : totals.rows) {
    if (p.code != 98 || p.name.empty()) continue;
    open_tag("item");
    put_text_attr("cnpj", p.number);
    put_free_text("nome", SEMPONTO(p.name));
    put_money("valor", p.paid);
    end_empty_tag();
  }
  close_tag("doacoesEleitorais");
}

void write_departure() {
  Declaration& d = declaration();
  open_tag("saida");
  put_text_attr("cpfProcurador", d.text("CPFINVENT"));
  put_date("dtCondicaoNaoResidente", d.date("DATASAIDA"));
  put_date("dtCondicaoResidente", d.date("DATADECIS"));
  put_free_text("endProcurador", SUBSTR(d.text("ENDINVENT"), 1, 70));
  put_free_text("nomeProcurador", d.text("NOMINVENT"));
  end_empty_tag();
}

void write_paid_to_departure() {
  const tax::Payments& totals = tax::summary().payments;
  // The document states the payments as the summary counts them, and so do the values
  // from here on.
  tax::put("I13_14", totals.medical);
  tax::put("I13_15", totals.alimony_court);
  tax::put("I13_11T", totals.pension);
  tax::put("I13_22T", totals.incentive);
  write_tax_paid();
  write_heirs();
  write_payments(totals);
  write_donations(totals);
  write_assets_debts_estate();
  write_summary(totals);
  write_children_fund(totals);
  write_elderly_fund(totals);
  write_comparison();
  write_electoral_donations(totals);
  write_departure();
}

void store_delivery_date(const std::string& cpf) {
  const Date today = DATE();
  if (!write_master(cpf, {{"DENTREGA", Value(today)}})) return;
  if (Declaration* open = open_declaration(); open && TRIM(open->cpf()) == TRIM(cpf))
    open->put("DENTREGA", Value(today));
}

}  // namespace kv
