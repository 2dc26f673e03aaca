// The auxiliary frames as data, one entry per frame (and variant), drawn with the same
// slot-text painter as the page templates.
#include "screens/frames.h"

#include <span>
#include <string>
#include <vector>

#include "rt/date.h"

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "term/terminal.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// Builds the text and geometry of the auxiliary frames and hands them to the slot painter. MTELA1,
// MTELA2, MTELA3, MTELA5 and TELDARF ask frame_template for a template; it picks the builder of
// that family, which fits the rows through frame and may name colours through with_colors. draw
// then paints the template, or just stores its number when it has no rows. Several builders read
// program variables (years, receipts, gain options) while building, so these must be set before
// the call, and a later change shows only when the frame is drawn again.
std::string line(std::string_view first, std::string_view fill, int count, std::string_view last) {
  std::string s(first);
  for (int i = 0; i < count; ++i) s += fill;
  return s + std::string(last);
}

// A frame at the auxiliary origins (ALJA/ACJA, index NTA) unless `main` is set.
PageTemplate frame(int number, int top, int left, int rows, int cols, int slot, int type,
                   std::vector<std::string> text, bool main = false) {
  // Height and width are taken as given and not checked against the text, so adding a row to a
  // frame means raising its height by hand. Colours are not set here: a frame that skips
  // with_colors keeps those PageTemplate starts with.
  PageTemplate t;
  t.page = number;
  t.top = top;
  t.left = left;
  t.height = rows;
  t.width = cols;
  t.slot = slot;
  t.type = type;
  // With main set, the three names keep the values PageTemplate gives them, so the main origin and
  // its index apply.
  if (!main) {
    t.origin_rows = "ALJA";
    t.origin_cols = "ACJA";
    t.index = "NTA";
  }
  // A plain slot has its border drawn in the text, so rows take the full width. The other types
  // give up two columns: a box 64 wide holds rows of 62.
  const int text_width = type == SLOT_PLAIN ? cols : cols - 2;
  // Fitting here lets callers write short rows such as " Mês" without counting blanks. Widths are
  // in cells, not bytes, because box characters and accented letters take several bytes in UTF-8.
  for (std::string& row : text) row = fit_cells(row, text_width);
  t.rows = std::move(text);
  return t;
}

// Takes the template by value and returns it, so it can wrap a call to frame directly. The
// arguments are names of colour variables, not attributes.
PageTemplate with_colors(PageTemplate t, std::string_view c1, std::string_view c2,
                         std::string_view c3) {
  t.color1 = c1;
  t.color2 = c2;
  t.color3 = c3;
  return t;
}

// The detail form of an income line: the payer's name, then label cells of 31 columns
// (a 17-column label and room for its value), two to a row; a heading takes a whole row.
PageTemplate income_detail(int screen) {
  using Pair = std::pair<std::string_view, std::string_view>;
  // Two cells of 31 make 62, the text width of the box 64 wide built at the end. A longer label
  // cell would push the second column out of line.
  auto cells = [](const Pair& p) { return fit_cells(p.first, 31) + fit_cells(p.second, 31); };
  std::string payer;
  // With no open declaration, no income table or the table at its end, the payer stays empty and
  // the first row is blank; the form is still built.
  if (Declaration* d = open_declaration())
    if (dbf::Table* income = d->copy(table::income); income != nullptr && !income->eof())
      payer = utf8_from_cp850(income->get("I1_2").as_text());
  // This row comes first, so entry k of the label tables below lands in rows[k + 1]. The 60 cells
  // and two blanks make up the same 62 columns as a pair of cells.
  std::vector<std::string> rows = {fit_cells(payer, 60) + "  "};
  const int option = int_value(var::OPCIR_1);
  // One less than the number of lines in the frame, as the call at the end adds 1. Here 21 lines
  // hold the payer, 18 label rows and the two borders.
  int height = 20;
  if (screen == 20) {
    const Pair kAccumulated[] = {{" Rendimentos", " Previdência"},
                                 {" IR retido fonte", " CNPJ/CPF"},
                                 {" Pensão Judicial", " CPF Alimentando"},
                                 {" P.Isenta 65 anos", " Juros Recebidos"},
                                 {" Total Tributado", " Ajuste Anual   Exclus.Fonte"},
                                 {" Mês recebimento", " Quant. de meses"},
                                 {" Imposto Devido", ""}};
    for (const Pair& p : kAccumulated) rows.push_back(cells(p));
    // The payer and seven label rows make eight, which with the two borders fill the 10 lines this
    // gives.
    height = 9;
    // The option counts for screen 20 alone; the other screens decide on the dependant's row by
    // the screen number.
    if (option == 14) {
      rows.push_back(" CPF dependente");
      height = 11;
    }
  } else {
    const Pair kIncome[] = {{" Rendimentos", " Previdência"},
                            {" IR retido fonte", " CNPJ/CPF"},
                            {" 13ro Salário", " IR do 13ro"},
                            {"", ""},
                            {" Bolsa Escola", " Indenização"},
                            {" Lucro Distr.", " Isento 65 anos"},
                            {" Apos. Moléstia", " Sócio ME/EPP"},
                            {" Doaçao/Herança", " Ir Compensado"},
                            {" Bolsa medico", " 75% Moeda Ext."},
                            {" Bonificaçao", " Divórcio"},
                            {" Açao < 20 mil", " Ouro < 20 mil"},
                            {" Outros Isento", " Poupança"},
                            {" Pensão Aliment.", " 13o isento 65ano"},
                            {" Exig. Suspensa", " Depo. Judicial"},
                            {"", ""},
                            {" Aplicação Fin.", " Juros Capital"},
                            {" Partic. Lucro", " Outros Tribut."},
                            {" Descrição Outros", ""}};
    for (const Pair& p : kIncome) rows.push_back(cells(p));
    // The headings replace the two empty pairs: entries 3 and 14 of kIncome are rows 4 and 15,
    // since the payer is row 0. Inserting a label above either one means moving these indexes too.
    rows[4] = "------------ RENDIMENTOS ISENTOS E NAO TRIBUTAVEIS -----------";
    rows[15] = "------------ TRIBUTADOS EXCLUSIVAMENTE NA FONTE --------------";
    // The extra row makes 20, and with the borders the 22 lines that height 21 gives. It is
    // appended last, so the heading indexes above still hold.
    if (screen == 2) {
      rows.push_back(" CPF dependente");
      height = 21;
    }
  }
  // The page number is 1 and the slot 4 whatever the screen, so the variants of this form replace
  // one another in the same place.
  return frame(1, 3, 2, height + 1, 64, 4, SLOT_BOX, rows);
}

