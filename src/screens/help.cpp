// Help texts. The key lists are fixed texts of the declaration window's help menu; the
// field help reads the memo of the help table's row for a field name and shows it in a
// read-only text window (Up, Down, PgUp, PgDn, Home and End scroll, Esc closes).
#include "screens/help.h"

#include <algorithm>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/colourroles.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

// Shows help along two paths. HELPGER and HELPFUN turn a fixed list into one message box. TXT_HELP
// settles on a field name, finds its memo, has memo_lines wrap it to the width below and lets
// view_text scroll the result inside window slot 8. The named value LTOHELP is shared by nested
// calls and keeps a second field help from opening over the first.
constexpr int kHelpWidth = 52;
// Greatest number of text rows in the window; longer memos scroll within it.
constexpr int kMaxRows = 13;

constexpr const char* kGeneralKeys[] = {
    "Alt   No menu inicial (fora da declaração) marca ou desmarca a letra sublinhada no menu.",
    "Quando marcada basta digitar a letra marcada (em maiúscula) para ir no item selecionado.",
    "Teclas de movimentação rápida nas telas tipo 'browse'",
    "End  - Vai para a última coluna que aparece na tela.",
    "Ctrl - Home Vai para a primeira coluna do browse",
    "Ctrl End  - Vai para a última coluna do browse",
    "Page Down - Vai última linha que aparece na tela.",
    "Page Up   - Vai para a primeira linha que aparece na tela.",
    "Ctrl Page Down - Vai última linha do Browse",
    "Ctrl Page Up   - Vai para a primeira linha do Browse",
    "Dentro de uma linha de edição",
    "Ctrl Y Apaga a linha a partir do cursor.",
    "End  Fim da linha",
    "Home  Começo da linha",
    "Ctrl setas direita ou esquerda - pula palavras conforme a direção da seta.",
};

constexpr const char* kDeclarationKeys[] = {
    "Alt + Marca com S todas pessoas em uma tela de seleção aberta.",
    "Alt + Na tela F1 mostra todos os campos da linha selecionada.",
    "Alt - Marca com N todas pessoas em uma tela de seleção aberta.",
    "Alt A (Altera) Muda a o preenchimento usada na Física ou no ZUT ",
    "Alt B (Busca) valores dos sinais de riqueza no balanço.",
    "      Na tela F1- busca os bancos se na fonte pag. ou no CNPJ",
    "Alt C (Copia) Transfere o texto copiado pelo o ALT M para o campo",
    "Alt E (Elimina) Elimina n linhas na declaração de bens e ônus",
    "Alt H (Hora) Liga/Desliga Relógio (Desliga após tempo sem uso)",
    "Alt J (Junta) Nos BENS cols dado salvo pelo Alt M no fim de uma linha",
    "Alt L (Linha) Inclui N linhas na declaração de bens e ônus",
    "Alt K Abre a calculadora do Windows",
    "Alt M (Move) Transfere linha ou um campo para a memória",
    "Alt N Alterna a opção de transferir o C.Leão pago ou devido ",
    "Alt O No L.Caixa da PF ou ZUT organiza pela coluna que estiver.",
    "      No Cod de Bens,Dividas (PF ou ZUT) ordena os códigos",
    "Alt P No local do programa da receita traz o endereço padrão",
    "Alt R (Reorganizar) A numeração dos itens nos bens/dívida (KV/ZUT).",
    "Alt Q Mostra detalhes do imóvel na declaração de bens.",
    "Alt S Calculadora - Ctrl Enter-Transfere o resultado para o campo.",
    "Alt T (Termina) Termina uma declaração ou sai do programa.",
    "Alt I (Iniciar) Abre a tela de seleção do contribuinte na declaração.",
    "Alt U (US$) Transforma R$ <-> US$. Serve também como uma somadora.",
    "    Nos pagamentos de pensão(30 a 34) manda p/ F2 os valores mensais.",
    "Alt V Traz da área de transferência do Windows para o campo.",
    "Alt X ou Alt Z(Zoom) Amplia declaração de bens ou ônus ",
    "Alt W Grava a declaração e permanece na declaração",
    "Alt F1 Tela auxiliar da F1 Guarda a lista das fontes pagadoras e CNPJ",
    "Alt F1 estando no CNPJ aparecerá a lista dos Bancos com seu CNPJ",
    "Alt F5 Tela auxiliar da tela 5 (Bens) p/ guardar dados repetitivos",
    "Alt F6 Abre na tela 5 a tela para preencher prejuízos sem G.Cap.",
    "Alt F7 Vai para a tela de pagamentos e doações.",
    "Alt 2 e 3 No LCaixa do KV e ZUT. Alt 2=inicio e Alt 3=final para uma soma",
    "Nos Bens, nas dívidas e na tela de observações (F11)",
    "Alt F3 vai para a tela do rendimento do Conjuge.",
    "Alt F4 Tela auxiliar da tela 4 (Pagamentos) p/ guardar dados repetitivos",
    "Alt Up (Seta p/cima) Copia uma linha p/ a memória, somando a(s) já existente(s)",
    "Alt End. Fim da cópia feita pelo Alt Up e envia para a área do Windows",
    "Alt (Seta p/baixo) Traz para a tela a(s) linha(s) copiada(s) da área do Windows.",
    "Ctrl C Copia o campo para a área de transferência do Windows.",
    "Ctrl Enter na senha do Ecac acessa site receita. No Beneficio acessa o INSS",
};

