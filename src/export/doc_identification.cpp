// The first half of the declaration document's opening: the per-export lists and
// company-income totals, the start tag of `classe`, the identification attributes the
// document repeats, the taxpayer's personal data, dependants and alimony beneficiaries,
// and the income from companies with and without suspended exigibility. MANDA_JAVA
// writes the body in the order the authority's program reads it.
#include "export/doc_identification.h"

#include <string>
#include <string_view>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "export/document.h"
#include "export/writer.h"
#include "rt/date.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "sys/environment.h"
#include "tax/values.h"
#include "toolkit/messages.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {

std::string declaration_namespace() {
  std::string uri = sys::environment_setting("KV_IRPF_XMLNS");
  if (uri.empty()) uri = kDefaultDeclarationNamespace;
  return uri;
}

namespace {

using tax::CopyRow;

// Codes of table 3: dependants up to 96, 97 a dependant who also receives alimony, 98
// and 99 alimony beneficiaries (98 resident), 100 heirs.
constexpr int kAlimonyDependant = 97, kHeir = 100;

std::string now_text() { return DTOC(DATE()) + " " + TIME(); }

using section::Element;
using section::end;

using tax::is;
using tax::txt;

// ---- the area code of the taxpayer's phone

// Clears the taxpayer's area code in the folder's master row (under its row lock) and in
// the declaration values, so a later save does not write the wrong code back. A refused
// lock or write has been shown by the storage layer; the export goes on with the
// attribute empty either way.
void clear_area_code() {
  declaration().put("DDDTEL", Value(std::string(2, ' ')));
  dbf::Workspace& areas = work_areas();
  const int previous = areas.selected();
  if (dbf::Table* master = open_master()) {
    master->set_order(1);
    if (seek_found(*master, Value(declaration().cpf())) && REC_LOCK(5)) {
      // write_row shows its own refusal; nothing more can be done about it here.
      static_cast<void>(
          write_row(*master, {{"DDDTEL", Value(std::string(2, ' '))}}, dbf::Commit::now));
      master->unlock();
    }
  }
  areas.select(previous);
}

// The area code for the document: a code that is neither zero nor between 10 and 99 is
// cleared with a notice and written empty; a valid one as its two characters.
std::string checked_area_code() {
  const std::string code = txt("DDDTEL");
  const double value = VAL(code);
  if (value != 0 && (value < 10 || value > 99)) {
    clear_area_code();
    AVISOSN(cp1252("Confira o número do DDD"), AV_INFO);
    return {};
  }
  return LEFT(code, 2);
}

// ---- per-export lists

CompanyIncomeTotals& totals() { return RT().state<CompanyIncomeTotals>(); }

void add_company_row(const CopyRow& row, CompanyIncomeSide& side, double& pension_thirteenth) {
  side.income += row.num("I1_4");
  side.suspended_income += row.num("I1_19");
  side.judicial_deposit += row.num("I1_20");
  if (row.num("I1_18") > 0) {
    side.pension_thirteenth_tax += row.num("I1_39");
    pension_thirteenth += row.num("I1_7");
    side.pension_withheld += row.num("I1_5");
    side.pension_social_security += row.num("I1_6");
  } else {
    side.thirteenth_tax += row.num("I1_39");
    side.thirteenth += row.num("I1_7");
    side.withheld += row.num("I1_5");
    side.social_security += row.num("I1_6");
  }
}

}  // namespace

const CompanyIncomeTotals& company_income_totals() { return totals(); }

void prepare_export_lists() {
  ExportWork& work = export_work();
  work.dependants.clear();
  work.NQT_DEPEND = 0;
  tax::each_row(table::dependants, [&](const CopyRow& row) {
    const int code = static_cast<int>(row.num("CODIDEPEN"));
    if (code == kHeir) return;
    work.dependants.push_back({.number = static_cast<int>(row.num("NRODEPEN")),
                               .name = row.txt("NOMEDEPEN"),
                               .code = code,
                               .cpf = row.txt("CPFDEPEN"),
                               .nit = row.txt("NITDEPEN")});
    if (code < kAlimonyDependant) ++work.NQT_DEPEND;
  });

  CompanyIncomeTotals& sums = totals();
  sums = CompanyIncomeTotals{};
  tax::each_row(table::income, [&](const CopyRow& row) {
    const std::string kind = row.txt("I1_1");
    if (kind == "J") add_company_row(row, sums.holder, sums.pension_thirteenth);
    if (kind == "D") add_company_row(row, sums.dependants, sums.pension_thirteenth);
  });
  // The document's 13th-salary totals are the sums of the rows, whatever the values held.
  tax::put("I4_01", tax::cents(sums.holder.thirteenth));
  tax::put("I4_06", tax::cents(sums.dependants.thirteenth));
}