// The meaning of variant depends on the number: a screen for frame 1, a wording for frames 3 and
// 4. The cursor position is used by frame 11 alone.
PageTemplate mtela1(int number, int variant, int cursor_row, int cursor_col) {
  switch (number) {
    case 1: return income_detail(variant);
    // Variant 3 asks for one CPF and the others for two, with variant 2 changing the label of the
    // second. The height follows the rows: three give 4 lines and five give 6.
    case 3: {
      std::vector<std::string> rows;
      if (variant == 3) {
        rows = {"┌CPF do Espolio┐", "│              │", "└──────────────┘"};
      } else {
        rows = {"┌─CPF  Original┐", "│              │",
                variant == 2 ? "├─CPF  Destino ┤" : "├─  Novo  CPF  ┤", "│              │",
                "└──────────────┘"};
      }
      return with_colors(frame(3, 1, 2, static_cast<int>(rows.size()) + 1, 16, 3, SLOT_PLAIN, rows),
                         "COR_TEL1", "COR_TEL2", "COR_TEL3");
    }
    // The labels for both wordings are nine columns wide, so the same run of 47 dashes closes the
    // row: 21 columns of lead, 9, 47 and the corner make 78. A label of another length needs
    // another run.
    case 4: {
      const bool transfer = variant == 2;
      const std::string first = transfer ? "Origem   " : " Atual   ";
      const std::string second = transfer ? "Destino  " : " Nova    ";
      std::vector<std::string> rows = {"┌──  Drive e a Pasta " + first + line("", "─", 47, "┐"),
                                       line("│", " ", 76, "│"),
                                       "├──  Drive e a Pasta " + second + line("", "─", 47, "┤"),
                                       line("│", " ", 76, "│"), line("└", "─", 76, "┘")};
      return with_colors(frame(4, 1, 1, 6, 78, 3, SLOT_PLAIN, rows), "COR_TEL1", "COR_TEL2",
                         "COR_TEL3");
    }
    // The empty strings become blank rows when fitted and keep the spacing between the labels.
    // Eleven rows and two borders give the height of 13.
    case 7: {
      std::vector<std::string> rows = {
          "─── Simulador ─────", " Usando desconto de", "", " o imposto será    ", "",
          "──Cálculo inverso──", "Para um imposto de ", "", " A receita deve ser", "",
          "Use Esc para sair  "};
      return with_colors(frame(7, 1, 2, 13, 21, 5, SLOT_BOX, rows), "COR_TEL1", "COR_TEL2",
                         "COR_TEL2");
    }
    // The frame is seven lines high, which is why the limit is row 18: from row 17 it starts at 18
    // and ends at 24, while from row 18 it starts at 12.
    case 11: {
      // Beside the cursor: below it while there is room, else above it.
      const int top = cursor_row < 18 ? cursor_row + 1 : cursor_row - 6;
      // The frame starts 20 columns left of the cursor, and the test keeps it from going negative:
      // column 45 gives 25, and column 20 or less gives 0.
      const int left = cursor_col > 20 ? cursor_col - 20 : 0;
      std::vector<std::string> rows = {"┌───  R$ ◄──► $US  ──┐", "│R$                  │",
                                       "│US$                 │", "│ Mês                │",
                                       "└────────────────────┘"};
      return with_colors(frame(11, top, left, 7, 24, 5, SLOT_SHADOW, rows), "COR_TEL2", "COR_TEL1",
                         "COR_TEL3");
    }
    // A number with no frame here is not an error. The template has no rows but keeps the number,
    // which draw makes current.
    default: return frame(number, 0, 0, 0, 0, 0, SLOT_PLAIN, {});
  }
}

