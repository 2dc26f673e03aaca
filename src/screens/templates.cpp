// Screen templates of the declaration pages as data, their variants, the painter that
// writes them into slot 3 in the slot-text notation, and the numbered help lines of the
// status bar.
#include "screens/templates.h"

#include "screens/gainpanel.h"

#include <span>
#include <string>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"

namespace kv {
namespace {

// A run of equal rows of a template.
struct Rows {
  // How many times expand() repeats the text. The counts also fix the index of the rows that
  // follow, and the page builders below address some rows by index, so a changed count moves their
  // targets.
  int count;
  // A view of a string literal, which lives as long as the program. The tables therefore hold no
  // copies; expand() makes the strings that a page may edit.
  std::string_view text;
};

// These are 15 rows, while page3 gives the window a height of 16. Height and row count are
// separate numbers here as in several other pages, so a row added to the table does not resize its
// window.
constexpr Rows kExclusive[] = {
    {1, "┌─RENDIMENTOS SUJEITOS A TRIBUTAÇÃO EXCLUSIVA NA FONTE - Titular ──────────────┐"},
    {1, "│01.Décimo terceiro salário                                   *                │"},
    {1, "│02.Ganhos de capital na alienação de bens e ou direitos     **                │"},
    {1, "│03.Ganhos na alienação bens/aplicações em moeda estrangeira **                │"},
    {1, "│04.Ganhos na alienação em moeda estrangeira em especie      **                │"},
    {1, "│05.Ganhos líquidos em Renda variável                        **                │"},
    {1, "│06.Rendimentos de aplicações financeiras                     *                │"},
    {1, "│07.Rendimentos recebidos acumuladamente pelo titular         *                │"},
    {1, "│08.Décimo terceiro salário recebido pelos dependentes        *                │"},
    {1, "│09.Rendimentos recebidos acumuladamente pelos dependentes    *                │"},
    {1, "│10.Juros Sobre Capital Próprio                               *                │"},
    {1, "│11.Participação nos Lucros e Resultados                      *                │"},
    {1, "│12.Outros                                                    *                │"},
    {1, "│Itens com * lançar na tela F1 ** o programa lança.   Total...                 │"},
    {1, "└──────────────────────────────────────────────────────────────────────────────┘"},
};

// This list has neither a top nor a bottom frame line; its 24 rows start directly with item 01 in
// a window of 26 rows.
constexpr Rows kExempt[] = {
    {1, "│01.Bolsa de Estudo que não representa vantagem ou serviço     *               │"},
    {1, "│02.Bolsa de estudo recebida como doação por Medico residente  *               │"},
    {1, "│03.Capital ou prêmio de seguro pago por morte ou invalidez                    │"},
    {1, "│04.Indenizações p/rescisão ou acidentes de trabalho,PDV, FGTS *               │"},
    {1, "│   Ganhos de capitais isentos (tecle enter para editar)                       │"},
    {1, "│09.Lucros e dividendos recebidos pelo titular e dependentes   *               │"},
    {1, "│10.Parcela isenta da reserva remunerada/aposent.Maior 65 anos *               │"},
    {1, "│11.Pensão,aposentadoria ou reforma  moléstia grave/invalidez  *               │"},
    {1, "│12.Rend. Poupança e Letras hipotecárias, LCA e LCI, CRA e CRI *               │"},
    {1, "│13.Rendimentos de Sócio ou Titular de ME/EPP exceto ProLabor  *               │"},
    {1, "│14.Transferência patrimonial  - doações e heranças            *               │"},
    {1, "│15.Parcela isenta correspondente a atividade rural           **               │"},
    {1, "│16.IR de anos anteriores compensado judicialmente nesse ano   *               │"},
    {1, "│17.75% rend. recebido por servidor no exterior convertido R$  *               │"},
    {1, "│18.Incorporação de reservas ao capital/Bonificação em ações   *               │"},
    {1, "│19.Transferência patrimonial- meações,dissolução soc.conjugal *               │"},
    {1, "│20.Ganhos liquido em mercado a vista na bolsa até 20mil ao mes*               │"},
    {1, "│21.Ganhos liquido em ouro, ativo financeiro até 20 mil ao mes *               │"},
    {1, "│22.Recuperação de prejuízos em Renda Variável                **               │"},
    {1, "│23.Rendimentos bruto até 90% transp. carga,trator,terraplan.                  │"},
    {1, "│24.Rendimentos bruto até 40% transporte de passageiros                        │"},
    {1, "│25.Restituição do imposto de renda de anos anteriores                         │"},
    {1, "│27.Juros RAA               28.Pensão*               99.Outros*                │"},
    {1, "│Itens com * lançar na tela F1 ** o programa lança.   Total...                 │"},
};

// Shared by two lists: page4 uses it unchanged for the dependants and overwrites row 0 with
// another title for option 42. The title has to stay the first row.
constexpr Rows kDependants[] = {
    {1, "   RELAÇÃO DOS DEPENDENTES                                                      "},
    {1, "│                                                                              │"},
    {1, "├                                                                              ┤"},
    {11, "│                                                                              │"},
    {1, "└───┴──────────────────────────────────────────┴───┴──────────┴────────────────┘"},
};

constexpr Rows kPayments[] = {
    {1, "   RELAÇÃO DOS PAGAMENTOS E DOAÇÕES EFETUADAS                                   "},
    {1, "│                                                                              │"},
    {1, "├                                                                              ┤"},
    {17, "│                                                                              │"},
    {1, "└──────────────────────────┴───┴───┴──────────────────┴───────────┴────────────┘"},
    {1, "Total de devolução de médicos/hospital (Lançar em outros isentos)               "},
};

// Option 46 reuses this box and swaps the title inside row 0 by searching for its exact text. If
// the title is edited here, the search text in page4 must change too, or the old title stays.
constexpr Rows kDonation[] = {
    {1, "┌──DADOS DA DOAÇÃO - ESTATUTO DA CRIANÇA E ADOLESCENTE ──────┐"},
    {1, "│  UF        Valor Disponivel para doação                    │"},
    {1, "│  Cidade                                                    │"},
    {1, "│  Valor                   CNPJ                              │"},
    {1, "└────────────────────────────────────────────────────────────┘"},
};

constexpr Rows kHeirs[] = {
    {1, "    RELAÇÃO DOS HERDEIROS                                     "},
    {1, "│                                                            │"},
    {1, "├                                                            ┤"},
    {11, "│                                                            │"},
    {1, "└─────────────────────────────────────────┴──────────────────┘"},
};

// The year in "Declarado em 2022" is a placeholder: page_template passes the finished rows to
// put_years, so the tables carry the year texts of one edition only.
constexpr Rows kAssetsDebts[] = {
    {1, "┌──DECLARAÇÃO DE BENS──────────────────────────────────────────────────────────┐"},
    {1, "│                                                                              │"},
    {1, "├──────────────────────────────────────────────────────────────────────────────┤"},
    {7, "│                                                                              │"},
    {1, "├────┴─────────────────────────────┬─────────┼───────────────┼─────────────────┤"},
    {1, "│Declarado em 2022                 │ Totais  │               │                 │"},
    {1, "├──DÍVIDAS E ONUS REAIS────────────┴─────────┴───────────────┴─────────────────┤"},
    {1, "│                                                                              │"},
    {1, "├──────────────────────────────────────────────────────────────────────────────┤"},
    {4, "│                                                                              │"},
    {1, "├────┴─────────────────────────────┬─────────┼─┬──────────────┼─┬──────────────┤"},
    {1, "│Declarado em 2022                 │ Totais  │C│              │D│              │"},
    {1, "│E=(C-D) DIFER.(F-E)               │ Pagos   │E│              │F│              │"},
    {1, "└──────────────────────────────────┴─────────┴─┴──────────────┴─┴──────────────┘"},
};

constexpr Rows kSpouse[] = {
    {1, "┌── INFORMAÇÕES DO CONJUGE (Alt F3) ───┐"},
    {1, "│CPF                Busca    Manual    │"},
    {1, "│O cônjuge entregou declaração 2024    │"},
    {1, "├───────────────────────┬──────────────┤"},
    {1, "│+Base de cálculo       │              │"},
    {1, "│-Total de imposto pago │              │"},
    {1, "│Rend.Isent e N.Trib.   │              │"},
    {1, "│Rend.Trib Exclusiva    │              │"},
    {1, "│Rend.PJ (Exig.Suspensa)│              │"},
    {1, "├───────────────────────┼──────────────┤"},
    {1, "│ Resultado             │              │"},
    {1, "└───────────────────────┴──────────────┘"},
};

constexpr Rows kDeparture[] = {
    {1, "┌───  Declaração de Saída   ─────────────────────────────┐"},
    {1, "│ Declaração de Saída definitiva do país?                │"},
    {1, "│ Indentificação do Procurador  (se houver)              │"},
    {1, "│ CPF                                                    │"},
    {1, "│ Nome                                                   │"},
    {1, "│ Endereco                                               │"},
    {1, "│ Data da caracterização de não residente                │"},
    {1, "│ Data da caracterização de residente                    │"},
    {1, "├────────────────────────────────────────────────────────┤"},
};

// page6 edits rows 4, 5 and 8 of this table by index and by exact text. Inserting a row above
// them, or changing the blanks at the start of row 8, makes those replacements miss without any
// error.
constexpr Rows kIdentification[] = {
    {1, "┌─────────────────────────────────────────────────────────────────────────────┐"},
    {1, "│CPF                ZUTural   no Brasil   Exterior                            │"},
    {1, "│Nome                                                     Idade   anos   meses│"},
    {1, "│Nascimento            Tit.Eleitor                                            │"},
    {1, "│Possui conjuge/companheiro   Modo relacionamento    CPF Cônjuge              │"},
    {1, "│   Retificadora?   D.Entrega            Recibo Anterior de 2024              │"},
    {1, "│Último recibo de 2024                     Último recibo de 2023              │"},
    {1, "├─────────────────────────────────────────────────────────────────────────────┤"},
    {1, "│                   Tipo conta   Banco     Agência      Conta                 │"},
    {1, "│Há pessoa com doença grave ou deficiente?   Em 2023 voltou ser residente?    │"},
    {1, "├───────────────────────────────────────────────────────────────Em            │"},
    {1, "│Brasil:  Exterior:    CPF do procurador no Brasil                Novo End.   │"},
    {1, "│CEP         Tipo             Logradouro                                      │"},
    {1, "│Número        Complemento                        Bairro                      │"},
    {1, "│UF      Município                                              Código        │"},
    {1, "│País                                                   Telefone(  )          │"},
    {1, "│Embaixada                                                                    │"},
    {1, "│Envia   Celular(  )            Email:                                        │"},
    {1, "├─────────────────────────────────────────────────────────────────────────────┤"},
    {1, "│Nat                                                                          │"},
    {1, "│Cód                                                                          │"},
    {1, "│Registro Profissional:                         NIT/PIS/PASEP                 │"},
    {1, "└─────────────────────────────────────────────────────────────────────────────┘"},
};

// The shaded cells in the quotas row count as frame characters in frame_byte, so they are painted
// in the frame colour although they stand among ordinary text.
constexpr Rows kSummarySimple[] = {
    {1, "┌──── Declaração Simplificada ───────────────┬──┬───────────────┬─Simulação  ──┐"},
    {1, "│Rend.Tributável P.Jurídica do Titular       │01│               │  Para pagar  │"},
    {1, "│Rend.Tributável P.Jurídica dependentes      │02│               │um imposto de │"},
    {1, "│Rend.Tributável P.Física/Exterior do Titular│03│               │              │"},
    {1, "│Rend.Tributável P.Física/Exterior do Depend.│04│               │A renda deve  │"},
    {1, "│Rend.Recebidos Acumuladamente do Titular    │05│               │    ser de    │"},
    {1, "│Rend.Recebidos Acumuladamente do Dependente │06│               │              │"},
    {1, "│Rend.Tributável da Atividade Rural          │07│               ├──────────────┘"},
    {1, "│      TOTAL DOS RENDIMENTOS ................│08│               │               "},
    {1, "│Desconto Simplificado                       │09│               │               "},
    {1, "│Base de Cálculo do Imposto                  │10│               │               "},
    {1, "│Imposto devido Recebido Acumuladamente      │11│               │               "},
    {1, "│      TOTAL DO IMPOSTO DEVIDO ..............│12│               │               "},
    {1, "│Imp.Renda Retido na fonte do titular        │13│               │               "},
    {1, "│Imp.Renda Retido na fonte dos dependentes   │14│               │               "},
    {1, "│Carnê Leão recolhido do titular+dependentes │15│               │               "},
    {1, "│Imposto complementar                        │16│               │               "},
    {1, "│Imposto pago no Exterior                    │17│               │               "},
    {1, "│Imposto Lei 11.033/2004                     │18│               │               "},
    {1, "│Imposto retido RRA                          │19│               │               "},
    {1, "│       TOTAL DO IMPOSTO PAGO .............. │20│               │               "},
    {1, "│                                            │21│               │               "},
    {1, "│ quotas (até 8) ░░░░░░│ │░░░░░ no valor de  │22│               │Mudar para o   "},
    {1, "│                                            │23│               │  completo     "},
    {1, "└────────────────────────────────────────────┴──┴───────────────┘               "},
};

// The three rows after the bottom line stand outside the frame. The last one is only four blanks
// long here; page_template pads it to 80 cells like any other short row.
constexpr Rows kSummaryComplete[] = {
    {1, "┌─RENDIME.TRIBUTÁVEIS┬──┬───────────────┬─IMPOSTO DEVIDO────┬──┬───────────────┐"},
    {1, "│Rend. PJ Titular    │01│               │Base de cálculo    │20│               │"},
    {1, "│Rend. PJ Dependente │02│               │Imposto devido     │21│               │"},
    {1, "│Rend. PF/Ext.Titular│03│               │Deduções  Incentivo│22│               │"},
    {1, "│Rend. PF/Ext.Depend.│04│               │Imposto devido I   │23│               │"},
    {1, "│Acumulado do titular│05│               │Imposto devido RRA │24│               │"},
    {1, "│Acumulado do Depend.│06│               │Aliquota Efetiva   │25│               │"},
    {1, "│Resul.Trib.Ati.Rural│07│               │TOT. IMPOSTO DEVIDO│26│               │"},
    {1, "│TOTAL...............│08│               ├─IMPOSTO PAGO──────┼──┼───────────────┤"},
    {1, "├─DEDUÇÕES───────────┼──┼───────────────┤Imp.Retido Titular │27│               │"},
    {1, "│Pre.Oficial/Funpresp│09│               │Imp.Retido Dependen│28│               │"},
    {1, "│Prev.oficial no RRA │10│               │Carne Leão Titular │29│               │"},
    {1, "│Prev. Complementar  │11│               │Carne Leão Dependen│30│               │"},
    {1, "│Dependentes         │12│               │Impos. Complementar│31│               │"},
    {1, "│Despesas c/Instrução│13│               │Impos. pg. Exterior│32│               │"},
    {1, "│Despesas médicas    │14│               │IR Retido Lei 11003│33│               │"},
    {1, "│Pensão Judicial     │15│               │Imposto Retido RRA │34│               │"},
    {1, "│Pensão Escritura    │16│               │TOTAL IMPOSTO PAGO │35│               │"},
    {1, "│Pensão Judicial(RRA)│17│               │                   │36│               │"},
    {1, "│Livro Caixa         │18│               │Em   Quotas  de    │37│               │"},
    {1, "│TOTAL...............│19│               │                   │38│               │"},
    {1, "└────────────────────┴──┴───────────────┴───────────────────┴──┴───────────────┘"},
    {1, "Simulador                                               Mudar para Simples      "},
    {1, "IR exterior                                                                     "},
    {1, "    "},
};

// For a final estate, page10 changes rows 5, 6 and 12 of this table, counted from 0 at the top
// line. The indexes and the labels searched for there have to follow any change here.
constexpr Rows kBalance[] = {
    {1, "┌─ R E C E I T A S ────┬───────────────┬─ D E S P E S A S  ────┬───────────────┐"},
    {1, "│Rend. tributável AltF1│               │Impostos no ano   AltF8│               │"},
    {1, "│Rend. isento     AltF2│               │Imposto de ano anterio.│               │"},
    {1, "│Rend.Tribu.fonte AltF3│               │Despesas lançadas AltF9│               │"},
    {1, "│Renda Variável   AltF4│               │Perda R.Variável  AltF4│               │"},
    {1, "│Renda do Cônjuge AltF5│               │Custo p/manter os bens │               │"},
    {1, "│Sobra do Cônjuge AltF5│               │Perdas na venda de Bens│               │"},
    {1, "│Empréstimos      AltF7│               │Prejuízo na Ativ. Rural│               │"},
    {1, "│Empréstimos Ativ.Rural│               │Amortiz. Dívidas Rurais│               │"},
    {1, "│Entrada GCapital AltF6│               │Custo Bem Baixado AltF6│               │"},
    {1, "│Abat.Isen./Trib. AltF6│               │Custo no ano Bem  AltF6│               │"},
    {1, "│Patrimonio menor AltF7│               │Patrimonio maior  AltF7│               │"},
    {1, "│Exigibilidade suspensa│               │Despesas+Cartao Credito│               │"},
    {1, "│Outras receitas       │               │Total das DESPESAS.....│               │"},
    {1, "│Ganho Cap. Diferido   │               │                      %│               │"},
    {1, "│Total das RECEITAS....│               │ Renda média mensal    │               │"},
    {1, "│Valor a receber futuro│               │ Saldo mensal médio    │               │"},
    {1, "├──────────────────────┴───────────────┴───────────────────────┴───────────────┤"},
    {1, "│Para Detalhes da conta use AltF(nro)   Alertar quando o saldo atingir a    %  │"},
    {1, "│Tempo gasto           Espaço        Kb Valor a calculado R$                   │"},
    {1, "│ Conferir a declaração (SNA)           Valor a cobrar    R$                   │"},
    // The second keys of terminals where Alt+F(n) does not reach the program.
    {1, "│AltF(nro) ou Alt(nro)=Detalhes   Ctrl Enter (ou Ctrl J) no Custo p/manter bens│"},
    {1, "└──────────────────────────────────────────────────────────────────────────────┘"},
};

// Row 7 is empty on purpose, because page11 writes the whole row with both bars. Left empty, it
// would be padded with blanks and leave a gap in the frame.
constexpr Rows kOffice[] = {
    {1, "┌───────────────────────────────────────────────────────────────────────────┐"},
    {1, "│Estatus:                  Empresa:                                         │"},
    {1, "│DDD:   Celular:           Escrit./WhatsApp:           Secretária:          │"},
    {1, "│última alienação Residencial usando Lei 11.196                             │"},
    {1, "│última alienação de imóvel a qualquer título                               │"},
    {1, "│Tem procuração do e-CAC:   Valido ate:           para                      │"},
    {1, "│Beneficios do Titular INSS(1):           ou dependente INSS(2):            │"},
    {1, ""},  // the portal password label, set by the painter
    {1, "├───────────────────────────────────────────────────────────────────────────┤"},
    {1, "│                                                                           │"},
    {1, "├                                                                           ┤"},
    {11, "│                                                                           │"},
    {1, "└───────────────────────────────────────────────────────────────────────────┘"},
};

// The 15 blank rows take the indexes 5 to 19. For a property abroad, page12 writes its totals into
// 18 and 19, the last two of them, just above the bottom line at 20.
constexpr Rows kRuralProperties[] = {
    {1, "  Atividade Rural exercida no Brasil - Preenchimento  L.Caixa    ª             "},
    {1, "(1) IDENTIFICAÇÃO DA ATIVIDADE E DO IMÓVEL EXPLORADO                           "},
    {1, "┌─────────────────────────────────────────────────────────────────────────────┐"},
    {1, "│                                                                             │"},
    {1, "├                                                                             ┤"},
    {15, "│                                                                             │"},
    {1, "└─────────────────────────────────────────────────────────────────────────────┘"},
};

// The ten cells " L.Caixa  " in row 1 are both the default text and the search text of page13,
// which puts the word of the current entry mode in their place.
constexpr Rows kRuralMonths[] = {
    {1, "┌──────────┬ (3)  RECEITAS E DESPESAS     ─┐"},
    {1, "│ L.Caixa  │        Valores em REAIS       │"},
    {1, "│  Meses ª │                               │"},
    {1, "├──────────┼                               │"},
    {1, "│Janeiro   │               │               │"},
    {1, "│Fevereiro │               │               │"},
    {1, "│Março     │               │               │"},
    {1, "│Abril     │               │               │"},
    {1, "│Maio      │               │               │"},
    {1, "│Junho     │               │               │"},
    {1, "│Julho     │               │               │"},
    {1, "│Agosto    │               │               │"},
    {1, "│Setembro  │               │               │"},
    {1, "│Outubro   │               │               │"},
    {1, "│Novembro  │               │               │"},
    {1, "│Dezembro  │               │               │"},
    {1, "├──────────┼───────────────┼───────────────┤"},
    {1, "│ TOTAIS   │               │               │"},
    {1, "└──────────┴───────────────┴───────────────┘"},
};

// Four boxes stacked in one table: rows 0 to 2, 3 to 10, 11 to 13 and 14 to 18. For a rural
// activity abroad, page14 replaces rows 3 to 6 and leaves the other rows as they are.
constexpr Rows kRuralResult[] = {
    {1, "┌──────────── INFORMAÇÃO DO EXERCICIO ANTERIOR      ─────────┬─ Valor em R$ ─┐"},
    {1, "│ Saldo de prejuízo(s) de Exercício(s) Anterior(es)          │               │"},
    {1, "└────────────────────────────────────────────────────────────┴───────────────┘"},
    {1, "┌────────────   APURAÇÃO DO RESULTADO TRIBUTÁVEL ────────────┬─ Valor em R$ ─┐"},
    {1, "│    Receita Bruta Total                                     │               │"},
    {1, "│    Despesas de Custeio e Investimentos                     │               │"},
    {1, "│    Resultado I                                             │               │"},
    {1, "│    Opção pelo limite de 20% sobre a Receita Bruta          │               │"},
    {1, "│    Compensação de prejuízo(s) anterior(es)                 │               │"},
    {1, "│                                      RESULTADO TRIBUTAVEL  │               │"},
    {1, "└────────────────────────────────────────────────────────────┴───────────────┘"},
    {1, "┌────────     INFORMAÇÕES PARA O EXERCÍCIO SEGUINTE ─────────┬─ Valor em R$ ─┐"},
    {1, "│     Saldo de prejuízo(s) a compensar                       │               │"},
    {1, "└────────────────────────────────────────────────────────────┴───────────────┘"},
    {1, "┌────────────     APURAÇÃO DO RESULTADO NAO TRIBUTÁVEL ──────┬─ Valor em R$ ─┐"},
    {1, "│ Adiantamento recebido em 2023 de venda para entrega futura │               │"},
    {1, "│ Adiantamento recebido até 2022 lançado como receita em 2023│               │"},
    {1, "│                                 RESULTADO NAO TRIBUTAVEL   │               │"},
    {1, "└────────────────────────────────────────────────────────────┴───────────────┘"},
};

constexpr Rows kHerd[] = {
    {1, "    (7) MOVIMENTACAO DO REBANHO (Indicar somente a quantidade de animais)     "},
    {1, "┌────────────────────────────┬───────┬───────┬───────┬───────┬───────┬───────┐"},
    {1, "│         ESPÉCIE            │ESTOQUE│COMPRAS│NASCIDO│CONSUMO│VENDAS │ESTOQUE│"},
    {1, "│                            │INICIAL│NO  ANO│ NO ANO│ PERDAS│NO ANO │ FINAL │"},
    {1, "├────────────────────────────┼───────┼───────┼───────┼───────┼───────┼───────┤"},
    {1, "│ Bovinos e Bufalinos        │       │       │       │       │       │       │"},
    {1, "├────────────────────────────┼───────┼───────┼───────┼───────┼───────┼───────┤"},
    {1, "│ Suínos                     │       │       │       │       │       │       │"},
    {1, "├────────────────────────────┼───────┼───────┼───────┼───────┼───────┼───────┤"},
    {1, "│ Caprinos e Ovinos          │       │       │       │       │       │       │"},
    {1, "├────────────────────────────┼───────┼───────┼───────┼───────┼───────┼───────┤"},
    {1, "│ Asininos, Equinos e Muares │       │       │       │       │       │       │"},
    {1, "├────────────────────────────┼───────┼───────┼───────┼───────┼───────┼───────┤"},
    {1, "│ Outros                     │       │       │       │       │       │       │"},
    {1, "└────────────────────────────┴───────┴───────┴───────┴───────┴───────┴───────┘"},
};

constexpr Rows kRuralAssets[] = {
    {1, "                   (8) BENS DA ATIVIDADE RURAL                                 "},
    {1, "┌─────────────────────────────────────────────────────────────────────────────┐"},
    {18, "│                                                                             │"},
    {1, "└────┴─────────────────────────────┴──┴───────────────────────────────────────┘"},
    {1, "│        Totais                                                               │"},
};

// The narrower totals box hangs under the right part of the grid, so its rows begin with 32
// blanks. These blanks are part of the text and keep the columns of the box under those of the
// grid.
constexpr Rows kRuralDebts[] = {
    {1, " (9) DÍVIDAS VINCULADAS A ATIVIDADE RURAL      ┌──────────────────────────────┐"},
    {1, "┌──────────────────────────────────────────────┘             Saldo            │"},
    {1, "│                                                                             │"},
    {1, "├                                                                             ┤"},
    {15, "│                                                                             │"},
    {1, "└───┴───────────────────────────┬──────────────┼──────────────┼───────────────┤"},
    {1, "                                │    Totais    │              │               │"},
    {1, "                                ├───  Pago  ───┼───Amortizado─┼───  Juros ────┤"},
    {1, "                                │              │              │               │"},
    {1, "                                └──────────────┴──────────────┴───────────────┘"},
};

// Expanded, the grid takes rows 3 to 18, the totals rows 19 and 20, and the bottom line row 21.
// page23 relies on these positions when it turns the asset list into the debt list.
constexpr Rows kAssetsOnly[] = {
    {1, "┌── (8)DECLARAÇÃO DE BENS ─────────────────────────────────────────────────────┐"},
    {1, "│                                                                              │"},
    {1, "├──────────────────────────────────────────────────────────────────────────────┤"},
    {16, "│                                                                              │"},
    {1, "├────┴─────────────────────────────┬─────────┼───────────────┼─────────────────┤"},
    {1, "│Declarado em 2022                 │ Totais  │               │                 │"},
    {1, "└──────────────────────────────────┴─────────┴───────────────┴─────────────────┘"},
};

// The totals box under the grid of page 1.
constexpr std::string_view kIncomeTotals[] = {
    "├RENDIMENTOS┬────Titular────┬───Dependente─┬─IMPOSTOS─┬─ Titular──┬Dependente─┤",
    "│P. Jurídica│               │              │Rec. Fonte│9999.999.99│           │",
    "│13 Salário │               │              │Prev./INSS│           │           │",
    "│PFísi/Exter│               │              │Carnê Leão│           │           │",
    "│Rec.Acumul.│               │              │Retido RRA│           │           │",
    "│Isentos    │               │              │Devido RRA│           │           │",
    "│Trib.Fonte │               │              │Exterior  │           ├───────────┘",
    "└───────────┴───────────────┴──────────────┴──────────┴───────────┘            ",
};

// Pieces of the estate form; the additional-sharing forms are made from them by word.
constexpr std::string_view kEstateHead[] = {
    "┌───  Declaração de Espólio ───────────────────────────────────────┐",
    "│ Partilha?   Ano do Obito        Ainda há bens a inventariar      │",
    "│ Sobrepartilha?          Partilha e Sobrepartilha?                │",
};
// The frame line needs at least five line characters after "Partilha", since additional() consumes
// exactly five to make room for the longer word "Sobrepartilha".
constexpr std::string_view kEstateExecutor[] = {
    "├──── Indentificação do inventariante da Partilha──────────────────┤",
    "│ CPF                Nome                                          │",
};
// Used in the three final-estate forms and unchanged in each of them: it already carries the
// fields of both sharings, so it is not passed through additional().
constexpr std::string_view kEstatePartner[] = {
    "│ Cônjugue meeiro(a)?   Morte de ambos?   Inventário em conjunto?  │",
    "│ Partilha Judicial            Sobrepartilha Judicial              │",
};
// This piece and the deed piece have four rows each, so the choice between court and deed does not
// change the height of the form.
constexpr std::string_view kEstateCourt[] = {
    "├──── Informações sobre o processo judicial da Partilha────────────┤",
    "│ Nro. do processo judicial                                        │",
    "│ Vara Cível      Comarca                           UF             │",
    "│ Decisão judicial             trânsito em julgado                 │",
};
constexpr std::string_view kEstateDeed[] = {
    "├──── Informações sobre a escritura publica da Partilha────────────┤",
    "│ Cartório                                  CNPJ:                  │",
    "│ Município                                         UF             │",
    "│ Livro         Folhas             Data da Lavratura               │",
};
// Added to the final forms that show one sharing. The form with both sharings goes without it and
// ends right after its second court or deed block.
constexpr std::string_view kEstateNotice[] = {
    "├──────────────────────────────────────────────────────────────────┤",
    "│ Cancele uma declaração final preenchendo o CPF com zeros.        │",
};
constexpr std::string_view kEstateBottom =
    "└──────────────────────────────────────────────────────────────────┘";

// ---- Building the rows of a variant.

// Number of cells of a UTF-8 text (every code point takes one cell).
int cells(std::string_view s) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so one is counted for
  // each character. "Só" has three bytes and gives 2.
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The text padded with blanks or cut to `width` cells.
std::string fit(std::string_view s, int width) {
  // Works on whole characters, so a cut never splits an accented letter or a box character. The
  // width must not be negative, because the number of missing blanks is converted to an unsigned
  // size at the end.
  std::string out;
  int n = 0;
  for (size_t i = 0; i < s.size() && n < width;) {
    size_t len = 1;
    const auto c = static_cast<unsigned char>(s[i]);
    // The first byte of a character tells its length: the box line "─" starts with 0xE2 and takes
    // three bytes, "ã" starts with 0xC3 and takes two. Any byte below 0xC0 is copied as one cell.
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    // substr stops at the end of the text, so a character cut off in its middle does not read past
    // it. The index then lies beyond the size and the loop ends.
    out.append(s.substr(i, len));
    i += len;
    ++n;
  }
  // The loop stops at `width` characters, so this difference is zero for a text that was cut and
  // positive for a short one: "IR pago" fitted to 32 cells gets 25 blanks.
  out.append(static_cast<size_t>(width - n), ' ');
  return out;
}

// The index of a row in the result is the sum of the counts before it. In kAssetsOnly the counts
// 1, 1, 1 and 16 put the line above the totals at index 19.
std::vector<std::string> expand(std::span<const Rows> rows) {
  std::vector<std::string> out;
  for (const Rows& r : rows)
    for (int i = 0; i < r.count; ++i) out.emplace_back(r.text);
  return out;
}

// Replaces the first `from` in the row by `to` (texts of the same width in cells).
void replace_in(std::string& row, std::string_view from, std::string_view to) {
  // A text that is not found leaves the row as it was, without a signal. The sizes used are bytes,
  // while the caller has to see to it that both texts take the same number of cells.
  const size_t at = row.find(from);
  if (at != std::string::npos) row.replace(at, from.size(), to);
}

// The year texts of this edition: the rows hold the years of the 2024 edition, which
// become the year values of the edition running.
void put_years(std::vector<std::string>& rows, const TemplateContext& ctx) {
  // The context holds two-digit years, so "20" plus the value gives four characters, as long as
  // the text searched for. A replacement therefore cannot shift the rest of the row.
  const std::pair<std::string_view, std::string> years[] = {
      {"2022", "20" + ctx.year_before_last},
      {"2023", "20" + ctx.last_year},
      {"2024", "20" + ctx.this_year},
  };
  for (std::string& row : rows) {
    for (const auto& [from, to] : years) {
      // The search goes on four characters further whether or not something was replaced. The new
      // year can be the same text as the old one, "2022" for "2022", and a search from the same
      // place would then find it again without end.
      for (size_t at = row.find(from); at != std::string::npos; at = row.find(from, at + 4)) {
        // Only a year standing alone ("em 2023"), never part of a longer number.
        const bool digit_before = at > 0 && row[at - 1] >= '0' && row[at - 1] <= '9';
        // The bound is tested before the character is read, because a year may end the row. With
        // the two tests, "2022" inside "12022" or "20220" is left alone.
        const bool digit_after = at + 4 < row.size() && row[at + 4] >= '0' && row[at + 4] <= '9';
        if (!digit_before && !digit_after) row.replace(at, 4, to);
      }
    }
  }
}

// A frame line: first char, the middle repeated, last char, `width` cells in all.
std::string frame_line(std::string_view first, std::string_view head, std::string_view fill,
                       std::string_view last, int width) {
  std::string row = std::string(first) + std::string(head);
  // The room left for the fill is counted in cells. With a width of 79, a one-cell bar on both
  // sides and no head, 77 fill characters are added; the fill must therefore be one cell wide
  // itself.
  const int rest = width - cells(row) - cells(last);
  // A head that already takes the whole width makes `rest` zero or negative and no fill is added.
  // The row then may be too wide, and the later fit() in page_template would cut off its right
  // corner.
  for (int i = 0; i < rest; ++i) row += fill;
  return row + std::string(last);
}

// The additional-sharing form of an estate row: "Partilha" and five of the frame lines
// after it become "Sobrepartilha", so the row keeps its width.
std::string additional(std::string_view row) {
  std::string out(row);
  // The 8 letters of "Partilha" and 5 line characters make 13 cells, the same as "Sobrepartilha".
  // Rows without this exact sequence, such as "Partilha Judicial", come back unchanged.
  replace_in(out, "Partilha─────", "Sobrepartilha");
  return out;
}

void append(std::vector<std::string>& rows, std::span<const std::string_view> piece,
            bool second = false) {
  // With `second` set, every row of the piece goes through additional(), but only its heading line
  // holds the text that is replaced. The field rows below it are the same for both sharings.
  for (std::string_view r : piece) rows.push_back(second ? additional(r) : std::string(r));
}

// Puts the form together from shared pieces in screen order. A declaration that is not final gives
// 6 rows, a final one with a single sharing 14, and one with both sharings 18; page5 takes the
// window height from the number of rows.
std::vector<std::string> estate_rows(const TemplateContext& ctx) {
  std::vector<std::string> rows;
  append(rows, kEstateHead);
  // `deed` chooses the public deed or the court case, and `second` the heading of the additional
  // sharing. The first sharing passes deed1 and the second deed2, so the two can be of different
  // kinds in one form.
  auto court_or_deed = [&](bool deed, bool second) {
    append(rows,
           deed ? std::span<const std::string_view>(kEstateDeed)
                : std::span<const std::string_view>(kEstateCourt),
           second);
  };
  // Before the final declaration the form asks just for the executor. The court or deed flags and
  // both_sharings have no effect in this branch.
  if (!ctx.final_estate) {
    append(rows, kEstateExecutor, ctx.additional_sharing);
  } else if (!ctx.additional_sharing) {
    append(rows, kEstateExecutor);
    append(rows, kEstatePartner);
    court_or_deed(ctx.deed1, false);
    append(rows, kEstateNotice);
  } else if (!ctx.both_sharings) {
    // Here the additional sharing stands alone, so its executor heading and its court or deed
    // block take the second form, and deed1 is not looked at.
    append(rows, kEstateExecutor, true);
    append(rows, kEstatePartner);
    court_or_deed(ctx.deed2, true);
    append(rows, kEstateNotice);
  } else {
    // Both executors come first, then the partner rows once, then the two court or deed blocks,
    // first sharing before second. Code that places fields on this form depends on that order of
    // rows.
    append(rows, kEstateExecutor);
    append(rows, kEstateExecutor, true);
    append(rows, kEstatePartner);
    court_or_deed(ctx.deed1, false);
    court_or_deed(ctx.deed2, true);
  }
  rows.emplace_back(kEstateBottom);
  return rows;
}

// The title row of the capital-gain box.
std::string gain_title(const TemplateContext& ctx) {
  // " de dependente" has 14 cells, and 14 blanks take its place for the declarant. The right bar
  // thus stays in the same column for both, with options above 84 standing for a dependant.
  const std::string whose = ctx.option > 84 ? " de dependente" : std::string(14, ' ');
  // The number of blanks is chosen by hand for each title so that the row reaches 79 cells: the
  // property title takes 43, the ending 14, the blanks 21 and the bar 1. A changed title needs a
  // new number.
  auto pad = [](std::string head, int blanks) { return head + std::string(blanks, ' ') + "│"; };
  switch (ctx.gain_kind) {
    case 1:
      // The title for a person living abroad fills its row by itself and does not carry the
      // dependant ending. It is tested first, so it wins over that ending.
      if (ctx.lives_abroad)
        return "│ Cálculo do Ganho de Capital de Bem Imóvel para não residente no país        │";
      return pad("│ Cálculo do Ganho de Capital de Bem Imóvel" + whose, 21);
    case 2:
      if (ctx.gain_abroad)
        return pad("│ Cálculo do Ganho de Capital de Bem Móvel do Exterior" + whose, 10);
      return pad("│ Cálculo do Ganho de Capital de Bem Móvel" + whose, 22);
    case 3: return pad("│ Cálculo do Ganho de Capital de Participação Societária" + whose, 8);
    // Takes no padding: 50 cells of title, the 14 of the ending and the bar make 65, the width
    // page8 uses for kind 5.
    default: return "│ Cálculo do Ganho de Capital de Moeda Estrangeira" + whose + "│";
  }
}

// The three words have 12 cells each, blanks included, so the "ª" that page12 writes behind them,
// which the help line names as a mouse target, stays in one column in every mode.
constexpr std::string_view kEntryWords12[] = {" L.Caixa    ", " Só Totais  ", "  LCDPR     "};
// The same three modes in the same order, but 10 cells wide, to fit exactly over the text they
// replace in row 1 of kRuralMonths.
constexpr std::string_view kEntryWords13[] = {" L.Caixa  ", "Só Totais ", "  LCDPR   "};

// A mode outside 0 to 2 is read as 0, so the result can index both word tables above without a
// further test.
int entry_index(int mode) { return mode >= 0 && mode <= 2 ? mode : 0; }

// The short name of the government sign-on portal in the password label of page 11.
constexpr std::string_view kPortalName = "gov.br";

// Fields of PageTemplate that are not named here keep their own defaults. Callers that need
// another slot, type, colour or origin set them on the returned template.
PageTemplate make(int page, int top, int left, int height, int width, std::vector<std::string> rows,
                  bool tel3 = false) {
  return PageTemplate{.page = page,
                      .top = top,
                      .left = left,
                      .height = height,
                      .width = width,
                      .third_tel3 = tel3,
                      .rows = std::move(rows)};
}

// Page 1: the frame of the income from legal entities, its title by option.
PageTemplate page1(const TemplateContext& ctx) {
  // The title is row 0, and the rest of the frame is the same for each option. The window is 79
  // cells wide, so the built titles get that width from frame_line while the fixed ones have to be
  // written to it.
  std::vector<std::string> rows;
  switch (ctx.option) {
    case 12:
      rows.emplace_back(
          "┌──(RRA) RENDIMENTOS TRIBUTÁVEIS DE PESSOA JURÍDICA RECEBIDOS ACUMULADAMENTE ─┐");
      break;
    case 13:
      rows.push_back(
          frame_line("┌", "───TODOS OS RENDIMENTOS RECEBIDOS E IMPOSTOS PAGOS PELOS DEPENDENTES",
                     "─", "┐", 79));
      break;
    case 14:
      rows.emplace_back(
          "┌──(RRA) REND.TRIBUTÁVEIS DE P.JURÍDICA RECEBIDO ACUMULADAMENTE P/DEPENDENTES─┐");
      break;
    default:
      rows.push_back(
          frame_line("┌", "───RENDIMENTOS TRIBUTÁVEIS E ISENTOS RECEBIDOS DE PESSOAS JURÍDICAS",
                     "─", "┐", 79));
      break;
  }
  const std::string blank = frame_line("│", "", " ", "│", 79);
  rows.push_back(blank);
  rows.push_back(frame_line("├", "", "─", "┤", 79));
  // The loop numbers are the row indexes in the frame: 3 to 11 are the nine lines of the grid,
  // between the separator at 2 and the one at 12.
  for (int r = 3; r <= 11; ++r) rows.push_back(blank);
  rows.push_back(frame_line("├", "", " ", "┤", 79));
  rows.push_back(blank);
  // The totals box takes rows 14 to 21, after the blank row 13. Its first line closes the part
  // above it, so no separate frame line is added.
  for (std::string_view r : kIncomeTotals) rows.emplace_back(r);
  return make(1, 1, 0, 25, 79, rows);
}

// Page 2: the frame of the monthly income from individuals and abroad; the fill-mode
// title by CAL_AUTO.
PageTemplate page2(const TemplateContext& ctx) {
  std::vector<std::string> rows;
  rows.emplace_back(
      "┌───(3)Rend. Tribut.Recebido de P.Físicas e apuração do recolhimento mensal────┐");
  // The text is fitted to 79 cells before the bar is added, which puts the bar in the last of the
  // 80 columns whichever of the two texts is used.
  rows.push_back(fit(ctx.option == 21 ? "│Rendimento do Titular" : "│Dependente CPF", 79) + "│");
  rows.emplace_back(
      "│ALT A Troca (1)Fonte INDIVIDUAL (2)Só TOTAIS (3)Livro Caixa (4)Cálculo Inverso│");
  // The cells add up to the page width: a bar, 44 blanks, 20 for the label, 14 for the mode title
  // and a bar make 80. The mode titles must keep their 14 cells for this.
  rows.push_back("│" + std::string(44, ' ') +
                 "PREENCHIMENTO ATUAL:" + std::string(fill_mode_title(ctx.fill_mode)) + "│");
  rows.push_back(frame_line("├", "", "─", "┤", 80));
  for (int r = 5; r <= 19; ++r) rows.push_back(frame_line("│", "", " ", "│", 80));
  rows.emplace_back(
      "└──────┴───────────┴───────────┴───────────┴───────────┴───────────┴───────────┘");
  // These three rows stand below the frame and are written without padding; page_template brings
  // them to 80 cells.
  rows.emplace_back("Totais: INSS             Pensão             Dependentes");
  rows.emplace_back("Trabalho:            Aluguel:            Outros:");
  rows.emplace_back("Tipo   T=T.Autonomo  O=Outros ou A=Aluguel");
  PageTemplate t = make(2, 1, 0, 25, 80, rows);
  return t;
}

PageTemplate page3(const TemplateContext& ctx) {
  if (ctx.option == 32) return make(3, 2, 0, 16, 80, expand(kExclusive));
  return make(3, 1, 0, 26, 80, expand(kExempt));
}

PageTemplate page4(const TemplateContext& ctx) {
  switch (ctx.option) {
    case 42: {
      auto rows = expand(kDependants);
      // The new title is shorter than the row it replaces. That is allowed, because page_template
      // pads the rows after the page function has returned.
      rows[0] = "   RELAÇÃO DOS ALIMENTANDOS";
      return make(4, 4, 0, 16, 80, rows);
    }
    case 43: return make(4, 2, 0, 22, 80, expand(kPayments));
    case 44:
    case 46: {
      auto rows = expand(kDonation);
      // The longer title takes two cells of the line after the other one, so the frame
      // keeps its width and its corner.
      if (ctx.option == 46)
        replace_in(rows[0], "──DADOS DA DOAÇÃO - ESTATUTO DA CRIANÇA E ADOLESCENTE ──",
                   "──DOAÇÃO AOS FUNDOS CONTROLADOS PELOS CONSELHOS DO IDOSO");
      return make(4, 3, 9, 7, 62, rows);
    }
    case 45: return make(4, 4, 9, 18, 62, expand(kHeirs));
    // Options without a case of their own show the dependants' list, so a new option of this page
    // needs its case above or it will appear as that list.
    default: return make(4, 4, 0, 16, 80, expand(kDependants));
  }
}

PageTemplate page5(const TemplateContext& ctx) {
  switch (ctx.option) {
    case 56: return make(5, 3, 19, 13, 40, expand(kSpouse));
    case 57: {
      auto rows = estate_rows(ctx);
      // The height is read before the rows are moved into make(). Written as an argument of the
      // same call, it could be computed after the move, when the list may already be empty.
      const int height = static_cast<int>(rows.size());
      PageTemplate t = make(5, 3, 10, height, 68, std::move(rows));
      // Makes draw_template call ENCHETELA with a blank before it opens the window. The height of
      // this form depends on the declaration, from 6 to 18 rows, unlike the fixed boxes of the
      // other options.
      t.clear_first = true;
      return t;
    }
    case 58: return make(5, 3, 10, 11, 58, expand(kDeparture));
    default: return make(5, 1, 0, 24, 80, expand(kAssetsDebts));
  }
}

PageTemplate page6(const TemplateContext& ctx) {
  auto rows = expand(kIdentification);
  // Both labels take 12 cells, trailing blanks included, so the field to the right of them does
  // not move. The same holds for the 13 cells of the three \"Retificadora\" texts.
  if (ctx.final_estate) replace_in(rows[4], "CPF Cônjuge ", "CPF Meeiro  ");
  // With instalments chosen, the first 17 blanks of the bank row become a label of 17 cells. The
  // bar is part of the search text, which ties the match to the start of the row.
  if (ctx.quotas) replace_in(rows[8], "│                 ", "│Débito automatico");
  if (ctx.rectifying)
    replace_in(rows[5], "Retificadora?",
               ctx.rectifications > 1 ? "Retificadoras" : "Retificadora ");
  return make(6, 1, 0, 26, 79, rows);
}

// The two forms also differ in place: the simplified one starts at row 0 with 26 rows, the
// complete one at row 1 with 25, and both end at row 25.
PageTemplate page7(const TemplateContext& ctx) {
  // A final estate or departure declaration is always computed in the complete form.
  if (ctx.simplified) return make(7, 0, 0, 26, 80, expand(kSummarySimple), true);
  return make(7, 1, 0, 25, 80, expand(kSummaryComplete), true);
}

PageTemplate page8(const TemplateContext& ctx) {
  // The foreign-currency title of gain_title has 65 cells and the titles of kinds 1 to 3 have 79.
  // The two functions must agree, or the right bar of the title leaves the line of the corners.
  const int width = ctx.gain_kind == 5 ? 65 : 79;
  std::vector<std::string> rows = {frame_line("┌", "", "─", "┐", width), gain_title(ctx),
                                   frame_line("└", "", "─", "┘", width)};
  return make(8, 2, 1, 3, width, rows);
}

PageTemplate page10(const TemplateContext& ctx) {
  auto rows = expand(kBalance);
  if (ctx.final_estate) {
    // The two spouse labels are blanked, not removed, so that the rows below keep their index and
    // the amount column keeps its place. The blanks count the 22 cells of each label.
    replace_in(rows[5], "Renda do Cônjuge AltF5", std::string(22, ' '));
    replace_in(rows[6], "Sobra do Cônjuge AltF5", std::string(22, ' '));
    replace_in(rows[12], "Despesas+Cartao Credito", "Despesas do Espólio    ");
  }
  return make(10, 1, 0, 24, 80, rows, true);
}

PageTemplate page11() {
  auto rows = expand(kOffice);
  // 75 cells of text and two bars give the 77 cells of the page, so another portal name may be
  // longer or shorter without moving the right bar.
  rows[7] = "│" + fit("Senha " + std::string(kPortalName) + ":", 75) + "│";
  return make(11, 1, 2, 24, 77, rows, true);
}

PageTemplate page12(const TemplateContext& ctx) {
  auto rows = expand(kRuralProperties);
  // The title for an activity abroad has no entry-mode word and no \"ª\". The first rural help
  // line makes the same distinction and leaves out the mouse hint.
  if (ctx.rural_abroad) {
    rows[0] = "    Atividade Rural exercida no Exterior";
    rows[1] = "(1) IDENTIFICAÇÃO DA ATIVIDADE, DO IMÓVEL E LANÇAMENTO DAS RECEITAS E DEPESAS  ";
    rows[18] = "│TOTAIS Resultado 1 U$                20% da Receita Bruta US$                │";
    rows[19] = "│                                     20% da Receita Bruta  R$                │";
  } else {
    // The parts add up to 79 cells: 53 of text, 12 for the mode word, 1 for the \"ª\" and 13
    // blanks.
    rows[0] = "  Atividade Rural exercida no Brasil - Preenchimento " +
              std::string(kEntryWords12[entry_index(ctx.entry_mode)]) + "ª" + std::string(13, ' ');
  }
  return make(12, 1, 0, 24, 79, rows);
}

PageTemplate page13(const TemplateContext& ctx) {
  auto rows = expand(kRuralMonths);
  replace_in(rows[1], " L.Caixa  ", kEntryWords13[entry_index(ctx.entry_mode)]);
  return make(13, 2, 20, 25, 44, rows);
}

PageTemplate page14(const TemplateContext& ctx) {
  auto rows = expand(kRuralResult);
  if (ctx.rural_abroad) {
    rows[3] = "┌────────────     APURAÇÃO DO RESULTADO TRIBUTÁVEL ───────┬──┬─Valor em US$ ─┐";
    rows[4] = "│    Resultado I em US$                                   │02│               │";
    rows[5] = "├─────────────────────────────────────────────────────────┴──┴─Valor em R$  ─┤";
    // The dollar value varies in length, so the label is fitted to 61 cells before the amount
    // column is added. With the 17 cells of that column the row has 78, and a long value is cut
    // instead of pushing the column right.
    rows[6] =
        fit("│    Resultado I em R$ (item 02x" + ctx.dollar_text + ")", 61) + "│               │";
  }
  return make(14, 4, 1, 19, 78, rows);
}

PageTemplate page20() {
  // Has no rows of its own. With `boxed` set, draw_template defines the window with the box type
  // and writes no text into it.
  PageTemplate t = make(20, 8, 3, 17, 77, {}, true);
  t.boxed = true;
  return t;
}

// Pages 22 (wide) and 23 (one list only) for assets or for debts.
PageTemplate page22(const TemplateContext& ctx) {
  std::vector<std::string> rows;
  rows.push_back(frame_line(
      "┌", ctx.debts ? "─(9)DÍVIDAS E ÔNUS REAIS " : "── (8)DECLARAÇÃO DE BENS ", "─", "┐", 80));
  rows.push_back(frame_line("│", "", " ", "│", 80));
  rows.push_back(frame_line("├", "", "─", "┤", 80));
  // Adds the 19 rows with index 3 to 21, so that the bottom line becomes row 22. Assets and debts
  // share this frame and differ in the title.
  for (int i = 3; i < 22; ++i) rows.push_back(frame_line("│", "", " ", "│", 80));
  rows.push_back(frame_line("└", "", "─", "┘", 80));
  return make(22, 1, 0, 24, 80, rows, true);
}

PageTemplate page23(const TemplateContext& ctx) {
  auto rows = expand(kAssetsOnly);
  if (ctx.debts) {
    rows[0] = frame_line("┌", "─(9)DÍVIDAS E ÔNUS REAIS ", "─", "┐", 80);
    // The debts totals read as on the assets-and-debts page: columns C and D, then the
    // paid row with E and F.
    rows[19] = "├────┴─────────────────────────────┬─────────┼─┬──────────────┼─┬──────────────┤";
    rows[20] = "│Declarado em 2022                 │ Totais  │C│              │D│              │";
    // The insertion pushes the old bottom line from index 21 to 22, which is why the next
    // assignment writes to 22. In the other order the new bottom line would overwrite a wrong row
    // or fall outside the list.
    rows.insert(rows.begin() + 21,
                "│E=(C-D) DIFER.(F-E)               │ Pagos   │E│              │F│              │");
    rows[22] = "└──────────────────────────────────┴─────────┴─┴──────────────┴─┴──────────────┘";
  }
  return make(23, 1, 0, 24, 80, rows);
}

// CP850 bytes drawn in the frame colour: the single-line box characters and the shade.
bool frame_byte(unsigned char b) {
  // Expects a byte that cp850() has already converted. In UTF-8 the listed values can be parts of
  // letters, as 0xC3 is the first byte of \"ã\", and letters would then be taken for frame
  // characters.
  switch (b) {
    case 0xB3:
    case 0xB4:
    case 0xBF:
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC4:
    case 0xC5:
    case 0xD9:
    case 0xDA:
    case 0xB0: return true;
    default: return false;
  }
}

}  // namespace

std::string fit_cells(std::string_view text, int width) { return fit(text, width); }

std::string_view fill_mode_title(int mode) {
  // The titles have 14 cells each because page2 counts on that width. They are static, so the
  // returned view stays valid after the call.
  static constexpr std::string_view kModes[] = {"1)INDIVIDUAL  ", "2)SÓ OS TOTAIS",
                                                "3)LIVRO CAIXA ", "4)CALC.INVERSO"};
  // Modes are numbered from 1 and the table from 0. A mode outside 1 to 4 gets the first title,
  // which matches the reset to 1 in MOSTEL.
  return kModes[mode >= 1 && mode <= 4 ? mode - 1 : 0];
}
// Gives code outside this source the same year replacement. The rows of page_template have already
// been through it.
void put_years_in(std::vector<std::string>& rows, const TemplateContext& ctx) {
  put_years(rows, ctx);
}

// Collects in one place the values the page functions depend on. They work from this copy, so a
// page can be built for any combination without touching the stored variables.
TemplateContext template_context() {
  // The value is trimmed and must then be exactly \"S\"; an empty value or another letter counts
  // as no.
  auto yes = [](std::string_view name) { return TRIM(text_value(name)) == "S"; };
  TemplateContext c;
  c.option = int_value(var::OPCIR_1);
  c.final_estate = yes("DECFINAL");
  c.additional_sharing = yes(var::INDSOBRE);
  c.both_sharings = yes(var::INDPES);
  // The deed rows are chosen by an explicit \"N\" to the question of a court case. A blank answer
  // leaves the flag false and shows the court rows.
  c.deed1 = TRIM(text_value(var::DECJUDI)) == "N";
  c.deed2 = TRIM(text_value(var::DECJUDI2)) == "N";
  c.rectifying = yes("RETIFICA");
  c.rectifications = int_value(var::NRETIF);
  c.quotas = int_value(var::QTD_QUOTA) > 0;
  // The estate and departure tests are made here, so page7 can rely on this one flag. final_estate
  // has to be filled in before this line.
  c.simplified = simplified_form() && !c.final_estate && !yes("DECSAIDA");
  c.lives_abroad = yes("EXTERIOR");
  c.gain_kind = int_value(var::TIPO_BEM, 1);
  c.gain_abroad = TRIM(text_value(var::BEMBRASIL)) == "N";
  c.entry_mode = int_value(var::TIPO_LANCA);
  c.rural_abroad = TRIM(text_value(var::CATVATUAL)) == "N";
  c.dollar_text = TRIM(text_value(var::CVALDOLAR));
  c.fill_mode = int_value(var::CAL_AUTO, 1);
  // Option 23 has its own pair of flags. In both pairs the debts are chosen when their flag is set
  // and the asset flag is not, so with both set the page shows the assets.
  c.debts = c.option == 23 ? flag_value(var::ZOOM_DIV2) && !flag_value(var::ZOOM_BEM2)
                           : flag_value(var::ZOOM_DIV) && !flag_value(var::ZOOM_BEM);
  c.year_before_last = text_value(var::CANOANTES, "22");
  c.last_year = text_value(var::CANOANTER, "23");
  c.this_year = text_value(var::CANOATUAL, "24");
  return c;
}

PageTemplate page_template(int page, const TemplateContext& ctx) {
  // Each page function returns its raw rows, and the two steps after the switch finish them. A new
  // page therefore needs no year handling or padding of its own.
  PageTemplate t;
  switch (page) {
    case 1: t = page1(ctx); break;
    case 2: t = page2(ctx); break;
    case 3: t = page3(ctx); break;
    case 4: t = page4(ctx); break;
    case 5: t = page5(ctx); break;
    case 6: t = page6(ctx); break;
    case 7: t = page7(ctx); break;
    case 8: t = page8(ctx); break;
    case 10: t = page10(ctx); break;
    case 11: t = page11(); break;
    case 12: t = page12(ctx); break;
    case 13: t = page13(ctx); break;
    case 14: t = page14(ctx); break;
    case 15: t = make(15, 5, 1, 16, 78, expand(kHerd)); break;
    case 16: t = make(16, 1, 1, 25, 79, expand(kRuralAssets)); break;
    case 17: t = make(17, 1, 0, 25, 79, expand(kRuralDebts)); break;
    case 20: t = page20(); break;
    case 22: t = page22(ctx); break;
    case 23: t = page23(ctx); break;
    // A page without a template returns here with its number and no rows, so the steps below do
    // not run for it. Callers can tell it by the empty rows.
    default: t.page = page; return t;
  }
  put_years(t.rows, ctx);
  // Gives each row exactly the width of the window. template_text joins the rows without a
  // separator, so a row that is one cell short would pull the text after it to the left.
  for (std::string& row : t.rows) row = fit(row, t.width);
  return t;
}

std::string template_text(const PageTemplate& tpl) {
  std::string out;
  // Zero means that no colour has been chosen yet, so the first character that is not blank writes
  // a marker. The variable lives outside the row loop: a row that goes on in the same colour needs
  // no new one.
  char color = 0;
  for (const std::string& row : tpl.rows) {
    // After the conversion one byte is one cell. The run lengths counted below are then cell
    // counts, which they would not be in UTF-8.
    const std::string bytes = cp850(row);
    for (size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      const char want = frame_byte(b) ? SLOT_COLOR2 : SLOT_COLOR1;
      // Blanks take the colour they stand in, so no marker is spent on them.
      if (b != ' ' && want != color) {
        out += want;
        color = want;
      }
      // Counts equal bytes within the row, at most 255 at a time; 300 equal ones would be written
      // as 255 and then 45. Equal bytes have the same colour, so no marker can fall inside a run.
      size_t run = 1;
      while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 255) ++run;
      // A run of five or more is written as a repeat code followed by the character once; up to
      // four are written out. The inner 77 blanks of a 79-cell row become REP(77) and one blank.
      if (run >= 5) {
        out += REP(static_cast<int>(run));
        out += bytes[i];
      } else {
        out.append(run, bytes[i]);
      }
      i += run;
    }
  }
  return out;
}

