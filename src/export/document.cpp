// The work state of one export, the flush of the document's text into the temporary
// document, and the empty capital-gain section of a declaration without gains.
#include "export/document.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/writer.h"
#include "rt/text.h"
#include "storage/output_file.h"
#include "storage/value_writers.h"

namespace kv {
namespace {

using section::Element;

// The fixed values of an empty CPF and empty permanence dates.
constexpr std::string_view kEmptyCpf = "   .   .   -  ";
constexpr std::string_view kEmptyDate = "  /  /    ";

// consolidacaoGeralBrasil and consolidacaoGeralExterior with every value "0,00".
void empty_general_consolidation(std::string& out, std::string_view element) {
  Element(out, element)
      .verbatim("cpf", kEmptyCpf)
      .verbatims({"dataFimPermanencia", "dataInicioPermanencia"}, kEmptyDate)
      .zeros({"impostoDevidoAnoAtual", "impostoDiferidoAnosAnteriores",
              "impostoDiferidoAnosPosteriores", "impostoReferenteAlienacaoAnoAtual", "impostoTotal",
              "totalImpostoPago", "totalRendIsentosNaoTributaveis", "totalRendSujeitosTributacao",
              "valorIRF"})
      .close();
}

}  // namespace

// The object is built on the first call and lives until the process ends. Every caller gets the
// same one, and nothing here locks it: an assembly on its own thread relies on the program's
// thread waiting meanwhile.
ExportWork& export_work() {
  static ExportWork work;
  return work;
}

// Assigns a fresh value over the same object, so a reference from export_work() stays valid while
// its contents are lost. PREPARA skips this call for a document assembled ahead, whose gain count
// and changed names it still has to report.
void reset_export_work() { export_work() = ExportWork{}; }

void note_changed_free_text(std::string_view name) {
  std::vector<std::string>& changed = export_work().changed_free_texts;
  // A linear search keeps each name once, in the order first noted, which is the order the user's
  // notice lists them in.
  if (std::find(changed.begin(), changed.end(), name) == changed.end()) changed.emplace_back(name);
}

bool flush_document() {
  ExportWork& work = export_work();
  // With no file open the text stays in the buffer for a later flush, and this counts as success.
  if (!output_is_open()) return true;
  // The program's text is code page 850; the document is read as UTF-8.
  const bool written = write_output(utf8_from_cp850(work.TXTDECL));
  // Emptied even after a failed write, so the same text can't go out twice; the driver gives up
  // the document on false.
  work.TXTDECL.clear();
  return written;
}

// Runs when gains_to_transfer() finds none. It appends straight to TXTDECL, while the driver
// collects real gains in TXTGANH and joins them on afterwards.
void SEMGANHO() {
  std::string& out = export_work().TXTDECL;
  out += "<gcap>";
  Element(out, "ids").verbatim("tipoItens", "serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP").close();
  Element(out, "bensImoveis")
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemImovel")
      .zeros(section::kAssetTotals)
      .zero("totalValorIRF")
      .close();
  Element(out, "bensMoveis")
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemMovel")
      .zeros(section::kAssetTotals)
      .zero("totalValorIRF")
      .close();
  Element(out, "pSocietarias")
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoParticipacaoSocietaria")
      .zeros(section::kParticipationTotals)
      .zero("totalValorIRF")
      .close();
  // The average rate carries six decimals, so it is spelled out instead of going through zeros().
  Element(out, "especie")
      .verbatim("aliquotaMedia", "0,000000")
      .verbatim("cpf", kEmptyCpf)
      .verbatims({"dataFimPermanencia", "dataInicioPermanencia"}, kEmptyDate)
      .zeros({"ganhoCapitalTotal", "impostoDevido"})
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.especie.MoedaAlienada")
      .close();
  for (std::string_view element : {"consolidacoesBrasil", "consolidacoesExterior"})
    Element(out, element)
        .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.Consolidacao")
        .close();
  empty_general_consolidation(out, "consolidacaoGeralBrasil");
  out += ' ';
  empty_general_consolidation(out, "consolidacaoGeralExterior");
  Element(out, "consolidacaoGeralEspecie")
      .zeros({"ganhoCapitalTotal", "impostoDevido"})
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.ConsolidacaoEspecie")
      .close();
  out += "</gcap>";
}

}  // namespace kv
