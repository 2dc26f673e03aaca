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
#include "rt/names.h"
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

// Turns the open declaration and the recomputed summary into document text.
// write_paid_to_departure drives the work: it stores the summary's payment totals in the
// declaration's values, then calls the section writers in document order, and they append to one
// shared buffer. A writer gathers attributes in an Element; close() ends a tag that has no
// content, while open() leaves it open for nested items until section::end names it. The summary
// must be refreshed beforehand, because the writers read it as it stands. write_summary also runs
// automatic_debit, so writing can stop for a question and can change DEBITAUT.
constexpr double kLockSeconds = 5;

using section::Element;

// Both bounds belong to the range: 39 to 49 takes in 39 and 49 themselves.
bool in_range(int code, int low, int high) { return code >= low && code <= high; }
bool one_of(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

// Writes fields of the taxpayer's master row under its row lock; the master is left open
// or closed, in the order and on the row it had. False when the row was not written (a
// lock or write refusal has been shown; a taxpayer missing from the master writes nothing).
bool write_master(const std::string& cpf, const dbf::RowWrite& fields) {
  CatalogueTable master(9, CatalogueTable::keep_if_open);
  if (!master) return false;
  dbf::Table& t = master.table();
  // The master may already be in use by the caller, so its order and row are noted before the
  // search moves them and are put back whether or not the write succeeded.
  const int order = t.order();
  const auto recno = t.recno();
  // The search below is by CPF and depends on order 1 being the active one.
  t.set_order(1);
  bool written = false;
  if (seek_found(t, Value(cpf))) {
    // The lock comes first in the condition, so a refused lock skips the write. The write is
    // committed at once, before the row is released to other stations.
    written = REC_LOCK(kLockSeconds) && write_row(t, fields, dbf::Commit::now);
    t.unlock();
  }
  // The order is restored before the row, so that the saved record number is what finally decides
  // the position.
  t.set_order(order);
  t.go_to(recno);
  return written;
}

// The question flag of the automatic debit: "1" until answered, the last answer after.
std::string debit_question() {
  // A blank flag counts as "1", so the first export of a run asks. Only a stored "3" keeps
  // automatic_debit from asking, since it tests for "1" or "2".
  const std::string flag = TRIM(text_value("CQUER"));
  return flag.empty() ? "1" : flag;
}
void set_debit_question(const std::string& answer) {
  // The flag lives at program level and not in the declaration, so an answer also holds for the
  // declarations exported later in the same run.
  RT().vars.assign("CQUER", Value(answer), Where::program);
}

// The dependants-list entry of a person number, nullptr when none.
const ExportDependant* dependant_numbered(int number) {
  // The first entry with the number wins. The pointer leads into the export's own list, so it may
  // be used only while that list is not changed.
  for (const ExportDependant& d : export_work().dependants)
    if (d.number == number) return &d;
  return nullptr;
}

// The written code of a payment: 91 to 97 become the authority's codes.
int written_code(int code) {
  // The table is indexed by code - 91: code 92 takes entry 1 and becomes 61. The range test keeps
  // the index within the seven entries; other codes pass through unchanged.
  static constexpr int kMapped[] = {60, 61, 62, 66, 70, 76, 99};
  return in_range(code, 91, 97) ? kMapped[code - 91] : code;
}

std::string two_digits(int n) { return STRZERO(n, 2); }

// ---- the funds of the children and of the elderly

// "N" national, "E" state, "M" municipal fund, by the words of the name.
std::string fund_type(std::string_view name) {
  // The words are tried from national to municipal, so a name holding both counts as national.
  // Municipal is what remains when neither word is found, not something the name has to say.
  if (AT("Nacional", name) > 0) return "N";
  if (AT("Estadual", name) > 0) return "E";
  return "M";
}
// The state after the first " - " of the name; empty without one.
std::string fund_state(std::string_view name) {
  // AT counts from 1 and gives 0 when nothing is found. In "FIA Campinas - SP" the mark is at 13,
  // and 13 + 3 = 16 is where "SP" begins.
  const int dash = AT(" - ", name);
  return dash > 0 ? SUBSTR(name, dash + 3, 2) : std::string();
}
// The city of a municipal fund: from character `start` up to the first " - ".
std::string fund_city(std::string_view name, int start) {
  const int dash = AT(" - ", name);
  // Covers a missing mark (0) as well as one at or before the start, which would give SUBSTR a
  // zero or negative length. With start 5 and the mark at 13, the eight characters "Campinas" are
  // taken.
  if (dash <= start) return {};
  return ALLTRIM(SUBSTR(name, start, dash - start));
}

// Writes one fund collection. The attributes come from the summary's totals and the items from its
// rows, so the two can differ: a row whose whole amount is not deductible adds to the gross total
// but gets no item.
void write_fund(const tax::Payments& totals, std::string_view element, std::string_view item_class,
                int code, int city_start, double gross, double net, int count) {
  Element tag(element);
  tag.text("tipoItens", item_class);
  tag.money("totalDeducaoIncentivoBruto", gross);
  tag.money("totalDeducaoIncentivoLiquido", net);
  tag.open();
  // The count decides whether the rows are looked at. On the simplified form the summary leaves it
  // at zero, so fund payments that are present in the rows still produce no items.
  if (count > 0) {
    for (const tax::PaymentRow& p : totals.rows) {
      // The item states paid less not deductible, and a row where that is zero or less is left
      // out: 1000 less 100 is written as 900, 200 less 200 not at all.
      if (p.code != code || p.name.empty() || p.paid - p.not_deductible <= 0) continue;
      const std::string type = fund_type(p.name);
      Element item("item");
      item.text("cnpjFundo", p.number);
      item.text("dvNumeroReferencia", DVFUNDO(p.number));
      // For a municipal fund this attribute carries the fund's number, and the name of the city
      // goes into the next one. State and national funds leave both empty.
      item.free_text("municipio", type == "M" ? p.number : std::string());
      item.free_text("nomeMunicipio", type == "M" ? fund_city(p.name, city_start) : std::string());
      item.text("tipoFundo", type);
      item.text("uf", type == "N" ? std::string() : fund_state(p.name));
      item.money("valor", p.paid - p.not_deductible);
      item.close();
    }
  }
  section::end(element);
}

}  // namespace

