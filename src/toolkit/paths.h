// Folder texts of the program and the files of a folder. The program keeps folders as the
// system writes them (C:\DADOS\2024\, code page 850) and converts them to Linux paths only
// at the file-system boundary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The Linux path of a folder or file text of the program: backslashes become "/", a drive
// letter becomes its configured root (sys/path.h), and an existing file or folder whose
// name differs only in case is found as it is on disk.
std::string native_path(std::string_view program_path);
// The same as a Linux user reads it in a message box or on the status line (CP1252).
std::string path_text(std::string_view program_path);

// The folder's trailing separator ("\", or "/" in a Linux path) added when missing;
// removed (once, never from the root "/"); the part after the last one.
std::string BAR_DIR(std::string_view path);
std::string BAR_ESQ(std::string_view path);  // leading "\" added when missing
std::string BAR_FORA(std::string_view path);
std::string TIRA_DIR(std::string_view path);
bool VERDIR(std::string_view path);  // the folder exists
// VERDIR of each folder of a list; folders that share a parent folder with many others
// (the taxpayer folders of an office) are found by listing that parent once. record: a
// file that keeps, from one check to the next, each listed parent's stamp and the names
// found in it, so that a parent unchanged since with the same names is not listed again
// (empty: no record).
std::vector<bool> VERDIR_ALL(const std::vector<std::string>& paths,
                             const std::string& record = std::string());
// How old a parent's last change must be before its stamp is recorded (three seconds:
// a change within the granularity of its clock could leave the stamp as it was); tests
// lower it to reach the recorded state at once.
extern long long folder_settled_ns;
bool CONFER_DIR(std::string_view path);  // VERDIR, telling the user on the status line
bool ESPCIF(std::string_view folder);    // rule of folder entry fields: warns, accepts
[[nodiscard]] bool CRI_NDIR(std::string_view folder, std::string_view purpose);
bool VEJA_ARQ(int count, std::string_view folder, std::string_view kind, std::string_view suffix);
// Creates the levels of the path one by one; 0 when all exist at the end, else the
// system error code of the first level that could not be created.
int MAKEDIRALL(std::string_view path);
double SIZE();
double SIZE(std::string_view folder, std::string_view mask);
// The list keeps its length: it is emptied to blank texts, then filled from the front.
int ARRAY_DIR(std::string_view mask, std::vector<std::string>& list);
int ARRAY_SORT(std::vector<std::string>& list);
int AFULL(const std::vector<std::string>& list);

}  // namespace kv