// ---- the frame and the identification

void write_document_start() {
  Element("classe")
      .text("xmlns", declaration_namespace())
      .text("classeJava", "serpro.ppgd.irpf.DeclaracaoIRPF")
      .text("dataHoraSalvamento", now_text())
      .cpf("utlimoCPFAutenticado", declaration().cpf())
      .open();
}

void IDENTIF(std::string_view name) {
  const std::string now = now_text();
  const char* result = "IAR";
  if (tax::num(var::I13_38) == 0) result = tax::num(var::I13_36) == 0 ? "SSI" : "IAP";
  const char* kind = is(var::DECFINAL, "S") ? "E" : is(var::DECSAIDA, "S") ? "S" : "A";
  Element element(name);
  element.cpf("cpf", declaration().cpf())
      .text("dataCriacao", now)
      .text("dataUltimoAcesso", now)
      .flag("declaracaoRetificadora", is(var::RETIFICA, "S"))
      .flag("enderecoDiferente", is("NOVOEND", "S"))
      .text("exercicio", "20" + LEFT(txt("CANOATUAL"), 2))
      .empty("inCLWeb");
  for (std::string_view unused :
       {"inNovaDeclaracao", "inUtilizouAPP", "inUtilizouAssistidaFontePagadora",
        "inUtilizouAssistidaPlanoSaude", "inUtilizouOnLine"})
    element.text(unused, "0");
  element.text("inUtilizouPGD", "1")
      .text("inUtilizouRascunho", "0")
      .text("inUtilizouSalvarRecuperarOnLine", "0")
      .free_text("nome", txt(var::NOMECONTR))
      .text("numReciboDecRetif", txt(var::NRORECIBO))
      .text("numReciboTransmitido", "0000000000")
      .text("numeroReciboDecAnterior", txt(var::RECIBOANT))
      .text("prepreenchida", "0")
      .text("resultadoDeclaracao", result)
      .flag("tipoDeclaracao", simplified_form())
      .text("tipoDeclaracaoAES", kind)
      .text("tpIniciada", "01")
      .text("transmitida", "0")
      .text("versaoBeta", "N")
      .close();
}

// ---- contribuinte

void write_taxpayer() {
  const bool abroad = is(var::EXTERIOR, "S");
  const bool new_register = tax::flag(var::NOVREG);
  const std::string district = LEFT(txt(var::BAIRRO), 19);
  // The pairs for Brazil and abroad are both written, the one that does not apply empty.
  const auto here = [&](std::string_view value) {
    return abroad ? std::string() : std::string(value);
  };
  const auto there = [&](std::string_view value) {
    return abroad ? std::string(value) : std::string();
  };
  const std::string area_code = abroad ? std::string() : checked_area_code();

  Element e("contribuinte");
  e.free_text("bairro", here(district))
      .free_text("bairroExt", there(district))
      .text("celular", new_register ? txt(var::TELCELU) : "")
      .text("cep", here(cep_picture(txt(var::CEP))))
      .text("cepExt", there(txt(var::CEP)))
      .empty("cidade")
      .text("codigoExterior", there(txt(var::CODEMB)))
      .free_text("complemento", here(txt(var::COMPLEM)))
      .free_text("complementoExt", there(txt(var::COMPLEM)))
      .flag("conjuge", is(var::TEMCONJU, "S"))
      .cpf("cpfConjuge", txt("CPFCONJU"));
  if (abroad)
    e.cpf("cpfProcurador", txt(var::PROCBRASIL));
  else
    e.empty("cpfProcurador");
  e.date("dataNascimento", tax::date("NASCIMENTO"))
      .date("dataRetorno", tax::date("DATARETOR"))
      .text("ddd", area_code);
  // Abroad the mobile's area code is not written at all.
  if (!abroad) e.text("dddCelular", new_register ? txt(var::DDDFAX) : "");
  const std::string disabled = txt("E_INVALIDO");
  e.text("ddi", there(txt("DDDTEL")))
      .text("deficiente", disabled.empty() ? "N" : disabled)
      .text("email", new_register ? txt(var::EMAIL) : "")
      .flag("exterior", is(var::EBRASIL, "N"))
      .free_text("logradouro", here(txt(var::ENDERECO)))
      .free_text("logradouroExt", there(txt(var::ENDERECO)))
      .text("municipio",
            abroad ? std::string() : BUSCA_CIDADE(txt(var::MUNICIPIO), txt(var::UF), 1))
      .free_text("naturezaOcupacao", txt(var::CODAT))
      .text("nomePais", there(txt(var::CODPAIS)))
      .free_text("numero", here(txt(var::NUMERO)))
      .free_text("numeroExt", there(txt(var::NUMERO)))
      .free_text("ocupacaoPrincipal", txt(var::CDPRO))
      .text("pais", abroad ? txt(var::CODPAIS) : "105")
      .empty("processoDigital")
      .free_text("registroProfissional", txt(var::REGPROF))
      .flag("retornoPais", is(var::VOLTA_RES, "S"))
      .text("telefone", here(txt(var::TELEFO)))
      .text("telefoneExt", there(txt(var::TELEFO)))
      .free_text("tipoLogradouro", here(UPPER(txt(var::TIPOEND))))
      .text("tituloEleitor", txt(var::TITULO))
      .text("uf", here(txt(var::UF)))
      .close();
}