// ---- totals and decisions

RefundAccount refund_account(std::string_view bank, std::string_view agency,
                             std::string_view account) {
  RefundAccount a;
  const std::string bank_code = ALLTRIM(bank);
  // Bank "000" leaves bank and agency empty, but the account below is still split: "4321" gives
  // account "432" and digit "1".
  if (bank_code != "000") {
    a.bank = bank_code;
    if (!ALLTRIM(agency).empty()) {
      // Padding to five digits settles how many were entered. "0123" becomes "00123" and, as it
      // starts with 0, yields its last four, "0123"; a full "12345" yields its first four, "1234".
      // The blank test above keeps an empty agency from turning into zeros.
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
  // Bank 104 has positions of its own: the operation may stand in front of the number, and the
  // check digit is found by its place, not by being last.
  if (bank_code == "104") {
    const std::string head = SUBSTR(plain, 1, 3);
    if (head == "001" || head == "013") {
      a.operation = head;
      // Going through VAL and STR drops the leading zeros. "013000098765" splits into operation
      // 013, number 00009876, written as "9876", and digit 5 at position 12.
      a.account = ALLTRIM(STR(VAL(SUBSTR(plain, 4, 8)), 8, 0));
      a.account_digit = SUBSTR(plain, 12, 1);
    } else {
      // Without one of the two operations the first twelve characters are the account, zeros
      // included, and the thirteenth is the digit.
      a.account = SUBSTR(plain, 1, 12);
      a.account_digit = SUBSTR(plain, 13, 1);
    }
  } else if (!plain.empty()) {
    // For the other banks the last character is the check digit: "12345678" gives "1234567" and
    // "8". The test for an empty number keeps size() - 1 from wrapping around.
    a.account = plain.substr(0, plain.size() - 1);
    a.account_digit = plain.substr(plain.size() - 1);
  }
  return a;
}

// Works in two steps: an unmarked debit may first be asked about, which can set DEBITAUT, and only
// then is the mark read to decide. With the mark set, the number of quotas and the last day choose
// between full debit, debit from the second quota on, and none.
DebitDecision automatic_debit() {
  DebitDecision d;
  const int quotas = static_cast<int>(num("QTD_QUOTA"));
  const Date last = tax::date("DDIADEBA");
  // The last day itself is still in time; only the day after is late. Without a last day nothing
  // is late.
  const bool late = !last.empty() && DATE() > last;
  // Only a blank mark leads to the question; an "N" is an answer already given. A single quota
  // after the last day is not asked about, because no debit would be possible for it.
  if (txt(var::DEBITAUT).empty() && quotas > 0 && !(quotas == 1 && late)) {
    const std::string asked = debit_question();
    if (asked == "1" || asked == "2") {
      const Answer answer = AVISOSN(
          MessageText{"Nao esta marcado a opcao para o debito automatico", " 1) Marque agora.",
                      " 2) Nao marque.  ", " 3) Nao pergunte mais nessa sessao "},
          AV_123);
      // A result outside the three answers leaves the flag as it was, so the question returns at
      // the next call.
      if (answer == "1" || answer == "2" || answer == "3") set_debit_question(answer.code);
      if (answer == "1") {
        // Either the bank or the agency is enough to set the mark. With both blank the mark stays
        // unset and the decision below is "N".
        if (!txt(var::BANCO).empty() || !txt(var::AGENCIA).empty()) {
          // The values carry the mark to the document and to the next save even when the
          // register's row could not be written now (its refusal has been shown).
          tax::put_text(var::DEBITAUT, "S");
          static_cast<void>(write_master(declaration().cpf(), {{"DEBITAUT", Value("S")}}));
        } else {
          inform(cp1252("Para o débito automático é necessário o número do Banco/Agência"));
        }
      }
    }
  }
  // Read again here because the answer above may just have set it. With quotas to pay the bank
  // fields are emptied; without quotas they stay.
  if (txt(var::DEBITAUT) != "S") {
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
    // This case writes an empty debit text, not the default "N", and drops the bank fields as
    // well.
    d.debit.clear();
    d.clear_bank = true;
    return d;
  }
  // The rest is all quotas but the first, so 4 quotas announce the remaining 3. Two quotas have a
  // wording of their own in the singular.
  const std::string rest =
      quotas == 2 ? std::string(cp1252("A segunda quota estará "))
                  : "As demais " + std::to_string(quotas - 1) + cp1252(" quotas estarão");
  inform(MessageText{cp1252("Não será possível o débito automático da primeira quota"),
                     cp1252("A primeira quota deverá paga na Agência Bancaria"),
                     rest + cp1252(" no débito automático.")});
  // Indicator "0" leaves the first quota out of the debit. clear_bank stays false, since the later
  // quotas are still debited from the account.
  d.debit = "autorizado";
  d.first_quota = "0";
  return d;
}

// ---- the sections

void write_tax_paid() {
  Element imposto_pago("impostoPago");
  imposto_pago.money("carneLeaoDependentes", num(var::I13_30));
  imposto_pago.money("carneLeaoTitular", num(var::I13_29));
  imposto_pago.money("impostoComplementar", num(var::I13_31));
  imposto_pago.money("impostoDevidoComRendExterior", 0);
  imposto_pago.money("impostoDevidoSemRendExterior", 0);
  imposto_pago.money("impostoPagoExterior", num(var::IR_EXTER));
  imposto_pago.money("impostoRetidoFonte", num(var::I13_33));
  imposto_pago.money("impostoRetidoFonteDependentes", num(var::I13_28));
  imposto_pago.money("impostoRetidoFonteTitular", num(var::I13_27));
  imposto_pago.money("limiteImpPagoExterior", num(var::I13_32));
  imposto_pago.close();
}

void write_heirs() {
  Element herdeiros("herdeiros");
  herdeiros.text("tipoItens", "serpro.ppgd.irpf.herdeiros.Herdeiro");
  herdeiros.open();
  each_row(table::dependants, [](const CopyRow& row) {
    // Person codes from 100 mark heirs, kept in the same table as the dependants. The return
    // leaves only this row; the walk goes on with the next.
    if (row.txt("NOMEDEPEN").empty() || row.num("CODIDEPEN") < 100) return;
    Element item("item");
    item.text("niHerdeiro", row.txt("CPFHERDE"));
    item.free_text("nome", row.txt("NOMEDEPEN"));
    item.close();
  });
  section::end("herdeiros");
}

void write_payments(const tax::Payments& totals) {
  Element pagamentos("pagamentos");
  pagamentos.money("totalContribuicaoPreviPrivada", totals.pension);
  pagamentos.text("tipoItens", "serpro.ppgd.irpf.pagamentos.Pagamento");
  pagamentos.money("totalContribEmpregadoDomestico", 0);
  pagamentos.money("totalContribuicaoFunpresp", totals.funpresp);
  pagamentos.money("totalDeducoesInstrucao", num(var::I13_13));
  pagamentos.money("totalDespesasMedicas", totals.medical);
  pagamentos.money("totalPensao", totals.alimony_court);
  pagamentos.money("totalPensaoCartoral", totals.alimony_deed);
  // The start tag is finished before the items, so this number must be known in advance. It is the
  // summary's figure and does not follow the counter index below, which advances only for items
  // written.
  pagamentos.digits("ultimoIndiceGerado", totals.last_index());
  pagamentos.open();
  int read = 0;
  int index = 0;
  for (const tax::PaymentRow& p : totals.rows) {
    // Counts the rows as read, left-out ones included, so that the number in a message is the
    // row's place in the list the user sees.
    const std::string item = two_digits(++read);
    // The name is tested before the code, so a nameless row is reported even with code 90 or 98,
    // which would otherwise be passed over silently.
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
    // Stands before the donation test below, so a donation or fund row without an amount is
    // reported here as well.
    if (p.paid == 0) {
      error_box(cp1252("ATENÇÃO! Falta valor nos Pagamentos Efetuados!Item ") + item);
      continue;
    }
    // These rows belong to other sections: 39 and 49 to the two funds, the others to
    // write_donations. They take no index here.
    if (in_range(p.code, 39, 49) || one_of(p.code, {80, 81, 89})) continue;
    ++index;
    const int code = written_code(p.code);
    // Only codes 4 to 29 and 36 state this part on the item. For code 37 the same field feeds the
    // sponsor's contribution and the item shows zero.
    const double not_deductible = in_range(p.code, 4, 29) || p.code == 36 ? p.not_deductible : 0;
    // The person the payment was made for: the holder, a dependant or an alimony
    // beneficiary of the dependants list.
    const ExportDependant* person = p.person == 0 ? nullptr : dependant_numbered(p.person);
    // "D" also covers a person number that is not in the list: the item is then written with a
    // blank dependant CPF and no name.
    std::string type = p.person == 0                                          ? "T"
                       : person && (person->code == 98 || person->code == 99) ? "A"
                                                                              : "D";
    // Overrides the person's type. With "V" neither CPF is filled, though the person's name is
    // still written.
    if (p.code == 71 || p.code == 72) type = "V";
    const std::string person_cpf = person ? person->cpf : std::string();
    Element payment("item");
    payment.text("codigo", two_digits(code));
    // Each row of code 37 carries the sponsor total of them all: parts of 300 and 100 put 400 on
    // both items.
    payment.money("contribuicaoEntePatrocinador", p.code == 37 ? totals.sponsor : 0);
    // For the alimony payments themselves, codes 30 to 34, the CPF stays empty and only the name
    // tells who it was; other payments made for that person carry the CPF.
    if (type == "A" && !in_range(code, 30, 34))
      payment.cpf("cpfAlimentando", person_cpf);
    else
      payment.empty("cpfAlimentando");
    if (type == "D")
      payment.cpf("cpfDependente", person_cpf);
    else
      payment.empty("cpfDependente");
    payment.free_text("dependenteOuAlimentando", person ? person->name : std::string());
    payment.free_text("descricao", p.description);
    payment.digits("indice", index);
    payment.text("niBeneficiario", p.number);
    payment.empty("nitEmpregadoDomestico");
    payment.free_text("nomeBeneficiario", SEMPONTO(p.name));
    payment.money("parcelaNaoDedutivel", not_deductible);
    payment.text("tipo", type);
    payment.money("valorPago", p.paid);
    payment.close();
  }
  section::end("pagamentos");
}

void write_donations(const tax::Payments& totals) {
  Element doacoes("doacoes");
  doacoes.text("tipoItens", "serpro.ppgd.irpf.doacoes.Doacao");
  doacoes.money("totalDeducaoIncentivo", totals.incentive);
  doacoes.digits("ultimoIndiceGerado", totals.incentive_count);
  doacoes.open();
  int index = 0;
  for (const tax::PaymentRow& p : totals.rows) {
    // Nameless rows are skipped without a message, as write_payments has already reported them.
    // Codes 39 and 49 are left to the fund sections.
    if (p.name.empty() || !(in_range(p.code, 40, 48) || one_of(p.code, {80, 81, 89}))) continue;
    Element item("item");
    item.digits("codigo", p.code == 89 ? 99 : p.code);
    item.digits("indice", ++index);
    item.free_text("niBeneficiario", p.number);
    item.free_text("nomeBeneficiario", SEMPONTO(p.name));
    item.money("parcelaNaoDedutivel", 0);
    item.money("valorPago", p.paid);
    item.close();
  }
  section::end("doacoes");
}

void write_summary(const tax::Payments& totals) {
  Element resumo("resumo");
  resumo.open();

  Element outras_informacoes("outrasInformacoes");
  outras_informacoes.money("bensDireitosExercicioAnterior", num(var::I13_39));
  outras_informacoes.money("bensDireitosExercicioAtual", num(var::I13_40));
  outras_informacoes.money("depositosJudiciais", tax::summary().dependants_judicial_deposits);
  outras_informacoes.money("dividasOnusReaisExercicioAnterior", num(var::I13_41));
  outras_informacoes.money("dividasOnusReaisExercicioAtual", num(var::I13_42));
  outras_informacoes.money("impostoDevidoGCAP", num(var::I13_46));
  outras_informacoes.money("impostoDevidoGCME", 0);
  outras_informacoes.money("impostoDevidoRendaVariavel", num(var::I13_47));
  outras_informacoes.money("impostoDiferidoGCAP", num(var::I13_46));
  outras_informacoes.money("impostoPagoGCAP", num(var::I13_46));
  outras_informacoes.money("impostoEspecie", 0);
  outras_informacoes.money("impostoPagoME", 0);
  outras_informacoes.money("impostoPagoSobreRendaVariavel", num(var::I13_47));
  outras_informacoes.money("rendIsentosNaoTributaveis", num(var::I13_44));
  outras_informacoes.money("rendIsentosTributacaoExclusiva", 0);
  outras_informacoes.money("rendTributaveisExigibilidadeSuspensa", 0);
  outras_informacoes.money("totalDoacoesCampanhasEleitorais", totals.electoral);
  outras_informacoes.money("totalImpostoRetidoNaFonte", tax::summary().variable_income_withheld);
  outras_informacoes.close();

  // Decided before the calculoImposto tag is begun, because its bank attributes depend on the
  // outcome.
  const DebitDecision debit = automatic_debit();
  RefundAccount account = refund_account(txt(var::BANCO), txt(var::AGENCIA), txt(var::CONTACO));
  // Emptying the whole account also empties the savings-bank kind further down, which is derived
  // from the bank code.
  if (debit.clear_bank) account = RefundAccount{};
  const int quotas = static_cast<int>(num("QTD_QUOTA"));
  Element calculo_imposto("calculoImposto");
  calculo_imposto.text("agencia", account.agency);
  calculo_imposto.money("aliquotaEfetiva", 0);
  calculo_imposto.text("banco", account.bank);
  calculo_imposto.money("baseCalculo", num(var::I13_20));
  calculo_imposto.money("carneLeaoDependentes", num(var::I13_30));
  calculo_imposto.money("carneLeaoTitular", num(var::I13_29));
  calculo_imposto.text("contaCredito", account.account);
  calculo_imposto.money("deducaoIncentivo", num(var::I13_22));
  calculo_imposto.money("descontoSimplificado", tax::summary().simplified_discount);
  calculo_imposto.text("dvAgencia", account.agency_digit);
  calculo_imposto.text("dvContaCredito", account.account_digit);
  calculo_imposto.money("imposto", num(var::I13_21));
  calculo_imposto.money("impostoComplementar", num(var::I13_31));
  calculo_imposto.money("impostoDevido", num(var::I13_23));
  calculo_imposto.money("impostoDevidoI", num(var::I13_23) - num(var::I13_24));
  calculo_imposto.money("impostoDevidoII", num(var::I13_23) - num(var::I13_24));
  calculo_imposto.money("impostoDevidoRRA", num(var::I13_25));
  // Here the attribute takes I13_32, the value impostoPago writes as the limit, and not IR_EXTER.
  calculo_imposto.money("impostoPagoExterior", num(var::I13_32));
  calculo_imposto.money("impostoRestituir", num(var::I13_38));
  calculo_imposto.money("impostoRetidoFonteDependentes", num(var::I13_28));
  calculo_imposto.money("impostoRetidoFonteLei11033", num(var::I13_33));
  calculo_imposto.money("impostoRetidoFonteTitular", num(var::I13_27));
  calculo_imposto.money("impostoRetidoRRA", num(var::I13_34));
  calculo_imposto.text("operacao", account.operation);
  calculo_imposto.money("rendAcmDependentes", num(var::I13_06));
  calculo_imposto.money("rendAcmTitular", num(var::I13_05));
  calculo_imposto.money("rendPFEXTRecebidoDependentes",
                        tax::summary().individuals_abroad_dependants);
  calculo_imposto.money("rendPFEXTRecebidoTitular", tax::summary().individuals_abroad_holder);
  calculo_imposto.money("rendPJRecebidoDependentes", num(var::I13_02));
  calculo_imposto.money("rendPJRecebidoTitular", num(var::I13_01));
  calculo_imposto.money("resultadoTributavelAR", num(var::I13_07));
  // The balance of tax to pay of the complete form, the value the name stands for.
  calculo_imposto.money("saldoImpostoPagar", num(var::I13_36));
  if (quotas > 0)
    calculo_imposto.empty("tipoConta");
  else
    calculo_imposto.digits("tipoConta", num(var::TIPOCONTA));
  // The savings-bank account kind, as the asset accounts write it: "1" for the operations
  // 001 and 013, "2" for any other.
  calculo_imposto.text("tipoContaCEF", account.bank != "104" ? ""
                                       : account.operation == "001" || account.operation == "013"
                                           ? "1"
                                           : "2");
  calculo_imposto.money("totalContribEmpregadoDomestico", num(var::I13_24));
  calculo_imposto.money("totalImpostoPago", num(var::I13_35));
  calculo_imposto.money("totalResultadosTributaveis", num(var::I13_08));
  // Left open so that parcelamento and the identification element fall inside it; section::end
  // below closes it.
  calculo_imposto.open();
  Element parcelamento("parcelamento");
  parcelamento.text("debitoAutomatico", debit.debit);
  parcelamento.text("indicadorPrimeiraQuota", debit.first_quota);
  parcelamento.whole("numQuotas", quotas);
  parcelamento.money("valorQuota", num(var::I13_37));
  parcelamento.close();
  IDENTIF("identificadorDec");
  section::end("calculoImposto");

  Element taxable("rendimentosTributaveisDeducoes");
  taxable.money("dependentes", num(var::I13_12));
  taxable.money("despesasInstrucao", num(var::I13_13));
  taxable.money("despesasMedicas", totals.medical);
  taxable.money("livroCaixa", num(var::I13_18));
  taxable.money("pensaoAlimenticia", totals.alimony_court);
  taxable.money("pensaoAlimenticiaRRA", num(var::I13_17));
  taxable.money("pensaoCartoral", num(var::I13_16));
  taxable.money("previdencia", num(var::I13_11));
  taxable.money("previdenciaOficial", num(var::I13_09));
  taxable.money("previdenciaOficialRRA", num(var::I13_10));
  taxable.money("rendRecebidoAcmDependentes", num(var::I13_06));
  taxable.money("rendRecebidoAcmTitular", num(var::I13_05));
  taxable.money("rendRecebidoPFEXTDependentes", tax::summary().individuals_abroad_dependants);
  taxable.money("rendRecebidoPFEXTTitular", tax::summary().individuals_abroad_holder);
  taxable.money("rendRecebidoPJDependentes", num(var::I13_02));
  taxable.money("rendRecebidoPJTitular", num(var::I13_01));
  taxable.money("rendTributavelAR", num(var::I13_07));
  taxable.money("totalDeducoes", num(var::I13_19));
  taxable.money("totalRendimentos", num(var::I13_08));
  taxable.close();

  IDENTIF("identificadorDeclaracao");
  section::end("resumo");
}

void write_children_fund(const tax::Payments& totals) {
  // The city starts at character 5, after "FIA ".
  write_fund(totals, "colecaoEstatutoCriancaAdolescente",
             "serpro.ppgd.irpf.doacaodeclaracao.EstatutoCriancaAdolescente", 39, 5,
             totals.children_gross, totals.children_net, totals.children_count);
}

void write_elderly_fund(const tax::Payments& totals) {
  // The city starts at character 7, after "FMDPI ".
  write_fund(totals, "colecaoEstatutoIdoso", "serpro.ppgd.irpf.doacaodeclaracao.EstatutoIdoso", 49,
             7, totals.elderly_gross, totals.elderly_net, totals.elderly_count);
}

void write_comparison() {
  Element comparativo("comparativo");
  comparativo.money("baseCalcCompleta", num(var::I13_20));
  // The simplified base is the whole taxable income less the discount: 60000.03 less 12000.00
  // gives 48000.03.
  comparativo.money("baseCalcSimplificada", num(var::I13_08) - tax::summary().simplified_discount);
  comparativo.money("impRestituirCompleta", num(var::I13_38));
  comparativo.money("impRestituirSimplificada", num(var::I13_31));
  comparativo.money("saldoPagarCompleta", num(var::I13_36));
  comparativo.money("saldoPagarSimplificada", num(var::I13_31));
  comparativo.money("totalRendTribCompleta", num(var::I13_08));
  comparativo.money("totalRendTribSimplificada", num(var::I13_08));
  comparativo.close();
}

void write_electoral_donations(const tax::Payments& totals) {
  Element doacoes_eleitorais("doacoesEleitorais");
  doacoes_eleitorais.text("tipoItens", "serpro.ppgd.irpf.eleicoes.DoacaoEleitoral");
  doacoes_eleitorais.money("totalDoacoes", totals.electoral);
  doacoes_eleitorais.open();
  for (const tax::PaymentRow& p : totals.rows) {
    // Takes the code 98 rows that write_payments passes over. A nameless one gets no item, just as
    // it is missing from the summary's electoral total.
    if (p.code != 98 || p.name.empty()) continue;
    Element item("item");
    item.text("cnpj", p.number);
    item.free_text("nome", SEMPONTO(p.name));
    item.money("valor", p.paid);
    item.close();
  }
  section::end("doacoesEleitorais");
}

void write_departure() {
  Declaration& d = declaration();
  Element saida("saida");
  saida.text("cpfProcurador", d.text("CPFINVENT"));
  saida.date("dtCondicaoNaoResidente", d.date("DATASAIDA"));
  saida.date("dtCondicaoResidente", d.date("DATADECIS"));
  // The address is cut to its first 70 characters.
  saida.free_text("endProcurador", SUBSTR(d.text("ENDINVENT"), 1, 70));
  saida.free_text("nomeProcurador", d.text("NOMINVENT"));
  saida.close();
}

void write_paid_to_departure() {
  const tax::Payments& totals = tax::summary().payments;
  // The document states the payments as the summary counts them, and so do the values
  // from here on.
  tax::put(var::I13_14, totals.medical);
  // These totals overwrite whatever the values held, even with zero: on the simplified form an
  // earlier incentive of 400 becomes 0.
  tax::put(var::I13_15, totals.alimony_court);
  tax::put(var::I13_11T, totals.pension);
  tax::put(var::I13_22T, totals.incentive);
  write_tax_paid();
  write_heirs();
  write_payments(totals);
  write_donations(totals);
  // Keeps its place between doacoes and resumo, since the sections reach the text in the order of
  // these calls.
  write_assets_debts_estate();
  write_summary(totals);
  write_children_fund(totals);
  write_elderly_fund(totals);
  write_comparison();
  write_electoral_donations(totals);
  write_departure();
}

void store_delivery_date(const std::string& cpf) {
  // Taken once, so the master and the open declaration receive the same day.
  const Date today = DATE();
  // Leaving here keeps the two in step: if the master's row was not dated, the open declaration is
  // not dated either.
  if (!write_master(cpf, {{"DENTREGA", Value(today)}})) return;
  if (Declaration* open = open_declaration(); open && TRIM(open->cpf()) == TRIM(cpf))
    open->put("DENTREGA", Value(today));
}

}  // namespace kv
