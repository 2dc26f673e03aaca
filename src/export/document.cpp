// The work state of one export, the flush of the document's text into the temporary
// document, and the empty capital-gain section of a declaration without gains.
#include "export/document.h"

#include <span>
#include <string>
#include <string_view>

#include "rt/text.h"
#include "storage/output_file.h"
#include "storage/value_writers.h"

namespace kv {
namespace {

// Attributes that are all "0,00".
void zero_totals(std::string& out, std::span<const std::string_view> names) {
  const std::string zero = CONVNRO(0);
  for (std::string_view name : names) put_attr(out, name, zero);
}

// The eleven totals of the real-estate and movable-asset collections.
constexpr std::string_view kAssetTotals[] = {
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
constexpr std::string_view kParticipationTotals[] = {
    "totalImpostoDevidoAnoAtual",
    "totalImpostoDiferidoAnosAnteriores",
    "totalImpostoDiferidoAnosPosteriores",
    "totalImpostoPago",
    "totalImpostoReferenteAlienacaoAnoAtual",
    "totalImpostoTotal",
    "totalRendIsentosNaoTributaveis",
    "totalRendSujeitosTributacao",
};

// The fixed values of an empty CPF and empty permanence dates.
constexpr std::string_view kEmptyCpf = "\"   .   .   -  \"";
constexpr std::string_view kEmptyDate = "\"  /  /    \"";

// consolidacaoGeralBrasil and consolidacaoGeralExterior with every value "0,00".
void empty_general_consolidation(std::string& out, std::string_view element) {
  const std::string zero = CONVNRO(0);
  out += "<";
  out += element;
  put_attr(out, "cpf", kEmptyCpf);
  put_attr(out, "dataFimPermanencia", kEmptyDate);
  put_attr(out, "dataInicioPermanencia", kEmptyDate);
  for (std::string_view name :
       {"impostoDevidoAnoAtual", "impostoDiferidoAnosAnteriores", "impostoDiferidoAnosPosteriores",
        "impostoReferenteAlienacaoAnoAtual", "impostoTotal", "totalImpostoPago",
        "totalRendIsentosNaoTributaveis", "totalRendSujeitosTributacao"})
    put_attr(out, name, zero);
  put_attr(out, "valorIRF", CONVNRO(0, 2));
}

}  // namespace

ExportWork& export_work() {
  static ExportWork work;
  return work;
}

void reset_export_work() {
  export_work() = ExportWork{};
  forget_changed_free_texts();
}

bool flush_document() {
  ExportWork& work = export_work();
  if (!output_is_open()) return true;
  // The program's text is code page 850; the document is read as UTF-8.
  const bool written = write_output(utf8_from_cp850(work.TXTDECL));
  work.TXTDECL.clear();
  return written;
}

void SEMGANHO() {
  std::string& out = export_work().TXTDECL;
  out += "<gcap>";
  out += "<ids";
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP\"/>");

  out += "<bensImoveis";
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemImovel\"");
  zero_totals(out, kAssetTotals);
  put_attr(out, "totalValorIRF", CONVNRO(0, 2));

  out += "<bensMoveis";
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemMovel\"");
  zero_totals(out, kAssetTotals);
  put_attr(out, "totalValorIRF", CONVNRO(0, 2));

  out += "<pSocietarias";
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.gcap.alienacao.AlienacaoParticipacaoSocietaria\"");
  zero_totals(out, kParticipationTotals);
  put_attr(out, "totalValorIRF", CONVNRO(0, 2));

  out += "<especie";
  put_attr(out, "aliquotaMedia", "\"0,000000\"");
  put_attr(out, "cpf", kEmptyCpf);
  put_attr(out, "dataFimPermanencia", kEmptyDate);
  put_attr(out, "dataInicioPermanencia", kEmptyDate);
  put_attr(out, "ganhoCapitalTotal", CONVNRO(0));
  put_attr(out, "impostoDevido", CONVNRO(0));
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.gcap.especie.MoedaAlienada\"/>");

  out += "<consolidacoesBrasil";
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.gcap.consolidacao.Consolidacao\"/>");
  out += "<consolidacoesExterior";
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.gcap.consolidacao.Consolidacao\"/>");

  empty_general_consolidation(out, "consolidacaoGeralBrasil");
  out += ' ';
  empty_general_consolidation(out, "consolidacaoGeralExterior");

  out += "<consolidacaoGeralEspecie";
  put_attr(out, "ganhoCapitalTotal", CONVNRO(0));
  put_attr(out, "impostoDevido", CONVNRO(0));
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.gcap.consolidacao.ConsolidacaoEspecie\"/>");
  out += "</gcap>";
}

}  // namespace kv