// Taking the array by reference lets N be deduced, so a line can be added to a list without
// changing a count elsewhere.
template <std::size_t N>
void show_list(const char* const (&lines)[N]) {
  std::vector<std::string> text;
  for (const char* line : lines) text.push_back(cp1252(line));
  AVISOSN(MessageText(text), AV_PLAIN);
}

// The field name of the current grid column: TABCPOIN at PONTEIRO (table grids) or
// TABCPOIN2 at POSHORMAT (array grids); "" outside a grid.
std::string current_grid_field() {
  // The table grid's pair is tried first; the array grid's pair counts only when the first gives
  // no usable name.
  for (auto [list, index] :
       {std::pair{"TABCPOIN", "PONTEIRO"}, std::pair{"TABCPOIN2", "POSHORMAT"}}) {
    const Value names = named_value(list, Value());
    const int at = int_value(index, 0);
    // The index is one-based: 1 to the list's size is valid and element at - 1 is read. An index
    // that is not set reads as 0 and is skipped here.
    if (!names.is_array() || at < 1 || at > static_cast<int>(names.as_array()->size())) continue;
    const Value& name = (*names.as_array())[static_cast<std::size_t>(at - 1)];
    if (name.is_text() && !ALLTRIM(name.as_text()).empty()) return name.as_text();
  }
  return {};
}

bool help_files_present(int mode) {
  // The stem is joined to ARQDEF with no separator, so ARQDEF must already end in one if it names
  // a folder.
  const std::string stem = text_value(var::ARQDEF, "") + (mode == 1 ? "HELPTXT" : "HELPATXT");
  // Both files are required because the memo text lives in the .DBT beside the table.
  return path_exists(stem + ".DBF") && path_exists(stem + ".DBT");
}

// The read-only view of the lines in rows top..bottom, columns 1-63, scrolled by the keys.
void view_text(const std::vector<std::string>& lines, int top, int bottom) {
  term::Terminal& t = toolkit_terminal();
  const int rows = bottom - top + 1;
  // Highest first line that still fills the view: 20 lines in 13 rows give 7. When all the lines
  // fit it is 0 and the scroll keys change nothing.
  const int last_start = std::max(0, static_cast<int>(lines.size()) - rows);
  const std::string colours = role_colours("COR_2_CLI");
  int start = 0;
  for (;;) {
    for (int r = 0; r < rows; ++r) {
      const std::size_t i = static_cast<std::size_t>(start + r);
      // Padding to 63 wipes what a longer line left there before the scroll, and rows past the
      // last line are painted blank.
      t.write(top + r, 1, PADR(i < lines.size() ? lines[i] : std::string(), 63), colours);
    }
    const int key = t.inkey(0);
    if (key == K_ESC) return;
    // Alt-P would print the text; there is nothing to print it to from here.
    if (key == K_UP)
      start = std::max(0, start - 1);
    else if (key == K_DOWN)
      start = std::min(last_start, start + 1);
    else if (key == K_PGUP)
      start = std::max(0, start - rows);
    else if (key == K_PGDN)
      start = std::min(last_start, start + rows);
    else if (key == K_HOME || key == K_CTRL_PGUP)
      start = 0;
    else if (key == K_END || key == K_CTRL_PGDN)
      start = last_start;
  }
}

}  // namespace

