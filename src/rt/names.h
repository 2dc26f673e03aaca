// Names of the program-wide variables that several subsystems read or write: the folders
// and files of the installation, the terminal, the edition's years, the colour roles and
// colour sets, the screen origins and the open taxpayer. One constant per name, so a
// misspelt name fails to compile instead of reading as unset. The run-time itself never
// reads them; they sit in this layer because every subsystem can include it.
#pragma once

#include <string_view>

namespace kv::var {

// Folders and files (program notation, with a trailing backslash).
inline constexpr std::string_view ARQDEF = "ARQDEF";        // program folder
inline constexpr std::string_view DIRDEF = "DIRDEF";        // data folder named by the environment
inline constexpr std::string_view LOCARQ = "LOCARQ";        // current taxpayer folder
inline constexpr std::string_view LOCTRAB = "LOCTRAB";      // work folder of the terminal
inline constexpr std::string_view DIRTRAB = "DIRTRAB";      // work folder as the terminal stores it
inline constexpr std::string_view LOCIRPF = "LOCIRPF";      // the authority program's folder
inline constexpr std::string_view ROTA = "ROTA";            // LOCARQ without its backslash
inline constexpr std::string_view ROTADOANO = "ROTADOANO";  // the same, as the terminal stores it
inline constexpr std::string_view ROTAJAVA = "ROTAJAVA";
inline constexpr std::string_view NARQCORR = "NARQCORR";  // year tables upgraded in a run

// Terminal, edition and messages.
inline constexpr std::string_view NUSU = "NUSU";            // terminal number, two digits
inline constexpr std::string_view CANOATUAL = "CANOATUAL";  // this edition's year, "24"
inline constexpr std::string_view CANOANTER = "CANOANTER";  // the base year, "23"
inline constexpr std::string_view MOS_MENS = "MOS_MENS";    // table messages are shown
inline constexpr std::string_view TEMP_SAL = "TEMP_SAL";    // minutes between autosaves

// Colour roles (attributes) and colour strings.
inline constexpr std::string_view COR_TEL1 = "COR_TEL1";
inline constexpr std::string_view COR_TEL2 = "COR_TEL2";
inline constexpr std::string_view COR_TEL3 = "COR_TEL3";
inline constexpr std::string_view COR_ESCOL = "COR_ESCOL";
inline constexpr std::string_view COR_1_CLI = "COR_1_CLI";
inline constexpr std::string_view COR_2_CLI = "COR_2_CLI";
inline constexpr std::string_view COR_INI = "COR_INI";
inline constexpr std::string_view COR_CLI_HE = "COR_CLI_HE";
inline constexpr std::string_view COR_ENCH_C = "COR_ENCH_C";
inline constexpr std::string_view CORNORM = "CORNORM";
inline constexpr std::string_view CORATEN = "CORATEN";

// Screen origins of the main frames and their index.
inline constexpr std::string_view ALJ = "ALJ";
inline constexpr std::string_view ACJ = "ACJ";
inline constexpr std::string_view NT = "NT";

// The taxpayer in hand.
inline constexpr std::string_view CPF = "CPF";
inline constexpr std::string_view NOMECONTR = "NOMECONTR";

}  // namespace kv::var