void draw_template(const PageTemplate& tpl) {
  // Must come before the window is defined and opened, since it fills the screen and would
  // otherwise paint over the new window.
  if (tpl.clear_first) ENCHETELA(' ', text_value(var::COR_ENCH_C));
  // Records the page as the current one and then its top and left under the page number.
  // frame_origin looks up such entries by name and index, so code that places fields can follow
  // the frame when a template moves.
  put_value(tpl.index, Value(tpl.page));
  put_item(tpl.origin_rows, tpl.page, Value(tpl.top));
  put_item(tpl.origin_cols, tpl.page, Value(tpl.left));
  // A colour named by the template comes first, then the choice made by third_tel3, and COR_ENCHE
  // is the rest. The variable's name is chosen here and its value is read in the call below.
  const std::string_view third_name = !tpl.color3.empty() ? tpl.color3
                                      : tpl.third_tel3    ? std::string_view("COR_TEL3")
                                                          : std::string_view("COR_ENCHE");
  // A type set in the template, zero or higher, wins over `boxed`; a negative one means that none
  // was set.
  const int type = tpl.type >= 0 ? tpl.type : tpl.boxed ? SLOT_BOX : SLOT_PLAIN;
  // The window takes its last row and column, not its size, hence the minus one: page 1 with top
  // 1, left 0, height 25 and width 79 covers rows 1 to 25 and columns 0 to 78.
  DEFINEJAN(tpl.slot, int_value(tpl.color1, 30), int_value(tpl.color2, 31),
            int_value(third_name, 31), tpl.top, tpl.left, tpl.top + tpl.height - 1,
            tpl.left + tpl.width - 1, type);
  ABREJAN(tpl.slot);
  // Comes after ABREJAN, since the text goes into the opened slot. A template without rows, such
  // as page 20, leaves the window empty.
  if (!tpl.rows.empty()) ESCRJAN(tpl.slot, template_text(tpl));
}

