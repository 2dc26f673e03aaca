// Common string, number, date and path helpers (see comum.h). Money is always cut to
// cents through DESPREZA, which formats and reads back as the system always did, so the
// cents of every amount match those of the printed forms and the authority's program.
#include "toolkit/comum.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unordered_set>
#include <system_error>

#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "sys/process.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/uiutil.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// Folder part and mask of "C:\DADOS\*.DBF" (the folder keeps its trailing separator).
std::pair<std::string, std::string> split_mask(std::string_view mask) {
  const auto cut = mask.find_last_of("\\/");
  if (cut == std::string_view::npos) return {std::string(), std::string(mask)};
  return {std::string(mask.substr(0, cut + 1)), std::string(mask.substr(cut + 1))};
}

// Names (CP850) of the files of a program folder text matching a mask.
std::vector<std::string> matching_files(std::string_view folder, std::string_view mask) {
  const std::string linux_folder = folder.empty() ? std::string(".") : native_path(folder);
  auto listed = sys::list_folder(linux_folder, utf8_from_cp850(mask));
  std::vector<std::string> names;
  if (!listed) return names;
  for (const auto& name : listed.value()) names.push_back(cp850(name));
  return names;
}

bool is_windows_path(std::string_view word) {
  return word.size() >= 3 && word[1] == ':' && (word[2] == '\\' || word[2] == '/') &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

std::string two_digits(long long n) { return STRZERO(static_cast<double>(n), 2); }

}  // namespace

// ---- Folder texts -----------------------------------------------------------------------

std::string native_path(std::string_view program_path) {
  return sys::resolve_case(sys::to_native_path(program_path));
}

std::string BAR_DIR(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

std::string BAR_ESQ(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.front() != '\\') out.insert(0, 1, '\\');
  return out;
}