// The variant is looked at by frame 9 alone. Most frames here go to slot 5, frames 5 and 6 being
// the exceptions with slots 4 and 3.
PageTemplate mtela2(int number, int variant) {
  // The blank inner row of the two borders and 73 columns, for a plain frame 75 wide.
  const std::string blank73 = line("│", " ", 73, "│");
  switch (number) {
    case 2: return frame(2, 1, 1, 4, 25, 5, SLOT_BOX, {" Mês", "Selic        %         "});
    // The form for a property draws its own border, so its rows are written at the full 75
    // columns. The 14 rows are one fewer than the height.
    case 3:
      return frame(
          3, 4, 2, 15, 75, 5, SLOT_PLAIN,
          {line("┌", "─", 73, "┐"),
           "│ Nro                      Nome do Imovel                         % Part. │", blank73,
           "│ Endereco                                               Numero      UF   │", blank73,
           "│ Complemento                                                             │",
           "│ Cidade/Distrito                  CEP     Código             Area (ha)   │", blank73,
           "│   Cafir          CAEPF                    Incr.Estadual                 │", blank73,
           "├────────────────   Terceiro Participante ────────────────────────────────┤",
           "│ % Part. Tipo  Nome                                          CPF/CNPJ    │", blank73,
           line("└", "─", 73, "┘")});
    // Starts at row 13 and column 5, with three rows in a box of five lines. It names no colours,
    // unlike the frames that go through with_colors.
    case 4:
      return frame(4, 13, 5, 5, 73, 5, SLOT_BOX,
                   {" Nome", " CPF/CNPJ                     Fone                 CRC", " E-Mail"});
    case 5:
      return with_colors(
          frame(5, 5, 13, 8, 67, 4, SLOT_PLAIN,
                {"┌───────────────────────────────────┬─  Informado ─┬─  Calculado ─┐",
                 "│05.Bens de pequeno valor           │              │              │",
                 "│06.Único imóvel nos últimos 5 anos │              │              │",
                 "│07.Outros bens imóveis(Val.Redução)│              │              │",
                 "│08.Moeda extrangeira em espécie    │              │              │",
                 "│                       Totais..... │              │              │",
                 "└───────────────────────────────────┴──────────────┴──────────────┘"}),
          "COR_TEL1", "COR_TEL2", "COR_TEL3");
    // The separator row belongs to the text, so the two groups of labels share one plain slot.
    case 6:
      return with_colors(frame(6, 0, 0, 9, 26, 3, SLOT_PLAIN,
                               {line("┌", "─", 24, "┐"), "│Por Minuto              │",
                                "│Por KByte               │", "│Mínimo                  │",
                                "├ Contador do tempo ─────┤", "│Desligar após      min. │",
                                line("└", "─", 24, "┘")}),
                         "COR_TEL1", "COR_TEL2", "COR_TEL3");
    case 7: {
      // The two receipts before this year's when it has none yet, else the last two.
      const bool current = !TRIM(text_value(var::RECIBOATU)).empty();
      // The years and the receipts are chosen by the same flag and must stay so, or a receipt
      // would stand beside the wrong year. With RECIBOATU filled and the years at 23 and 24, the
      // rows show RECIBOANT for 2023 and RECIBOATU for 2024; with it blank, RECIBOATE for 2022 and
      // RECIBOANT for 2023.
      const std::string year1 =
          current ? text_value(var::CANOANTER, "23") : text_value(var::CANOANTES, "22");
      const std::string year2 =
          current ? text_value(var::CANOATUAL, "24") : text_value(var::CANOANTER, "23");
      // Ten characters after the 12 of "Recibo 2023:" fill the 22 text columns of the box exactly.
      const std::string receipt1 = LEFT(text_value(current ? "RECIBOANT" : "RECIBOATE"), 10);
      const std::string receipt2 = LEFT(text_value(current ? "RECIBOATU" : "RECIBOANT"), 10);
      // The variable may hold something other than a date. Then the label is shown with nothing
      // after it, as as_date is called on dates alone.
      const Value birth = named_value(var::NASCIMENTO);
      // Template rows are UTF-8 while the program's text is in code page 850, so the values are
      // converted before they are joined to the labels. The masked CPF has 14 characters, which
      // after the eight of its label also fill the 22 columns.
      return with_colors(
          frame(7, 11, 4, 6, 24, 5, SLOT_BOX,
                {"CPF:    " + utf8_from_cp850(
                                  TRANSFORM(named_value(var::CPF, Value("")), "@r 999.999.999-99")),
                 "Nascimento: " + (birth.is_date() ? DTOC(birth.as_date()) : std::string()),
                 "Recibo 20" + year1 + ":" + utf8_from_cp850(receipt1),
                 "Recibo 20" + year2 + ":" + utf8_from_cp850(receipt2)}),
          "COR_TEL1", "COR_TEL2", "COR_TEL3");
    }
    case 8: return frame(8, 11, 4, 5, 25, 5, SLOT_BOX, {"Senha :", "Codigo:", "Vencimento:"});
    // Both wordings keep number 9, slot 5 and the same corner; variant 2 is 31 columns wide and
    // the other 53.
    case 9:
      if (variant == 2)
        return frame(9, 8, 4, 4, 31, 5, SLOT_BOX,
                     {"Modificadas no dia", "        depois das   :h  :min"});
      return frame(9, 8, 4, 4, 53, 5, SLOT_BOX,
                   {"Informe o código do status para a transferência:",
                    "Descrição:                      Tecle Esc para sair"});
    // One border holds two groups, the deed above the separator and the court decision below it.
    // The 12 rows include both edges and the separator.
    case 10:
      return with_colors(
          frame(10, 5, 2, 13, 75, 5, SLOT_PLAIN,
                {line("┌", "─", 73, "┐"),
                 "│ Nome Alimentando:                                                       │",
                 "│ Data Nascimento:            Codigo:                                     │",
                 "│ Titular:  CPF:                                                          │",
                 "│ Escritura Publica:  Registrada no Livro:        Folhas:                 │",
                 "│ Cnpj do Cartorio:                      Data da Lavratura:               │",
                 "│ Nome do Cartorio:                                                       │",
                 "│ UF:    Municipio:                                 Codigo:               │",
                 line("├", "─", 73, "┤"),
                 "│ Decisao Judicial:  N.Processo:                          Vara civel:     │",
                 "│ Data da decisao:           Comarca:                               UF:   │",
                 line("└", "─", 73, "┘")}),
          "COR_TEL1", "COR_TEL2", "COR_TEL2");
    // The blank rows under the two labels are part of the plain text, so the side borders continue
    // past them.
    case 11:
      return frame(
          11, 5, 23, 7, 31, 5, SLOT_PLAIN,
          {line("┌", "─", 29, "┐"), "│   Valor da Aposentadoria    │", line("│", " ", 29, "│"),
           "│   Valor do Decimo Terceiro  │", line("│", " ", 29, "│"), line("└", "─", 29, "┘")});
    default: return frame(number, 0, 0, 0, 0, 0, SLOT_PLAIN, {});
  }
}