void MOSTEL(int page) {
  if (page == 9) return;  // the variable-income screen draws itself
  // The mode is corrected in the stored variable before template_context() reads it. The title on
  // the page and the mode the rest of the program sees are then the same.
  if (page == 2 && (int_value(var::CAL_AUTO) < 1 || int_value(var::CAL_AUTO) > 4))
    put_value(var::CAL_AUTO, Value(1));
  draw_template(page_template(page, template_context()));
}

// ---- Help lines. Ctrl+Enter reaches the program as the code of Ctrl+J on terminals
// that cannot tell the two apart, so every line that names Ctrl+Enter names Ctrl+J too.

std::string help_line(int n) {
  switch (n) {
    case 1:
      return "Alt F4=Tela Aux. Crtl Enter (ou Ctrl J)= Envia p/ Tela Aux. Alt U Valores mensais";
    case 2:
      return "Alt F1=Tela Aux. Ctrl Enter (ou Ctrl J)=Envia p/Tela Aux. Alt +=Edita todos campos "
             "Ctrl O=Origem nos bens";
    case 3:
      return "Alt F5=Tela Aux. Ctrl Enter (ou Ctrl J)=Envia p/Tela Aux. Alt O=Organiza Alt P=Lança "
             "parcelas Alt Q=Mostra Imóveis";
    case 4: return "[Tab]=Muda para Dependentes";
    case 5: return "INS=Inclui DEL=Elimina TAB=Fim pag Alt Z ou X=Zoom";
    case 6: return "Tab=Pagamentos efetuados";
    case 7:
      // The line names the form the key leads to, not the one on the screen, so it has to be asked
      // for again after the form was changed.
      if (simplified_form()) return "Ctrl S=Muda para completo";
      return "Ctrl S=Muda p/simplificado [Ctrl Enter ou Ctrl J]=Preenche valores mensais [ESC] "
             "Tela inicial ";
    case 8: return "Selecione a impressora com [S]";
    case 9: return "INS=Inclui DEL=Elimina TAB=Volta Alt L=n linhas ";
    case 10:
      return "[F1 Ordem Nome][F2 Ordem CPF][F3 Ordem Status][Marque com S nos nomes][Esc termina]"
             "[Alt+ Marca todos][ALT- Desmarca]";
    case 11: return "TAB=Cálculo do Imposto";
    case 12:
      // The two endings have 11 cells each, the shorter one padded with blanks, so the line keeps
      // its length when the flag changes.
      return std::string(
                 "Alt A ou mouse no Número() Muda o modo de preenchimento - Alt N ou mouse no * "
                 "Muda o pagamento para ") +
             (flag_value(var::SO_REC) ? "LEÃO DEVIDO" : "LEÃO PAGO  ");
    case 13: return "[ESC] Volta p/ Declaração [INS] Inclui um Ganho [DEL] Elimina o Ganho";
    case 14: return "Alt U=Valor mensal";
    case 15: return "Digite só o valor do INSS. Os valores da pensão e dependentes vem da tela 4";
    case 16: return "ENTER no mês calcula o custo | ESC - Sai";
    case 17: return "Shift TAB - volta para cálculos";
    // The office page's lines are said in the 80 columns of the status line.
    case 18:
      return "Anote informações. INS=Inclui ALT L=n linhas Ctrl Enter (ou Ctrl J)=vai p/ erro";
    case 19: return "Anote dados repetitivos - Crtl Enter (ou Ctrl J) - Transfere os dados";
    case 20:
      return "Ctrl Enter/Ctrl J: SENHA=e-Ecac limitado Celular=WhatsApp  Alt V=mostra a senha";
    // An unknown number gives an empty text, which show_help turns into a call of MENS without
    // arguments.
    default: return {};
  }
}