std::string BAR_FORA(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string TIRA_DIR(std::string_view path) {
  const auto cut = path.rfind('\\');
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool VERDIR(std::string_view path) {
  std::string folder(path);
  // A drive root keeps its backslash: "C:\" is the drive itself, "C:" would be its
  // current folder.
  const bool drive_root = folder.size() >= 2 && folder.compare(folder.size() - 2, 2, ":\\") == 0;
  if (!drive_root) folder = BAR_FORA(folder);
  if (folder.empty()) return false;
  // The folder as written first: one look-up for each of the many folders of a list;
  // only a name not there as written is looked for ignoring case.
  std::error_code ec;
  const std::string written = sys::to_native_path(folder);
  if (fs::is_directory(written, ec)) return true;
  const std::string found = sys::resolve_case(written);
  return found != written && fs::is_directory(found, ec);
}

std::vector<bool> VERDIR_ALL(const std::vector<std::string>& paths) {
  constexpr std::size_t kListFrom = 16;  // siblings from which the parent is listed
  std::vector<bool> found(paths.size(), false);
  std::map<std::string, std::vector<std::pair<std::size_t, std::string>>> by_parent;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string folder = BAR_FORA(paths[i]);
    const fs::path native = sys::to_native_path(folder);
    const std::string name = native.filename().string();
    if (folder.empty() || folder.back() == ':' || name.empty() || name == "." || name == "..") {
      found[i] = VERDIR(paths[i]);
      continue;
    }
    by_parent[native.parent_path().string()].emplace_back(i, name);
  }
  for (const auto& [parent, children] : by_parent) {
    std::unordered_set<std::string> listed;
    if (children.size() >= kListFrom)
      for (std::string& name : sys::subfolder_names(parent)) listed.insert(std::move(name));
    // A name not listed as written (another case, a link, a parent not readable) is
    // looked up as VERDIR does.
    for (const auto& [i, name] : children) found[i] = listed.contains(name) || VERDIR(paths[i]);
  }
  return found;
}

bool CONFER_DIR(std::string_view path) {
  if (VERDIR(path)) return true;
  // The status bar takes Windows text; the folder text is the screen's.
  MENS(0, cp1252("<Dir> ") + cp850_to_cp1252(path) + cp1252("não encontrado. Assumindo o padrão!"));
  return false;
}

bool ESPCIF(std::string_view folder) {
  const std::string entry = ALLTRIM(folder);
  if (entry.empty())
    AVISOSN(cp1252("Informe a pasta solicitada!"), AV_ERROR);
  else if (entry.size() < 2 || entry[1] != ':')
    AVISOSN(cp1252("Especifique o drive com ':' após a letra"), AV_ERROR);
  return true;  // the rule only warns; the entry is accepted
}

bool CRI_NDIR(std::string_view folder, std::string_view purpose) {
  const std::string path = BAR_FORA(ALLTRIM(folder));
  if (VERDIR(path)) return true;
  const Answer answer = AVISOSN(MessageText{cp1252("Pasta nova para ") + cp850_to_cp1252(purpose) + "?",
                                            cp1252("Cria a nova pasta?")},
                                AV_YESNO);
  if (answer == "N") return false;
  std::error_code ec;
  if (fs::create_directory(native_path(path), ec)) return true;
  // Level by level, from the first one after the drive root ("C:\"), each level that
  // exists already passed over; the last level is the whole path.
  const bool drive = path.size() >= 3 && path[1] == ':';
  for (std::size_t at = path.find_first_of("\\/", drive ? 3 : 1); at != std::string::npos;
       at = path.find_first_of("\\/", at + 1))
    if (!VERDIR(path.substr(0, at))) fs::create_directory(native_path(path.substr(0, at)), ec);
  fs::create_directory(native_path(path), ec);
  if (VERDIR(path)) return true;
  AVISOSN(cp1252("Problemas ao criar a pasta ") + cp850_to_cp1252(path), AV_ERROR);
  return false;
}

bool VEJA_ARQ(int count, std::string_view folder, std::string_view kind, std::string_view suffix) {
  // The cash-book program's tables carry one digit, the year tables two.
  const std::string k = UPPER(kind);
  const int digits = (k == "ZUT" || k == "QVT") ? 1 : 2;
  for (int n = 1; n <= count; ++n) {
    const std::string name = std::string(folder) + std::string(kind) + STRZERO(n, digits) +
                             std::string(suffix) + ".DBF";
    std::error_code ec;
    if (!fs::exists(native_path(name), ec)) {
      AVISOSN(MessageText{cp1252("Não encontrado o Arquivo ") + cp850_to_cp1252(name),
                          cp1252("Entre na pasta indicada para criá-lo")},
              AV_ERROR);
      return true;
    }
  }
  return false;
}

double SIZE() { return 0; }

double SIZE(std::string_view folder, std::string_view mask) {
  auto [mask_folder, pattern] = split_mask(mask);
  const std::string list_in = mask_folder.empty() ? std::string(folder) : mask_folder;
  double total = 0;
  for (const auto& name : matching_files(list_in, pattern)) {
    std::error_code ec;
    const auto bytes = fs::file_size(native_path(std::string(folder) + name), ec);
    if (!ec) total += static_cast<double>(bytes);  // a file that cannot be read counts 0
  }
  return total;
}

int ARRAY_DIR(std::string_view mask, std::vector<std::string>& list) {
  std::fill(list.begin(), list.end(), std::string());
  auto [folder, pattern] = split_mask(mask);
  const auto names = matching_files(folder, pattern);
  const std::size_t n = std::min(names.size(), list.size());
  std::copy_n(names.begin(), n, list.begin());
  ARRAY_SORT(list);
  return 0;
}

int ARRAY_SORT(std::vector<std::string>& list) {
  std::sort(list.begin(), list.begin() + AFULL(list));
  return 0;
}

int AFULL(const std::vector<std::string>& list) {
  const auto first_empty = std::find(list.begin(), list.end(), std::string());
  return static_cast<int>(first_empty - list.begin());
}

// ---- Numbers ----------------------------------------------------------------------------

double DESPREZA(double value, int width, int decimals, int keep) {
  // Formatting with two more decimals rounds far below the cent; dropping those two
  // digits then cuts the amount to its cents without rounding it up.
  std::string text = STRZERO(value, width, decimals + 2);
  if (keep == 0) text.resize(text.size() >= 2 ? text.size() - 2 : 0);
  if (text.find('*') != std::string::npos) return 0;
  return VAL(text);
}

double CAR_TO_VAL(const Value& value) {
  if (value.is_number()) return value.as_number();
  if (!value.is_text()) return 0;
  const std::string& text = value.as_text();
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != '.') clean += c;
  const auto comma = clean.find(',');
  if (comma != std::string::npos) clean[comma] = '.';
  return VAL(clean);
}

