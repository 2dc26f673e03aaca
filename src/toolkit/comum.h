// Common helpers every part of the program calls: folder texts and their checks, the
// cut-to-cents rule of all money arithmetic, Brazilian number texts, time and date texts,
// month and weekday names, the Windows-to-screen accent conversion, a line reader for
// text files, the command runner, the progress bar and small list and stack utilities.
#pragma once

#include <functional>
#include <string>
#include <vector>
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

std::string BAR_DIR(std::string_view path);   // trailing "\" added when missing
std::string BAR_ESQ(std::string_view path);   // leading "\" added when missing
std::string BAR_FORA(std::string_view path);  // one trailing "\" removed
std::string TIRA_DIR(std::string_view path);  // the part after the last "\"
bool VERDIR(std::string_view path);           // the folder exists
// VERDIR of each folder of a list; folders that share a parent folder with many others
// (the taxpayer folders of an office) are found by listing that parent once.
std::vector<bool> VERDIR_ALL(const std::vector<std::string>& paths);
bool CONFER_DIR(std::string_view path);       // VERDIR, telling the user on the status line
bool ESPCIF(std::string_view folder);         // rule of folder entry fields: warns, accepts
bool CRI_NDIR(std::string_view folder, std::string_view purpose);
bool VEJA_ARQ(int count, std::string_view folder, std::string_view kind,
              std::string_view suffix);
double SIZE();
double SIZE(std::string_view folder, std::string_view mask);
// The list keeps its length: it is emptied to blank texts, then filled from the front.
int ARRAY_DIR(std::string_view mask, std::vector<std::string>& list);
int ARRAY_SORT(std::vector<std::string>& list);
int AFULL(const std::vector<std::string>& list);

// ---- Numbers.
double DESPREZA(double value, int width, int decimals = 2, int keep = 0);
// A text in Brazilian notation ("1.234,56"); nil gives 0, a number is returned unchanged.
double CAR_TO_VAL(const Value& value);
double DIV(double a, double b);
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
bool GRAVATEXTO(std::string_view file, std::string_view text);
bool CRIAARQ(std::string_view file, std::string_view text);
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
