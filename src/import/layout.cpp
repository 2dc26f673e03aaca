// The layout table of the authority's declaration records and receipt companion records:
// what the import relies on of each record type (the files hold more records and
// columns than these). Field names are the year-table fields they go to where a field
// goes straight into one; the others name what the poster makes of them.
#include "import/layout.h"

namespace kv {
namespace {

using K = FieldKind;

constexpr FieldLayout kHeader[] = {
    {"KIND", 1, 4, K::text},           {"IDENT", 1, 12, K::text},
    {"EXERCICIO", 9, 12, K::count},    {"CODE", 17, 20, K::text},
    {"RECIBO_1", 102, 111, K::text},   {"RECIBO_2", 124, 133, K::text},
    {"RECIBO_3", 204, 213, K::text},
};

// Identification.
constexpr FieldLayout k16[] = {
    {"CPF", 3, 13, K::text},           {"NOMECONTR", 14, 66, K::dos_text},
    {"TIPOEND", 74, 88, K::dos_text},  {"ENDERECO", 89, 125, K::dos_text},
    {"NUMERO", 129, 134, K::dos_text}, {"COMPLEM", 135, 155, K::dos_text},
    {"BAIRRO", 156, 174, K::dos_text}, {"CEP", 175, 182, K::text},
    {"CODMUNI", 184, 187, K::text},    {"MUNICIPIO", 188, 217, K::dos_text},
    {"UF", 228, 229, K::text},         {"CODEMB", 230, 232, K::text},
    {"CODPAIS", 233, 235, K::text},    {"EMAIL", 236, 325, K::text},
    {"NIT_TIT", 326, 336, K::text},    {"CPFCONJU", 337, 347, K::text},
    {"DDDTEL", 348, 349, K::text},     {"NASCIMENTO", 361, 368, K::date},
    {"TITULO", 369, 381, K::text},     {"CDPRO", 382, 384, K::text},
    {"CODAT", 385, 386, K::text},      {"QTD_QUOTA", 387, 387, K::count},
    {"COMPLETE", 388, 388, K::text},   {"RETIFICA", 389, 389, K::text},
    {"NOVOEND", 391, 391, K::text},    {"NRORECIBO", 392, 403, K::text},
    {"BANCO", 404, 406, K::text},      {"AGENCIA", 407, 410, K::text},
    {"E_INVALIDO", 411, 411, K::text}, {"ACCOUNT_DIGIT", 426, 426, K::text},
    {"DEBITAUT", 428, 428, K::text},   {"RECIBOANT", 444, 453, K::text},
    {"DECL_TYPE", 454, 454, K::text},  {"PROCBRASIL", 455, 465, K::text},
    {"REGPROF", 466, 485, K::text},    {"DDDFAX", 486, 487, K::text},
    {"TELCELU", 488, 496, K::text},    {"TELEFO", 498, 508, K::text},
    {"TIPOCONTA", 509, 509, K::text},  {"ACCOUNT", 510, 520, K::text},
};

// Tax withheld and paid (summary record).
constexpr FieldLayout k17[] = {
    {"I13_31", 14, 26, K::amount},
    {"I13_33", 79, 91, K::amount},
};
constexpr FieldLayout k19[] = {
    {"CGCPAGADOR", 14, 27, K::text}, {"I13_32", 28, 40, K::amount},
    {"I13_31", 41, 53, K::amount},   {"I13_33", 54, 66, K::amount},
};

// Income from companies of the holder (21) and of dependants (32).
constexpr FieldLayout k21[] = {
    {"PAYER", 14, 27, K::text},    {"NAME", 28, 87, K::dos_text},
    {"I1_4", 88, 100, K::amount},  {"I1_6", 101, 113, K::amount},
    {"I1_7", 114, 126, K::amount}, {"I1_5", 127, 139, K::amount},
    {"DT_LC", 140, 147, K::date},  {"I1_39", 148, 160, K::amount},
};
constexpr FieldLayout k32[] = {
    {"I1_8", 14, 24, K::text},     {"PAYER", 25, 38, K::text},
    {"NAME", 39, 98, K::dos_text}, {"I1_4", 99, 111, K::amount},
    {"I1_6", 112, 124, K::amount}, {"I1_7", 125, 137, K::amount},
    {"I1_5", 138, 150, K::amount}, {"DT_LC", 151, 158, K::date},
    {"I1_39", 159, 171, K::amount},
};

// Income taxed at source only, one line per code.
constexpr FieldLayout k23[] = {
    {"CODE", 16, 17, K::text},
    {"AMOUNT", 18, 30, K::amount},
};

// Dependants.
constexpr FieldLayout k25[] = {
    {"NUMBER", 14, 18, K::count},       {"CODIDEPEN", 19, 20, K::count},
    {"NOMEDEPEN", 21, 61, K::dos_text}, {"DATADEPEN", 81, 88, K::date},
    {"CPFDEPEN", 89, 99, K::text},      {"LEFT_HOME", 100, 100, K::text},
    {"NITDEPEN", 101, 111, K::text},    {"LIVES_WITH", 112, 112, K::text},
    {"EMAIL_DEPE", 113, 152, K::text},  {"TEL_DEPEN", 203, 213, K::text},
};

// Payments.
constexpr FieldLayout k26[] = {
    {"CODE", 14, 15, K::count},           {"PERSON", 16, 20, K::count},
    {"NUMBER", 21, 34, K::text},          {"NAME", 35, 84, K::dos_text},
    {"I6_4", 106, 118, K::amount},        {"I6_5", 119, 131, K::amount},
    {"UNREFUNDED_37", 132, 144, K::amount}, {"PERSON_TYPE", 146, 146, K::text},
    {"I6_9", 147, 396, K::dos_text},
};

// Assets and rights.
constexpr FieldLayout k27[] = {
    {"CODB", 14, 15, K::text},          {"ABROAD", 16, 16, K::text},
    {"I7_8", 17, 19, K::text},          {"I7_2", 20, 531, K::dos_text},
    {"I7_3", 532, 544, K::amount},      {"I7_4", 545, 557, K::amount},
    {"ENDEIMO", 558, 597, K::text},     {"NUMIMO", 598, 603, K::text},
    {"COMPIMO", 604, 633, K::text},     {"BAIRIMO", 644, 673, K::text},
    {"CEPIMO", 684, 691, K::text},      {"UFIMO", 693, 694, K::text},
    {"MUNICIMO", 699, 728, K::text},    {"REGISTERED", 739, 739, K::text},
    {"MATRICU", 740, 779, K::text},     {"LIVRORG", 780, 819, K::text},
    {"AREAIMO", 822, 830, K::tenths},   {"UNIT", 831, 831, K::text},
    {"CARTORIO", 832, 861, K::text},    {"I7_6", 893, 896, K::count},
    {"DATA_IMO", 897, 904, K::date},    {"RENAVAM", 933, 943, K::text},
    {"REG_AVI", 963, 992, K::text},     {"REG_BAR", 993, 1022, K::text},
    {"AGENCBAN", 1023, 1026, K::text},  {"DVBAN", 1040, 1041, K::text},
    {"CPF_CNPJ", 1042, 1055, K::text},  {"REG_IPTU", 1056, 1075, K::text},
    {"NROBANCO", 1086, 1088, K::text},  {"OWNER", 1089, 1089, K::text},
    {"CPFDEP", 1090, 1100, K::text},    {"GRPO", 1101, 1102, K::text},
    {"FLAG", 1103, 1103, K::text},      {"CONTABAN", 1104, 1123, K::text},
    {"REG_NIRF", 1124, 1131, K::text},  {"AIRCRAFT", 1132, 1143, K::text},
    {"EXCHANGE", 1144, 1144, K::text},  {"CODNEGO", 1145, 1164, K::text},
    {"AUTOCUSTO", 1165, 1165, K::text}, {"ALTCOIN", 1166, 1175, K::text},
    {"STABLECOIN", 1176, 1185, K::text},
};

// Debts.
constexpr FieldLayout k28[] = {
    {"I8_5", 14, 15, K::count},    {"I8_2", 16, 527, K::dos_text},
    {"I8_3", 528, 540, K::amount}, {"I8_4", 541, 553, K::amount},
    {"I8_7", 554, 566, K::amount},
};

constexpr RecordLayout kDeclaration[] = {
    {kHeaderType, kHeader}, {"16", k16}, {"17", k17}, {"19", k19}, {"21", k21},
    {"23", k23},            {"25", k25}, {"26", k26}, {"27", k27}, {"28", k28},
    {"32", k32},            {kTrailerType, {}},
};

// The receipt companion: delivery date, fine, pending matters, messages, end. The
// parts of the fine's and the pending debt's dates are texts: they are blank when there
// is nothing to tell, and are read only when there is.
constexpr FieldLayout kRC[] = {
    {"DAY", 17, 18, K::count}, {"MONTH", 19, 20, K::count}, {"YEAR", 21, 24, K::count}};
constexpr FieldLayout kNC[] = {
    {"FINES", 3, 5, K::text},       {"YEAR", 130, 133, K::text}, {"MONTH", 134, 135, K::text},
    {"DAY", 136, 137, K::text},     {"LATE_MONTHS", 138, 139, K::text},
    {"AMOUNT", 140, 153, K::text},
};
constexpr FieldLayout kVC[] = {
    {"PENDING", 3, 7, K::text},  {"NRETIF", 8, 10, K::count}, {"DEBT", 11, 11, K::text},
    {"DAY", 12, 13, K::text},    {"MONTH", 14, 15, K::text},  {"YEAR", 16, 19, K::text},
    {"REFUND", 20, 20, K::text},
};
constexpr FieldLayout kMC[] = {{"TEXT", 3, -14, K::dos_text}};

constexpr RecordLayout kCompanion[] = {
    {"RC", kRC}, {"NC", kNC}, {"VC", kVC}, {"MC", kMC}, {"TC", {}},
};

const RecordLayout* find(std::span<const RecordLayout> layouts, std::string_view type) {
  for (const RecordLayout& l : layouts)
    if (l.type == type) return &l;
  return nullptr;
}

}  // namespace

const RecordLayout* declaration_layout(std::string_view type) { return find(kDeclaration, type); }
const RecordLayout* companion_layout(std::string_view type) { return find(kCompanion, type); }
std::span<const RecordLayout> declaration_layouts() { return kDeclaration; }
std::span<const RecordLayout> companion_layouts() { return kCompanion; }

}  // namespace kv