double DIV(double a, double b) { return b == 0 ? 0 : a / b; }

double CENTER(std::string_view text, int width) {
  const auto length = static_cast<double>(text.size());
  if (length > width) return 0;
  return width / 2.0 - length / 2.0;
}

int DIREITA(std::string_view text, int width) {
  const int length = static_cast<int>(text.size());
  return length > width ? 1 : width - length;
}

// ---- Time and dates ---------------------------------------------------------------------

int HORA_SEG(std::string_view time) {
  return static_cast<int>(VAL(SUBSTR(time, 1, 2)) * 3600 + VAL(SUBSTR(time, 4, 2)) * 60 +
                          VAL(SUBSTR(time, 7)));
}

std::string SEG_HORA(double seconds) {
  const auto s = static_cast<long long>(seconds);
  return two_digits(s / 3600 % 24) + ":" + two_digits(s / 60 % 60) + ":" + two_digits(s % 60);
}

std::string SEG_HOR_2(double seconds) {
  const auto s = static_cast<long long>(seconds);
  return two_digits(s / 86400 % 99) + "D" + two_digits(s / 3600 % 24) + "h" +
         two_digits(s / 60 % 60) + "m";
}

Value TEMPO_PAS(std::string_view start, std::string_view end, int form) {
  int elapsed = HORA_SEG(end) - HORA_SEG(start);
  if (end < start) elapsed += 86400;  // the end lies on the next day
  if (form == 1) return Value(SEG_HORA(elapsed));
  return Value(elapsed);
}

std::string DATA_CAR(Date date) {
  // Day, month and the two digits of the year of "dd/mm/yyyy".
  const std::string shown = DTOC(date);
  return SUBSTR(shown, 1, 2) + " " + SUBSTR(shown, 4, 2) + "  " + SUBSTR(shown, 9, 2);
}

std::string TRAZ_MES(int month) {
  static const char* const kMonths[] = {"Janeiro  ", "Fevereiro", "Marco    ", "Abril    ",
                                        "Maio     ", "Junho    ", "Julho    ", "Agosto   ",
                                        "Setembro ", "Outubro  ", "Novembro ", "Dezembro "};
  std::string name;
  if (month >= 1 && month <= 12) name = kMonths[month - 1];
  else if (month == 13) name = "<- Totais ->";
  set_program_value("QMES", Value(name));
  return name;
}

std::string DIA_SEMANA(Date date) {
  static const char* const kDays[] = {"Domingo",     "Segunda feira", "Terca feira", "Quarta feira",
                                      "Quinta feira", "Sexta feira",  "Sabado"};
  const int dow = DOW(date);
  return dow >= 1 && dow <= 7 ? kDays[dow - 1] : std::string();
}

// ---- Text, files and programs -----------------------------------------------------------

namespace {

// Windows-1252 letters and the screen (code page 850) bytes that replace them.
struct AccentPair {
  unsigned char windows;
  unsigned char screen;
};
constexpr AccentPair kAccents[] = {
    {0xE1, 0xA0}, {0xE9, 0x82}, {0xED, 0xA1}, {0xF3, 0xA2}, {0xFA, 0xA3},  // á é í ó ú
    {0xC1, 'A'},  {0xC9, 0x90}, {0xCD, 'I'},  {0xD3, 'O'},  {0xDA, 'U'},   // Á É Í Ó Ú
    {0xE0, 0x85}, {0xE3, 0x84}, {0xF5, 0x94}, {0xC3, 'A'},  {0xD5, 'O'},   // à ã õ Ã Õ
    {0xE7, 0x87}, {0xC7, 0x80}, {0xE2, 0x83}, {0xEA, 0x88}, {0xF4, 0x93},  // ç Ç â ê ô
    {0xFB, 0x96}, {0xC2, 'A'},  {0xCA, 'E'},  {0xD4, 'O'},  {0xDB, 'U'},   // û Â Ê Ô Û
};

}  // namespace