std::string rural_help_line(int n) {
  switch (n) {
    case 1:
      // Abroad there is no entry mode to switch in the title of page 12, so this form of the line
      // does not offer the mouse click.
      if (TRIM(text_value(var::CATVATUAL)) == "N")
        return "<Esc> Tela inicial <Tab> Apuração do Resultado";
      return "<Esc> Tela inicial <Tab> Faturamento - Mouse no ª muda o modo do L.Caixa";
    case 2: {
      const int mode = int_value(var::TIPO_LANCA);
      // Names the mode that comes after the current one, in the order of kEntryWords12: 0 leads to
      // the totals, 1 to LCDPR, and any other value back to the cash book.
      const char* next = mode == 0 ? "So totais" : mode == 1 ? "LCDPR" : "Livro Caixa";
      return std::string("<Esc> Tela inicial Alt A ou Mouse no ª muda p/") + next +
             "<TAB/SHIFT+TAB>Avanca / Volta Pag ";
    }
    case 3: return "<Esc> Tela inicial <TAB>Rebanho | <SHIFT TAB> Faturamento ";
    case 4: return "<Esc> Tela inicial <TAB/PgDn> Bens | <SHIFT+TAB> Cálculo ";
    case 5: return "<Esc> Tela inicial <TAB>Dívidas |Alt F5=Tela auxiliar";
    case 6: return "<Esc> Tela inicial <TAB>Local <SHIFT+TAB>Bens Alt F5=Tela Auxiliar";
    case 13:
      return "Anote dados repetitivos do livro caixa - Ctrl Enter (ou Ctrl J) transfere a linha";
    case 14:
      return "Alt F2=Tela Auxiliar Alt O=Ordena Alt+ mais ordem (ALT 2 inicio ALT 3 fim do "
             "SubTotal)";
    case 15: return "Alt B = mostra lista dos Bancos";
    default: return {};
  }
}