PageTemplate mtela3(int number) {
  // The variables hold the last two digits of the year, so the century is put in front. Frame 8 is
  // the one that uses these two strings.
  const std::string atual = "20" + text_value(var::CANOATUAL, "24");
  const std::string anter = "20" + text_value(var::CANOANTER, "23");
  switch (number) {
    // The last argument of frame is true for this family, so it uses the main origin and index,
    // not ALJA, ACJA and NTA.
    case 2:
      return with_colors(
          frame(2, 1, 1, 8, 74, 4, SLOT_BOX,
                {" Código  Conta", "", " Fonte Pag.",
                 "         Valor             CPF/CNPJ  do mês até o mês  CPF do dependente", "",
                 "Descricao:"},
                true),
          "COR_TEL1", "COR_TEL2", "COR_TEL2");
    // Same slot, corner and size as draw_taxpayer_frame uses: slot 3, row 16, column 1, 8 lines of
    // 72. show_current_folder writes at column 17 of the fourth row, just after the 17 columns of
    // border and label, so the label's length and row must not change on one side alone.
    case 3:
      return with_colors(
          frame(3, 16, 1, 8, 72, 3, SLOT_PLAIN,
                // 72 columns, the joint of the CPF column under its top joint.
                {"┌─ C P F ────────┬─ Nome " + line("", "─", 45, "─┐"),
                 "│" + std::string(16, ' ') + "│" + std::string(53, ' ') + "│",
                 line("├", "─", 16, "┴") + line("", "─", 53, "┤"),
                 "│ Pasta atual...." + std::string(54, ' ') + "│", line("│", " ", 70, "│"),
                 line("│", " ", 70, "│"), line("└", "─", 70, "┘")},
                true),
          "COR_TEL1", "COR_TEL2", "COR_TEL2");
    // This and the next three are box frames at row 1, column 1 in slot 3, so their text leaves
    // out the border. Their heights are the number of rows plus two.
    case 4:
      return frame(4, 1, 1, 6, 48, 3, SLOT_BOX,
                   {"Banco     Agência      Conta Corrente", "Nome Cedente",
                    "CNPJ                    ou CPF", "Carteira"},
                   true);
    case 5:
      return frame(5, 1, 1, 6, 47, 3, SLOT_BOX,
                   {"CPF", "Nome", "Vencimento               Valor R$",
                    "Nosso Nro.           Nro. Documento"},
                   true);
    case 6:
      return frame(6, 1, 1, 6, 75, 3, SLOT_BOX,
                   {" Servidor de saída (SMTP):", " Nome  do usuário:", " Email do usuário:",
                    " Memorizar senha   Senha:"},
                   true);
    case 7:
      return frame(7, 1, 1, 5, 69, 3, SLOT_BOX,
                   {" CPF:                Para:", " Assunto:",
                    " Anexar :                             Pendências   Texto Editado"},
                   true);
    // The two years are joined into a row of fixed width: with four digits each it comes to the 79
    // columns of the frame. A longer value would move the right border.
    case 8:
      return with_colors(
          frame(8, 0, 0, 13, 79, 4, SLOT_PLAIN,
                {line("┌", "─", 77, "┐"),
                 "│CPF                DIRPF Senha                 Código             Tem Rural  │",
                 "│Nome                                                     Idade   anos   meses│",
                 "│Nascimento            Tit.Eleitor               CPF do conjuge               │",
                 "│Brasil   Exterior      Retificadora?   Número do Recibo Anterior             │",
                 "│Último recibo de " + atual + "                 Último recibo em " + anter +
                     "                  │",
                 "│No caso de Devolução  Banco      Agência         Conta                       │",
                 "│Tipo             Logradouro                                      Novo End.   │",
                 "│Número        Complemento                        Bairro                      │",
                 "│CEP           UF      Município                                Código        │",
                 "│País     Embaixada     DDD      Telefone            FAX                      │",
                 "│Correio Eletrônico (Email)                                                   │",
                 line("└", "─", 77, "┘")},
                true),
          "COR_TEL1", "COR_TEL2", "COR_ENCHE");
    // Passing true here makes draw store an unlisted number in the main index, as for the rest of
    // the family.
    default: return frame(number, 0, 0, 0, 0, 0, SLOT_PLAIN, {}, true);
  }
}

