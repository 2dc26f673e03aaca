// Structures of every table as data: the year tables, the created program-folder tables
// and the shipped code tables, one field list each in file order, plus the seed rows and
// the default rows of a new terminal. The figures (field count, record length) are those
// that existing files of other installations have, so files stay interchangeable.
#include "storage/structures.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "storage/tables.h"
#include "toolkit/colourroles.h"

namespace kv {
namespace {

using dbf::FieldDef;

// Compares table stems and field names without regard to case, so "LisErro" in the catalogue is
// found by a caller that asks for "LISERRO". The whole name has to match: nothing is trimmed, so a
// name padded with blanks to the width of a file header is unequal to the bare name. Each lookup
// by name in this unit goes through here, so a change of the rule changes all of them together.
bool same_name(std::string_view a, std::string_view b) {
  // Both views know their size, so names of different lengths are unequal before a character is
  // compared. "TABMUNI" and "TAB_MUNI" therefore stay two distinct tables, and two empty names
  // count as equal.
  return std::ranges::equal(a, b, [](char x, char y) {
    // std::toupper is defined for values of unsigned char and EOF alone, and plain char may be
    // signed. Without the casts an accented byte in a name read from a file could reach it as a
    // negative number, which is undefined behaviour.
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

// ---- Year tables (file IMPnn + two-digit year, in every taxpayer folder) -----------------

// IMP01: declaration totals and estate data, one row per CPF.
constexpr FieldDef kImp01[] = {
    {"CPF", 'C', 11, 0},        {"I3_01", 'N', 15, 2},      {"I4_01", 'N', 15, 2},
    {"I3_02", 'N', 15, 2},      {"I4_02", 'N', 15, 2},      {"I3_03", 'N', 15, 2},
    {"I4_03", 'N', 15, 2},      {"I3_04", 'N', 15, 2},      {"I4_04", 'N', 15, 2},
    {"I3_05", 'N', 15, 2},      {"I4_05", 'N', 15, 2},      {"I3_06", 'N', 15, 2},
    {"I4_06", 'N', 15, 2},      {"I3_07", 'N', 15, 2},      {"I4_07", 'N', 15, 2},
    {"I3_08", 'N', 15, 2},      {"I4_08", 'N', 15, 2},      {"I3_09", 'N', 15, 2},
    {"I4_09", 'N', 15, 2},      {"I3_10", 'N', 15, 2},      {"I4_10", 'N', 15, 2},
    {"I3_11", 'N', 15, 2},      {"I4_11", 'N', 15, 2},      {"I3_12", 'N', 15, 2},
    {"I4_12", 'N', 15, 2},      {"I3_13", 'N', 15, 2},      {"I3_14", 'N', 15, 2},
    {"I3_15", 'N', 15, 2},      {"I3_16", 'N', 15, 2},      {"I3_17", 'N', 15, 2},
    {"I3_18", 'N', 15, 2},      {"I3_19", 'N', 15, 2},      {"I3_20", 'N', 15, 2},
    {"I3_21", 'N', 15, 2},      {"I3_22", 'N', 15, 2},      {"I3_23", 'N', 15, 2},
    {"I3_24", 'N', 15, 2},      {"I3_25", 'N', 15, 2},      {"I3_26", 'N', 15, 2},
    {"I3_04GCPV", 'N', 15, 2},  {"I3_04UNIC", 'N', 15, 2},  {"I3_04REDU", 'N', 15, 2},
    {"I3_04EXTR", 'N', 15, 2},  {"I3_04GCPVC", 'N', 15, 2}, {"I3_04UNICC", 'N', 15, 2},
    {"I3_04REDUC", 'N', 15, 2}, {"I3_04EXTRC", 'N', 15, 2}, {"DESPINST", 'C', 1, 0},
    {"DESPALIM", 'N', 1, 0},    {"RELDEPEN", 'C', 20, 0},   {"INDSOBRE", 'C', 1, 0},
    {"INDPES", 'C', 1, 0},      {"INDSFIM", 'C', 1, 0},     {"CPFINVENT", 'C', 11, 0},
    {"NOMINVENT", 'C', 40, 0},  {"ENDINVENT", 'C', 70, 0},  {"DATAPARTI", 'D', 8, 0},
    {"DATADECIS", 'D', 8, 0},   {"NROPROCES", 'C', 25, 0},  {"VARACIVIL", 'C', 4, 0},
    {"COMARCA", 'C', 25, 0},    {"UFPROCES", 'C', 2, 0},    {"CPFINVENT2", 'C', 11, 0},
    {"NOMINVENT2", 'C', 40, 0}, {"ENDINVENT2", 'C', 70, 0}, {"DATAPARTI2", 'D', 8, 0},
    {"DATADECIS2", 'D', 8, 0},  {"NROPROCES2", 'C', 25, 0}, {"VARACIVIL2", 'C', 4, 0},
    {"COMARCA2", 'C', 25, 0},   {"UFPROCES2", 'C', 2, 0},   {"ANOOBITO", 'N', 4, 0},
    {"DECFINAL", 'C', 1, 0},    {"DECSAIDA", 'C', 1, 0},    {"DATASAIDA", 'D', 8, 0},
    {"DECJUDI", 'C', 1, 0},     {"DATALAVRA", 'D', 8, 0},   {"NOMECARTO", 'C', 80, 0},
    {"CNPJCARTO", 'C', 14, 0},  {"MUNICARTO", 'C', 30, 0},  {"LIVRCARTO", 'N', 7, 0},
    {"FOLHCARTO", 'N', 7, 0},   {"DECJUDI2", 'C', 1, 0},    {"DATALAVRA2", 'D', 8, 0},
    {"NOMECARTO2", 'C', 80, 0}, {"CNPJCARTO2", 'C', 14, 0}, {"MUNICARTO2", 'C', 30, 0},
    {"LIVRCARTO2", 'N', 7, 0},  {"FOLHCARTO2", 'N', 7, 0},  {"MORTE2", 'C', 1, 0},
    {"INVCONJ", 'C', 1, 0},     {"MEEIRO", 'C', 1, 0},      {"I13_01", 'N', 15, 2},
    {"I13_02", 'N', 15, 2},     {"I13_03", 'N', 15, 2},     {"I13_04", 'N', 15, 2},
    {"I13_05", 'N', 15, 2},     {"I13_06", 'N', 15, 2},     {"I13_07", 'N', 15, 2},
    {"I13_08", 'N', 15, 2},     {"I13_09", 'N', 15, 2},     {"I13_10", 'N', 15, 2},
    {"I13_11", 'N', 15, 2},     {"I13_12", 'N', 15, 2},     {"I13_13", 'N', 15, 2},
    {"I13_14", 'N', 15, 2},     {"I13_15", 'N', 15, 2},     {"I13_16", 'N', 15, 2},
    {"I13_17", 'N', 15, 2},     {"I13_18", 'N', 15, 2},     {"I13_19", 'N', 15, 2},
    {"I13_20", 'N', 15, 2},     {"I13_21", 'N', 15, 2},     {"I13_22", 'N', 15, 2},
    {"I13_23", 'N', 15, 2},     {"I13_24", 'N', 15, 2},     {"I13_25", 'N', 15, 2},
    {"I13_26", 'N', 15, 2},     {"I13_27", 'N', 15, 2},     {"I13_28", 'N', 15, 2},
    {"I13_29", 'N', 15, 2},     {"I13_30", 'N', 15, 2},     {"I13_31", 'N', 15, 2},
    {"I13_32", 'N', 15, 2},     {"I13_33", 'N', 15, 2},     {"I13_34", 'N', 15, 2},
    {"I13_35", 'N', 15, 2},     {"I13_36", 'N', 15, 2},     {"I13_37", 'N', 15, 2},
    {"I13_38", 'N', 15, 2},     {"I13_39", 'N', 15, 2},     {"I13_40", 'N', 15, 2},
    {"I13_41", 'N', 15, 2},     {"I13_42", 'N', 15, 2},     {"I13_43", 'N', 15, 2},
    {"I13_44", 'N', 15, 2},     {"I13_45", 'N', 15, 2},     {"I13_46", 'N', 15, 2},
    {"I13_47", 'N', 15, 2},     {"I13_48", 'N', 15, 2},     {"I13_49", 'N', 15, 2},
    {"I13_50", 'N', 15, 2},     {"I13_51", 'N', 15, 2},     {"IR_EXTER", 'N', 15, 2},
    {"QTD_QUOTA", 'N', 1, 0},   {"CARNEINSS", 'N', 15, 2},  {"CARNEDEPEN", 'N', 15, 2},
    {"PREVIDENC", 'N', 15, 2},  {"TIPO_PF", 'C', 1, 0},     {"TOTTRABT", 'N', 15, 2},
    {"TOTALUGT", 'N', 15, 2},   {"TOTOUTRT", 'N', 15, 2},   {"TOTTRABD", 'N', 15, 2},
    {"TOTALUGD", 'N', 15, 2},   {"TOTOUTRD", 'N', 15, 2},   {"EMPRUR", 'N', 15, 2},
    {"AMORUR", 'N', 15, 2},     {"OUTREC", 'N', 15, 2},     {"VALFUTUR", 'N', 15, 2},
    {"OUTRDES", 'N', 15, 2},    {"PREJVEN", 'N', 15, 2},    {"PREJVEN1", 'N', 15, 2},
    {"PREJRUR", 'N', 15, 2},    {"PREJRVA", 'N', 15, 2},    {"LUCRRVA", 'N', 15, 2},
    {"DESPNAO", 'N', 15, 2},    {"EMPREST", 'N', 15, 2},    {"DESPDECLA", 'N', 15, 2},
    {"DESPADRAO", 'N', 15, 2},  {"INDALERTA", 'N', 2, 0},   {"IMPOANTER", 'N', 15, 2},
    {"CUSTOANT", 'N', 15, 2},   {"CUSTOANO", 'N', 15, 2},   {"ENTRADGP", 'N', 15, 2},
    {"ISENTNAO", 'N', 15, 2},   {"CAL_AUTO", 'N', 1, 0},    {"SO_REC", 'L', 1, 0},
    {"NOVREG", 'L', 1, 0},
};

// IMP02: income and cash-book rows.
constexpr FieldDef kImp02[] = {
    {"CPF", 'C', 11, 0},    {"I1_1", 'C', 1, 0},    {"I1_2", 'C', 60, 0},   {"I1_3", 'C', 18, 0},
    {"I1_4", 'N', 15, 2},   {"I1_5", 'N', 15, 2},   {"I1_6", 'N', 15, 2},   {"I1_7", 'N', 15, 2},
    {"I1_8", 'C', 11, 0},   {"TIPOCR", 'C', 1, 0},  {"DT_LC", 'D', 8, 0},   {"I1_9", 'N', 15, 2},
    {"I1_10", 'N', 15, 2},  {"I1_11", 'C', 1, 0},   {"I1_12", 'N', 15, 2},  {"I1_13", 'N', 15, 2},
    {"I1_14", 'N', 15, 2},  {"I1_15", 'N', 15, 2},  {"I1_16", 'N', 15, 2},  {"I1_17", 'N', 15, 2},
    {"I1_18", 'N', 15, 2},  {"I1_19", 'N', 15, 2},  {"I1_20", 'N', 15, 2},  {"I1_21", 'N', 5, 1},
    {"I1_22", 'C', 11, 0},  {"I1_23", 'N', 15, 2},  {"I1_24", 'N', 15, 2},  {"I1_25", 'N', 15, 2},
    {"I1_26", 'N', 15, 2},  {"I1_27", 'N', 15, 2},  {"I1_28", 'N', 15, 2},  {"I1_29", 'N', 15, 2},
    {"I1_30", 'N', 15, 2},  {"I1_31", 'N', 15, 2},  {"I1_32", 'N', 15, 2},  {"I1_33", 'N', 15, 2},
    {"I1_34", 'N', 15, 2},  {"I1_35", 'C', 50, 0},  {"I1_36", 'C', 2, 0},   {"I1_37", 'N', 15, 2},
    {"I1_38", 'N', 15, 2},  {"I1_39", 'N', 15, 2},  {"I1_40", 'C', 11, 0},  {"I1_41", 'C', 1, 0},
    {"I1_42", 'N', 15, 2},  {"I1_43", 'N', 15, 2},  {"I1_44", 'N', 15, 2},  {"NEW1", 'L', 1, 0},
    {"REFBEM", 'N', 4, 0},  {"I1_401", 'N', 15, 2}, {"I1_501", 'N', 15, 2}, {"I1_601", 'N', 15, 2},
    {"I1_402", 'N', 15, 2}, {"I1_502", 'N', 15, 2}, {"I1_602", 'N', 15, 2}, {"I1_403", 'N', 15, 2},
    {"I1_503", 'N', 15, 2}, {"I1_603", 'N', 15, 2}, {"I1_404", 'N', 15, 2}, {"I1_504", 'N', 15, 2},
    {"I1_604", 'N', 15, 2}, {"I1_405", 'N', 15, 2}, {"I1_505", 'N', 15, 2}, {"I1_605", 'N', 15, 2},
    {"I1_406", 'N', 15, 2}, {"I1_506", 'N', 15, 2}, {"I1_606", 'N', 15, 2}, {"I1_407", 'N', 15, 2},
    {"I1_507", 'N', 15, 2}, {"I1_607", 'N', 15, 2}, {"I1_408", 'N', 15, 2}, {"I1_508", 'N', 15, 2},
    {"I1_608", 'N', 15, 2}, {"I1_409", 'N', 15, 2}, {"I1_509", 'N', 15, 2}, {"I1_609", 'N', 15, 2},
    {"I1_410", 'N', 15, 2}, {"I1_510", 'N', 15, 2}, {"I1_610", 'N', 15, 2}, {"I1_411", 'N', 15, 2},
    {"I1_511", 'N', 15, 2}, {"I1_611", 'N', 15, 2}, {"I1_412", 'N', 15, 2}, {"I1_512", 'N', 15, 2},
    {"I1_612", 'N', 15, 2},
};

// IMP03: dependants, alimony beneficiaries and heirs.
constexpr FieldDef kImp03[] = {
    {"CPF", 'C', 11, 0},       {"NOMEDEPEN", 'C', 41, 0},  {"CODIDEPEN", 'N', 3, 0},
    {"DATADEPEN", 'D', 8, 0},  {"CPFDEPEN", 'C', 11, 0},   {"NRODEPEN", 'N', 2, 0},
    {"CPFHERDE", 'C', 18, 0},  {"NITDEPEN", 'C', 11, 0},   {"SAIUJUNT", 'C', 1, 0},
    {"PERCENT", 'N', 6, 2},    {"MORAJUNT", 'C', 1, 0},    {"TIT_DEPE", 'C', 1, 0},
    {"TEL_DEPEN", 'C', 11, 0}, {"EMAIL_DEPE", 'C', 40, 0}, {"CPFRESPON", 'C', 11, 0},
    {"NROBEND", 'C', 11, 0},   {"SENGOVD", 'C', 40, 0},    {"ESCRPAL", 'C', 1, 0},
    {"DTLAVAL", 'D', 8, 0},    {"FOLHAAL", 'C', 7, 0},     {"LIVROAL", 'C', 6, 0},
    {"CODMUAL", 'C', 4, 0},    {"MUNICAL", 'C', 30, 0},    {"UFCARAL", 'C', 2, 0},
    {"CARTOAL", 'C', 50, 0},   {"CARCNPJ", 'C', 14, 0},    {"DEJUDAL", 'C', 1, 0},
    {"DTDJUAL", 'D', 8, 0},    {"NROPRAL", 'C', 25, 0},    {"NROVAAL", 'C', 4, 0},
    {"UFJUDAL", 'C', 2, 0},    {"COMARAL", 'C', 30, 0},    {"NEW", 'L', 1, 0},
};

// IMP04: assets and rights.
constexpr FieldDef kImp04[] = {
    {"CPF", 'C', 11, 0},      {"I7_0", 'N', 4, 0},      {"I7_1", 'N', 3, 0},
    {"I7_2", 'C', 512, 0},    {"I7_3", 'N', 15, 2},     {"I7_4", 'N', 15, 2},
    {"I7_5", 'N', 3, 0},      {"I7_6", 'N', 4, 0},      {"I7_7", 'C', 1, 0},
    {"I7_8", 'C', 3, 0},      {"I7_9", 'N', 15, 2},     {"I7_10", 'C', 1, 0},
    {"ENDEIMO", 'C', 30, 0},  {"NUMIMO", 'C', 6, 0},    {"COMPIMO", 'C', 30, 0},
    {"BAIRIMO", 'C', 30, 0},  {"CEPIMO", 'C', 8, 0},    {"MUNICIMO", 'C', 30, 0},
    {"UFIMO", 'C', 2, 0},     {"CODMIMO", 'C', 4, 0},   {"MATRICU", 'C', 40, 0},
    {"LIVRORG", 'C', 40, 0},  {"CARTORIO", 'C', 40, 0}, {"AREAIMO", 'N', 9, 1},
    {"UNIDADE", 'C', 1, 0},   {"REGISTRO", 'C', 1, 0},  {"CPF_CNPJ", 'C', 18, 0},
    {"DATA_IMO", 'D', 8, 0},  {"RENAVAM", 'C', 11, 0},  {"REG_NIRF", 'C', 8, 0},
    {"REG_IPTU", 'C', 20, 0}, {"REG_AVI", 'C', 30, 0},  {"REG_BAR", 'C', 30, 0},
    {"AGENCBAN", 'C', 4, 0},  {"CONTABAN", 'C', 13, 0}, {"DVBAN", 'C', 2, 0},
    {"JA_FEZ", 'C', 1, 0},    {"CPFDEP", 'C', 11, 0},   {"NROBANCO", 'C', 3, 0},
    {"PERCENT", 'N', 6, 2},   {"GRPO", 'C', 2, 0},      {"CODB", 'C', 2, 0},
    {"FLAG2", 'L', 1, 0},     {"BOLSA", 'C', 1, 0},     {"CODNEGO", 'C', 13, 0},
    {"CODALTC", 'C', 25, 0},  {"CODSTAB", 'C', 25, 0},  {"ART_14", 'C', 1, 0},
    {"ART_11", 'C', 1, 0},    {"AUTOCUSTO", 'C', 1, 0},
};

// IMP05: debts.
constexpr FieldDef kImp05[] = {
    {"CPF", 'C', 11, 0},   {"I8_0", 'N', 4, 0},  {"I8_1", 'N', 3, 0},
    {"I8_2", 'C', 512, 0}, {"I8_3", 'N', 15, 2}, {"I8_4", 'N', 15, 2},
    {"I8_5", 'N', 3, 0},   {"I8_6", 'N', 15, 2}, {"I8_7", 'N', 15, 2},
};

// IMP06: payments and donations.
constexpr FieldDef kImp06[] = {
    {"CPF", 'C', 11, 0},    {"I6_1", 'C', 50, 0},   {"I6_2", 'C', 18, 0},   {"I6_3", 'N', 2, 0},
    {"I6_4", 'N', 15, 2},   {"I6_5", 'N', 15, 2},   {"I6_6", 'N', 2, 0},    {"I6_8", 'N', 15, 2},
    {"I6_9", 'C', 250, 0},  {"I6_401", 'N', 14, 2}, {"I6_402", 'N', 14, 2}, {"I6_403", 'N', 14, 2},
    {"I6_404", 'N', 14, 2}, {"I6_405", 'N', 14, 2}, {"I6_406", 'N', 14, 2}, {"I6_407", 'N', 14, 2},
    {"I6_408", 'N', 14, 2}, {"I6_409", 'N', 14, 2}, {"I6_410", 'N', 14, 2}, {"I6_411", 'N', 14, 2},
    {"I6_412", 'N', 14, 2},
};

// IMP07: capital gains and variable-income lines.
constexpr FieldDef kImp07[] = {
    {"CPF", 'C', 11, 0},        {"CPFALIEN", 'C', 11, 0},   {"BEM_NRO", 'N', 2, 0},
    {"RVAR_NRO", 'N', 2, 0},    {"DAY_TRADE", 'C', 1, 0},   {"TIPO_BEM", 'N', 1, 0},
    {"NRO_ITEM", 'N', 3, 0},    {"CPF_DEPE", 'C', 11, 0},   {"CPFADQ", 'C', 18, 0},
    {"MAISDE1", 'C', 1, 0},     {"CPFNOME", 'C', 250, 0},   {"PER_TRI", 'N', 10, 6},
    {"NOME_ADQ", 'C', 53, 0},   {"ESPC_BEM", 'C', 100, 0},  {"RUAIMO", 'C', 11, 0},
    {"ENDEIMO", 'C', 30, 0},    {"NUMIMO", 'C', 6, 0},      {"COMPIMO", 'C', 21, 0},
    {"BAIRIMO", 'C', 20, 0},    {"CEPIMO", 'C', 8, 0},      {"MUNICIMO", 'C', 30, 0},
    {"UFIMO", 'C', 2, 0},       {"CODIMO", 'C', 4, 0},      {"DATA_ALI", 'D', 8, 0},
    {"DATA_ADQ", 'D', 8, 0},    {"NOME_SOCIE", 'C', 32, 0}, {"CGC_SOCIE", 'C', 14, 0},
    {"CID_SOCIE", 'C', 30, 0},  {"EST_SOCIE", 'C', 2, 0},   {"IND_ALI", 'N', 11, 4},
    {"VAL_ALI", 'N', 15, 2},    {"CUS_ATUAL", 'N', 15, 2},  {"VAL_CORR", 'N', 15, 2},
    {"VAL_RECOL", 'N', 15, 2},  {"VAL_RECUS", 'N', 15, 2},  {"VAL_TRIBU", 'N', 15, 2},
    {"VAL_NAOTRI", 'N', 15, 2}, {"VAL_IMPOSV", 'N', 15, 2}, {"VAL_IMPOSP", 'N', 15, 2},
    {"IMPPAGO", 'N', 15, 2},    {"VEN_PRAZO", 'C', 1, 0},   {"PEQ_VALOR", 'C', 1, 0},
    {"UNIC_IMOV", 'C', 1, 0},   {"USU_440", 'C', 1, 0},     {"CODNATUR", 'N', 2, 0},
    {"NATUOPER", 'C', 30, 0},   {"COD_OPER", 'N', 1, 0},    {"PARCOMPRA", 'C', 1, 0},
    {"VENDAANT", 'C', 1, 0},    {"USA_ART31", 'C', 1, 0},   {"VAL_PARTE", 'N', 15, 2},
    {"LEI_11083", 'N', 15, 2},  {"IMP_PAGEX", 'N', 15, 2},  {"PERART31", 'N', 10, 6},
    {"TIPOPART", 'N', 1, 0},    {"FR1", 'N', 18, 8},        {"FR2", 'N', 18, 8},
    {"REDUCAO", 'N', 15, 2},    {"FATOR1", 'N', 15, 2},     {"FATOR2", 'N', 15, 2},
    {"GAN_TRIV", 'N', 15, 2},   {"GAN_TRIP", 'N', 15, 2},   {"VAL_ANTE", 'N', 15, 2},
    {"VAL_DIFE", 'N', 15, 2},   {"IMP_ANTE", 'N', 15, 2},   {"IMP_DIFE", 'N', 15, 2},
    {"FOIDIFE", 'C', 1, 0},     {"SUJREG", 'C', 1, 0},      {"NEW", 'L', 1, 0},
    {"REFIRPF", 'C', 3, 0},     {"DATA_PAR", 'D', 8, 0},    {"PERIMP", 'N', 10, 6},
    {"CAUSA", 'C', 1, 0},       {"GANHOAN", 'N', 15, 2},    {"OUTRAVEN", 'C', 1, 0},
    {"VALALIUS", 'N', 15, 2},   {"DOLARAQU", 'N', 10, 4},   {"DOLARVEN", 'N', 10, 4},
    {"AQUI_US", 'N', 15, 2},    {"AQUI_BR", 'N', 15, 2},    {"ALIE_US", 'N', 15, 2},
    {"ALIE_BR", 'N', 15, 2},    {"GCAP_US", 'N', 15, 2},    {"GCAP_BR", 'N', 15, 2},
    {"CODEXTE", 'C', 3, 0},     {"BEMBRASIL", 'C', 1, 0},   {"CORR_ANTE", 'N', 15, 2},
    {"APLI_ANTE", 'N', 15, 2},  {"CM_PONDER", 'N', 15, 6},  {"MOV_ACAO", 'N', 9, 0},
    {"MAISUM", 'C', 1, 0},      {"REC_MES01", 'N', 15, 2},  {"VAL_TRI01", 'N', 15, 2},
    {"DIA_REC01", 'N', 2, 0},   {"IMP_DEV01", 'N', 15, 2},  {"IMP_PAG01", 'N', 15, 2},
    {"IMP_LEI01", 'N', 15, 2},  {"REC_USA01", 'N', 15, 2},  {"VAL_USA01", 'N', 10, 4},
    {"VAL_COR01", 'N', 15, 2},  {"VAL_A3101", 'N', 15, 2},  {"REC_MES02", 'N', 15, 2},
    {"VAL_TRI02", 'N', 15, 2},  {"DIA_REC02", 'N', 2, 0},   {"IMP_DEV02", 'N', 15, 2},
    {"IMP_PAG02", 'N', 15, 2},  {"IMP_LEI02", 'N', 15, 2},  {"REC_USA02", 'N', 15, 2},
    {"VAL_USA02", 'N', 10, 4},  {"VAL_COR02", 'N', 15, 2},  {"VAL_A3102", 'N', 15, 2},
    {"REC_MES03", 'N', 15, 2},  {"VAL_TRI03", 'N', 15, 2},  {"DIA_REC03", 'N', 2, 0},
    {"IMP_DEV03", 'N', 15, 2},  {"IMP_PAG03", 'N', 15, 2},  {"IMP_LEI03", 'N', 15, 2},
    {"REC_USA03", 'N', 15, 2},  {"VAL_USA03", 'N', 10, 4},  {"VAL_COR03", 'N', 15, 2},
    {"VAL_A3103", 'N', 15, 2},  {"REC_MES04", 'N', 15, 2},  {"VAL_TRI04", 'N', 15, 2},
    {"DIA_REC04", 'N', 2, 0},   {"IMP_DEV04", 'N', 15, 2},  {"IMP_PAG04", 'N', 15, 2},
    {"IMP_LEI04", 'N', 15, 2},  {"REC_USA04", 'N', 15, 2},  {"VAL_USA04", 'N', 10, 4},
    {"VAL_COR04", 'N', 15, 2},  {"VAL_A3104", 'N', 15, 2},  {"REC_MES05", 'N', 15, 2},
    {"VAL_TRI05", 'N', 15, 2},  {"DIA_REC05", 'N', 2, 0},   {"IMP_DEV05", 'N', 15, 2},
    {"IMP_PAG05", 'N', 15, 2},  {"IMP_LEI05", 'N', 15, 2},  {"REC_USA05", 'N', 15, 2},
    {"VAL_USA05", 'N', 10, 4},  {"VAL_COR05", 'N', 15, 2},  {"VAL_A3105", 'N', 15, 2},
    {"REC_MES06", 'N', 15, 2},  {"VAL_TRI06", 'N', 15, 2},  {"DIA_REC06", 'N', 2, 0},
    {"IMP_DEV06", 'N', 15, 2},  {"IMP_PAG06", 'N', 15, 2},  {"IMP_LEI06", 'N', 15, 2},
    {"REC_USA06", 'N', 15, 2},  {"VAL_USA06", 'N', 10, 4},  {"VAL_COR06", 'N', 15, 2},
    {"VAL_A3106", 'N', 15, 2},  {"REC_MES07", 'N', 15, 2},  {"VAL_TRI07", 'N', 15, 2},
    {"DIA_REC07", 'N', 2, 0},   {"IMP_DEV07", 'N', 15, 2},  {"IMP_PAG07", 'N', 15, 2},
    {"IMP_LEI07", 'N', 15, 2},  {"REC_USA07", 'N', 15, 2},  {"VAL_USA07", 'N', 10, 4},
    {"VAL_COR07", 'N', 15, 2},  {"VAL_A3107", 'N', 15, 2},  {"REC_MES08", 'N', 15, 2},
    {"VAL_TRI08", 'N', 15, 2},  {"DIA_REC08", 'N', 2, 0},   {"IMP_DEV08", 'N', 15, 2},
    {"IMP_PAG08", 'N', 15, 2},  {"IMP_LEI08", 'N', 15, 2},  {"REC_USA08", 'N', 15, 2},
    {"VAL_USA08", 'N', 10, 4},  {"VAL_COR08", 'N', 15, 2},  {"VAL_A3108", 'N', 15, 2},
    {"REC_MES09", 'N', 15, 2},  {"VAL_TRI09", 'N', 15, 2},  {"DIA_REC09", 'N', 2, 0},
    {"IMP_DEV09", 'N', 15, 2},  {"IMP_PAG09", 'N', 15, 2},  {"IMP_LEI09", 'N', 15, 2},
    {"REC_USA09", 'N', 15, 2},  {"VAL_USA09", 'N', 10, 4},  {"VAL_COR09", 'N', 15, 2},
    {"VAL_A3109", 'N', 15, 2},  {"REC_MES10", 'N', 15, 2},  {"VAL_TRI10", 'N', 15, 2},
    {"DIA_REC10", 'N', 2, 0},   {"IMP_DEV10", 'N', 15, 2},  {"IMP_PAG10", 'N', 15, 2},
    {"IMP_LEI10", 'N', 15, 2},  {"REC_USA10", 'N', 15, 2},  {"VAL_USA10", 'N', 10, 4},
    {"VAL_COR10", 'N', 15, 2},  {"VAL_A3110", 'N', 15, 2},  {"REC_MES11", 'N', 15, 2},
    {"VAL_TRI11", 'N', 15, 2},  {"DIA_REC11", 'N', 2, 0},   {"IMP_DEV11", 'N', 15, 2},
    {"IMP_PAG11", 'N', 15, 2},  {"IMP_LEI11", 'N', 15, 2},  {"REC_USA11", 'N', 15, 2},
    {"VAL_USA11", 'N', 10, 4},  {"VAL_COR11", 'N', 15, 2},  {"VAL_A3111", 'N', 15, 2},
    {"REC_MES12", 'N', 15, 2},  {"VAL_TRI12", 'N', 15, 2},  {"DIA_REC12", 'N', 2, 0},
    {"IMP_DEV12", 'N', 15, 2},  {"IMP_PAG12", 'N', 15, 2},  {"IMP_LEI12", 'N', 15, 2},
    {"REC_USA12", 'N', 15, 2},  {"VAL_USA12", 'N', 10, 4},  {"VAL_COR12", 'N', 15, 2},
    {"VAL_A3112", 'N', 15, 2},
};

// IMP08: cost, instalment and lot rows of gains.
constexpr FieldDef kImp08[] = {
    {"CPF", 'C', 11, 0},       {"BEM_NRO", 'N', 2, 0},     {"RVAR_NRO", 'N', 2, 0},
    {"DAY_TRADE", 'C', 1, 0},  {"VALOR_REDU", 'N', 15, 2}, {"VALOR_CUST", 'N', 15, 2},
    {"DATA_CUST", 'D', 8, 0},  {"IND_CUST", 'N', 10, 4},   {"PER_RED", 'N', 3, 0},
    {"PER_RED1", 'N', 11, 8},  {"PER_RED2", 'N', 11, 8},   {"PER_CUST", 'N', 12, 6},
    {"RESUL_2", 'N', 15, 2},   {"RESUL_3", 'N', 15, 2},    {"SALDO_COEF", 'N', 14, 4},
    {"CM_PONDER", 'N', 15, 6}, {"SALDO_ACAO", 'N', 9, 0},  {"MOV_ACAO", 'N', 9, 0},
    {"CUST_UNI", 'N', 15, 2},  {"CMED_COEF", 'N', 18, 4},  {"TIPO_OPER", 'N', 1, 0},
    {"TIPO_ACAO", 'N', 1, 0},  {"LOTE", 'C', 17, 0},
};

// IMP09: taxpayer register, one row per CPF.
constexpr FieldDef kImp09[] = {
    {"CPF", 'C', 11, 0},
    {"RETIFICA", 'C', 1, 0},
    {"NOMECONTR", 'C', 53, 0},
    {"TIPOEND", 'C', 11, 0},
    {"ENDERECO", 'C', 37, 0},
    {"NUMERO", 'C', 6, 0},
    {"COMPLEM", 'C', 21, 0},
    {"BAIRRO", 'C', 20, 0},
    {"CEP", 'C', 9, 0},
    {"CODMUNI", 'C', 4, 0},
    {"MUNICIPIO", 'C', 30, 0},
    {"UF", 'C', 2, 0},
    {"CODPAIS", 'C', 3, 0},
    {"CODEMB", 'C', 3, 0},
    {"DDDTEL", 'C', 2, 0},
    {"TELEFO", 'C', 9, 0},
    {"DDDFAX", 'C', 2, 0},
    {"NROFAX", 'C', 9, 0},
    {"EMAIL", 'C', 90, 0},
    {"NASCIMENTO", 'D', 8, 0},
    {"TITULO", 'C', 13, 0},
    {"CGCPAGADOR", 'C', 18, 0},
    {"OCUPACAO", 'C', 69, 0},
    {"CDPRO", 'C', 3, 0},
    {"CODAT", 'C', 2, 0},
    {"DESCRAT", 'C', 58, 0},
    {"NRORECIBO", 'C', 12, 0},
    {"RECIBOATU", 'C', 12, 0},
    {"RECIBOANT", 'C', 12, 0},
    {"CODACESSO", 'C', 12, 0},
    {"SENACESSO", 'C', 15, 0},
    {"VALIDSENA", 'D', 8, 0},
    {"DENTREGA", 'D', 8, 0},
    {"EMPRESA", 'C', 40, 0},
    {"NRETIF", 'N', 3, 0},
    {"TEMRURAL", 'C', 1, 0},
    {"ATV_BRASIL", 'C', 1, 0},
    {"ZUT_EXTER", 'C', 1, 0},
    {"E_INVALIDO", 'C', 1, 0},
    {"VOLTA_RES", 'C', 1, 0},
    {"DATARETOR", 'D', 8, 0},
    {"REGPROF", 'C', 17, 0},
    {"NIT_TIT", 'C', 11, 0},
    {"PROCBRASIL", 'C', 11, 0},
    {"EBRASIL", 'C', 1, 0},
    {"EXTERIOR", 'C', 1, 0},
    {"TEMCONJU", 'C', 1, 0},
    {"CPFCONJU", 'C', 11, 0},
    {"TIPOREL", 'N', 1, 0},
    {"NOVOEND", 'C', 1, 0},
    {"TEM_USO", 'N', 6, 0},
    {"TAM_USO", 'N', 6, 0},
    {"IMPRE", 'C', 1, 0},
    {"ESTATUS", 'N', 2, 0},
    {"ORDEM", 'N', 2, 0},
    {"SOMAG", 'C', 1, 0},
    {"I9_2", 'N', 15, 2},
    {"I9_3", 'N', 15, 2},
    {"I9_4", 'C', 1, 0},
    {"I9_5", 'C', 1, 0},
    {"I9_6", 'C', 1, 0},
    {"DIRCONJU", 'C', 80, 0},
    {"VALOREC", 'N', 15, 2},
    {"BANCO", 'C', 3, 0},
    {"AGENCIA", 'C', 4, 0},
    {"CONTACO", 'C', 15, 0},
    {"DEBITAUT", 'C', 1, 0},
    {"TIPOCONTA", 'N', 1, 0},
    {"SALDO", 'N', 15, 2},
    {"INDGAS", 'N', 6, 2},
    {"USAPADRAO", 'C', 1, 0},
    {"CONJPAD", 'C', 1, 0},
    {"IMPPGRE", 'N', 15, 2},
    {"I13_20", 'N', 15, 2},
    {"I13_24", 'N', 15, 2},
    {"I13_27", 'N', 15, 2},
    {"I13_28", 'N', 15, 2},
    {"I13_35", 'N', 15, 2},
    {"I13_44", 'N', 15, 2},
    {"I13_45", 'N', 15, 2},
    {"EXGSUSP", 'N', 15, 2},
    {"QTD_QUOTA", 'N', 1, 0},
    {"I13_1C", 'N', 15, 2},
    {"I13_2C", 'N', 15, 2},
    {"I13_3C", 'N', 15, 2},
    {"I13_4C", 'N', 15, 2},
    {"I13_5C", 'N', 15, 2},
    {"NUSUAT", 'C', 2, 0},
    {"SO_SIMPLES", 'C', 1, 0},
    {"NOVO", 'C', 1, 0},
    {"TELCELU", 'C', 9, 0},
    {"TELESCR", 'C', 9, 0},
    {"TELSECR", 'C', 9, 0},
    {"ULTRESI", 'D', 8, 0},
    {"ULTIMOV", 'D', 8, 0},
    {"NROBEN1", 'C', 11, 0},
    {"NROBEN2", 'C', 11, 0},
    {"SENGOV", 'C', 40, 0},
    {"PROCOK", 'C', 1, 0},
    {"NRQUOTA", 'N', 1, 0},
    {"DFQUOTA", 'N', 15, 2},
    {"NRCLEAO", 'N', 2, 0},
    {"DFCLEAO", 'N', 15, 2},
    {"NRGCAPIT", 'N', 2, 0},
    {"DFGCAPIT", 'N', 15, 2},
    {"NRRVARIV", 'N', 2, 0},
    {"DFRVARIV", 'N', 15, 2},
    {"TRIB_EX", 'N', 15, 2},
    {"NTRIB_EX", 'N', 15, 2},
    {"PREJU_EX", 'N', 15, 2},
    {"DIVAD_EX", 'N', 15, 2},
    {"DIVPG_EX", 'N', 15, 2},
    {"TRIB_BR", 'N', 15, 2},
    {"NTRIB_BR", 'N', 15, 2},
    {"PREJU_BR", 'N', 15, 2},
    {"DIVAD_BR", 'N', 15, 2},
    {"DIVPG_BR", 'N', 15, 2},
    {"NOMEAG", 'C', 22, 0},
    {"DATAFIM", 'D', 8, 0},
    {"HORAFIM", 'C', 8, 0},
    // The client's first password on the cloud service, kept protected.
    {"SENNUV", 'C', 40, 0},
};

// IMP10: monthly living expenses.
constexpr FieldDef kImp10[] = {
    {"CPF", 'C', 11, 0},      {"CODDESP", 'N', 3, 0},    {"DESCDESP", 'C', 25, 0},
    {"VALODESP", 'N', 15, 2}, {"DESCRITEM", 'C', 25, 0},
};

// IMP11: pending findings and personal notes.
constexpr FieldDef kImp11[] = {
    {"CPF", 'C', 11, 0},   {"OBSERV", 'C', 75, 0}, {"CODERR", 'N', 2, 0},
    {"PAGINA", 'N', 2, 0}, {"NOTAS", 'C', 75, 0},  {"IMPRE", 'C', 1, 0},
    {"REGIS", 'N', 3, 0},  {"OPCIR", 'N', 3, 0},   {"COLUN", 'N', 2, 0},
};

// IMP12: carnê-leão months of the holder or of one dependant.
constexpr FieldDef kImp12[] = {
    {"CPF", 'C', 11, 0},    {"CPFDEPEN", 'C', 11, 0}, {"I2_101", 'N', 15, 2},
    {"I2_201", 'N', 15, 2}, {"I2_301", 'N', 15, 2},   {"I2_401", 'N', 15, 2},
    {"I2_501", 'N', 15, 2}, {"I2_601", 'N', 15, 2},   {"I2_701", 'N', 15, 2},
    {"I2_102", 'N', 15, 2}, {"I2_202", 'N', 15, 2},   {"I2_302", 'N', 15, 2},
    {"I2_402", 'N', 15, 2}, {"I2_502", 'N', 15, 2},   {"I2_602", 'N', 15, 2},
    {"I2_702", 'N', 15, 2}, {"I2_103", 'N', 15, 2},   {"I2_203", 'N', 15, 2},
    {"I2_303", 'N', 15, 2}, {"I2_403", 'N', 15, 2},   {"I2_503", 'N', 15, 2},
    {"I2_603", 'N', 15, 2}, {"I2_703", 'N', 15, 2},   {"I2_104", 'N', 15, 2},
    {"I2_204", 'N', 15, 2}, {"I2_304", 'N', 15, 2},   {"I2_404", 'N', 15, 2},
    {"I2_504", 'N', 15, 2}, {"I2_604", 'N', 15, 2},   {"I2_704", 'N', 15, 2},
    {"I2_105", 'N', 15, 2}, {"I2_205", 'N', 15, 2},   {"I2_305", 'N', 15, 2},
    {"I2_405", 'N', 15, 2}, {"I2_505", 'N', 15, 2},   {"I2_605", 'N', 15, 2},
    {"I2_705", 'N', 15, 2}, {"I2_106", 'N', 15, 2},   {"I2_206", 'N', 15, 2},
    {"I2_306", 'N', 15, 2}, {"I2_406", 'N', 15, 2},   {"I2_506", 'N', 15, 2},
    {"I2_606", 'N', 15, 2}, {"I2_706", 'N', 15, 2},   {"I2_107", 'N', 15, 2},
    {"I2_207", 'N', 15, 2}, {"I2_307", 'N', 15, 2},   {"I2_407", 'N', 15, 2},
    {"I2_507", 'N', 15, 2}, {"I2_607", 'N', 15, 2},   {"I2_707", 'N', 15, 2},
    {"I2_108", 'N', 15, 2}, {"I2_208", 'N', 15, 2},   {"I2_308", 'N', 15, 2},
    {"I2_408", 'N', 15, 2}, {"I2_508", 'N', 15, 2},   {"I2_608", 'N', 15, 2},
    {"I2_708", 'N', 15, 2}, {"I2_109", 'N', 15, 2},   {"I2_209", 'N', 15, 2},
    {"I2_309", 'N', 15, 2}, {"I2_409", 'N', 15, 2},   {"I2_509", 'N', 15, 2},
    {"I2_609", 'N', 15, 2}, {"I2_709", 'N', 15, 2},   {"I2_110", 'N', 15, 2},
    {"I2_210", 'N', 15, 2}, {"I2_310", 'N', 15, 2},   {"I2_410", 'N', 15, 2},
    {"I2_510", 'N', 15, 2}, {"I2_610", 'N', 15, 2},   {"I2_710", 'N', 15, 2},
    {"I2_111", 'N', 15, 2}, {"I2_211", 'N', 15, 2},   {"I2_311", 'N', 15, 2},
    {"I2_411", 'N', 15, 2}, {"I2_511", 'N', 15, 2},   {"I2_611", 'N', 15, 2},
    {"I2_711", 'N', 15, 2}, {"I2_112", 'N', 15, 2},   {"I2_212", 'N', 15, 2},
    {"I2_312", 'N', 15, 2}, {"I2_412", 'N', 15, 2},   {"I2_512", 'N', 15, 2},
    {"I2_612", 'N', 15, 2}, {"I2_712", 'N', 15, 2},   {"I2_113", 'N', 15, 2},
    {"I2_213", 'N', 15, 2}, {"I2_313", 'N', 15, 2},   {"I2_413", 'N', 15, 2},
    {"I2_513", 'N', 15, 2}, {"I2_613", 'N', 15, 2},   {"I2_713", 'N', 15, 2},
};

// IMP13: postings on the chart of accounts.
constexpr FieldDef kImp13[] = {
    {"CPF", 'C', 11, 0},      {"CDCONTA", 'C', 4, 0}, {"DESCONTA", 'C', 60, 0},
    {"VALODESP", 'N', 13, 2}, {"NROITEM", 'N', 3, 0}, {"NROCGCCPF", 'C', 18, 0},
    {"LANCADO", 'L', 1, 0},   {"MESINI", 'N', 2, 0},  {"MESFIM", 'N', 2, 0},
    {"CPFDEPEN", 'C', 11, 0}, {"DESCRI", 'C', 50, 0},
};

// IMP14: losses carried over.
constexpr FieldDef kImp14[] = {
    {"CPF", 'C', 11, 0},
    {"DESCRICAO", 'C', 40, 0},
    {"PREJUIZO", 'N', 15, 2},
};

// IMP15: rural result in Brazil or abroad.
constexpr FieldDef kImp15[] = {
    {"CPF", 'C', 11, 0},       {"ATV_BRASIL", 'C', 1, 0},  {"I3_01OR", 'N', 15, 2},
    {"I3_01OD", 'N', 15, 2},   {"I3_02OR", 'N', 15, 2},    {"I3_02OD", 'N', 15, 2},
    {"I3_03OR", 'N', 15, 2},   {"I3_03OD", 'N', 15, 2},    {"I3_04OR", 'N', 15, 2},
    {"I3_04OD", 'N', 15, 2},   {"I3_05OR", 'N', 15, 2},    {"I3_05OD", 'N', 15, 2},
    {"I3_06OR", 'N', 15, 2},   {"I3_06OD", 'N', 15, 2},    {"I3_07OR", 'N', 15, 2},
    {"I3_07OD", 'N', 15, 2},   {"I3_08OR", 'N', 15, 2},    {"I3_08OD", 'N', 15, 2},
    {"I3_09OR", 'N', 15, 2},   {"I3_09OD", 'N', 15, 2},    {"I3_10OR", 'N', 15, 2},
    {"I3_10OD", 'N', 15, 2},   {"I3_11OR", 'N', 15, 2},    {"I3_11OD", 'N', 15, 2},
    {"I3_12OR", 'N', 15, 2},   {"I3_12OD", 'N', 15, 2},    {"I4R_01", 'N', 15, 2},
    {"I4R_02", 'N', 15, 2},    {"I4R_03", 'N', 15, 2},     {"I4R_04", 'N', 15, 2},
    {"I4R_05", 'N', 15, 2},    {"I4R_06", 'N', 15, 2},     {"I4R_07", 'N', 15, 2},
    {"I5_08", 'N', 15, 2},     {"I5_09", 'N', 15, 2},      {"I5_10", 'N', 15, 2},
    {"I6_10", 'N', 15, 2},     {"OPT_20", 'C', 1, 0},      {"OPT_20E", 'C', 1, 0},
    {"I7_1A", 'N', 6, 0},      {"I7_1B", 'N', 6, 0},       {"I7_1C", 'N', 6, 0},
    {"I7_1S", 'N', 6, 0},      {"I7_1V1", 'N', 6, 0},      {"I7_2A", 'N', 6, 0},
    {"I7_2B", 'N', 6, 0},      {"I7_2C", 'N', 6, 0},       {"I7_2S", 'N', 6, 0},
    {"I7_2V1", 'N', 6, 0},     {"I7_3A", 'N', 6, 0},       {"I7_3B", 'N', 6, 0},
    {"I7_3C", 'N', 6, 0},      {"I7_3S", 'N', 6, 0},       {"I7_3V1", 'N', 6, 0},
    {"I7_4A", 'N', 6, 0},      {"I7_4B", 'N', 6, 0},       {"I7_4C", 'N', 6, 0},
    {"I7_4S", 'N', 6, 0},      {"I7_4V1", 'N', 6, 0},      {"I7_5A", 'N', 6, 0},
    {"I7_5B", 'N', 6, 0},      {"I7_5C", 'N', 6, 0},       {"I7_5S", 'N', 6, 0},
    {"I7_5V1", 'N', 6, 0},     {"I7_V1", 'C', 22, 0},      {"SO_TOTAL", 'L', 1, 0},
    {"TIPO_LANCA", 'N', 1, 0}, {"NOME_CONT", 'C', 50, 0},  {"CPFCNPJ_CO", 'C', 18, 0},
    {"CRC_CONT", 'C', 15, 0},  {"EMAIL_CONT", 'C', 80, 0}, {"FONE_CONT", 'C', 11, 0},
};

// IMP16: rural properties.
constexpr FieldDef kImp16[] = {
    {"CPF", 'C', 11, 0},        {"ATV_BRASIL", 'C', 1, 0},  {"I2R_00", 'N', 3, 0},
    {"I2R_01", 'C', 60, 0},     {"I2R_02", 'N', 9, 2},      {"I2R_03", 'C', 8, 0},
    {"I2R_04", 'N', 6, 2},      {"I2R_05", 'N', 1, 0},      {"I2R_06", 'C', 55, 0},
    {"I2R_07", 'N', 2, 0},      {"VALITR", 'N', 15, 2},     {"CODPAIS", 'C', 3, 0},
    {"RECEXT", 'N', 15, 2},     {"DESEXT", 'N', 15, 2},     {"VALUSE", 'N', 7, 2},
    {"RESUS", 'N', 15, 2},      {"OPC20US", 'N', 15, 2},    {"OPC20RS", 'N', 15, 2},
    {"CAEPF", 'C', 14, 0},      {"INSCR_ES", 'C', 14, 0},   {"NUM_IMR", 'C', 6, 0},
    {"COMP_IMR", 'C', 50, 0},   {"DISTR_IMR", 'C', 30, 0},  {"UF_IMR", 'C', 2, 0},
    {"CODM_IMR", 'C', 7, 0},    {"CEP_IMR", 'N', 8, 0},     {"TIPO_CONTR", 'N', 1, 0},
    {"CPF_CONTR", 'C', 11, 0},  {"NOME_CONTR", 'C', 50, 0}, {"PERC_CONTR", 'N', 6, 2},
    {"CPFPJ_CONT", 'C', 18, 0}, {"CPF_NOME", 'C', 200, 0},
};

// IMP17: rural assets.
constexpr FieldDef kImp17[] = {
    {"CPF", 'C', 11, 0},  {"ATV_BRASIL", 'C', 1, 0}, {"ITEM", 'N', 4, 0},   {"CODIGO", 'N', 3, 0},
    {"I8R_0", 'N', 5, 0}, {"I8R_1", 'C', 512, 0},    {"I8R_2", 'N', 15, 2}, {"I8R_3", 'C', 3, 0},
    {"I8R_4", 'N', 1, 0}, {"I8R_5", 'N', 15, 2},
};

// IMP18: rural debts.
constexpr FieldDef kImp18[] = {
    {"CPF", 'C', 11, 0},   {"ATV_BRASIL", 'C', 1, 0}, {"I9R_0", 'N', 4, 0},
    {"ITEM", 'N', 3, 0},   {"I9R_1", 'C', 512, 0},    {"I9R_2", 'N', 15, 2},
    {"I9R_3", 'N', 15, 2}, {"I9R_4", 'N', 15, 2},     {"I9R_5", 'N', 15, 2},
};

// IMP19: rural cash-book entries.
constexpr FieldDef kImp19[] = {
    {"CPF", 'C', 11, 0},    {"ATV_BRASIL", 'C', 1, 0}, {"DT_LC", 'D', 8, 0},
    {"DESCR", 'C', 41, 0},  {"VALOR", 'N', 14, 2},     {"NROIMO", 'N', 2, 0},
    {"TIPOCR", 'C', 1, 0},  {"TEMITR", 'C', 1, 0},     {"ID_PARTIC", 'C', 18, 0},
    {"TIPODOC", 'N', 1, 0}, {"COD_CONTA", 'N', 3, 0},  {"NUM_DOC", 'C', 20, 0},
};

// IMP20: heirs' shares of assets and property instalments.
constexpr FieldDef kImp20[] = {
    {"CPF", 'C', 11, 0},      {"REFEREN", 'N', 4, 0},    {"NOMEDEPEN", 'C', 41, 0},
    {"NRODEPEN", 'N', 2, 0},  {"CPFHERDE", 'C', 18, 0},  {"PERCENT", 'N', 6, 2},
    {"VALORBEM", 'N', 15, 2}, {"DESCRBEM", 'C', 512, 0}, {"CODIGBEM", 'N', 3, 0},
    {"I7_7", 'C', 1, 0},      {"I7_8", 'C', 3, 0},       {"VALPARCE", 'N', 15, 2},
    {"DATPARCE", 'D', 8, 0},  {"PARCELAN", 'L', 1, 0},   {"ENDEIMO", 'C', 30, 0},
    {"NUMIMO", 'C', 6, 0},    {"COMPIMO", 'C', 30, 0},   {"BAIRIMO", 'C', 30, 0},
    {"CEPIMO", 'C', 8, 0},    {"MUNICIMO", 'C', 30, 0},  {"UFIMO", 'C', 2, 0},
    {"CODMIMO", 'C', 4, 0},   {"MATRICU", 'C', 40, 0},   {"LIVRORG", 'C', 40, 0},
    {"CARTORIO", 'C', 40, 0}, {"AREAIMO", 'N', 9, 1},    {"UNIDADE", 'C', 1, 0},
    {"REGISTRO", 'C', 1, 0},  {"CPF_CNPJ", 'C', 18, 0},  {"DATA_IMO", 'D', 8, 0},
    {"RENAVAM", 'C', 11, 0},  {"REG_NIRF", 'C', 8, 0},   {"REG_IPTU", 'C', 20, 0},
    {"REG_AVI", 'C', 30, 0},  {"REG_BAR", 'C', 30, 0},   {"NROBANCO", 'C', 3, 0},
    {"GRPO", 'C', 2, 0},      {"CODB", 'C', 2, 0},
};

// IMP21: rural bank accounts of the digital cash book.
constexpr FieldDef kImp21[] = {
    {"CPF", 'C', 11, 0},       {"ATV_BRASIL", 'C', 1, 0}, {"COD_CONTA", 'N', 3, 0},
    {"NRO_BANCO", 'C', 3, 0},  {"NOM_BANCO", 'C', 30, 0}, {"NRO_AGENC", 'N', 4, 0},
    {"NRO_CONTA", 'N', 16, 0}, {"PAIS_CTA", 'C', 3, 0},
};

// CONFIG (42).
constexpr FieldDef kConfig[] = {
    {"NRO_TERM", 'C', 2, 0},   {"ROTAANTER", 'C', 80, 0}, {"ROTADOANO", 'C', 80, 0},
    {"ROTAREANT", 'C', 80, 0}, {"ROTARECEI", 'C', 80, 0}, {"ROTAJAVA", 'C', 80, 0},
    {"ROTABACK", 'C', 80, 0},  {"DIRTRAB", 'C', 80, 0},   {"DIRPROV", 'C', 80, 0},
    {"DIRINST", 'C', 80, 0},   {"QUEIMP", 'N', 2, 0},     {"QUEMOD", 'N', 1, 0},
    {"QUEPAG", 'N', 2, 0},     {"QUECON", 'N', 1, 0},     {"ENV_STAT", 'N', 1, 0},
    {"MARESQ", 'N', 2, 0},     {"INIFOL", 'N', 2, 0},     {"LINETI", 'N', 2, 0},
    {"NRO_LIN", 'N', 2, 0},    {"OPC_TRAN", 'N', 2, 0},   {"COMPAGA", 'N', 1, 0},
    {"IMPBEM", 'C', 1, 0},     {"IMPBAL", 'C', 1, 0},     {"MOSIMP", 'C', 1, 0},
    {"MOSTEL", 'C', 1, 0},     {"MOSCPF", 'C', 1, 0},     {"QUERSEN", 'L', 1, 0},
    {"ULT_TER", 'N', 1, 0},    {"ULT_MOD", 'N', 1, 0},    {"ULT_SENIR", 'N', 5, 0},
    {"ULT_SENZUT", 'N', 5, 0}, {"ULT_CPF", 'C', 11, 0},   {"XDRIVE", 'C', 1, 0},
    {"SOESTE", 'N', 2, 0},     {"OPTTRAN", 'N', 1, 0},    {"NOVOIT", 'N', 2, 0},
    {"ULTBACK", 'D', 8, 0},    {"OPCIRPF", 'C', 1, 0},    {"NOMEAG", 'C', 22, 0},
    {"OPCFIM", 'N', 1, 0},
};

// DEFINE (43).
constexpr FieldDef kDefine[] = {
    {"VCTO1", 'D', 8, 0},     {"VCTO2", 'D', 8, 0},      {"VCTO3", 'D', 8, 0},
    {"VCTO4", 'D', 8, 0},     {"VCTO5", 'D', 8, 0},      {"VCTO6", 'D', 8, 0},
    {"VCTO7", 'D', 8, 0},     {"VCTO8", 'D', 8, 0},      {"VAL_SEG", 'N', 5, 2},
    {"VAL_BYTE", 'N', 5, 2},  {"VAL_MIN", 'N', 8, 2},    {"COMO_SAL", 'N', 1, 0},
    {"TEMP_SAL", 'N', 2, 0},  {"TEMP_DES", 'N', 2, 0},   {"VAL_CPMF", 'N', 8, 4},
    {"VAL_DOLAR", 'N', 8, 4}, {"BOL_BANCO", 'C', 4, 0},  {"BOL_AGENCI", 'C', 4, 0},
    {"BOL_CONTA", 'C', 6, 0}, {"BOL_NOME", 'C', 30, 0},  {"BOL_CNPJ", 'C', 14, 0},
    {"BOL_CPF", 'C', 11, 0},  {"BOL_CARTEI", 'C', 3, 0}, {"BOL_NOSNRO", 'N', 8, 0},
    {"SER_SMTP", 'C', 47, 0}, {"NOM_USUA", 'C', 40, 0},  {"EMA_USUA", 'C', 40, 0},
    {"SEN_USUA", 'C', 19, 0}, {"MEMORIZ", 'C', 1, 0},    {"VER_ATUAL", 'C', 1, 0},
    {"PROCESSA", 'C', 1, 0},  {"PROGCOMP", 'C', 1, 0},   {"STATRAVA", 'N', 2, 0},
    {"GERENTE", 'C', 50, 0},  {"CCT2", 'C', 50, 0},      {"DDDCONT", 'C', 2, 0},
    {"TELCONT", 'C', 9, 0},   {"DDDZAP", 'C', 2, 0},     {"ZAPCONT", 'C', 9, 0},
    {"EMAILNUV", 'C', 80, 0}, {"CONTANUV", 'C', 80, 0},  {"CNPJNUV", 'C', 14, 0},
    {"CPFNUV", 'C', 11, 0},   {"IDUSER", 'N', 8, 0},     {"PROCUR", 'N', 1, 0},
    {"NUVEMOK", 'C', 1, 0},  // the registration as the cloud service has it: "S" or "N"
};

// IMPCORRIG (44).
constexpr FieldDef kImpCorrig[] = {
    {"CPF", 'C', 11, 0},     {"NOMECONTR", 'C', 53, 0}, {"NASCIMENTO", 'D', 8, 0},
    {"IMPPGRE", 'N', 15, 2}, {"QTD_QUOTA", 'N', 1, 0},  {"IMPOSTO", 'N', 15, 2},
    {"RESTITU", 'N', 15, 2}, {"CORRIGI", 'N', 15, 2},
};

// DIRET (50).
constexpr FieldDef kDiret[] = {
    {"SELEC", 'C', 1, 0},
    {"DIRETOR", 'C', 80, 0},
};

// AUXBENS (52).
constexpr FieldDef kAuxBens[] = {
    {"DESCRICAO", 'C', 512, 0},
    {"CODIGO", 'N', 3, 0},
};

// AUXPAG (53).
constexpr FieldDef kAuxPag[] = {
    {"NOME", 'C', 50, 0},
    {"CGCCPF", 'C', 18, 0},
    {"CODIGO", 'N', 2, 0},
};

// LisErro (54).
constexpr FieldDef kLisErro[] = {
    {"CODERR", 'N', 2, 0},
    {"DESCRI", 'C', 60, 0},
    {"GRAU", 'N', 1, 0},
    {"PAGINA", 'N', 2, 0},
};

// CORES (56).
constexpr FieldDef kCores[] = {
    {"NRO_TERM", 'C', 2, 0},    {"COR_TEL1", 'N', 3, 0},    {"COR_TEL2", 'N', 3, 0},
    {"COR_TEL3", 'N', 3, 0},    {"COR_MENS", 'N', 3, 0},    {"COR_PEGA", 'N', 3, 0},
    {"COR_HELP", 'N', 3, 0},    {"COR_FERID", 'N', 3, 0},   {"COR_ESCOL", 'N', 3, 0},
    {"COR_ENCHE", 'N', 3, 0},   {"COR_1_CLI", 'C', 10, 0},  {"COR_2_CLI", 'C', 10, 0},
    {"COR_INI", 'C', 10, 0},    {"COR_SAY", 'C', 10, 0},    {"COR_GET", 'C', 10, 0},
    {"COR_CLI_HE", 'C', 10, 0}, {"COR_ESC_CL", 'C', 10, 0}, {"COR_ENCH_C", 'C', 10, 0},
};

// ListaIMP (57).
constexpr FieldDef kListaImp[] = {
    {"NRO_TERM", 'C', 2, 0}, {"NOMEIMP", 'C', 60, 0}, {"IPADRAO", 'C', 60, 0},
    {"SEQ0", 'C', 2, 0},     {"SEQ1", 'C', 2, 0},
};

// FOLHAPG (63).
constexpr FieldDef kFolhaPg[] = {
    {"CPF", 'C', 11, 0},       {"NOMECONTR", 'C', 47, 0}, {"NOMEFONTE", 'C', 40, 0},
    {"CNPJFONTE", 'C', 18, 0}, {"RENDIMENT", 'N', 15, 2}, {"PREVOFICA", 'N', 15, 2},
    {"PREVPRIVA", 'N', 15, 2}, {"PENSAOPAG", 'N', 15, 2}, {"IRRETIDO", 'N', 15, 2},
    {"ISENTOAPO", 'N', 15, 2}, {"DIARIAS", 'N', 15, 2},   {"PENSAOREC", 'N', 15, 2},
    {"LUCRODIV", 'N', 15, 2},  {"SOCIO", 'N', 15, 2},     {"IDENIZA", 'N', 15, 2},
    {"DECIMO3RO", 'N', 15, 2}, {"COMPLENTA", 'C', 40, 0}, {"OUTROS", 'C', 40, 0},
    {"OUTROSEXC", 'C', 40, 0}, {"VALOUTRO", 'N', 15, 2},  {"VALOUTRE", 'N', 15, 2},
    {"IRRF13", 'N', 15, 2},    {"VALRENRRA", 'N', 15, 2}, {"VALACAO", 'N', 15, 2},
    {"VALPRERRA", 'N', 15, 2}, {"VALPENRRA", 'N', 15, 2}, {"VALIRFRRA", 'N', 15, 2},
    {"VALMOLRRA", 'N', 15, 2}, {"QTDMES", 'N', 5, 1},
};

// STATUS (66).
constexpr FieldDef kStatus[] = {
    {"COD", 'N', 2, 0},
    {"DESCRICAO", 'C', 13, 0},
};

// BOLETO (67).
constexpr FieldDef kBoleto[] = {
    {"NRODOCUM", 'N', 5, 0}, {"NOSSONRO", 'N', 8, 0},  {"DATADOC", 'D', 8, 0},
    {"NRODOCUM", 'N', 5, 0}, {"VALORDOC", 'N', 15, 2}, {"NOMESAC", 'C', 30, 0},
    {"CPFSAC", 'C', 11, 0},
};

// DETALH (68).
constexpr FieldDef kDetalh[] = {
    {"DESCRICAO", 'C', 40, 0},
    {"VALORDOC", 'N', 15, 2},
    {"PERCDESP", 'N', 9, 2},
    {"PERCRECE", 'N', 9, 2},
};

// LISNOME (70).
constexpr FieldDef kLisNome[] = {
    {"CPF", 'C', 11, 0},  {"NOMECONTR", 'C', 40, 0}, {"NOMEARQ", 'C', 180, 0},
    {"TIPO", 'C', 12, 0}, {"ORIGEM", 'C', 12, 0},    {"IMPRE", 'C', 1, 0},
};

// AGENDA (72).
constexpr FieldDef kAgenda[] = {
    {"NOMEAG", 'C', 22, 0}, {"HORAG", 'C', 5, 0},  {"ANOTAG", 'C', 60, 0},
    {"DATAG", 'D', 8, 0},   {"AVISAG", 'L', 1, 0},
};

// USOLOG (73).
constexpr FieldDef kUsoLog[] = {
    {"NOMEAG", 'C', 22, 0}, {"CPF", 'C', 11, 0},   {"NOMECONTR", 'C', 53, 0},
    {"DATAUSO", 'D', 8, 0}, {"INIUSO", 'C', 8, 0}, {"FIMUSO", 'C', 8, 0},
    {"TEMUSO", 'C', 8, 0},
};

// AUXFON (74).
constexpr FieldDef kAuxFon[] = {
    {"NOME", 'C', 50, 0},
    {"CGCCPF", 'C', 18, 0},
};

// AuxBanco (77).
constexpr FieldDef kAuxBanco[] = {
    {"NOME", 'C', 30, 0},    {"CNPJ", 'C', 18, 0},     {"I7_5", 'N', 3, 0},
    {"AGENCBAN", 'C', 4, 0}, {"CONTABAN", 'C', 13, 0}, {"DVBAN", 'C', 2, 0},
};

// DECBENS (78).
constexpr FieldDef kDecBens[] = {
    {"CPF", 'C', 11, 0},      {"I7_1", 'C', 3, 0},      {"I7_2", 'C', 512, 0},
    {"I7_3", 'C', 14, 0},     {"I7_4", 'C', 14, 0},     {"I7_5", 'C', 3, 0},
    {"GRPO", 'C', 2, 0},      {"CODB", 'C', 2, 0},      {"ENDEIMO", 'C', 30, 0},
    {"NUMIMO", 'C', 6, 0},    {"COMPIMO", 'C', 30, 0},  {"BAIRIMO", 'C', 30, 0},
    {"CEPIMO", 'C', 8, 0},    {"MUNICIMO", 'C', 30, 0}, {"UFIMO", 'C', 2, 0},
    {"I7_8", 'C', 3, 0},      {"REG_IPTU", 'C', 20, 0}, {"REG_NIRF", 'C', 8, 0},
    {"DATA_IMO", 'C', 10, 0}, {"AREAIMO", 'C', 10, 0},  {"UNIDADE", 'C', 1, 0},
    {"REGISTRO", 'C', 1, 0},  {"MATRICU", 'C', 40, 0},  {"LIVRORG", 'C', 40, 0},
    {"CARTORIO", 'C', 40, 0}, {"REG_AVI", 'C', 30, 0},  {"RENAVAM", 'C', 11, 0},
    {"REG_BAR", 'C', 30, 0},  {"AGENCBAN", 'C', 4, 0},  {"CONTABAN", 'C', 13, 0},
    {"DVBAN", 'C', 2, 0},     {"CPF_CNPJ", 'C', 18, 0},
};

// ULTANOS (80).
constexpr FieldDef kUltAnos[] = {
    {"CPF", 'C', 11, 0},      {"ANOBASE", 'C', 4, 0},   {"NOMECONTR", 'C', 53, 0},
    {"COMPLETA", 'C', 1, 0},  {"RESULTAD", 'N', 1, 0},  {"TOTIMPOS", 'N', 15, 2},
    {"TOTRTRIB", 'N', 15, 2}, {"TOTRISEN", 'N', 15, 2}, {"TOTRTRIE", 'N', 15, 2},
    {"TOTPAGTO", 'N', 15, 2}, {"BASECALC", 'N', 15, 2}, {"ABATIMEN", 'N', 15, 2},
    {"ALIQEFET", 'N', 5, 2},  {"BENSANA", 'N', 15, 2},  {"BENSBASE", 'N', 15, 2},
    {"DIVANA", 'N', 15, 2},   {"DIVBASE", 'N', 15, 2},  {"VALIRPF", 'N', 15, 2},
};

// ALTCOIN (91).
constexpr FieldDef kAltCoin[] = {
    {"DESCRICAO", 'C', 26, 0},
};

// STBCOIN (92).
constexpr FieldDef kStbCoin[] = {
    {"DESCRICAO", 'C', 26, 0},
};

// ---- Shipped code tables (program folder; written by the build from data/*.csv) ---------

// HELPTXT (45).
constexpr FieldDef kHelpTxt[] = {
    {"NOME", 'C', 10, 0},
    {"TEXTO", 'M', 10, 0},
};

// CODBENS (46).
constexpr FieldDef kCodBens[] = {
    {"GRUBEM", 'C', 4, 0},    {"GRPBEM", 'C', 2, 0}, {"GRUPO", 'N', 2, 0},
    {"DESCGRUP", 'C', 40, 0}, {"CODBEM", 'N', 4, 0}, {"DESCBENS", 'C', 220, 0},
    {"DESPBEM", 'C', 25, 0},  {"TIPO", 'N', 1, 0},
};

// CODEPEN (47).
constexpr FieldDef kCodEpen[] = {
    {"CODDEP", 'N', 2, 0},
    {"DESCRICAO", 'C', 240, 0},
};

// CODDIVI (48).
constexpr FieldDef kCodDivi[] = {
    {"CODDIV", 'N', 2, 0},
    {"DESCDIV", 'C', 60, 0},
};

// DESPESA (49).
constexpr FieldDef kDespesa[] = {
    {"CODDES", 'N', 2, 0},
    {"DESCDOA", 'C', 125, 0},
};

// UFIRM (51).
constexpr FieldDef kUfirm[] = {
    {"ANOMES", 'C', 6, 0},
    {"TJM", 'N', 6, 2},
    {"SIMB_MOED", 'C', 4, 0},
    {"MULTIPL", 'N', 10, 4},
};

// BANCOS (55).
constexpr FieldDef kBancos[] = {
    {"NUMBAN", 'C', 3, 0},  {"NOMEBAN", 'C', 90, 0}, {"CNPJBAN", 'C', 18, 0},
    {"DEBAUTO", 'C', 1, 0}, {"DEPOSITO", 'C', 1, 0},
};

// OCUPACAO (58).
constexpr FieldDef kOcupacao[] = {
    {"CDPRO", 'C', 3, 0},
    {"OCUPACAO", 'C', 170, 0},
};

// CODNATUR (59).
constexpr FieldDef kCodNatur[] = {
    {"CODAT", 'C', 2, 0},
    {"DESCRAT", 'C', 130, 0},
};

// TABPAIS (60).
constexpr FieldDef kTabPais[] = {
    {"CODPAIS", 'C', 3, 0},
    {"NOMPAIS", 'C', 40, 0},
};

// TABEMBA (61).
constexpr FieldDef kTabEmba[] = {
    {"CD_EX", 'C', 3, 0},
    {"NM_CIDADE", 'C', 30, 0},
    {"NM_PAIS", 'C', 35, 0},
    {"NM_REP", 'C', 35, 0},
};

// CONTAS (62).
constexpr FieldDef kContas[] = {
    {"CDCONTA", 'C', 4, 0}, {"NMDESCRICA", 'C', 80, 0}, {"CDSTATUS", 'C', 1, 0},
    {"PAGINA", 'N', 2, 0},  {"LINHA", 'N', 2, 0},       {"TEMCPF", 'C', 1, 0},
    {"TEMCGC", 'C', 1, 0},  {"LIVROCX", 'C', 1, 0},     {"TEMDESCR", 'C', 1, 0},
    {"TEMOBSV", 'C', 1, 0},
};

// TABMUNI (64).
constexpr FieldDef kTabMuni[] = {
    {"NOMEMUNI", 'C', 30, 0},
    {"UNIFED", 'C', 2, 0},
    {"NROMUNI", 'C', 4, 0},
    {"CODCID", 'C', 7, 0},
};

// TABLOGR (65).
constexpr FieldDef kTabLogr[] = {
    {"NOMELOGRA", 'C', 11, 0},
};

// CODABENS (69).
constexpr FieldDef kCodABens[] = {
    {"CODBEM", 'N', 3, 0},
    {"DESCBENS", 'C', 100, 0},
};

// ECACIDAD (75).
constexpr FieldDef kCityFunds[] = {
    {"UF", 'C', 2, 0},
    {"CIDADE", 'C', 47, 0},
    {"CNPJ", 'C', 18, 0},
};

// Catalogue rows. The children's and elderly persons' funds share one layout (number 75
// opens either file), and so do the two municipality lists (64 and 94).

constexpr TableDef kCreated[] = {
    {table::declaration_totals, "IMP01", kImp01},
    {table::income, "IMP02", kImp02},
    {table::dependants, "IMP03", kImp03},
    {table::assets, "IMP04", kImp04},
    {table::debts, "IMP05", kImp05},
    {table::payments, "IMP06", kImp06},
    {table::gains, "IMP07", kImp07},
    {table::gain_costs, "IMP08", kImp08},
    {table::taxpayer_register, "IMP09", kImp09},
    {table::living_expenses, "IMP10", kImp10},
    {table::findings, "IMP11", kImp11},
    {table::carne_leao_months, "IMP12", kImp12},
    {table::postings, "IMP13", kImp13},
    {table::losses, "IMP14", kImp14},
    {table::rural_result, "IMP15", kImp15},
    {table::rural_properties, "IMP16", kImp16},
    {table::rural_assets, "IMP17", kImp17},
    {table::rural_debts, "IMP18", kImp18},
    {table::rural_cash_book, "IMP19", kImp19},
    {table::heir_shares, "IMP20", kImp20},
    {table::rural_bank_accounts, "IMP21", kImp21},
    {table::configuration, "CONFIG", kConfig},
    {table::office_settings, "DEFINE", kDefine},
    {table::corrections, "IMPCORRIG", kImpCorrig},
    {table::taxpayer_folders, "DIRET", kDiret},
    {table::asset_descriptions, "AUXBENS", kAuxBens},
    {table::payees, "AUXPAG", kAuxPag},
    {table::check_messages, "LisErro", kLisErro},
    {table::colours, "CORES", kCores},
    {table::printer_choice, "ListaIMP", kListaImp},
    {table::payroll_statements, "FOLHAPG", kFolhaPg},
    {table::statuses, "STATUS", kStatus},
    {table::bank_slips, "BOLETO", kBoleto},
    {table::balance_details, "DETALH", kDetalh},
    {table::import_pick_list, "LISNOME", kLisNome},
    {table::appointments, "AGENDA", kAgenda},
    {table::usage_log, "USOLOG", kUsoLog},
    {table::income_sources, "AUXFON", kAuxFon},
    {table::banks_and_brokers, "AuxBanco", kAuxBanco},
    {table::asset_export_buffer, "DECBENS", kDecBens},
    {table::delivered_declarations, "ULTANOS", kUltAnos},
    {table::crypto_asset_names, "ALTCOIN", kAltCoin},
    {table::stable_coin_names, "STBCOIN", kStbCoin},
};

// These rows are kept apart from the created ones because the lookups by number and by stem in
// table_structure do not search them; shipped_structure does. The stem is the key here, not the
// number: city_funds stands in two rows, ECACIDAD and IDOCIDAD, so a search by number would stop
// at the first. The order of the rows is also the order of names in shipped_files, which derives
// its list from this array, so a row added here appears there as well.
constexpr TableDef kShipped[] = {
    {table::help_texts, "HELPTXT", kHelpTxt},
    {table::asset_codes, "CODBENS", kCodBens},
    {table::dependency_codes, "CODEPEN", kCodEpen},
    {table::debt_codes, "CODDIVI", kCodDivi},
    {table::payment_codes, "DESPESA", kDespesa},
    {table::selic_rates, "UFIRM", kUfirm},
    {table::banks, "BANCOS", kBancos},
    {table::occupations, "OCUPACAO", kOcupacao},
    {table::occupation_natures, "CODNATUR", kCodNatur},
    {table::countries, "TABPAIS", kTabPais},
    {table::embassies, "TABEMBA", kTabEmba},
    {table::chart_of_accounts, "CONTAS", kContas},
    {table::municipalities, "TABMUNI", kTabMuni},
    {table::street_types, "TABLOGR", kTabLogr},
    {table::rural_asset_codes, "CODABENS", kCodABens},
    {table::city_funds, "ECACIDAD", kCityFunds},
    {table::city_funds, "IDOCIDAD", kCityFunds},
    {table::municipalities_second_list, "TAB_MUNI", kTabMuni},
};

// ---- Seed rows and default rows ----------------------------------------------------------

// How a default is made: text or date from a template, a number, a logical.
enum class Make { text, date, number, logical };

// One field of a default row. The member make decides which of the two value members counts: text
// and date read the template, number and logical read the number, and the other one is ignored.
// The views refer to string literals, so the static arrays of these rows own nothing and need no
// construction at run time.
struct DefaultDef {
  // Has to be a column name of the table the row is meant for. make_row passes it on as it stands
  // and does not look it up in the field list, so a misspelt name is not noticed here.
  std::string_view field;
  // Should agree with the type letter of the column: text for 'C', date for 'D', number for 'N'
  // and logical for 'L'. QUERSEN, for instance, is an 'L' column in kConfig and is made as a
  // logical, although its default is written as 0.
  Make make;
  // Rows for numbers and logicals write {} in this place to reach the number behind it. An empty
  // template is a valid default too: it expands to an empty string, and the field is still present
  // in the row, as with ULT_CPF.
  std::string_view text = {};  // template for text and date
  // A logical is true for any value other than zero. Text and date rows leave this member out and
  // get 0, which nothing reads for them.
  double number = 0;           // number, or 1/0 for a logical
};

// Templates: {yy} exercise year, {py} previous year, {term} terminal, {prog} program
// folder, {env} environment folder, {kv} install base, {rfb} authority base, {/} the
// separator, {today} today's date (yyyymmdd).
std::string expand(std::string_view pattern, const SeedContext& c) {
  // The table is built anew in each call, since the values come from the context, and it holds its
  // own copies of them. The order of the entries does not matter: every key ends with its only
  // closing brace, so no key is the beginning of another and at most one can match at a given
  // position. A new placeholder needs an entry here and the same closed form.
  const std::pair<std::string_view, std::string> keys[] = {
      {"{yy}", c.year},
      {"{py}", c.previous_year},
      {"{term}", c.terminal},
      {"{prog}", c.program_folder},
      {"{env}", c.environment_folder},
      {"{kv}", c.install_base},
      {"{rfb}", c.authority_base},
      {"{/}", std::string(1, c.separator)},
      {"{today}", c.today},
  };
  // With the year "24" the template "20{yy}0531" gives "20", then "24", then "0531", which is
  // "20240531": the eight digits of a date field. The century is part of the template, so the year
  // in the context must have two digits; "2024" would give ten characters.
  std::string out;
  // The index has no step in the loop header because the body moves it: by the length of a key
  // after a replacement, otherwise by one character. Each pass moves forward, so the loop ends,
  // and an empty pattern gives an empty result without a pass.
  for (std::size_t i = 0; i < pattern.size();) {
    // Tells the line after the key search whether this position is already dealt with. Without it,
    // the character that follows a replaced placeholder would be copied at once, and a placeholder
    // directly behind another, as in "{kv}{py}", would lose its opening brace and remain
    // unexpanded.
    bool replaced = false;
    // Tries the keys at the present position only. For ordinary characters no key matches and the
    // search runs through to its end, which is cheap for templates this short.
    for (const auto& [key, value] : keys) {
      // Near the end of the pattern substr returns fewer characters than asked for, so the
      // comparison simply fails there. The start index is below the pattern's size when the search
      // begins, so substr has no reason to throw.
      if (pattern.substr(i, key.size()) == key) {
        // The value goes straight to the output and is not scanned again. A folder whose own name
        // contains "{yy}" therefore stays as it is, and no value can lead to endless expansion.
        out += value;
        i += key.size();
        replaced = true;
        // One pass replaces one placeholder at most. The next position is then tested against the
        // full key list again, so placeholders may stand side by side and in any order.
        break;
      }
    }
    // Text that matches no key is copied character by character, braces included. A misspelt
    // placeholder such as "{yyy}" raises no error and appears literally in the resulting value, so
    // a new template has to be checked against the key list.
    if (!replaced) out += pattern[i++];
  }
  // The result may be longer than the column it is meant for, since no width is known here. The
  // path columns of CONFIG, for example, hold 80 characters, while the length of an expanded path
  // depends on the folders in the context.
  return out;
}

// Turns a list of defaults into one row, with the fields in the order of the list rather than in
// the order of the table. Columns that the list does not mention are absent from the row, not
// blank, so whoever stores it has to find each column by name. Both the office settings and the
// terminal configuration are made here.
SeedRow make_row(std::span<const DefaultDef> defs, const SeedContext& c) {
  // Begins empty, so an empty list of defaults would give a row without fields rather than an
  // error.
  SeedRow row;
  for (const auto& d : defs) {
    // The switch has no default branch. A further kind of Make needs a case here, or its fields
    // would be left out of the row without a message.
    switch (d.make) {
      case Make::text:
      // A date takes the same path as text: it is carried as an eight-digit string in the order
      // year, month, day and not as a date type. What tells the two apart later is the 'D' of the
      // column in the field list. For "{today}" the string is the context's own value, unchanged.
      case Make::date: row.push_back({d.field, expand(d.text, c)}); break;
      // Numbers travel as double, also where the column has no decimals. The decimals of the
      // column come from its field list: 5.2171 for VAL_DOLAR fits its 'N' 8,4 layout with four
      // decimals.
      case Make::number: row.push_back({d.field, d.number}); break;
      // The comparison is what makes the value a bool. Passing the number itself would put a
      // double into the row, and a logical column would receive 0 instead of false.
      case Make::logical: row.push_back({d.field, d.number != 0}); break;
    }
  }
  return row;
}

// Office settings of a new program folder: the quota due dates of the exercise year and
// the fee, autosave and dollar defaults.
constexpr DefaultDef kDefineSeed[] = {
    {"VCTO1", Make::date, "20{yy}0531"},   {"VCTO2", Make::date, "20{yy}0628"},
    {"VCTO3", Make::date, "20{yy}0731"},   {"VCTO4", Make::date, "20{yy}0830"},
    {"VCTO5", Make::date, "20{yy}0930"},   {"VCTO6", Make::date, "20{yy}1031"},
    {"VCTO7", Make::date, "20{yy}1129"},   {"VCTO8", Make::date, "20{yy}1230"},
    {"VAL_SEG", Make::number, {}, 1.00},   {"VAL_BYTE", Make::number, {}, 0.50},
    {"VAL_MIN", Make::number, {}, 120.00}, {"COMO_SAL", Make::number, {}, 2},
    {"TEMP_SAL", Make::number, {}, 15},    {"TEMP_DES", Make::number, {}, 4},
    {"VAL_CPMF", Make::number, {}, 0},     {"VAL_DOLAR", Make::number, {}, 5.2171},
    {"PROCESSA", Make::text, "N"},         {"PROGCOMP", Make::text, "S"},
    {"GERENTE", Make::text, ""},           {"CCT2", Make::text, ""},
};

// Each entry becomes one row of ALTCOIN, in this order, with the 999 entry for other coins at the
// end. The longest names here stay within the 26 characters of the column, so the stored rows
// equal these texts. A longer name added here would be stored cut by name_rows, while
// altcoin_names would still return it in full.
constexpr std::string_view kAltCoins[] = {
    "ETH - Ether",
    "XRP - Ripple",
    "BCH - Bitcoin Cash",
    "LTC - Litecoin",
    "BNB - Binance Coin",
    "SOL - Solana",
    "ADA - Cardano",
    "DOGE - Dogecoin",
    "LINK - Chainlink",
    "AVAX - Avalanche",
    "MATIC - Polygon",
    "DOT - Polkadot",
    "WBTC - Wrapped Bitcoin",
    "XLM - Stellar",
    "NUCOIN - Nubank Coin",
    "999 - Outras Altcoins",
};

// Works like the list above, for STBCOIN. "BRZ - Brazilian Digital Token" has 29 characters and is
// stored as "BRZ - Brazilian Digital To"; the next longest, "BTG DOL - BTG Pactual USD", has 25
// and fits. Code that compares a stored name with this list must allow for the cut.
constexpr std::string_view kStableCoins[] = {
    "USDT - Tether",
    "USDC - USD Coin",
    "BRZ - Brazilian Digital Token",
    "BUSD - Binance USD",
    "DAI - DAI",
    "TUSD - True USD",
    "GUSD - Gemini USD",
    "USDP - Paxos USD",
    "PAXG - Paxos Gold",
    "BTG DOL - BTG Pactual USD",
    "999 - Outras Stablecoins",
};

// Configuration of a terminal that starts for the first time. The folders of this program
// and of the authority's program are built from the install and authority bases.
constexpr DefaultDef kConfigDefaults[] = {
    {"NRO_TERM", Make::text, "{term}"},
    {"ROTAANTER", Make::text, "{kv}{py}"},
    {"ROTADOANO", Make::text, "{prog}"},
    {"ROTARECEI", Make::text, "{rfb}{yy}{/}APLICACAO{/}DADOS"},
    {"ROTAJAVA", Make::text, "{rfb}{yy}{/}APLICACAO{/}DADOS"},
    {"ROTAREANT", Make::text, "{rfb}{py}{/}TRANSMITIDAS"},
    {"DIRTRAB", Make::text, "{prog}"},
    {"DIRPROV", Make::text, "{env}"},
    {"DIRINST", Make::text, "{kv}{yy}"},
    {"QUEIMP", Make::number, {}, 1},
    {"QUEMOD", Make::number, {}, 1},
    {"QUEPAG", Make::number, {}, 1},
    {"QUECON", Make::number, {}, 1},
    {"ENV_STAT", Make::number, {}, 2},
    {"MARESQ", Make::number, {}, 0},
    {"LINETI", Make::number, {}, 6},
    {"INIFOL", Make::number, {}, 0},
    {"NRO_LIN", Make::number, {}, 60},
    {"OPC_TRAN", Make::number, {}, 7},
    {"COMPAGA", Make::number, {}, 1},
    {"IMPBEM", Make::text, "1"},
    {"IMPBAL", Make::text, "1"},
    {"MOSIMP", Make::text, "S"},
    {"MOSTEL", Make::text, "S"},
    {"QUERSEN", Make::logical, {}, 0},
    {"ULT_TER", Make::number, {}, 0},
    {"ULT_MOD", Make::number, {}, 1},
    {"ULT_SENIR", Make::number, {}, 0},
    {"ULT_SENZUT", Make::number, {}, 0},
    {"ULT_CPF", Make::text, ""},
    {"XDRIVE", Make::text, "C"},
    {"SOESTE", Make::number, {}, 9},
    {"OPTTRAN", Make::number, {}, 0},
    {"ULTBACK", Make::date, "{today}"},
    {"OPCIRPF", Make::text, "J"},
    {"OPCFIM", Make::number, {}, 0},
};

// Colours of a terminal that has no colour row: attributes of the seven roles and their
// colour strings.

// The coin tables keep 26 characters of a name, as existing files do; the one longer name
// ("BRZ - Brazilian Digital Token") is stored cut, like the asset field that receives it.
std::vector<SeedRow> name_rows(std::span<const std::string_view> names, int width) {
  // One row per name and one field per row, in the order of the list. This works because both coin
  // tables consist of the single column DESCRICAO.
  std::vector<SeedRow> rows;
  // substr takes at most width characters, so a shorter name is copied whole and is not padded.
  // The width must not be negative: converted to an unsigned count it would become huge and
  // nothing would be cut. The explicit std::string gives the row its own copy of the text, as
  // expand does for the other text fields.
  for (auto name : names) rows.push_back({{"DESCRICAO", std::string(name.substr(0, width))}});
  return rows;
}

// Reads the width from the field list, so that the cut in name_rows follows the layout and the
// figure 26 is not repeated. Neither lookup result is tested: the number must belong to a created
// table and the field must exist in it. The calls in seed_rows meet this with fixed arguments; a
// shipped table's number would not.
int width_of(int number, std::string_view field) {
  // A pointer into the static catalogue, so there is nothing to release. For the two coin tables
  // the number passes through the lookup unshifted and finds their own rows.
  const TableDef* t = table_structure(number);
  // field_position returns an index into the same field list, which is why the result can be used
  // directly on t->fields. For DESCRICAO in ALTCOIN it is 0, and the width there is 26.
  return t->fields[field_position(*t, field)].width;
}

}  // namespace

// Finds a created table by its number. The numbers 22 to 41 are second numbers for the tables 2 to
// 21 and lead to the same definition, so two numbers can return the same pointer. The result
// points into a static array and remains valid for the whole run; callers must expect null for a
// number that is not in kCreated.
const TableDef* table_structure(int number) {
  // 22 becomes 2 and 41 becomes 21, while 21 and 42 stay as they are; 42 is CONFIG, a table of its
  // own, so the range must not reach it. The parameter is a copy, so the caller's number is
  // unchanged, but the definition returned carries the low one: asked for 25, its number member
  // reads 5.
  if (number >= 22 && number <= 41) number -= 20;
  // The first row with the number wins, so a number should occur once in kCreated. A linear search
  // is enough for a list of this size, and the rows need not be sorted.
  for (const auto& t : kCreated)
    if (t.number == number) return &t;
  // Reached for unknown numbers and also for the shipped code tables, such as 46 for CODBENS.
  // Those have to be looked up by stem in shipped_structure.
  return nullptr;
}

// Finds a created table by file name without regard to case. The stem has to be bare: for a year
// table the two year digits and the extension must be removed first, since "IMP0124" is not equal
// to "IMP01". Unlike the search by number there is no second name for any table.
const TableDef* table_structure(std::string_view stem) {
  for (const auto& t : kCreated)
    if (same_name(t.stem, stem)) return &t;
  // An empty stem ends here too, because no row of the catalogue has an empty name.
  return nullptr;
}

// The span looks at the static array and copies nothing, so it can be kept for as long as the
// program runs. Each definition appears once, under its low number: the second numbers 22 to 41
// are known to table_structure alone and are not rows of this list.
std::span<const TableDef> created_tables() { return kCreated; }

// Also a view of static data. A caller that builds a map from it should use the stem as key,
// because the two files of city funds carry the same number and one would displace the other.
std::span<const TableDef> shipped_tables() { return kShipped; }

// Looks a shipped table up by its stem, which is the way to tell ECACIDAD from IDOCIDAD although
// both share a number and a layout. LISERRO gives null here even though shipped_files names its
// file: its structure is in the created list, where table_structure finds it.
const TableDef* shipped_structure(std::string_view stem) {
  for (const auto& t : kShipped)
    if (same_name(t.stem, stem)) return &t;
  // The created and the shipped list are separate name spaces for the lookups. A caller that does
  // not know which kind of table it has must ask both functions and test both results for null.
  return nullptr;
}

// Derives the names of the shipped files from the catalogue, so a table added to kShipped cannot
// be forgotten here. The eighteen rows give eighteen .DBF names, the help texts add one .DBT, and
// LISERRO.DBF closes the list: twenty names in all. The names are bare, without a folder, and the
// function does not look at the disk.
std::vector<std::string> shipped_files() {
  // Gives the names one spelling whatever the case of the stem in the catalogue. That matters on
  // file systems that distinguish case, where "LisErro.DBF" and "LISERRO.DBF" are two files. It
  // works on a copy, since a string_view cannot be changed.
  auto upper = [](std::string_view s) {
    std::string out(s);
    // Same reason for the cast as in same_name: a negative char must not reach std::toupper. The
    // result is an int and is narrowed back on purpose.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  std::vector<std::string> files;
  // The order of the result follows the catalogue, with a memo file directly behind its table:
  // HELPTXT.DBF, HELPTXT.DBT, CODBENS.DBF and so on.
  for (const auto& t : kShipped) {
    files.push_back(upper(t.stem) + ".DBF");
    // In the dBASE format a memo column keeps only a ten-character block reference in the record,
    // and the text itself lies in a .DBT file beside the table. Without that second file the table
    // is incomplete. One memo column is enough to require it, and several would still share one
    // file, hence any_of. Among the shipped tables only HELPTXT has such a column, TEXTO.
    if (std::ranges::any_of(t.fields, [](const FieldDef& f) { return f.type == 'M'; }))
      files.push_back(upper(t.stem) + ".DBT");
  }
  // Added by hand because its definition is a row of kCreated, which the loop does not visit. The
  // name is written in capitals to agree with the names that upper produces, although the stem in
  // the catalogue is "LisErro".
  files.push_back("LISERRO.DBF");
  return files;
}

// Computes the length of one record as a DBF header states it. For IMP14 that is 1 + 11 + 40 + 15
// = 67, and for DIRET 1 + 1 + 80 = 82. Because the sum depends on each width, changing a single
// field list entry changes the figure and makes the layout differ from files already on disk.
int record_length(const TableDef& table) {
  // The one byte at the start of each DBF record that marks it as deleted or not. It is no column
  // and so does not appear in any field list, but it counts towards the length.
  int length = 1;
  // Decimals are not added, since the width of a numeric column already includes the decimal point
  // and the digits behind it: 'N' 15,2 takes 15 bytes. Dates count 8, logicals 1 and memo
  // references 10, as their entries say.
  for (const auto& f : table.fields) length += f.width;
  return length;
}

// Returns the zero-based place of a column in the field list, which is also its place in the file.
// Where a name occurs more than once the first one counts: NRODOCUM in BOLETO gives 0, and the
// column at position 3 can be reached by index only. The position is a column index and not a byte
// offset in the record.
int field_position(const TableDef& table, std::string_view name) {
  // Goes by index because the place is the result. Names are compared through same_name, so the
  // case of the requested name does not matter, but blanks at its end do.
  for (std::size_t i = 0; i < table.fields.size(); ++i)
    if (same_name(table.fields[i].name, name)) return static_cast<int>(i);
  // Callers must compare with a value below zero. 0 is a valid answer, the first column, so a
  // plain test for true or false would confuse the first column with a missing one, and -1 must
  // not be used as an index.
  return -1;
}

// Gives the rows that a newly created table starts with. It returns data and writes nothing, so
// the caller decides when to append them; asking twice for a table that already has its rows and
// storing both answers would double them. The number is used as it comes, without the shift from
// 22 to 41 that table_structure makes, which is harmless because no year table has seed rows.
std::vector<SeedRow> seed_rows(int number, const SeedContext& context) {
  switch (number) {
    // A vector with exactly one row, since the office settings apply to the whole program folder.
    // The context matters here: VCTO1 to VCTO8 take their year from it, so "25" gives 20250531 for
    // the first. Columns of DEFINE that kDefineSeed leaves out, such as VER_ATUAL, are not in the
    // row.
    case table::office_settings: return {make_row(kDefineSeed, context)};
    case table::crypto_asset_names:
      // The context plays no part in the coin tables, so their rows are the same for each year and
      // terminal. The width comes from the created structure, which keeps the seed rows within the
      // column if its layout is changed.
      return name_rows(kAltCoins, width_of(table::crypto_asset_names, "DESCRICAO"));
    case table::stable_coin_names:
      // The table number passed to width_of must be that of the table being seeded. Both coin
      // columns are 26 wide at present, so a mix-up of the two would not show until one of them
      // changes.
      return name_rows(kStableCoins, width_of(table::stable_coin_names, "DESCRICAO"));
    // An empty result is the normal case and no error: most tables start without rows. It is also
    // what an unknown number gives. CONFIG and CORES end here as well, because their rows belong
    // to a terminal and come from configuration_defaults and colour_defaults.
    default: return {};
  }
}

// Returns the names as written in the list, before any cut to the column width, and without
// reading the table. Rows that a user has added to or removed from ALTCOIN are therefore not
// reflected.
std::span<const std::string_view> altcoin_names() { return kAltCoins; }
// Here the difference from the stored rows is real: the view holds the BRZ name with 29
// characters, the table with 26. The entries are views of literals and stay valid for the whole
// run.
std::span<const std::string_view> stablecoin_names() { return kStableCoins; }

// Builds the CONFIG row of one terminal, with the terminal number taken from the context. The
// bases are joined directly to the year, so they must already end with whatever belongs between:
// base "B", year "24" and separator "/" give "B24/APLICACAO/DADOS" for ROTARECEI. ROTABACK,
// MOSCPF, NOVOIT and NOMEAG have no default and are missing from the row. Nothing checks that the
// folders exist.
SeedRow configuration_defaults(const SeedContext& context) {
  return make_row(kConfigDefaults, context);
}

// A new colour row: the terminal and the default of every colour role.
SeedRow colour_defaults(const SeedContext& context) {
  // The terminal goes in first because it is what ties the colour row to its owner; the same
  // column name stands at the head of CONFIG and ListaIMP. The row then grows by one field for
  // each entry of the two role tables.
  SeedRow row{{"NRO_TERM", context.terminal}};
  // The role tables supply the column names themselves, so a role added there also needs a column
  // of that name in kCores, numeric for this group. The cast makes the attribute a double, the
  // type in which make_row also passes numbers.
  for (const auto& r : kAttributeRoles) row.push_back({r.name, static_cast<double>(r.attribute)});
  // The second group goes into the character columns of CORES, which hold 10 characters each. The
  // text is copied into a std::string and is not cut here, so a colour string of a role should fit
  // that width.
  for (const auto& r : kColourStringRoles) row.push_back({r.name, std::string(r.colours)});
  return row;
}

}  // namespace kv
