// The layout table of the authority's declaration records and receipt companion records:
// what the import relies on of each record type (the files hold more records and
// columns than these). Field names are the year-table fields they go to where a field
// goes straight into one; the others name what the poster makes of them.
#include "import/layout.h"

#include <utility>

namespace kv {
namespace {

using K = FieldKind;

constexpr FieldLayout kHeader[] = {
    {"KIND", 1, 4, K::text},           {"IDENT", 1, 12, K::text},
    {"EXERCICIO", 9, 12, K::count},    {"CODE", 17, 20, K::text},
    {"RECIBO_1", 102, 111, K::digits}, {"RECIBO_2", 124, 133, K::digits},
    {"RECIBO_3", 204, 213, K::digits},
};

// Identification.
constexpr FieldLayout k16[] = {
    {"CPF", 3, 13, K::cpf},
    {"NOMECONTR", 14, 66, K::dos_text},
    {"TIPOEND", 74, 88, K::dos_text},
    {"ENDERECO", 89, 125, K::dos_text},
    {"NUMERO", 129, 134, K::dos_text},
    {"COMPLEM", 135, 155, K::dos_text},
    {"BAIRRO", 156, 174, K::dos_text},
    {"CEP", 175, 182, K::text},
    {"CODMUNI", 184, 187, K::text},
    {"MUNICIPIO", 188, 217, K::dos_text},
    {"UF", 228, 229, K::text},
    {"CODEMB", 230, 232, K::text},
    {"CODPAIS", 233, 235, K::text},
    {"EMAIL", 236, 325, K::text},
    {"NIT_TIT", 326, 336, K::text},
    {"CPFCONJU", 337, 347, K::cpf},
    {"DDDTEL", 348, 349, K::text},
    {"NASCIMENTO", 361, 368, K::date},
    {"TITULO", 369, 381, K::text},
    {"CDPRO", 382, 384, K::text},
    {"CODAT", 385, 386, K::text},
    {"QTD_QUOTA", 387, 387, K::count},
    {"COMPLETE", 388, 388, K::text},
    {"RETIFICA", 389, 389, K::text},
    {"NOVOEND", 391, 391, K::text},
    {"NRORECIBO", 392, 403, K::text},
    {"BANCO", 404, 406, K::text},
    {"AGENCIA", 407, 410, K::text},
    {"E_INVALIDO", 411, 411, K::text},
    {"ACCOUNT_DIGIT", 426, 426, K::text},
    {"DEBITAUT", 428, 428, K::text},
    {"RECIBOANT", 444, 453, K::digits},
    {"DECL_TYPE", 454, 454, K::text},
    {"PROCBRASIL", 455, 465, K::text},
    {"REGPROF", 466, 485, K::text},
    {"DDDFAX", 486, 487, K::text},
    {"TELCELU", 488, 496, K::text},
    {"TELEFO", 498, 508, K::text},
    {"TIPOCONTA", 509, 509, K::text},
    {"ACCOUNT", 510, 520, K::text},
};

// Tax withheld and paid (summary record).
constexpr FieldLayout k17[] = {
    {"I13_31", 14, 26, K::amount},
    {"I13_33", 79, 91, K::amount},
};
constexpr FieldLayout k19[] = {
    {"CGCPAGADOR", 14, 27, K::document},
    {"I13_32", 28, 40, K::amount},
    {"I13_31", 41, 53, K::amount},
    {"I13_33", 54, 66, K::amount},
};

// Income from companies of the holder (21) and of dependants (32).
constexpr FieldLayout k21[] = {
    {"PAYER", 14, 27, K::document}, {"NAME", 28, 87, K::dos_text},  {"I1_4", 88, 100, K::amount},
    {"I1_6", 101, 113, K::amount},  {"I1_7", 114, 126, K::amount},  {"I1_5", 127, 139, K::amount},
    {"DT_LC", 140, 147, K::date},   {"I1_39", 148, 160, K::amount},
};
constexpr FieldLayout k32[] = {
    {"I1_8", 14, 24, K::cpf},      {"PAYER", 25, 38, K::document}, {"NAME", 39, 98, K::dos_text},
    {"I1_4", 99, 111, K::amount},  {"I1_6", 112, 124, K::amount},  {"I1_7", 125, 137, K::amount},
    {"I1_5", 138, 150, K::amount}, {"DT_LC", 151, 158, K::date},   {"I1_39", 159, 171, K::amount},
};

// Income taxed at source only, one line per code.
constexpr FieldLayout k23[] = {
    {"CODE", 16, 17, K::text},
    {"AMOUNT", 18, 30, K::amount, "CODE", "03|05|06|07|08|23|24|25"},
};

// Dependants.
constexpr FieldLayout k25[] = {
    {"NUMBER", 14, 18, K::count},       {"CODIDEPEN", 19, 20, K::count},
    {"NOMEDEPEN", 21, 61, K::dos_text}, {"DATADEPEN", 81, 88, K::date},
    {"CPFDEPEN", 89, 99, K::cpf},       {"LEFT_HOME", 100, 100, K::text},
    {"NITDEPEN", 101, 111, K::text},    {"LIVES_WITH", 112, 112, K::text},
    {"EMAIL_DEPE", 113, 152, K::text},  {"TEL_DEPEN", 203, 213, K::text},
};

// Payments.
constexpr FieldLayout k26[] = {
    {"CODE", 14, 15, K::count},
    {"PERSON", 16, 20, K::count},
    {"NUMBER", 21, 34, K::document},
    {"NAME", 35, 84, K::dos_text},
    {"I6_4", 106, 118, K::amount},
    {"I6_5", 119, 131, K::amount, "CODE", "!37"},
    {"UNREFUNDED_37", 132, 144, K::amount, "CODE", "37"},
    {"PERSON_TYPE", 146, 146, K::text},
    {"I6_9", 147, 396, K::dos_text},
};

// Assets and rights.
constexpr FieldLayout k27[] = {
    {"CODB", 14, 15, K::text},
    {"ABROAD", 16, 16, K::text},
    {"I7_8", 17, 19, K::text},
    {"I7_2", 20, 531, K::dos_text},
    {"I7_3", 532, 544, K::amount},
    {"I7_4", 545, 557, K::amount},
    {"ENDEIMO", 558, 597, K::text},
    {"NUMIMO", 598, 603, K::text},
    {"COMPIMO", 604, 633, K::text},
    {"BAIRIMO", 644, 673, K::text},
    {"CEPIMO", 684, 691, K::text},
    {"UFIMO", 693, 694, K::text},
    {"MUNICIMO", 699, 728, K::text},
    {"REGISTERED", 739, 739, K::text},
    {"MATRICU", 740, 779, K::text},
    {"LIVRORG", 780, 819, K::text},
    {"AREAIMO", 822, 830, K::tenths},
    {"UNIT", 831, 831, K::text},
    {"CARTORIO", 832, 861, K::text},
    {"I7_6", 893, 896, K::count},
    {"DATA_IMO", 897, 904, K::date},
    {"RENAVAM", 933, 943, K::text},
    {"REG_AVI", 963, 992, K::text},
    {"REG_BAR", 993, 1022, K::text},
    {"AGENCBAN", 1023, 1026, K::text},
    {"DVBAN", 1040, 1041, K::text},
    {"CPF_CNPJ", 1042, 1055, K::document},
    {"REG_IPTU", 1056, 1075, K::text},
    {"NROBANCO", 1086, 1088, K::text},
    {"OWNER", 1089, 1089, K::text},
    {"CPFDEP", 1090, 1100, K::cpf, "OWNER", "D"},
    {"GRPO", 1101, 1102, K::text},
    {"FLAG", 1103, 1103, K::text},
    {"CONTABAN", 1104, 1123, K::text},
    {"REG_NIRF", 1124, 1131, K::text},
    {"AIRCRAFT", 1132, 1143, K::text},
    {"EXCHANGE", 1144, 1144, K::text},
    {"CODNEGO", 1145, 1164, K::text},
    {"AUTOCUSTO", 1165, 1165, K::text},
    {"ALTCOIN", 1166, 1175, K::text},
    {"STABLECOIN", 1176, 1185, K::text},
};

// Debts.
constexpr FieldLayout k28[] = {
    {"I8_5", 14, 15, K::count},    {"I8_2", 16, 527, K::dos_text}, {"I8_3", 528, 540, K::amount},
    {"I8_4", 541, 553, K::amount}, {"I8_7", 554, 566, K::amount},
};

// Estate inventory holder.
constexpr FieldLayout k30[] = {{"CPFINVENT", 14, 24, K::cpf},
                               {"NOMINVENT", 25, 64, K::dos_text},
                               {"SHARING", 154, 154, K::text}};

// Electoral donation.
constexpr FieldLayout k34[] = {
    {"NUMBER", 14, 27, K::document}, {"NAME", 28, 77, K::dos_text}, {"I6_4", 88, 100, K::amount}};

// Alimony beneficiaries.
constexpr FieldLayout k35[] = {
    {"KIND", 14, 14, K::text},          {"NUMBER", 15, 19, K::count},
    {"NOMEDEPEN", 20, 59, K::dos_text}, {"DATADEPEN", 80, 87, K::date},
    {"CPFDEPEN", 88, 98, K::cpf},       {"CPFRESPON", 99, 109, K::cpf},
    {"PROCESS", 110, 110, K::text},     {"NROPRAL", 111, 135, K::text},
    {"NROVAAL", 136, 139, K::text},     {"COMARAL", 140, 169, K::text},
    {"DTDJUAL", 170, 177, K::date},     {"UFJUDAL", 178, 179, K::text},
    {"CARCNPJ", 180, 193, K::text},     {"CARTOAL", 194, 253, K::text},
    {"DTLAVAL", 254, 261, K::date},     {"LIVROAL", 262, 266, K::text},
    {"FOLHAAL", 269, 271, K::text},     {"CODMUAL", 276, 279, K::text},
    {"MUNICAL", 280, 309, K::text},     {"UFCARAL", 320, 321, K::text},
};

// Final estate declaration.
constexpr FieldLayout k38[] = {
    {"ANOOBITO", 14, 17, K::count},
    {"CPFINVENT", 29, 39, K::cpf},
    {"NOMINVENT", 40, 79, K::dos_text},
    {"SHARING", 168, 168, K::text},
    {"JUDICIAL", 170, 170, K::text},
    {"NROPROCES", 171, 195, K::text},
    {"VARACIVIL", 196, 199, K::text},
    {"COMARCA", 200, 229, K::text},
    {"DATAPARTI", 230, 237, K::date},
    {"DATADECIS", 238, 245, K::date},
    {"CNPJCARTO", 248, 261, K::text},
    {"NOMECARTO", 262, 321, K::text},
    {"LIVRCARTO", 322, 328, K::count},
    {"FOLHCARTO", 329, 335, K::count},
    {"MUNICARTO", 336, 375, K::text},
    {"UFPROCES", 376, 377, K::text},
    {"DATALAVRA", 378, 385, K::date},
    {"SPOUSE_DIED", 386, 386, K::text},
    {"SFIM", 447, 447, K::text},
    {"HALF_OWNER", 457, 457, K::text},
    {"SPOUSE_INVENTORY", 458, 458, K::text, "SPOUSE_DIED", "1"},
};

// Departure declaration.
constexpr FieldLayout k39[] = {
    {"CPFINVENT", 14, 24, K::cpf},       {"NOMINVENT", 25, 84, K::dos_text},
    {"ENDINVENT", 85, 154, K::dos_text}, {"DATASAIDA", 165, 172, K::date},
    {"DATADECIS", 173, 180, K::date},
};

// Cumulative income of the holder (45) and of dependants (47, shifted by 11 columns).
constexpr FieldLayout k45[] = {
    {"PAYER", 16, 29, K::document}, {"NAME", 30, 89, K::dos_text},  {"I1_4", 90, 102, K::amount},
    {"I1_6", 103, 115, K::amount},  {"I1_12", 116, 128, K::amount}, {"I1_5", 129, 141, K::amount},
    {"I1_36", 142, 143, K::text},   {"TAXED", 150, 150, K::text},   {"I1_21", 151, 154, K::tenths},
    {"I1_20", 155, 167, K::amount}, {"I1_17", 168, 180, K::amount}, {"I1_25", 181, 193, K::amount},
    {"I1_42", 194, 206, K::amount},
};
constexpr FieldLayout k47[] = {
    {"I1_8", 16, 26, K::cpf},       {"PAYER", 27, 40, K::document}, {"NAME", 41, 100, K::dos_text},
    {"I1_4", 101, 113, K::amount},  {"I1_6", 114, 126, K::amount},  {"I1_12", 127, 139, K::amount},
    {"I1_5", 140, 152, K::amount},  {"I1_36", 153, 154, K::text},   {"TAXED", 161, 161, K::text},
    {"I1_21", 162, 165, K::tenths}, {"I1_20", 166, 178, K::amount}, {"I1_17", 179, 191, K::amount},
    {"I1_25", 192, 204, K::amount}, {"I1_42", 205, 217, K::amount},
};

// Variable income of a month: the common operations' values 1 to 15 (C), the day
// trade's 1 to 14 (D), January's carried-over losses; the holder or a dependant.
constexpr FieldLayout k40[] = {
    {"MONTH", 14, 15, K::count},
    {"C1", 16, 28, K::amount},
    {"C2", 29, 41, K::amount},
    {"C3", 42, 54, K::amount},
    {"C4", 55, 67, K::amount},
    {"C5", 68, 80, K::amount},
    {"C6", 81, 93, K::amount},
    {"C7", 94, 106, K::amount},
    {"C8", 107, 119, K::amount},
    {"C9", 120, 132, K::amount},
    {"C10", 133, 145, K::amount},
    {"C11", 146, 158, K::amount},
    {"C12", 159, 171, K::amount},
    {"C13", 172, 184, K::amount},
    {"D1", 185, 197, K::amount},
    {"D2", 198, 210, K::amount},
    {"D3", 211, 223, K::amount},
    {"D4", 224, 236, K::amount},
    {"D5", 237, 249, K::amount},
    {"D6", 250, 262, K::amount},
    {"D7", 263, 275, K::amount},
    {"D8", 276, 288, K::amount},
    {"D9", 289, 301, K::amount},
    {"D10", 302, 314, K::amount},
    {"D11", 315, 327, K::amount},
    {"D12", 328, 340, K::amount},
    {"D13", 341, 353, K::amount},
    {"D14", 354, 366, K::amount},
    {"C14", 367, 379, K::amount},
    {"C15", 380, 392, K::amount},
    {"CARRY_C", 393, 405, K::amount, "MONTH", "1"},
    {"CARRY_D", 406, 418, K::amount, "MONTH", "1"},
    {"DEC_LOSS_C", 432, 444, K::amount, "MONTH", "12"},
    {"DEC_LOSS_D", 445, 457, K::amount, "MONTH", "12"},
    {"DEPENDANT", 620, 620, K::text},
    {"DEPCPF", 621, 631, K::cpf, "DEPENDANT", "S"},
};

// Investment funds of a month.
constexpr FieldLayout k42[] = {
    {"MONTH", 14, 15, K::count},
    {"RESULT", 16, 28, K::amount},
    {"CARRY", 29, 41, K::amount, "MONTH", "1"},
    {"DEC_LOSS", 27, 39, K::amount, "MONTH", "12"},
    {"TAX", 84, 96, K::amount},
    {"DEPENDANT", 97, 97, K::text},
    {"DEPCPF", 98, 108, K::cpf, "DEPENDANT", "S"},
};

// Monthly income of individuals (22): the holder or a dependant, the month, the amounts.
constexpr FieldLayout k22[] = {
    {"DEPENDANT", 14, 14, K::text},  {"DEPCPF", 15, 25, K::cpf, "DEPENDANT", "S"},
    {"MONTH", 26, 27, K::count},     {"WORK", 28, 40, K::amount},
    {"RENT", 41, 53, K::amount},     {"OTHER", 54, 66, K::amount},
    {"ABROAD", 67, 79, K::amount},   {"CASH_BOOK", 80, 92, K::amount},
    {"ALIMONY", 93, 105, K::amount}, {"SOCIAL_SECURITY", 119, 131, K::amount},
    {"TAX", 145, 157, K::amount},
};

// Work income of a month by payer (49).
constexpr FieldLayout k49[] = {
    {"DEPCPF", 14, 24, K::cpf},      {"MONTH", 25, 26, K::count},   {"PAYER", 27, 37, K::cpf},
    {"BENEFICIARY", 38, 48, K::cpf}, {"AMOUNT", 49, 61, K::amount},
};

// Rural activity: the activity ("0" Brazil) at column 14 of every record.
constexpr FieldLayout k50[] = {
    {"ACTIVITY", 14, 14, K::text},    {"I2R_01", 23, 82, K::dos_text},
    {"I2R_06", 83, 137, K::dos_text}, {"I2R_02", 138, 147, K::tenths},
    {"I2R_04", 148, 152, K::amount},  {"I2R_05", 153, 153, K::count},
    {"I2R_07", 154, 155, K::count},   {"I2R_03", 156, 163, K::text},
    {"I2R_00", 166, 168, K::count},
};
constexpr FieldLayout k51[] = {
    {"ACTIVITY", 14, 14, K::text},
    {"MONTH", 15, 16, K::count},
    {"EXPENSES", 17, 29, K::amount},
    {"REVENUE", 30, 42, K::amount},
};
constexpr FieldLayout k52[] = {
    {"ACTIVITY", 14, 14, K::text},        {"I4R_04", 54, 66, K::amount},
    {"I4R_04_LAST", 106, 118, K::amount}, {"I5_09", 119, 131, K::amount},
    {"I5_10", 132, 144, K::amount},       {"OPTION_20", 171, 171, K::text},
};
constexpr FieldLayout k53[] = {
    {"ACTIVITY", 14, 14, K::text},   {"SPECIES", 15, 15, K::count}, {"INITIAL", 16, 25, K::amount},
    {"ACQUIRED", 26, 35, K::amount}, {"BORN", 36, 45, K::amount},   {"CONSUMED", 46, 55, K::amount},
    {"SOLD", 56, 65, K::amount},
};
constexpr FieldLayout k54[] = {
    {"ACTIVITY", 14, 14, K::text},   {"I8R_3", 15, 17, K::text},     {"CODIGO", 18, 19, K::count},
    {"I8R_1", 20, 531, K::dos_text}, {"I8R_5", 532, 544, K::amount}, {"I8R_2", 545, 557, K::amount},
};
constexpr FieldLayout k55[] = {
    {"ACTIVITY", 14, 14, K::text},   {"I9R_1", 15, 526, K::dos_text},
    {"VALUE1", 527, 539, K::amount}, {"VALUE2", 540, 552, K::amount},
    {"VALUE3", 553, 565, K::amount},
};
constexpr FieldLayout k56[] = {
    {"CODPAIS", 14, 16, K::text},      {"RECEXT", 17, 29, K::amount}, {"DESEXT", 30, 42, K::amount},
    {"RESULT_BRL", 43, 55, K::amount}, {"RESUS", 56, 68, K::amount},
};
constexpr FieldLayout k57[] = {
    {"DOCUMENT", 14, 27, K::text},
    {"NAME", 28, 87, K::text},
    {"PROPERTY", 89, 93, K::count},
};

// Capital gains: the authority's gain number at columns 34 to 36 of every record.
#define KV_GAIN \
  { "GAIN", 34, 36, K::text }
constexpr FieldLayout k61[] = {
    KV_GAIN,
    {"CPFALIEN", 14, 24, K::text},
    {"SOLD", 37, 37, K::text},
    {"ESPC_BEM", 38, 189, K::dos_text, "SOLD", "!0"},
    {"RUAIMO", 190, 204, K::text, "SOLD", "!0"},
    {"ENDEIMO", 205, 234, K::text, "SOLD", "!0"},
    {"NUMIMO", 245, 250, K::text, "SOLD", "!0"},
    {"COMPIMO", 251, 270, K::text, "SOLD", "!0"},
    {"BAIRIMO", 272, 291, K::text, "SOLD", "!0"},
    {"CEPIMO", 292, 299, K::text, "SOLD", "!0"},
    {"MUNICIMO", 305, 334, K::text, "SOLD", "!0"},
    {"UFIMO", 345, 346, K::text, "SOLD", "!0"},
    {"DATA_ADQ", 410, 417, K::date, "SOLD", "!0"},
    {"CUS_ATUAL", 418, 430, K::amount, "SOLD", "!0"},
    {"PARCOMPRA", 431, 431, K::text, "SOLD", "!0"},
    {"PEQ_VALOR", 432, 432, K::text, "SOLD", "!0"},
    {"NOT_ONLY", 433, 433, K::text, "SOLD", "!0"},
    {"OUTRAVEN", 434, 434, K::text, "SOLD", "!0"},
    {"USA_ART31", 435, 435, K::text, "SOLD", "!0"},
    {"VAL_PARTE", 437, 449, K::amount, "SOLD", "!0"},
    {"NATURE", 450, 451, K::count, "SOLD", "!0"},
    {"DATA_ALI", 523, 530, K::date, "SOLD", "!0"},
    {"VEN_PRAZO", 555, 555, K::text, "SOLD", "!0"},
    {"VAL_ALI", 556, 568, K::amount, "SOLD", "!0"},
    {"VAL_CORR", 569, 581, K::amount, "SOLD", "!0"},
    {"GANHOAN", 596, 608, K::amount, "SOLD", "!0"},
    {"RECEIVED", 609, 621, K::amount, "SOLD", "!0"},
    {"CORR_ANTE", 622, 634, K::amount, "SOLD", "!0"},
    {"GAN_TRIV", 648, 660, K::amount, "SOLD", "!0"},
    {"PERIMP", 661, 669, K::millionths, "SOLD", "!0"},
    {"VAL_RECOL", 696, 708, K::amount, "SOLD", "!0"},
    {"CORR_YEAR", 709, 721, K::amount, "SOLD", "!0"},
    {"VAL_IMPOSV", 774, 786, K::amount, "SOLD", "!0"},
    {"VAL_IMPOSP", 800, 812, K::amount, "SOLD", "!0"},
    {"IMPPAGO", 826, 838, K::amount, "SOLD", "!0"},
    {"VAL_NAOTRI", 839, 851, K::amount, "SOLD", "!0"},
    {"VAL_TRIBU", 852, 864, K::amount, "SOLD", "!0"},
    {"DATA_PAR", 873, 880, K::date, "SOLD", "!0"},
};
constexpr FieldLayout k62[] = {
    KV_GAIN,
    {"CPFALIEN", 14, 24, K::text},
    {"BEMBRASIL", 37, 37, K::text},
    {"ESPC_BEM", 38, 189, K::dos_text},
    {"SUJREG", 190, 190, K::text},
    {"DATA_ADQ", 191, 198, K::date},
    {"CUS_ATUAL", 199, 211, K::amount},
    {"PEQ_VALOR", 212, 212, K::text},
    {"NATURE", 213, 214, K::count},
    {"DATA_ALI", 286, 293, K::date},
    {"VEN_PRAZO", 318, 318, K::text},
    {"VAL_ALI", 319, 331, K::amount},
    {"VAL_CORR", 332, 344, K::amount},
    {"GANHOAN", 346, 358, K::amount},
    {"RECEIVED", 359, 371, K::amount},
    {"CORR_ANTE", 372, 384, K::amount},
    {"GAN_TRIV", 398, 410, K::amount},
    {"PERIMP", 411, 419, K::millionths},
    {"VAL_IMPOSV", 420, 432, K::amount},
    {"IMPPAGO", 433, 445, K::amount},
    {"RECEIVED_YEAR", 446, 458, K::amount},
    {"CORR_YEAR", 459, 471, K::amount},
    {"VAL_NAOTRI", 589, 601, K::amount},
    {"VAL_TRIBU", 602, 614, K::amount},
    {"DATA_PAR", 623, 630, K::date},
};
constexpr FieldLayout k63[] = {
    KV_GAIN,
    {"CPFALIEN", 3, 13, K::text},
    {"ESPC_BEM", 37, 201, K::dos_text},
    {"CGC_SOCIE", 189, 202, K::text},
    {"CID_SOCIE", 207, 236, K::text},
    {"EST_SOCIE", 247, 248, K::text},
    {"NATURE", 249, 250, K::text},
    {"PARTICIPATION", 321, 321, K::text},
    {"DATA_ALI", 413, 420, K::date},
    {"VEN_PRAZO", 445, 445, K::text},
    {"VAL_ALI", 446, 458, K::amount},
    {"VAL_CORR", 459, 471, K::amount},
    {"PEQ_VALOR", 472, 472, K::text},
    {"GANHOAN", 474, 486, K::amount},
    {"CUS_ATUAL", 526, 538, K::amount},
    {"GAN_TRIV", 539, 551, K::amount},
    {"RECEIVED", 552, 564, K::amount},
    {"CORR_ANTE", 565, 577, K::amount},
    {"GAN_TRIP", 591, 603, K::amount},
    {"PERIMP", 604, 612, K::millionths},
    {"VAL_IMPOSV", 613, 625, K::amount},
    {"LEI_11083", 626, 638, K::amount},
    {"IMPPAGO", 652, 664, K::amount},
    {"VAL_RECOL", 665, 677, K::amount},
    {"IMP_DIFE", 782, 794, K::amount},
    {"DATA_PAR", 855, 862, K::date},
};
constexpr FieldLayout k64[] = {
    KV_GAIN,
    {"CURRENCY", 37, 37, K::text},
    {"DOLARVEN", 44, 50, K::ten_thousandths, "CURRENCY", "2"},
    {"VALALIUS", 51, 63, K::amount, "CURRENCY", "2"},
    {"VAL_CORR", 116, 128, K::amount, "CURRENCY", "2"},
    {"VAL_TRIBU", 142, 154, K::amount, "CURRENCY", "2"},
    {"DOLARAQU", 222, 228, K::ten_thousandths, "CURRENCY", "2"},
    {"AQUI_BR", 242, 254, K::amount, "CURRENCY", "2"},
    {"AQUI_US", 260, 272, K::amount, "CURRENCY", "2"},
    {"CODEXTE", 278, 280, K::text, "CURRENCY", "2"},
    {"IMP_PAGEX", 341, 353, K::amount, "CURRENCY", "2"},
};
constexpr FieldLayout k65[] = {
    KV_GAIN, {"DOCUMENT", 38, 51, K::text}, {"NAME", 52, 104, K::dos_text}};
constexpr FieldLayout k66[] = {
    KV_GAIN,
    {"DATA_CUST", 37, 44, K::date},
    {"VALOR_CUST", 45, 57, K::amount},
    {"PER_CUST", 58, 66, K::millionths},
    {"CUST_UNI", 67, 79, K::amount},
    {"PER_RED", 80, 82, K::count},
    {"PER_RED1", 89, 97, K::hundred_millionths},
    {"PER_RED2", 98, 106, K::hundred_millionths},
};
constexpr FieldLayout k69[] = {KV_GAIN, {"VAL_TRIBU", 103, 115, K::amount}};
constexpr FieldLayout k70[] = {
    KV_GAIN,
    {"CURRENCY", 37, 37, K::text},
    {"DAY", 38, 39, K::count, "CURRENCY", "2"},
    {"MONTH", 40, 41, K::count},
    {"REC_USA", 46, 58, K::amount, "CURRENCY", "2"},
    {"VAL_COR", 59, 71, K::amount, "CURRENCY", "2"},
    {"VAL_TRI", 98, 110, K::amount, "CURRENCY", "2"},
    {"IMP_DEV", 111, 123, K::amount, "CURRENCY", "2"},
    {"IMP_LEI", 124, 136, K::amount, "CURRENCY", "2"},
    {"IMP_PAG", 150, 162, K::amount, "CURRENCY", "2"},
};
constexpr FieldLayout k71[] = {
    KV_GAIN,
    {"DAY", 39, 40, K::count},
    {"MONTH", 41, 42, K::count},
    {"REC_MES", 60, 72, K::amount},
    {"VAL_COR", 73, 85, K::amount},
    {"VAL_A31", 278, 290, K::amount},
    {"VAL_TRI", 335, 347, K::amount},
    {"IMP_DEV", 370, 382, K::amount},
    {"IMP_PAG", 409, 421, K::amount},
};
constexpr FieldLayout k72[] = {
    KV_GAIN,
    {"KIND", 38, 38, K::count},
    {"DAY", 40, 41, K::count},
    {"MONTH", 42, 43, K::count},
    {"RECEIVED", 61, 73, K::amount},
    {"VAL_COR", 74, 86, K::amount},
    {"IMP_LEI", 174, 186, K::amount},
    {"IMP_PAG", 200, 212, K::amount},
    {"VAL_USA", 213, 225, K::ten_thousandths},
};
constexpr FieldLayout k73[] = {
    KV_GAIN,
    {"TIPO_ACAO", 41, 41, K::count},
    {"MOV_ACAO", 102, 114, K::count},
    {"CM_PONDER", 115, 129, K::millionths},
    {"VALOR_CUST", 130, 142, K::amount},
};
constexpr FieldLayout k74[] = {
    KV_GAIN,
    {"CPFALIEN", 14, 24, K::text},
    {"CURRENCY", 44, 83, K::text},
    {"TIPO_OPER", 84, 84, K::count},
    {"LOTE", 85, 90, K::text},
    {"NOME_ADQ", 100, 159, K::dos_text, "TIPO_OPER", "3"},
    {"CPFADQ", 160, 173, K::text, "TIPO_OPER", "3"},
    {"DATA_CUST", 174, 181, K::date},
    {"VAL_ALI", 182, 194, K::amount, "TIPO_OPER", "!1"},
    {"MOVED", 195, 207, K::count, "TIPO_OPER", "!1"},
    {"CM_PONDER", 210, 224, K::millionths},
    {"CUS_ATUAL", 225, 237, K::amount, "TIPO_OPER", "3"},
    {"VALOR_CUST", 251, 263, K::amount, "TIPO_OPER", "1"},
    {"SALDO_ACAO", 264, 276, K::count},
};
#undef KV_GAIN

// Heirs and their shares of the assets.
constexpr FieldLayout k58[] = {
    {"NUMBER", 14, 18, K::count}, {"NAME", 19, 59, K::dos_text}, {"DOCUMENT", 79, 92, K::document}};
constexpr FieldLayout k59[] = {
    {"REFEREN", 14, 18, K::count}, {"HEIR", 19, 23, K::count}, {"PERCENT", 24, 28, K::amount}};

// Income of the later records: holder ("T" at column 14) or dependant (his CPF after it).
#define KV_WHO \
  {"WHO", 14, 14, K::text}, { "DEPCPF", 15, 25, K::cpf, "WHO", "!T" }
#define KV_PAYER \
  {"PAYER", 30, 43, K::document}, { "NAME", 44, 103, K::dos_text }
constexpr FieldLayout k80[] = {{"PAYER", 14, 27, K::document},
                               {"NAME", 28, 67, K::dos_text},
                               {"I1_19", 88, 100, K::amount},
                               {"I1_20", 101, 113, K::amount}};
constexpr FieldLayout k81[] = {{"I1_8", 14, 24, K::cpf},
                               {"PAYER", 25, 38, K::document},
                               {"NAME", 39, 78, K::dos_text},
                               {"I1_19", 99, 111, K::amount},
                               {"I1_20", 112, 124, K::amount}};
constexpr FieldLayout k83[] = {
    KV_WHO, {"TYPE", 26, 29, K::count}, {"AMOUNT", 30, 42, K::amount, "TYPE", "19|20|21"}};
constexpr FieldLayout k84[] = {
    KV_WHO,
    {"TYPE", 26, 29, K::count},
    KV_PAYER,
    {"AMOUNT", 104, 116, K::amount, "TYPE", "1|2|4|9|10|12|13|14|16|17|18|28"},
    {"AMOUNT2", 117, 129, K::amount, "TYPE", "10"}};
constexpr FieldLayout k85[] = {KV_WHO,
                               KV_PAYER,
                               {"I1_18", 104, 116, K::amount},
                               {"I1_7", 117, 129, K::amount},
                               {"I1_5", 130, 142, K::amount},
                               {"I1_39", 143, 155, K::amount},
                               {"I1_6", 156, 168, K::amount}};
constexpr FieldLayout k86[] = {
    KV_WHO, KV_PAYER, {"I1_9", 104, 116, K::amount}, {"I1_35", 117, 166, K::dos_text}};
constexpr FieldLayout k87[] = {{"TYPE", 14, 17, K::count},
                               {"AMOUNT", 18, 30, K::amount, "TYPE", "5|6|7"},
                               {"AMOUNT2", 31, 43, K::amount, "TYPE", "5|6|7"}};
constexpr FieldLayout k88[] = {KV_WHO,
                               {"TYPE", 26, 29, K::count},
                               KV_PAYER,
                               {"AMOUNT", 104, 116, K::amount, "TYPE", "6|10|11"}};
constexpr FieldLayout k89[] = {
    KV_WHO, KV_PAYER, {"I1_34", 104, 116, K::amount}, {"I1_35", 117, 166, K::dos_text}};
constexpr FieldLayout k90[] = {{"CODE", 14, 15, K::count},
                               {"NUMBER", 16, 29, K::document},
                               {"NAME", 30, 79, K::dos_text},
                               {"I6_4", 90, 102, K::amount},
                               {"I6_5", 103, 115, K::amount}};
// The children's (91) and elderly (92) funds: fund type, state, municipality, amount, CNPJ.
constexpr FieldLayout k91[] = {
    {"FUND", 14, 14, K::text},
    {"UF", 15, 16, K::text},
    {"MUNICIPALITY", 17, 56, K::dos_text},
    {"I6_4", 57, 69, K::amount},
    {"NUMBER", 70, 83, K::document},
};
#undef KV_WHO
#undef KV_PAYER

constexpr RecordLayout kDeclaration[] = {
    {kHeaderType, kHeader},
    {"16", k16},
    {"17", k17},
    {"19", k19},
    {"21", k21},
    {"22", k22},
    {"23", k23},
    {"25", k25},
    {"26", k26},
    {"27", k27},
    {"28", k28},
    {"30", k30},
    {"32", k32},
    {"34", k34},
    {"35", k35},
    {"38", k38},
    {"39", k39},
    {"40", k40},
    {"42", k42},
    {"45", k45},
    {"47", k47},
    {"49", k49},
    {"50", k50},
    {"51", k51},
    {"52", k52},
    {"53", k53},
    {"54", k54},
    {"55", k55},
    {"56", k56},
    {"57", k57},
    {"58", k58},
    {"59", k59},
    {"61", k61},
    {"62", k62},
    {"63", k63},
    {"64", k64},
    {"65", k65},
    {"66", k66},
    {"69", k69},
    {"70", k70},
    {"71", k71},
    {"72", k72},
    {"73", k73},
    {"74", k74},
    {"80", k80},
    {"81", k81},
    {"83", k83},
    {"84", k84},
    {"85", k85},
    {"86", k86},
    {"87", k87},
    {"88", k88},
    {"89", k89},
    {"90", k90},
    {"91", k91},
    {"92", k91},
    {kTrailerType, {}},
};

// The receipt companion: delivery date, fine, pending matters, messages, end. The
// parts of the fine's and the pending debt's dates are texts: they are blank when there
// is nothing to tell, and are read only when there is.
constexpr FieldLayout kRC[] = {
    {"DAY", 17, 18, K::count}, {"MONTH", 19, 20, K::count}, {"YEAR", 21, 24, K::count}};
constexpr FieldLayout kNC[] = {
    {"FINES", 3, 5, K::text},   {"YEAR", 130, 133, K::text},        {"MONTH", 134, 135, K::text},
    {"DAY", 136, 137, K::text}, {"LATE_MONTHS", 138, 139, K::text}, {"AMOUNT", 140, 153, K::text},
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

// The old carnê-leão export. "01": the occupation; "02": a month (the n-th record is
// month n); "03": work income by payer, its columns three further on when it is dated
// (a letter at column 3, then day and month).
constexpr FieldLayout kLeao01[] = {{"CPF", 21, 31, K::text},
                                   {"NOMECONTR", 32, 84, K::dos_text},
                                   {"CDPRO", 92, 94, K::text},
                                   {"REGPROF", 96, 112, K::text}};
constexpr FieldLayout kLeao02[] = {
    {"WORK", 18, 30, K::amount},
    {"RENT", 31, 43, K::amount},
    {"OTHER", 44, 56, K::amount},
    {"ABROAD", 57, 69, K::amount},
    {"SOCIAL_SECURITY", 70, 82, K::amount},
    {"ALIMONY", 96, 108, K::amount},
    {"CASH_BOOK", 109, 121, K::amount},
    {"TAX", 148, 160, K::amount},
};
constexpr FieldLayout kLeao03[] = {{"MONTH", 3, 4, K::count},
                                   {"PAYER", 13, 23, K::text},
                                   {"BENEFICIARY", 24, 34, K::text},
                                   {"AMOUNT", 35, 47, K::amount}};
constexpr FieldLayout kLeao03Dated[] = {{"DATE", 4, 7, K::day_month},
                                        {"PAYER", 16, 26, K::text},
                                        {"BENEFICIARY", 27, 37, K::text},
                                        {"AMOUNT", 38, 50, K::amount}};
constexpr RecordLayout kCarneLeao[] = {
    {"01", kLeao01}, {"02", kLeao02}, {"03", kLeao03}, {"03D", kLeao03Dated}};

// The rural cash book: the first line names the export ("IRARURAL") or the backup.
constexpr FieldLayout kBookHeader[] = {{"KIND", 1, 8, K::text}};
constexpr FieldLayout kBook01[] = {{"CPF", 3, 13, K::text}, {"NOMECONTR", 14, 66, K::dos_text}};
constexpr FieldLayout kBook03[] = {
    {"DATE", 4, 11, K::date},
    {"TYPE", 12, 12, K::text},
    {"DESCR", 20, 60, K::dos_text},
    {"VALOR", 275, 287, K::amount},
};
constexpr FieldLayout kBook04[] = {
    {"MONTH", 3, 3, K::text},       {"REVENUE", 4, 16, K::amount},  {"EXPENSES", 17, 29, K::amount},
    {"TOTAL_A", 30, 42, K::amount}, {"TOTAL_B", 43, 55, K::amount}, {"TOTAL_C", 56, 68, K::amount},
};
constexpr FieldLayout kBook07[] = {{"INSCR_ES", 3, 16, K::text},
                                   {"I2R_03", 23, 30, K::text},
                                   {"I2R_01", 31, 90, K::dos_text},
                                   {"UF_IMR", 91, 92, K::text}};
constexpr RecordLayout kCashBook[] = {
    {kHeaderType, kBookHeader}, {"01", kBook01}, {"03", kBook03}, {"04", kBook04}, {"07", kBook07}};

// The history of a transmitted declaration: the header's identification and totals, then
// the tax computation (amounts of 13 digits at their start columns).
constexpr FieldLayout kHistoryHeader[] = {
    {"ANOBASE", 9, 12, K::text},        {"CPF", 22, 32, K::text},
    {"NOMECONTR", 40, 92, K::dos_text}, {"COMPLETA", 121, 121, K::text},
    {"RESULTAD", 122, 122, K::count},   {"TOTRTRIB", 683, 695, K::amount},
    {"TOTRISEN", 724, 736, K::amount},  {"TOTRTRIE", 737, 749, K::amount},
    {"TOTPAGTO", 750, 762, K::amount},
};
constexpr FieldLayout kHistoryHeader2020[] = {
    {"ANOBASE", 9, 12, K::text},        {"CPF", 22, 32, K::text},
    {"NOMECONTR", 40, 92, K::dos_text}, {"COMPLETA", 121, 121, K::text},
    {"RESULTAD", 122, 122, K::count},   {"TOTRTRIB", 696, 708, K::amount},
    {"TOTRISEN", 737, 749, K::amount},  {"TOTRTRIE", 750, 762, K::amount},
    {"TOTPAGTO", 763, 775, K::amount},
};
constexpr FieldLayout kHistory18[] = {
    {"ABATIMEN", 27, 39, K::amount},  {"BASECALC", 40, 52, K::amount},
    {"TAX1", 66, 78, K::amount},      {"TAX2", 79, 91, K::amount},
    {"TAX3", 92, 104, K::amount},     {"TAX4", 105, 117, K::amount},
    {"TO_PAY", 118, 130, K::amount},  {"REFUND", 131, 143, K::amount},
    {"BENSANA", 275, 287, K::amount}, {"BENSBASE", 288, 300, K::amount},
    {"DIVANA", 366, 378, K::amount},  {"DIVBASE", 379, 391, K::amount},
    {"ALIQEFET", 704, 708, K::count},
};
constexpr FieldLayout kHistory20[] = {
    {"ABATIMEN", 183, 195, K::amount}, {"BASECALC", 196, 208, K::amount},
    {"TAX1", 287, 299, K::amount},     {"TAX2", 300, 312, K::amount},
    {"TAX3", 313, 325, K::amount},     {"TAX4", 326, 338, K::amount},
    {"TAX5", 339, 351, K::amount},     {"TO_PAY", 365, 377, K::amount},
    {"REFUND", 378, 390, K::amount},   {"BENSANA", 405, 417, K::amount},
    {"BENSBASE", 418, 430, K::amount}, {"DIVANA", 431, 443, K::amount},
    {"DIVBASE", 444, 456, K::amount},  {"ALIQEFET", 886, 890, K::count},
};
constexpr RecordLayout kHistory[] = {{kHeaderType, kHistoryHeader},
                                     {"HD2020", kHistoryHeader2020},
                                     {"18", kHistory18},
                                     {"20", kHistory20}};

const RecordLayout* find(std::span<const RecordLayout> layouts, std::string_view type) {
  for (const RecordLayout& l : layouts)
    if (l.type == type) return &l;
  return nullptr;
}

// The user's names of the fields the layouts name for the reader only; the others are the
// year tables' fields they go to, and are named as they are.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"ABROAD", "no exterior"},
    {"ACCOUNT", "conta"},
    {"ACCOUNT_DIGIT", "dígito da conta"},
    {"ACQUIRED", "aquisições"},
    {"ACTIVITY", "atividade (Brasil ou exterior)"},
    {"AIRCRAFT", "registro da aeronave"},
    {"ALIMONY", "pensão alimentícia"},
    {"ALTCOIN", "código da altcoin"},
    {"AMOUNT", "valor"},
    {"AMOUNT2", "segundo valor"},
    {"BENEFICIARY", "CPF do beneficiário"},
    {"BORN", "nascimentos"},
    {"CARRY", "prejuízo a compensar"},
    {"CARRY_C", "prejuízo a compensar das operações comuns"},
    {"CARRY_D", "prejuízo a compensar das operações de day trade"},
    {"CASH_BOOK", "livro caixa"},
    {"CODE", "código"},
    {"COMPLETE", "modelo completo"},
    {"CONSUMED", "consumo e perdas"},
    {"CORR_YEAR", "correção do ano"},
    {"CURRENCY", "moeda"},
    {"DATE", "data"},
    {"DAY", "dia"},
    {"DEBT", "débito pendente"},
    {"DECL_TYPE", "tipo da declaração"},
    {"DEC_LOSS", "prejuízo de dezembro"},
    {"DEC_LOSS_C", "prejuízo de dezembro das operações comuns"},
    {"DEC_LOSS_D", "prejuízo de dezembro das operações de day trade"},
    {"DEPCPF", "CPF do dependente"},
    {"DEPENDANT", "indicador de dependente"},
    {"DESCR", "descrição"},
    {"DOCUMENT", "CPF/CNPJ"},
    {"EXCHANGE", "negociado em bolsa"},
    {"EXERCICIO", "exercício"},
    {"EXPENSES", "despesas"},
    {"FINES", "multas"},
    {"FLAG", "indicador do bem"},
    {"FUND", "tipo do fundo"},
    {"GAIN", "número do ganho"},
    {"HALF_OWNER", "meeiro"},
    {"HEIR", "número do herdeiro"},
    {"I4R_04_LAST", "I4R_04 do ano anterior"},
    {"IDENT", "identificação do arquivo"},
    {"INITIAL", "estoque inicial"},
    {"JUDICIAL", "partilha judicial"},
    {"KIND", "tipo"},
    {"LATE_MONTHS", "meses de atraso"},
    {"LEFT_HOME", "saiu de casa"},
    {"LIVES_WITH", "mora junto"},
    {"MONTH", "mês"},
    {"MOVED", "quantidade movimentada"},
    {"MUNICIPALITY", "município"},
    {"NAME", "nome"},
    {"NATURE", "natureza da operação"},
    {"NOT_ONLY", "único imóvel"},
    {"NUMBER", "número"},
    {"OPTION_20", "opção pelos 20%"},
    {"OTHER", "outros rendimentos"},
    {"OWNER", "titular do bem"},
    {"PARTICIPATION", "tipo da participação"},
    {"PAYER", "CPF/CNPJ da fonte pagadora"},
    {"PENDING", "pendências"},
    {"PERSON", "número da pessoa"},
    {"PERSON_TYPE", "tipo da pessoa"},
    {"PROCESS", "tipo do processo"},
    {"PROPERTY", "número do imóvel"},
    {"RECEIVED", "valor recebido antes"},
    {"RECEIVED_YEAR", "valor recebido no ano"},
    {"RECIBO_1", "número do recibo"},
    {"RECIBO_2", "recibo da declaração retificada"},
    {"RECIBO_3", "recibo do ano anterior"},
    {"REFUND", "restituição não resgatada"},
    {"REGISTERED", "registrado em cartório"},
    {"RENT", "aluguéis"},
    {"RESULT", "resultado do mês"},
    {"RESULT_BRL", "resultado em reais"},
    {"REVENUE", "receitas"},
    {"SFIM", "indicador de sobrepartilha"},
    {"SHARING", "indicador de partilha"},
    {"SOCIAL_SECURITY", "previdência oficial"},
    {"SOLD", "alienado"},
    {"SPECIES", "espécie do rebanho"},
    {"SPOUSE_DIED", "falecimento do cônjuge"},
    {"SPOUSE_INVENTORY", "inventário do cônjuge"},
    {"STABLECOIN", "código da stablecoin"},
    {"TAX", "imposto pago"},
    {"TAX1", "imposto 1"},
    {"TAX2", "imposto 2"},
    {"TAX3", "imposto 3"},
    {"TAX4", "imposto 4"},
    {"TAX5", "imposto 5"},
    {"TAXED", "forma de tributação"},
    {"TEXT", "mensagem"},
    {"TOTAL_A", "total A"},
    {"TOTAL_B", "total B"},
    {"TOTAL_C", "total C"},
    {"TO_PAY", "imposto a pagar"},
    {"TYPE", "tipo"},
    {"UNIT", "unidade da área"},
    {"UNREFUNDED_37", "parcela não reembolsada"},
    {"VALUE1", "primeiro valor"},
    {"VALUE2", "segundo valor"},
    {"VALUE3", "terceiro valor"},
    {"WHO", "titular ou dependente"},
    {"WORK", "trabalho não assalariado"},
    {"YEAR", "ano"},
};

// The number of a text of digits; -1 for any other text.
long digits_value(std::string_view s) {
  if (s.empty() || s.size() > 9) return -1;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string field_label(const FieldLayout& field) {
  const std::string name(field.name);
  // The variable-income record's values: C1 to C15 the common operations, D1 to D14 the
  // day trade.
  if ((name[0] == 'C' || name[0] == 'D') && name.size() <= 3 && digits_value(name.substr(1)) > 0)
    return "valor " + name.substr(1) +
           (name[0] == 'C' ? " das operações comuns" : " das operações de day trade");
  for (const auto& [n, label] : kLabels)
    if (n == field.name) return std::string(label);
  return name;
}

bool field_present(const RecordLayout& layout, const FieldLayout& field, std::string_view line) {
  if (field.when.empty()) return true;
  const FieldLayout* decider = nullptr;
  for (const FieldLayout& f : layout.fields)
    if (f.name == field.when) decider = &f;
  if (!decider || decider->last < decider->first) return true;
  const auto first = static_cast<std::size_t>(decider->first - 1);
  const std::string_view held =
      first < line.size()
          ? trimmed(
                line.substr(first, static_cast<std::size_t>(decider->last - decider->first + 1)))
          : std::string_view();
  std::string_view values = field.values;
  const bool except = !values.empty() && values.front() == '!';
  if (except) values.remove_prefix(1);
  bool listed = false;
  while (!listed) {
    const std::size_t bar = values.find('|');
    const std::string_view value = values.substr(0, bar);
    const long a = digits_value(held), b = digits_value(value);
    listed = a >= 0 && b >= 0 ? a == b : held == value;
    if (bar == std::string_view::npos) break;
    values.remove_prefix(bar + 1);
  }
  return listed != except;
}

const RecordLayout* declaration_layout(std::string_view type) { return find(kDeclaration, type); }
const RecordLayout* companion_layout(std::string_view type) { return find(kCompanion, type); }
std::span<const RecordLayout> declaration_layouts() { return kDeclaration; }
std::span<const RecordLayout> companion_layouts() { return kCompanion; }
const RecordLayout* carne_leao_layout(std::string_view type) { return find(kCarneLeao, type); }
std::span<const RecordLayout> carne_leao_layouts() { return kCarneLeao; }
const RecordLayout* cash_book_layout(std::string_view type) { return find(kCashBook, type); }
const RecordLayout* history_layout(std::string_view type) { return find(kHistory, type); }
std::span<const RecordLayout> cash_book_layouts() { return kCashBook; }

}  // namespace kv