// The capital-gain form by gain kind (TIPO_BEM; movable assets by BEMBRASIL), with the
// acquirer row for one or several acquirers and the sale year.
constexpr std::string_view kGainRealEstate[] = {
    "┌──────────────────────────────────────────────────────────────────────────────┐",
    "│Alienante                 Unico imovel   Outra Venda   Redução   Peq.Valor    │",
    "│Ganho nr.    Nro. Item dec.Bens     Natureza                                  │",
    "├─Adquirentes?   Digite CPF ou CNPJ,NOME,                                      │",
    "│                     │                                                        │",
    "├─CPF/CNPJ adquirente─┴─ Nome do adquirente ───────────────────────────────────┤",
    "│                                                                              │",
    "├Especificação do Bem ─┬─Lei 11.196/art.39──┬───────────────────┬──────────────┤",
    "│ Aquisição   Alienação│Imovel Residencial  │Valor da Alienação │              │",
    "│                      │Valor             % │Valor da corretagem│              │",
    "│%diferimento          │Uso de            % │Valor Líquido      │              │",
    "├──────────────────────┴Venda de +1 imovel  ┤Custo de Aquisicão │              │",
    "│Tipo            End.                       │Ganho - Resultado 1│              │",
    "│Nro         Complemento                    │Red. Lei 7.713    %│              │",
    "│Bairro                         CEP         │Ganho - Resultado 2│              │",
    "│UF    Cidade                               │F.Red 1           %│              │",
    "│Aqu.Parcelada   Venda prazo   Parcela Final│Ganho - Resultado 3│              │",
    "│Diferimento nos bens em 2022               │F.Red 2           %│              │",
    "│Ganho na Alienação Anterior                │Ganho - Resultado 4│              │",
    "├──────── Valores na alienação ─────────────┤Aplic.em outro Imov│              │",
    "│Valor da alienação em  2023                │Ganho - Resultado 5│              │",
    "│Valor a receber em 2023                    │I.Devido           │              │",
    "│Recebido em 2023                           │Imposto Pago       │              │",
    "│A receber no proximo ano                   │Valor não tributado│              │",
    "└───────────────────────────────────────────┴───────────────────┴──────────────┘",
};

// Chosen for kind 2 when BEMBRASIL is "N"; several amounts are labelled in US$. It has 25 rows,
// like the real estate form. The acquirer heading must stay at row 5, counting from 0, because
// gain_form replaces that row by its index.
constexpr std::string_view kGainMovableAbroad[] = {
    "┌──────────────────────────────────────────────────────────────────────────────┐",
    "│Alienante                                                        Peq. Valor   │",
    "│Ganho nr.    Nro. Item dec.Bens     Natureza                                  │",
    "├─Adquirentes?   Digite CPF ou CNPJ,NOME,                                      │",
    "│                     │                                                        │",
    "├─CPF/CNPJ adquirente─┴─ Nome do adquirente ───────────────────────────────────┤",
    "│                                                                              │",
    "├Especificação do Bem ─┬────────────────────┬───────────────────┬──────────────┤",
    "│ Aquisição   Alienação│Valor do Dolar na   │Valor alienação US$│              │",
    "│                      │Aquisicao           │Val. Corretagem US$│              │",
    "│%diferimento          │Alienacao           │Valor Líquido   US$│              │",
    "├Origem do Custo em────┴────────────────────┤Valor Alin.O.Es.US$│              │",
    "│M.Nacional US$                            %│Custo em        US$│              │",
    "│M.Estrang. US$                            %│Ganho capital   US$│              │",
    "│Alienação à prazo   Parcela Final          │Ganho capital 1  R$│              │",
    "│País                                       │Valor Alin. O.BrUS$│              │",
    "│Diferimento nos bens em 2023               │Valor Alienação  R$│              │",
    "│Ganho na Alienação Anterior                │Custo em         R$│              │",
    "├──────── Valores na alienação em Us$───────┤Ganho capital 2  R$│              │",
    "│Valor da alienação em  2023                │Ganho Total (1+2)R$│              │",
    "│Valor a receber em 2023                    │I.Devido           │              │",
    "│Recebido 2023                              │Imposto pg.Exterior│              │",
    "│A receber no proximo ano                   │Imposto a Pagar    │              │",
    "│       Valor não tributado                 │Imposto Pago       │              │",
    "└───────────────────────────────────────────┴───────────────────┴──────────────┘",
};

