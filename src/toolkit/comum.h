// Common helpers every part of the program calls: folder texts and their checks, text
// columns, time and date texts, month and weekday names, the Windows-to-screen accent
// conversion, a line reader for text files, the command runner, the progress bar and
// small list and stack utilities.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/date.h"
#include "rt/value.h"

namespace kv {

// ---- Folder texts. The program keeps folders as the system writes them (C:\DADOS\2024\,
// code page 850) and converts them to Linux paths only at the file-system boundary.

// The Linux path of a folder or file text of the program: backslashes become "/", a drive
// letter becomes its configured root (sys/path.h), and an existing file or folder whose
// name differs only in case is found as it is on disk.
std::string native_path(std::string_view program_path);
// The same as a Linux user reads it in a message box or on the status line (CP1252).
std::string path_text(std::string_view program_path);

// The folder's trailing separator ("\", or "/" in a Linux path) added when missing;
// removed (once, never from the root "/"); the part after the last one.
std::string BAR_DIR(std::string_view path);
std::string BAR_ESQ(std::string_view path);   // leading "\" added when missing
std::string BAR_FORA(std::string_view path);
std::string TIRA_DIR(std::string_view path);
bool VERDIR(std::string_view path);           // the folder exists
bool CONFER_DIR(std::string_view path);       // VERDIR, telling the user on the status line
bool ESPCIF(std::string_view folder);         // rule of folder entry fields: warns, accepts
[[nodiscard]] bool CRI_NDIR(std::string_view folder, std::string_view purpose);
bool VEJA_ARQ(int count, std::string_view folder, std::string_view kind,
              std::string_view suffix);
double SIZE();
double SIZE(std::string_view folder, std::string_view mask);
// The list keeps its length: it is emptied to blank texts, then filled from the front.
int ARRAY_DIR(std::string_view mask, std::vector<std::string>& list);
int ARRAY_SORT(std::vector<std::string>& list);
int AFULL(const std::vector<std::string>& list);

// ---- Columns of a text in a line (the money rules are in rt/money.h).
double CENTER(std::string_view text, int width = 80);
int DIREITA(std::string_view text, int width = 80);

// ---- Time and dates.
int HORA_SEG(std::string_view time);
std::string SEG_HORA(double seconds);
std::string SEG_HOR_2(double seconds);
// Form 1: the elapsed time as "hh:mm:ss"; any other form: seconds.
Value TEMPO_PAS(std::string_view start, std::string_view end, int form);
std::string DATA_CAR(Date date);
std::string TRAZ_MES(int month);   // also left in QMES
std::string DIA_SEMANA(Date date);
bool DIZANOS(Date birth);

// ---- Text, files and programs.
std::string AJUS_CAR(std::string_view text, int direction = 1);
// The next line of a file opened with LF_FOPEN (slots.h), with its line feed; "" at the
// end of the file. Also left in CBUFFER.
std::string LELINHA(int handle);
[[nodiscard]] bool GRAVATEXTO(std::string_view file, std::string_view text);
[[nodiscard]] bool CRIAARQ(std::string_view file, std::string_view text);
bool MYRUN(std::string_view command, bool wait = true, int mode = 0);

// ---- Dialog and progress.
std::string OKEI(int type);  // also left in CRESP
void MOSTRADOR(int steps, int mode);

// ---- Lists and stacks over run-time arrays.
Value NOVAPILHA();
Value POEPILHA(const Value& stack, Value value);
Value TIRAPILHA(const Value& stack);
Value PILHATOP(const Value& stack);
Value AMAX(const Value& list);
Value AMIN(const Value& list);
using CompareRule = std::function<bool(const Value& element, const Value& winner)>;
Value ACOMP(const Value& list, const CompareRule& rule, int start = 1, int count = -1);
Value DIMENSIONS(const Value& list);
Value ABLOCK(std::string_view list_name, int n);

}  // namespace kv