// ---- dependentes and alimentandos

namespace {

// The kind of alimony process: "A" both a public deed and a court decision, "J" only
// the court decision, "C" otherwise.
std::string_view alimony_process(const CopyRow& row) {
  const std::string deed = row.txt("ESCRPAL"), court = row.txt("DEJUDAL");
  if (deed == "S" && court == "S") return "A";
  if (deed == "N" && court == "S") return "J";
  return "C";
}

}  // namespace

void write_dependants() {
  Element("dependentes").text("tipoItens", "serpro.ppgd.irpf.dependentes.Dependente").open();
  tax::each_row(table::dependants, [](const CopyRow& row) {
    const double code = row.num("CODIDEPEN");
    if (row.txt("NOMEDEPEN").empty() || code > kAlimonyDependant) return;
    const std::string phone = row.txt("TEL_DEPEN");
    Element("item")
        .digits("codigo", code)
        .cpf("cpfDependente", row.txt("CPFDEPEN"))
        .date("dataNascimento", row.date("DATADEPEN"))
        .text("ddd", LEFT(phone, 2))
        .empty("dummy")
        .text("email", row.txt("EMAIL_DEPE"))
        .text("indMoraComTitular", row.txt("MORAJUNT") == "S" ? "1" : "")
        .text("indSaidaPaisMesmaData", row.txt("SAIUJUNT") == "S" ? "1" : "")
        .free_text("nome", row.txt("NOMEDEPEN"))
        .text("telefone", SUBSTR(phone, 3, 9))
        .close();
  });
  end("dependentes");
}

void write_alimony_beneficiaries() {
  bool any = false;
  tax::each_row(table::dependants, [&](const CopyRow& row) {
    const double code = row.num("CODIDEPEN");
    if (code == 98 || code == 99) any = true;
  });
  Element("alimentandos")
      .text("confirmacao", any ? "S" : "")
      .text("tipoItens", "serpro.ppgd.irpf.alimentandos.Alimentando")
      .open();
  if (any) {
    const std::string holder = declaration().cpf();
    tax::each_row(table::dependants, [&](const CopyRow& row) {
      const double code = row.num("CODIDEPEN");
      if (row.txt("NOMEDEPEN").empty() || code < kAlimonyDependant || code > 99) return;
      const std::string payer = row.txt("TIT_DEPE");
      Element("item")
          .cpf("cpf", row.txt("CPFDEPEN"))
          .cpf("cpfResponsavel", payer == "T" || payer.empty() ? holder : row.txt("CPFRESPON"))
          .date("dtNascimento", row.date("DATADEPEN"))
          .free_text("nome", row.txt("NOMEDEPEN"))
          .text("residente", code == 98 ? "1" : "0")
          .text("tipoProcesso", alimony_process(row))
          .open();
      Element("escrituraPublica")
          .cnpj("cnpjCartorio", row.txt("CARCNPJ"))
          .date("dataLavratura", row.date("DTLAVAL"))
          .text("folhas", row.txt("FOLHAAL"))
          .text("livro", row.txt("LIVROAL"))
          .text("municipio", row.txt("CODMUAL"))
          .free_text("nome", row.txt("CARTOAL"))
          .text("uf", row.txt("UFCARAL"))
          .close();
      Element("decisaoJudicial")
          .free_text("comarca", row.txt("COMARAL"))
          .date("dtDecisaoJud", row.date("DTDJUAL"))
          .free_text("idVaraCivil", row.txt("NROVAAL"))
          .text("numProcessoJudicial", row.txt("NROPRAL"))
          .text("uf", row.txt("UFJUDAL"))
          .close();
      end("item");
    });
  }
  end("alimentandos");
}

// ---- rendPJ and rendPJComExigibilidade