// Kind 2 for any other BEMBRASIL, a blank one included. It has 21 rows, four fewer than the form
// for assets abroad, but the first eight are the same text, so the acquirer heading is at row 5
// here too.
constexpr std::string_view kGainMovable[] = {
    "┌──────────────────────────────────────────────────────────────────────────────┐",
    "│Alienante                                                        Peq. Valor   │",
    "│Ganho nr.    Nro. Item dec.Bens     Natureza                                  │",
    "├─Adquirentes?   Digite CPF ou CNPJ,NOME,                                      │",
    "│                     │                                                        │",
    "├─CPF/CNPJ adquirente─┴─ Nome do adquirente ───────────────────────────────────┤",
    "│                                                                              │",
    "├Especificação do Bem ─┬────────────────────┬───────────────────┬──────────────┤",
    "│ Aquisição   Alienação│Sujeito a Registro  │Valor da alienação │              │",
    "│                      │Publico             │Valor da corretagem│              │",
    "│%diferimento          │                    │Valor Líquido      │              │",
    "├──────────────────────┴────────────────────┤Custo de Aquisicão │              │",
    "│Alienação à prazo   Parcela Final          │Ganho - Resultado 1│              │",
    "│Lancei nos bens 2022 o valor diferido      │                   │              │",
    "│Ganho na Alienação Anterior                │I.Devido           │              │",
    "├──────── Valores na alienação ─────────────┤Imposto Pago       │              │",
    "│Valor da alienação em  2023                │Valor não tributado│              │",
    "│Valor a receber em 2023                    │                   │              │",
    "│Recebido 2023                              │                   │              │",
    "│A receber no proximo ano                   │                   │              │",
    "└───────────────────────────────────────────┴───────────────────┴──────────────┘",
};

// Kind 3. Row 5 is a plain rule here, not the acquirer heading, which is why gain_form does not
// replace it for this kind. The sale-year row is found by its text, so it need not stand at the
// same index as in the other forms.
constexpr std::string_view kGainParticipation[] = {
    "┌──────────────────────────────────────────────────────────────────────────────┐",
    "│Alienante                Natureza                                    P.Valor  │",
    "│Ganho nr.     Especie de Participação                                         │",
    "├─Adquirentes?   Digite CPF ou CNPJ,NOME,                                      │",
    "│                     │                                                        │",
    "├─────────────────────┴┬───────────────────────────────────────────────────────┤",
    "│     Data da Alienação│Nome:                                                  │",
    "│                      │CNPJ:                                                  │",
    "│%diferimento          │  UF:    Cidade:                                       │",
    "├──────────────────────┴────────────────────┬───────────────────┬──────────────┤",
    "│C.M.Pond.              Alienação à prazo   │Valor da alienação │              │",
    "│Qtd.Açoes              P. Final            │Valor da corretagem│              │",
    "│Lancei nos bens 2022 o valor diferido      │Valor Líquido      │              │",
    "│Ganho na Alienação Anterior                │Custo de aquisição │              │",
    "├──────── Valores na alienação ─────────────┤Ganho - Resultado  │              │",
    "│Valor da alienação em  2023                │I.Devido           │              │",
    "│Valor a receber em 2023                    │Imposto Lei 11.033 │              │",
    "│Recebido 2023                              │Imp.após compensac.│              │",
    "│A receber no proximo ano                   │Imposto Pago       │              │",
    "│Use na Coluna Mov 1=saldo 2=compras 3=venda│Valor não tributado│              │",
    "└───────────────────────────────────────────┴───────────────────┴──────────────┘",
};

// Kind 5, the shortest form with 12 rows. The acquirer heading is at row 3 and is not changed for
// several acquirers. No row has the sale-year label, so the loop that writes the year leaves this
// text alone.
constexpr std::string_view kGainCurrency[] = {
    "┌──────────────────────────────────────────────────────────────────────────────┐",
    "│Alienante                                                                     │",
    "│Ganho nr.     Moeda Estrangeira                                               │",
    "├─CPF/CNPJ adquirente─┬─ Nome do adquirente ───────────────────────────────────┤",
    "│                     │                                                        │",
    "├─────────────────────┴─────────────────────┬───────────────────┬──────────────┤",
    "│                                           │Valor da alienação │              │",
    "│                                           │Custo de aquisição │              │",
    "│                                           │Ganho - Resultado  │              │",
    "│                                           │I.Devido           │              │",
    "│Use na Coluna Mov 1=saldo 2=compras 3=venda│Imposto Pago       │              │",
    "└───────────────────────────────────────────┴───────────────────┴──────────────┘",
};