std::string AJUS_CAR(std::string_view text, int direction) {
  // Only as many characters as the trimmed text is long: the callers pass fixed-width
  // fields of imported files, which start with a letter or are blank.
  std::string out(LEFT(text, LEN(ALLTRIM(text))));
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    for (const auto& pair : kAccents) {
      // Direction 1 converts Windows letters to the screen's; any other direction turns
      // the screen bytes that stand for one letter only back into it.
      if (direction == 1 && byte == pair.windows) {
        c = static_cast<char>(pair.screen);
        break;
      }
      if (direction != 1 && pair.screen >= 0x80 && byte == pair.screen) {
        c = static_cast<char>(pair.windows);
        break;
      }
    }
  }
  return out;
}

std::string LELINHA(int handle) {
  const auto& files = toolkit().files.files;
  std::FILE* file = handle >= 1 && static_cast<std::size_t>(handle) <= files.size()
                        ? files[static_cast<std::size_t>(handle - 1)]
                        : nullptr;
  std::string line;
  if (file != nullptr) {
    int c;
    while ((c = std::fgetc(file)) != EOF) {
      if (c == 0) break;  // a NUL byte ends the line and is not part of it
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
  }
  set_program_value("CBUFFER", Value(line));
  return line;
}

bool GRAVATEXTO(std::string_view file, std::string_view text) {
  std::FILE* f = std::fopen(native_path(file).c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool flushed = std::fflush(f) == 0 && std::ferror(f) == 0;
  const bool closed = std::fclose(f) == 0;
  return written && flushed && closed;
}

bool CRIAARQ(std::string_view file, std::string_view text) {
  errno = 0;
  std::FILE* f = std::fopen(native_path(file).c_str(), "wb");
  if (f == nullptr) {
    AVISOSN(MessageText{cp1252("Não foi possível criar o arquivo ") + cp850_to_cp1252(file),
                        OSDESCRIPTION(errno)},
            AV_ERROR);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    AVISOSN(cp1252("Problemas na gravação."), AV_ERROR);
    return false;
  }
  return true;
}

bool MYRUN(std::string_view command, bool wait, int /*mode*/) {
  // The system ran mode 0 through the command interpreter and mode 1 as it stood; here
  // both split the command line into words and start the program directly, so nothing in
  // the text can become a second command. Words written as Windows paths (and a program
  // named with backslashes) become Linux paths.
  std::vector<std::string> argv = sys::split_command_line(command);
  if (argv.empty()) return false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    std::string& word = argv[i];
    const bool program_path = i == 0 && word.find('\\') != std::string::npos;
    word = is_windows_path(word) || program_path ? native_path(word) : utf8_from_cp850(word);
  }
  sys::RunOptions options;
  options.wait = wait;
  options.hidden = true;
  return sys::run_program(argv, options).started();
}

// ---- Dialog, progress and the age on the identification page ----------------------------

std::string OKEI(int type) {
  const Answer answer = AVISOSN("Confirma os dados ?", type);
  set_program_value("CRESP", Value(answer.code));
  return answer.code;
}

void MOSTRADOR(int steps, int mode) {
  std::string bar = program_text("TAM_CALC", "");
  for (int i = 0; i < steps && bar.size() < 53; ++i) bar += '\xB0';  // light-shade blocks
  set_program_value("TAM_CALC", Value(bar));
  if (mode == 1) AVISO(bar, 20, 19, program_text("COR_1_CLI", "GR+/B"));
  else ESCRLCOL(10, 2, 1, bar);
}

bool DIZANOS(Date birth) {
  term::Terminal& t = toolkit_terminal();
  // Rows follow the page's origin, columns are absolute.
  int origin = 0;
  const Value alj = program_value("ALJ", Value());
  const int nt = program_int("NT", 0);
  if (alj.is_array() && nt >= 1 && static_cast<std::size_t>(nt) <= alj.as_array()->size()) {
    const Value& row = (*alj.as_array())[static_cast<std::size_t>(nt - 1)];
    if (row.is_number()) origin = static_cast<int>(row.as_number());
  }
  const int base_year = 2000 + static_cast<int>(VAL(program_text("CANOANTER", "")));
  const Date base = make_date(base_year, 12, 31);
  if (birth.empty() || birth > base) {
    t.write(origin + 2, 63, "   ");
    t.write(origin + 2, 71, "  ");
    return true;
  }
  const Date today = DATE();
  if (MONTH(birth) == MONTH(today)) {
    // Only the day numbers count, so a birthday early next month gives no notice.
    const int ahead = DAY(birth) - DAY(today);
    const std::string normal = program_text("CORNORM", t.colors());
    if (ahead == 0 || ahead == 1) {
      t.write(origin + 1, 54, cp850(ahead == 0 ? "Faz Aniversário Hoje  " : "Faz Aniversário Amanha"),
              program_text("CORATEN", normal));
      t.set_colors(normal);
    } else if (ahead >= 2 && ahead <= 5) {
      static const char* const kOn[] = {"o Domingo", "a Segunda", "a Terça  ", "a Quarta ",
                                        "a Quinta ", "a Sexta  ", "o Sábado "};
      const int dow = DOW(today + ahead);  // this year's birthday
      t.write(origin + 1, 54, cp850(std::string("Aniversário n") + kOn[dow - 1]), normal);
    }
  }
  t.write(origin + 2, 63, STR(base_year - YEAR(birth), 3));
  t.write(origin + 2, 71, STR(12 - MONTH(birth), 2));
  return true;
}

// ---- Lists and stacks -------------------------------------------------------------------

Value NOVAPILHA() { return Value::array(); }

Value POEPILHA(const Value& stack, Value value) {
  stack.as_array()->push_back(value);
  return value;
}

Value TIRAPILHA(const Value& stack) {
  auto& items = *stack.as_array();
  if (items.empty()) return Value();
  Value top = items.back();
  items.pop_back();
  return top;
}

Value PILHATOP(const Value& stack) {
  const auto& items = *stack.as_array();
  if (items.empty()) throw RtError("PILHATOP: pilha vazia");
  return items.back();
}

namespace {

Value extreme_position(const Value& list, int wanted_sign) {
  if (!list.is_array()) return Value();
  const auto& items = *list.as_array();
  int best = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (best == 0 || compare_values(items[i], items[static_cast<std::size_t>(best - 1)], true) * wanted_sign > 0)
      best = static_cast<int>(i) + 1;
  }
  return Value(best);
}

}  // namespace