namespace {

// Whether a company-income row is written as an item: not a pension row (the holder's
// pension row that also carries company income is told to be split), not a row without
// payer, not a row without amounts.
bool company_item(const CopyRow& row, bool holder) {
  if (row.num("I1_18") > 0) {
    if (holder && row.num("I1_4") > 0)
      AVISOSN(MessageText{cp1252("ATENÇÃO! Foram lançados na mesma linha Rendimentos PJ e"),
                          cp1252("rendimento de moléstia grave. É necessário quando tiver"),
                          cp1252("os dois rendimentos fazer uma linha para cada rendimento."),
                          cp1252("Volte na declaração e corrija esse lançamento.")},
              AV_ERROR);
    return false;
  }
  if (row.txt("I1_2").empty() && row.txt("I1_3").empty()) return false;
  return row.num("I1_4") != 0 || row.num("I1_5") != 0 || row.num("I1_6") != 0 ||
         row.num("I1_7") != 0;
}

void write_company_side(bool holder) {
  const CompanyIncomeSide& side = holder ? totals().holder : totals().dependants;
  const std::string_view name = holder ? "colecaoRendPJTitular" : "colecaoRendPJDependente";
  Element(name)
      .empty("niMaiorFontePagadora")
      .text("tipoItens", "serpro.ppgd.irpf.rendpj.RendPJTitular")
      .money("totaisContribuicaoPrevOficial", side.social_security)
      .money("totaisDecimoTerceiro", tax::num(holder ? "I4_01" : "I4_06"))
      .money("totaisIRRFDecimoTerceiro", side.thirteenth_tax)
      .money("totaisImpostoRetidoFonte", side.withheld)
      .money("totaisRendRecebidoPJ", side.income)
      .open();
  tax::each_row(table::income, [&](const CopyRow& row) {
    if (row.txt("I1_1") != (holder ? "J" : "D") || !company_item(row, holder)) return;
    Element item("item");
    if (!holder)
      item.verbatim("dataComunicacaoSaida", " / / ")
          .empty("dependenteSaiuPaisMesmaDataDeclarante")
          .empty("nomeDependente");
    item.money("IRRFDecimoTerceiro", row.num("I1_39"))
        .text("NIFontePagadora", row.txt("I1_3"))
        .money("contribuicaoPrevOficial", row.num("I1_6"));
    if (holder)
      item.date("dataComunicacaoSaida", row.date("DT_LC"));
    else
      item.cpf("cpfDependente", row.txt("I1_8"));
    item.money("decimoTerceiro", row.num("I1_7"))
        .money("impostoRetidoFonte", row.num("I1_5"))
        .free_text("nomeFontePagadora", row.txt("I1_2"))
        .money("rendRecebidoPJ", row.num("I1_4"))
        .close();
  });
  end(name);
}

// The items of suspended exigibility of one side: rows with suspended income or a
// judicial deposit, written only when the side's totals carry any.
void write_suspended_side(bool holder) {
  const CompanyIncomeSide& side = holder ? totals().holder : totals().dependants;
  const std::string_view name =
      holder ? "colecaoRendPJComExigibilidadeTitular" : "colecaoRendPJComExigibilidadeDependente";
  Element(name)
      .text("tipoItens", "serpro.ppgd.irpf.rendpjexigibilidade.RendPJComExigibilidadeTitular")
      .money("totaisDepositoJudicial", side.judicial_deposit)
      .money("totaisRendPJExigSuspensa", side.suspended_income)
      .open();
  if (side.judicial_deposit > 0 || side.suspended_income > 0) {
    tax::each_row(table::income, [&](const CopyRow& row) {
      if (row.txt("I1_1") != (holder ? "J" : "D")) return;
      if (row.num("I1_19") <= 0 && row.num("I1_20") <= 0) return;
      Element item("item");
      item.text("NIFontePagadora", row.txt("I1_3"));
      if (!holder) item.cpf("cpfDependente", row.txt("I1_8"));
      item.money("depositoJudicial", row.num("I1_20"))
          .free_text("nomeFontePagadora", row.txt("I1_2"))
          .money("rendExigSuspensa", row.num("I1_19"))
          .close();
    });
  }
  end(name);
}

}  // namespace

void write_company_income() {
  Element("rendPJ").text("totalRendRecebPessoaJuridica", "0,00").open();
  write_company_side(true);
  write_company_side(false);
  end("rendPJ");
}

void write_suspended_company_income() {
  Element("rendPJComExigibilidade").open();
  write_suspended_side(true);
  write_suspended_side(false);
  end("rendPJComExigibilidade");
}

// ---- the body

void MANDA_JAVA() {
  write_document_start();
  write_taxpayer();
  write_dependants();
  write_alimony_beneficiaries();
  write_company_income();
  write_suspended_company_income();
  write_individual_income();
  write_cumulative_income();
  write_exempt_income();
  write_exclusive_income();
  write_paid_to_departure();
  // The variable-income sections always complete: their writer has nothing that stops
  // the export.
  static_cast<void>(PREP_RVAR(1));
  // The text stays in TXTDECL for the driver, which flushes it and reports a failed
  // write; `classe` stays open for the rural activity, the gains and the identification
  // copy the driver writes after this body.
}

}  // namespace kv