// Picks the rows by kind, copies them, then adapts the copy to the number of acquirers, the
// edition's years and the sale year. The order matters for the years: the general ones go in first
// and the sale year is written over its own place afterwards.
PageTemplate gain_form(int kind) {
  // A span can refer to tables of different lengths without copying them; the tables are
  // constants, so it stays valid.
  std::span<const std::string_view> rows;
  switch (kind) {
    case 1: rows = kGainRealEstate; break;
    case 2:
      // The comparison is with a capital "N" after trimming. A blank or another letter selects the
      // form for assets in the country.
      rows = TRIM(text_value(var::BEMBRASIL)) == "N"
                 ? std::span<const std::string_view>(kGainMovableAbroad)
                 : std::span<const std::string_view>(kGainMovable);
      break;
    case 3: rows = kGainParticipation; break;
    case 5: rows = kGainCurrency; break;
    // Kind 4 and other unlisted kinds give number 9 without rows, so it becomes current and
    // nothing is drawn.
    default: return frame(9, 0, 0, 0, 0, 0, SLOT_PLAIN, {});
  }
  // The tables are read-only, so the text is copied to strings before it is edited.
  std::vector<std::string> text(rows.begin(), rows.end());
  // Kinds 1 and 2 have the acquirer heading at row 5. The new row keeps the width of 80: 23
  // columns of label, 56 dashes and the border. The size test guards the index if a table is
  // shortened.
  if ((kind == 1 || kind == 2) && text.size() > 5 && TRIM(text_value(var::MAISDE1)) == "S")
    text[5] = "├CPF/CNPJ,Adquirentes, " + line("", "─", 56, "┤");
  TemplateContext years = template_context();
  put_years_in(text, years);
  // The sale year: five characters with a leading blank, this edition's base year when the
  // sale date is empty.
  const Value sale = named_value(var::DATA_ALI);
  // Both branches give five characters: a sale in 2024 gives " 2024", and an empty date with
  // last_year "23" gives " 2023". The test for a date comes first, because as_date is meant for a
  // value that holds one.
  const std::string year = sale.is_date() && !sale.as_date().empty()
                               ? " " + std::to_string(YEAR(sale.as_date()))
                               : " 20" + years.last_year;
  constexpr std::string_view kSale = "Valor da alienação em ";
  // The label ends in "em " with its blank, which keeps the amount label "Valor da alienação" in
  // the right column from matching. Five characters are replaced by five, so the borders stay in
  // line; digits and blanks are one byte each, so counting bytes is correct here.
  for (std::string& row : text) {
    const size_t at = row.find(kSale);
    if (at != std::string::npos) row.replace(at + kSale.size(), 5, year);
  }
  // The height is the number of rows with nothing added: 25 for real estate, 12 for currency. The
  // frame starts at row 0, column 0 and is 80 columns wide.
  PageTemplate t =
      with_colors(frame(9, 0, 0, static_cast<int>(text.size()), 80, 3, SLOT_PLAIN, text),
                  "COR_TEL1", "COR_TEL2", "COR_ENCHE");
  return t;
}

PageTemplate mtela5(int number, int kind) {
  // Number 9 is the one that uses kind. It goes to its own builder because its text depends on the
  // gain variables.
  if (number == 9) return gain_form(kind);
  if (number != 6) return frame(number, 0, 0, 0, 0, 0, SLOT_PLAIN, {});
  std::vector<std::string> rows = {
      line("┌", "─", 62, "┐"),
      "│Anote o valor MENSAL das despesas que existem normalmente nos │",
      "│bens declarados, mas não são obrigatórias serem relacionadas. │",
      "│O programa irá anualizar e verificar se a receita declarada é │",
      "│suficiente para manter esses bens. Use ALT B.O programa busca │",
      "│as depesas usando 10% do valor do bem. Ajuste-o se errado.    │",
      line("├", "─", 62, "┤"),
      line("│", " ", 62, "│"),
      line("├", "─", 62, "┤")};
  // Nine rows stand above, numbered 0 to 8, so this count goes on from there and adds eight blank
  // rows for entries.
  for (int r = 9; r <= 16; ++r) rows.push_back(line("│", " ", 62, "│"));
  // The joints divide the bottom edge into 25, 25 and 10 columns, which with the four border
  // characters make 64. The finished text has 18 rows.
  rows.push_back("└" + line("", "─", 25, "┴") + line("", "─", 25, "┴") + line("", "─", 10, "┘"));
  return with_colors(frame(6, 2, 10, 20, 64, 4, SLOT_PLAIN, rows), "COR_TEL1", "COR_TEL2",
                     "COR_TEL2");
}

