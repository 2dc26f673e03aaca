// Initial values of the program-wide settings record, written once at start-up into the
// program scope: the edition's years and deadlines, the colour roles and the colour sets
// built from them, the print defaults and option lists, the screen state and the working
// values that later subsystems expect to find already there.
#include "storage/settings.h"

#include <filesystem>
#include <utility>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/path.h"
#include "toolkit/colourroles.h"
#include "toolkit/paths.h"
#include "toolkit/transliteration.h"

namespace kv {
namespace {

// Gives an array that already has `count` elements, each the number 0, so code can store at a
// position without growing it first. The count must not be negative: the cast to an unsigned size
// would turn -1 into a huge length.
Value zeros(int count) {
  Array items(static_cast<std::size_t>(count), Value(0));
  return Value::array(std::move(items));
}

// Each row comes from its own call of zeros, so no two rows start from one shared array.
// matrix(28, 13) gives 28 rows of 13 zeros, addressed by row first.
Value matrix(int rows, int cols) {
  Array items;
  for (int r = 0; r < rows; ++r) items.push_back(zeros(cols));
  return Value::array(std::move(items));
}

// The install folder: the process's current folder in the system's notation.
std::string install_folder() {
  // With an error code passed, current_path reports a failure there instead of throwing, and the
  // folder falls back to ".". The answer depends on the process's current folder at the time of
  // the call, so a change of folder before start-up's values are set changes DIRINST.
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  std::string folder = ec ? std::string(".") : sys::to_program_path(here.string());
  return BAR_DIR(folder);
}

}  // namespace

// The last two values come from the first of the month, not from `day`. For 17 May 2024 the
// numbers are 17, 5 and 2024, the padded texts "17", "05" and "2024", while POSCALEN and DIAINIC
// describe 1 May, a Wednesday. HOJE and DATCALEN are not touched here; a caller that moves the
// calendar sets DATCALEN itself.
void set_calendar_values(Date day) {
  const Date first = first_day_of_month(day);
  put_value(var::DIA, Value(DAY(day)));
  put_value(var::MESCALEN, Value(MONTH(day)));
  put_value(var::ANOCALEN, Value(YEAR(day)));
  put_value("CARDIA", Value(STRZERO(DAY(day), 2)));
  put_value("CARMES", Value(STRZERO(MONTH(day), 2)));
  put_value("CARANO", Value(STRZERO(YEAR(day), 4)));
  put_value("POSCALEN", Value(DTOC(first)));
  put_value("DIAINIC", Value(DOW(first)));
}

// Must run before build_colour_strings, which reads the colour roles put in place here. HOJE,
// DATCALEN and the calendar parts all come from the one `today`, so they agree even if midnight
// passes during start-up.
void set_start_values(Date today) {
  put_value(var::CTOKEN, Value(SPACE(500)));
  put_value("CNOMPROG", Value("7z.exe"));
  put_value(var::VERSAO, Value("Lib2 "));
  put_value(var::CULTIMAVER, Value("11/07/24"));

  // The edition's years: file names, folder names and titles carry them.
  put_value(var::CANOATUAL, Value(std::string(kYear)));
  // These neighbouring years are literals, unlike the numeric ones below, which are computed from
  // kExerciseYear. A change of edition has to move kYear, kExerciseYear and these three texts
  // together, or names and calculations would carry different years.
  put_value(var::CANOANTER, Value("23"));
  put_value(var::CANOANTES, Value("22"));
  put_value("CANOFUTUR", Value("25"));
  put_value(var::NANOATUAL, Value(kExerciseYear));
  put_value(var::NANOANTER, Value(kExerciseYear - 1));
  put_value("NANOANTES", Value(kExerciseYear - 2));
  put_value("NANOFUTUR", Value(kExerciseYear + 1));
  // Only the year follows the edition; day and month are fixed here. With 2024 the two dates are
  // 31 May and 10 May 2024.
  put_value(var::DDIAENTRA, Value(make_date(kExerciseYear, 5, 31)));
  put_value(var::DDIADEBA, Value(make_date(kExerciseYear, 5, 10)));
  put_value(var::HOJE, Value(today));
  put_value(var::DATCALEN, Value(today));
  set_calendar_values(today);
  put_value(var::DIRINST, Value(install_folder()));
  set_default_colour_roles();
  put_value("MATCAR", transliteration_table());

  // Screen origins and their indexes.
  for (auto name : {"ALJ", "ACJ", "ALJA", "ACJA"}) put_value(name, zeros(23));
  // This pair has 20 elements where the four arrays above have 23, so a position from 21 to 23
  // that is valid there does not exist here.
  for (auto name : {"ALJB", "ACJB"}) put_value(name, zeros(20));
  for (auto name : {"NT", "NTA", "NTB"}) put_value(name, Value(1));

  // The type and width of an initial value matter as much as its content: a flag may be a logical
  // (LSAI) or the text "N" (INI), and CPF starts as 11 blanks, not as an empty text. The whole
  // table is built before the first value is stored, so no entry can read another entry's new
  // value.
  const std::pair<std::string_view, Value> state[] = {
      {"TELA", Value(6)},
      {"OPCAO_1", Value(1)},
      {"OMENUITEM", Value(1)},
      {"LESTOUNADECL", Value(false)},
      {"LRECUPERA", Value(false)},
      {"REFAZ_IND", Value(false)},
      {"MOS_MENS", Value(true)},
      {"QUALHLP", Value(" ")},
      {"TEMHLP", Value(false)},
      {"APELIDO", Value("")},
      {"NTZ", Value(1)},
      {"ULTTECLA", Value(0)},
      {"ULTESC", Value(1)},
      {"ULTPOS", Value(1)},
      {"POSVER", Value(1)},
      {"POSHOR", Value(1)},
      {"TECLAMUDA", Value(false)},
      {"SEMHORA", Value(false)},
      {"CAL_AUTO", Value(true)},
      {"JA_CALC", Value(false)},
      {"LSAI", Value(false)},
      {"PONTEIRO", Value(0)},
      {"INI", Value("N")},
      {"LCAL", Value(5)},
      {"CCAL", Value(40)},
      {"LBUSCACEP", Value(true)},
      {"LMUDOUPASTA", Value(true)},
      {"NTEMAGEN", Value(0)},
      {"CRLF", Value("\r\n")},
      {"CLIPTEX", Value("")},
      {"NOMECONTR", Value(SPACE(53))},
      {"CPF", Value(SPACE(11))},
      {"CTEXT1", Value("")},
      {"NOMARQ", Value("")},
      {"NARQCORR", Value(0)},
      // Working values of other subsystems.
      {"DECFINAL", Value("N")},
      {"DECSAIDA", Value("N")},
      {"DAY_TRADE", Value(" ")},
      {"ORIGEM", Value(SPACE(80))},
      {"DESTINO", Value(SPACE(80))},
      {"CEMAIL_ENV", Value(SPACE(41))},
      {"CASSUNTO", Value(SPACE(58))},
      {"CANEXO", Value(SPACE(40))},
      {"CENVPEND", Value("N")},
      {"CEDITEXT", Value("N")},
      {"CCORPO", Value("")},
      {"NOMCART", Value(SPACE(12))},
      {"CNOMEUSU", Value(SPACE(22))},
      {"NOMESAC", Value(SPACE(30))},
      {"CPFSAC", Value(SPACE(11))},
      {"CPFEMAIL", Value(SPACE(11))},
      {"VAL_PARTE", Value(0)},
      {"NOMQUAL", Value("")},
      {"CCONFERE", Value("A")},
      {"SO_MOS", Value(1)},
      {"TONACAL", Value(false)},
  };
  for (const auto& [name, value] : state) put_value(name, value);
  put_value(var::AAGEN, Value::array());
  put_value("AJSON", Value::array());
  put_value(var::ASIMNAO, text_list({"SIM", "NAO"}));
  put_value(var::MRENVAR, matrix(28, 13));
  put_value("MRENFIN", matrix(10, 13));
  for (auto name : {"REND_REAL", "DEDU_REAL", "LCAX_REAL", "IMPO_REAL", "IMPDEV_REAL", "IMPAPAG",
                    "IMPREC_REAL", "VAL_CORRIG", "VAL_RECEI", "VAL_CORR", "VAL_JURO", "VAL_MULTA",
                    "VAL_TOTAL", "VAL_PAGAR", "VAL_TOTMUL", "QUO_FUTU"})
    put_value(name, Value(0));
  // These five start as empty text, unlike the amounts above, which start as the number 0.
  for (auto name : {"DF_OUTR1", "DF_OUTR2", "DF_OUTR3", "DF_OUTR4", "DF_OUTR5"})
    put_value(name, Value(""));
}

// Joins the roles into comma-separated strings. With COR_SAY W/B and COR_GET N/W, CORNORM becomes
// W/B,N/W,"N/N","N/N",W/B, quotation marks included. The strings are copies of the roles' text, so
// after a role changes this must run again.
void build_colour_strings() {
  const std::string say = text_value(var::COR_SAY);
  const std::string tail = "," + text_value(var::COR_GET) + ",\"N/N\",\"N/N\"," + say;
  put_value(var::CORNORM, Value(say + tail));
  put_value(var::CORLIMP, Value(text_value(var::COR_1_CLI) + tail));
  put_value(var::CORSELE, Value(text_value(var::COR_CLI_HE) + tail));
  // Foreground equals background in every pair, so what is written in these colours cannot be
  // seen. It is fixed and does not follow the roles.
  put_value("INVISIVEL", Value("W/W,W/W,N/N,N/N,W/W"));
  // Six positions filled from four roles: COR_ENCH_C and COR_2_CLI each stand twice in a row.
  // Dropping a repeat would shift the pairs after it.
  put_value(var::CORMENU,
            Value(text_value(var::COR_1_CLI) + "," + text_value(var::COR_ESC_CL) + "," +
                  text_value(var::COR_ENCH_C) + "," + text_value(var::COR_ENCH_C) + "," +
                  text_value(var::COR_2_CLI) + "," + text_value(var::COR_2_CLI)));
  put_value(var::CORATEN, Value("R/W*"));
  put_value("COR_AZUL", Value("B+/W"));
}

// Some defaults come in a numeric and a text form that must agree, such as NRO_VIAS 1 and CVIAS
// "1". The first two are single control bytes; a hexadecimal escape takes in any hex digit that
// follows it, so text added after one needs a separate literal.
void set_print_defaults() {
  const std::pair<std::string_view, Value> defaults[] = {
      {"STRING0", Value("\x12")}, {"STRING1", Value("\x0F")}, {"TEM_LASER", Value(0)},
      {"NROLINHAS", Value(60)},   {"NRO_VIAS", Value(1)},     {"CVIAS", Value("1")},
      {"NESQ", Value(0)},         {"NINIF", Value(0)},        {"NLINE", Value(6)},
      {"NNROL", Value(60)},       {"NDESINI", Value(1)},      {"NDESFIM", Value(99)},
      {"NQUENOTA", Value(1)},     {"QTD_IMPR", Value(0)},     {"PRIM_ETI", Value(true)},
      {"PRIM_DARF", Value(true)}, {"ARQ_IMP", Value(" ")},    {"CAN_IMP", Value(false)},
  };
  for (const auto& [name, value] : defaults) put_value(name, value);
}

void build_print_lists() {
  // Native texts (menus and message boxes): Windows-1252.
  const auto list = [](std::initializer_list<const char*> items) {
    // Converting to Windows-1252 makes an accented letter one byte, so the padding blanks count as
    // columns: "página 1   " is 11 bytes, as long as "Todas pag. ", but would be 12 in UTF-8.
    std::vector<std::string> texts;
    for (const char* s : items) texts.push_back(cp1252(s));
    return text_list(texts);
  };
  // The order of these 16 items is a rule: AQUEIT2 and AQUEIT3 below have one number for each,
  // position for position. An item added, removed or moved here needs the same change in both.
  put_value(
      var::ALISTIMP,
      list({"IRenda modo Receita ", "IRenda modo  Dravenco  ", "Atividade Rural     ",
            "Livro caixa Rural  ", "Darfes              ", "Ganho de capital   ",
            "Renda variável      ", "carta Personalizada", "Avisos e N.Pessoais ",
            "Livro caixa Normal ", "Valores a cobrar    ", "Cadastro           ",
            "Comprovante rendime ", "Etiquetas para CD  ", "Relatório do Usuário", "Historicos"}));
  put_value(var::MODO1OP,
            list({"folha Avulsa       ", "Sicalc Web da Receita", "Darf pré-impresso  "}));
  put_value(var::MODOETI, list({"Etiquetas          ", "Folha avulsa  "}));
  put_value(var::MODETID,
            list({"8 Eti. 116x37 ", "12 Eti. 90x24 ", "2*5 Eti.70x50 ", "Pimaco 8296   "}));
  put_value(var::MODOUNI, list({"Folha única"}));
  put_value(var::NOMCONT, list({"Folha avulsa  "}));
  put_value(var::NOMEPAGR,
            list({"Tudo na declaração  ", "Tudo menos Balanço ", "Só IR s/Bal e Malha ",
                  "Só IR Sem a Malha  ", "Rendimentos         ", "Rendimentos PFisica",
                  "Pagamentos/Isentos ", "Bens e Dívidas      ", "Resumo c/Balanço   ",
                  "Resumo s/Balanço    ", "Só a Malha fina    "}));
  put_value(var::NOMEPRUR, list({"Todas pag. ", "página 1   ", "página 2   "}));
  // The first 11 entries follow the order of NOMEPAGR in other wording, and the last two are the
  // single pages of NOMEPRUR, 13 in all.
  put_value("NOMEPAGS", list({"Toda a declaração", "Toda s/Balanço", "IR s/MF e Balanço",
                              "IR  sem a Malha ", "Rendimentos     ", "Rendimentos P.Fisica",
                              "Pagamentos/Isento", "Bens/Divida ", "Resumo c/Balanço",
                              "Resumo s/Balanço", "Malha Fina  ", "Pag.1 Rural", "Pag.2 Rural"}));
  put_value("NOMEPAGCV", list({"declar.Bens/Div"}));
  put_value(var::NOMECON,
            list({"Individual  ", "Vários      ", "Todos       ", "todas Pastas", "Grupo selec."}));
  const auto numbers = [](std::initializer_list<int> items) {
    Array values;
    for (int n : items) values.emplace_back(n);
    return Value::array(std::move(values));
  };
  // The numbers match the lengths of the lists above: item 5 (Darfes) has 3, as MODO1OP; item 12
  // (Cadastro) has 2, as MODOETI; item 14 (Etiquetas para CD) has 4, as MODETID. A list that grows
  // needs its number raised here.
  put_value(var::AQUEIT2, numbers({1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 2, 1, 4, 1, 1}));
  // Likewise for the page lists: items 1 and 2 have 11, the length of NOMEPAGR, and item 3
  // (Atividade Rural) has 3, the length of NOMEPRUR. The other 13 items have 1.
  put_value(var::AQUEIT3, numbers({11, 11, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

}  // namespace kv
