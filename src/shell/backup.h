// Compressed backup and restore of folders: the year tables of a taxpayer folder
// ("KV_ZIP" + year + ".zip") or every file of the authority's transmitted-declarations
// folder ("RF_ZIP" + year + ".zip"), one archive per folder, made and read inside the
// program; the copies of all folders of the list go to another drive keeping each
// folder's path. ULTBACK (the start-up reminder) moves only when an archive was made.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Kinds of folder.
inline constexpr int kBackupProgram = 1;    // this program's taxpayer folder
inline constexpr int kBackupAuthority = 2;  // the authority's transmitted declarations

// The archive's file name and the mask of the files it holds, by kind.
std::string backup_archive_name(int kind);
std::string backup_file_mask(int kind);
// The authority's transmitted-declarations folder of this exercise.
std::string authority_transmitted_folder();

// One folder into an archive in the destination. Mode 1 asks origin and destination
// (ROTABACK keeps the destination), mode 2 takes the arguments. True when done or
// declined; false when the archive could not be made (or did not fit) or a CPF change left
// unfinished in the folder holds it (its box shown, nothing made).
bool BKMANUAL(int mode, std::string_view destination, std::string_view origin, int kind);
// Every existing folder of the terminal's folder list onto drive XDRIVE, same paths;
// false only when a destination folder cannot be created.
bool BKAUTOMA();
// One archive of the origin back into the destination folder. Only plain file names of
// the kind's mask are taken; the tables they replace are held exclusively meanwhile, so
// a restore is refused while another terminal uses one of them, and while a CPF change
// left unfinished in the destination holds it (its box shown, nothing written).
bool VOMANUAL(int mode, std::string_view destination, std::string_view origin, int kind);
// Every existing folder of the list restored from drive XDRIVE.
bool VOAUTOMA();
// Reads the keys typed meanwhile; Esc asks "Abandona a cópia?" and CAN_IMP keeps the
// answer. True when the user abandons.
bool PAREBAK();

// Menu codes 72 to 76: the drive letter asked for the runs of all folders, the taxpayer
// register closed meanwhile and opened again afterwards.
void compress_menu(int code, int sub1);

}  // namespace kv