// Frame 1 uses the main origin and index, and frames 2 and 3 the auxiliary ones. The variant
// changes the heading of frame 1 alone.
PageTemplate teldarf(int number, int variant) {
  switch (number) {
    case 1: {
      // The rule between two fields on the right side, 43 columns from its left joint to the
      // border. After the 36 columns of border and blank on the left it completes a row of 79.
      const std::string mid = line("├", "─", 22, "┼") + line("", "─", 18, "┤");
      // The left border and an empty left column, used for the lower half of the form, where the
      // right side alone has labels.
      const std::string blank35 = "│" + std::string(35, ' ');
      std::vector<std::string> rows = {
          line("┌", "─", 35, "┬") + line("", "─", 22, "┬") + line("", "─", 18, "┐"),
          "│    MINISTÉRIO DA FAZENDA SRF      │02-Período de apuração│                  │",
          (variant == 3 ? "│         D A R F   Qual ganho      "
                        : "│         D A R F                   ") +
              mid,
          "│Quota ou mês Inicial     Data Pgto.│03-Número do CPF/CNPJ │                  │",
          "│Quota ou mês Final                 " + mid,
          "│Prim. dia útil após Vcto           │04-Código da receita  │                  │",
          line("├", "─", 35, "┼") + line("", "─", 22, "┼") + line("", "─", 18, "┤"),
          "│01-Nome / Telefone                 │05-Nro de referência  │                  │"};
      // The labels are padded to 22 columns, the width of the middle column; a shorter one would
      // draw the borders after it too far left.
      const char* labels[] = {"06-Data de Vencimento ", "07-Valor do principal ",
                              "08-Valor  multa       ", "09-Valor do juro      ",
                              "10-Valor Total        "};
      // A label adds two rows, the rule above it and its own line, so five labels give ten. With
      // the eight rows above and the bottom edge the form has 19.
      for (const char* label : labels) {
        rows.push_back(blank35 + mid);
        rows.push_back(blank35 + "│" + label + "│" + std::string(18, ' ') + "│");
      }
      rows.push_back(line("└", "─", 35, "┴") + line("", "─", 22, "┴") + line("", "─", 18, "┘"));
      PageTemplate t = with_colors(frame(1, 2, 0, 20, 79, 4, SLOT_PLAIN, rows, true), "COR_TEL1",
                                   "COR_TEL2", "COR_TEL2");
      return t;
    }
    // A shadow slot gives up two columns like a box, but the text still draws its own border: 21
    // columns of text in a frame 23 wide.
    case 2:
      return frame(2, 9, 20, 5, 23, 5, SLOT_SHADOW,
                   {"┌ CPF do Dependente ┐", "│                   │", "└───────────────────┘"});
    case 3: {
      std::vector<std::string> rows;
      // Gives "1a quota" to "8a quota". With the dollar row that makes nine, in a box of 11 lines.
      for (int q = 1; q <= 8; ++q) rows.push_back(std::to_string(q) + "a quota");
      rows.emplace_back("Valor US$");
      return frame(3, 1, 1, 11, 22, 5, SLOT_BOX, rows);
    }
    default: return frame(number, 0, 0, 0, 0, 0, SLOT_PLAIN, {}, true);
  }
}

// Draws the frame, or only makes its number current when it has no rows.
void draw(const PageTemplate& t) {
  // The builders use a template without rows for numbers they do not draw. The number goes to the
  // index variable the template names, NTA for auxiliary frames, and the painter is not called.
  if (t.rows.empty()) {
    put_value(t.index, Value(t.page));
    return;
  }
  draw_template(t);
}

}  // namespace

// Builds a template without drawing it, so its text can be examined on its own. The cursor
// arguments reach mtela1 alone, and variant is passed to mtela5 as the kind of gain.
PageTemplate frame_template(int function, int number, int variant, int cursor_row, int cursor_col) {
  switch (function) {
    case kMtela1: return mtela1(number, variant, cursor_row, cursor_col);
    case kMtela2: return mtela2(number, variant);
    case kMtela3: return mtela3(number);
    case kMtela5: return mtela5(number, variant);
    case kTeldarf: return teldarf(number, variant);
    // An unlisted function gives a template without rows at the auxiliary index, so drawing it
    // would set NTA and show nothing.
    default: return frame(number, 0, 0, 0, 0, 0, SLOT_PLAIN, {});
  }
}

void MTELA1(int number, int variant) {
  // The cursor is read before anything is drawn, because frame 11 is placed beside the position
  // the user was at.
  term::Terminal& t = toolkit_terminal();
  draw(frame_template(kMtela1, number, variant, t.cursor_row(), t.cursor_col()));
}
void MTELA2(int number, int variant) {
  // Frame 7 is drawn in slot 5, so what is open there is closed first.
  if (number == 7) FECHAJAN(5);
  draw(frame_template(kMtela2, number, variant));
}
void MTELA3(int number) { draw(frame_template(kMtela3, number, 0)); }
void MTELA5(int number, int kind) { draw(frame_template(kMtela5, number, kind)); }
void TELDARF(int number, int variant) {
  // The template is built before either number changes, and both are set once drawing is over.
  const PageTemplate t = frame_template(kTeldarf, number, variant);
  draw(t);
  // The DARF frames make their number current in both tables.
  put_value(var::NT, Value(number));
  // draw uses the one index its template names. Setting both afterwards keeps NT and NTA equal
  // whether the frame belongs to the main or the auxiliary table, and also for a number without
  // rows.
  put_value("NTA", Value(number));
}

}  // namespace kv