void HELPGER() { show_list(kGeneralKeys); }
void HELPFUN() { show_list(kDeclarationKeys); }

// Splits the text at newlines, then wraps each paragraph at spaces. Blank lines inside the text
// are kept and those at its end dropped, so an empty text gives an empty list. `width` must be at
// least 1, or a long paragraph would never get shorter.
std::vector<std::string> memo_lines(std::string_view text, int width) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string paragraph(text.substr(start, end - start));
    // Text with CR LF line ends would otherwise carry the CR into the window.
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    // The body runs at least once, so an empty paragraph still gives its blank line.
    do {
      if (static_cast<int>(paragraph.size()) <= width) {
        out.push_back(paragraph);
        break;
      }
      // The search includes position `width` itself, so a word that fills the line exactly stays
      // whole: with width 5, "abcde fgh" is cut at 5 into "abcde" and "fgh".
      std::size_t cut = paragraph.rfind(' ', static_cast<std::size_t>(width));
      // A word longer than the line is split at the width: "abcdefgh" with width 5 gives "abcde"
      // and "fgh". A space found only at 0 is treated alike, since cutting there would add an
      // empty line.
      if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(width);
      out.push_back(RTRIM(paragraph.substr(0, cut)));
      paragraph.erase(0, cut);
      // When only spaces remain, find_first_not_of returns npos; the minimum turns that into the
      // full length, which empties the paragraph and ends the loop.
      paragraph.erase(0, std::min(paragraph.find_first_not_of(' '), paragraph.size()));
    } while (!paragraph.empty());
    if (end == text.size()) break;
    start = end + 1;
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

void TXT_HELP(std::string_view key, int mode) {
  // A nested call leaves before `done` exists, so it cannot clear the flag that the outer call
  // still holds.
  if (const Value open = named_value("LTOHELP", Value(false));
      open.is_logical() && open.as_logical())
    return;
  put_value("LTOHELP", Value(true));
  // The destructor covers each return below. TECLAMUDA ends false, so the key that closed the help
  // is not followed as a page change.
  struct Done {
    ~Done() {
      put_value(var::TECLAMUDA, Value(false));
      put_value("LTOHELP", Value(false));
    }
  } done;

  if (!help_files_present(mode)) return;
  const Value messages = named_value(var::MOS_MENS, Value(false));
  // MOS_MENS is off only while the table opens; the caller's value is put back before the result
  // is tested, so a failed open restores it too.
  put_value(var::MOS_MENS, Value(false));
  // Closed, and the caller's area selected again, before the flags above are reset.
  CatalogueTable help_table(table::help_texts);
  put_value(var::MOS_MENS, messages);
  if (!help_table) return;
  std::string name = UPPER(ALLTRIM(key));
  // A key passed by the caller wins; the current grid column is asked only when that key is blank.
  if (name.empty()) name = UPPER(ALLTRIM(current_grid_field()));
  if (name.empty()) {
    AVISOSN(cp1252(" Ajuda não encontrada"), AV_ERROR);
    return;
  }
  dbf::Table& help = *help_table;
  // The name is brought to exactly ten characters for the seek, padded with spaces or cut. A name
  // without a row ends the help without a message.
  if (!seek_found(help, Value(PADR(name, 10)))) return;
  const Value memo = help.get("TEXTO");
  const std::vector<std::string> lines =
      memo_lines(memo.is_text() ? memo.as_text() : std::string(), kHelpWidth);
  int n = static_cast<int>(lines.size());
  // The window is as high as the text, up to the limit: 5 lines give 5 rows and 20 give 13. An
  // empty memo also gets 13, all blank.
  if (n < 1 || n > kMaxRows) n = kMaxRows;

  // Dialog and window share one rectangle, with the frame on rows 1 and n + 2 and the text on 2 to
  // n + 1; for n = 5 that is 1 and 7 around 2 to 6.
  auto dialog = LDLGSHOW(1, 0, n + 2, 64, "Ajuda");
  DEFINEJAN(8, role_attribute("COR_TEL1"), role_attribute("COR_TEL2"), role_attribute("COR_TEL2"),
            1, 0, n + 2, 64, SLOT_FRAME);
  ABREJAN(8);
  view_text(lines, 2, n + 1);
  // Closed in the reverse order of opening: the window first, then the dialog beneath it.
  FECHAJAN(8);
  dialog->close();
}

}  // namespace kv