namespace {
// The help texts are UTF-8 like the rest of this source and are converted to CP1252 for MENS,
// while the templates go through CP850. The two conversions must not be mixed up.
void show_help(const std::string& text) {
  if (text.empty())
    MENS();
  else
    MENS(0, MessageText(cp1252(text)));
}
}  // namespace

void MRODAPE(int n) { show_help(help_line(n)); }
void MRODAPER(int n) { show_help(rural_help_line(n)); }
// The caller supplies just the words after \"TAB=\", which say where that key leads.
void MRODA(std::string_view x) { show_help("INS=Inclui DEL=Elimina TAB=" + std::string(x)); }
void MRODA2(std::string_view x) { show_help(std::string(x)); }

}  // namespace kv

namespace kv {

PageTemplate earlier_years_template(int kind, bool brokerage, bool reinvested) {
  constexpr int kRealEstate = 1;
  constexpr int kText = 32;  // the text area inside the box
  // Starts with the two rows that are shown for each kind of asset. These rows do not pass through
  // page_template, so they are fitted below in this function.
  std::vector<std::string> rows{"Valores de Anos Anteriores", "Recebido........"};
  const bool real_estate = kind == kRealEstate;
  // The brokerage row depends on the flag for real estate alone; other kinds show it regardless of
  // the flag. The reinvestment row is the reverse case and appears for real estate only.
  if (!real_estate || brokerage) rows.emplace_back("Corretagem......");
  if (real_estate && reinvested) rows.emplace_back("Apl.Outro Imovel");
  for (std::string& row : rows) row = fit(row, kText);
  // The slot holds the text rows and the two rows of its box.
  const int height = static_cast<int>(rows.size()) + 2;
  PageTemplate t =
      make(21, real_estate && brokerage && reinvested ? 15 : 16, 12, height, 34, std::move(rows));
  t.slot = 5;
  // Set directly, the type takes precedence over the `boxed` flag when draw_template chooses it.
  t.type = SLOT_BOX;
  t.color3 = "COR_ENCHE";
  return t;
}

PageTemplate receipt_window_template(const ReceiptPanel& panel) {
  constexpr int kText = 32;
  std::vector<std::string> rows;
  // The flags for earlier brokerage and earlier reinvestment count only inside this block, so they
  // have no effect when `earlier` is false.
  if (panel.earlier) {
    rows.emplace_back("   Anos Anteriores ");
    rows.emplace_back("Recebido........");
    if (panel.earlier_brokerage) rows.emplace_back("Corretagem......");
    if (panel.earlier_reinvestment) rows.emplace_back("Apl.Outro Imovel");
    // The dashed line separates the earlier years from the current receipt. It belongs to the
    // block, so a window without earlier years starts directly with the current row.
    rows.emplace_back(std::string(kText, '-'));
  }
  rows.emplace_back("Recebido atual..");
  if (panel.ask_brokerage) rows.emplace_back("Corretagem......");
  if (panel.ask_reinvestment) rows.emplace_back("Apl.Outro Imovel");
  // Is added without a condition and comes last, so the input of this field follows a varying
  // number of rows: it is text row 1 in the shortest window and row 8 in the longest, counted from
  // 0.
  rows.emplace_back("IR pago");
  for (std::string& row : rows) row = fit(row, kText);
  // Between 2 and 9 text rows give a height from 4 to 11 with the box. From row 6 on, the longest
  // window ends at row 16.
  const int height = static_cast<int>(rows.size()) + 2;
  PageTemplate t = make(19, 6, 2, height, 34, std::move(rows));
  t.slot = 5;
  t.type = SLOT_BOX;
  // Own names for the origin and the index, so that draw_template records this window without
  // replacing the entries of the page that stands under it.
  t.origin_rows = "ALJB";
  t.origin_cols = "ACJB";
  t.index = "NTB";
  return t;
}

}  // namespace kv