Value AMAX(const Value& list) { return extreme_position(list, 1); }
Value AMIN(const Value& list) { return extreme_position(list, -1); }

Value ACOMP(const Value& list, const CompareRule& rule, int start, int count) {
  const auto& items = *list.as_array();
  if (items.empty()) return Value();
  Value winner = items.front();
  const int size = static_cast<int>(items.size());
  const int first = std::max(start, 1);
  const int last = count < 0 ? size : std::min(size, first + count - 1);
  for (int i = first; i <= last; ++i)
    if (rule(items[static_cast<std::size_t>(i - 1)], winner)) winner = items[static_cast<std::size_t>(i - 1)];
  return winner;
}

Value DIMENSIONS(const Value& list) {
  Value out = Value::array();
  const Value* level = &list;
  while (level->is_array()) {
    const auto& items = *level->as_array();
    out.as_array()->emplace_back(static_cast<double>(items.size()));
    if (items.empty()) break;
    level = &items.front();
  }
  return out;
}

Value ABLOCK(std::string_view list_name, int n) {
  const std::string name(list_name);
  return Value(Callable([name, n](std::span<const Value> args) -> Value {
    const auto& items = RT().vars.get(name).as_array();
    if (n < 1 || static_cast<std::size_t>(n) > items->size())
      throw RtError("ABLOCK: elemento " + std::to_string(n) + " fora de " + name);
    Value& element = (*items)[static_cast<std::size_t>(n - 1)];
    if (!args.empty()) element = args.front();
    return element;
  }));
}

}  // namespace kv
