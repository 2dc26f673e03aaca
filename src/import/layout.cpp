// The layout table of the authority's declaration records and receipt companion records:
// what the import relies on of each record type (the files hold more records and
// columns than these). Field names are the year-table fields they go to where a field
// goes straight into one; the others name what the poster makes of them. Each field
// carries the label the declaration's form gives it, the only name a refusal shows.
#include "import/layout.h"

#include <utility>

namespace kv {
namespace {

using K = FieldKind;

// Columns are counted from 1 and both ends belong to the field: EXERCICIO, 9 to 12, is four
// characters from offset 8. The header line carries no two-column record type, so its data starts
// at column 1. IDENT covers 1 to 12 and so takes in KIND and EXERCICIO; the three are different
// readings of the same columns and have to move together.
constexpr FieldLayout kHeader[] = {
    {"KIND", 1, 4, K::text, "Tipo da declaração"},
    {"IDENT", 1, 12, K::text, "Identificação do arquivo"},
    {"EXERCICIO", 9, 12, K::count, "Exercício"},
    {"CODE", 17, 20, K::text, "Código"},
    {"RECIBO_1", 102, 111, K::digits, "Número do recibo"},
    {"RECIBO_2", 124, 133, K::digits, "Recibo da declaração retificada"},
    {"RECIBO_3", 204, 213, K::digits, "Recibo do ano anterior"},
};

// Identification.
constexpr FieldLayout k16[] = {
    {"CPF", 3, 13, K::cpf, "CPF"},
    {"NOMECONTR", 14, 66, K::dos_text, "Nome"},
    {"TIPOEND", 74, 88, K::dos_text, "Tipo de logradouro"},
    {"ENDERECO", 89, 125, K::dos_text, "Logradouro"},
    {"NUMERO", 129, 134, K::dos_text, "Número"},
    {"COMPLEM", 135, 155, K::dos_text, "Complemento"},
    {"BAIRRO", 156, 174, K::dos_text, "Bairro/Distrito"},
    {"CEP", 175, 182, K::text, "CEP"},
    {"CODMUNI", 184, 187, K::text, "Código do município"},
    {"MUNICIPIO", 188, 217, K::dos_text, "Município"},
    {"UF", 228, 229, K::text, "UF"},
    {"CODEMB", 230, 232, K::text, "Código da embaixada"},
    {"CODPAIS", 233, 235, K::text, "País"},
    {"EMAIL", 236, 325, K::text, "E-mail"},
    {"NIT_TIT", 326, 336, K::text, "NIT/PIS/PASEP"},
    {"CPFCONJU", 337, 347, K::cpf, "CPF do cônjuge ou companheiro"},
    {"DDDTEL", 348, 349, K::text, "DDD do telefone"},
    {"NASCIMENTO", 361, 368, K::date, "Data de nascimento"},
    {"TITULO", 369, 381, K::text, "Título eleitoral"},
    {"CDPRO", 382, 384, K::text, "Ocupação principal"},
    {"CODAT", 385, 386, K::text, "Natureza da ocupação"},
    {"QTD_QUOTA", 387, 387, K::count, "Número de quotas"},
    {"COMPLETE", 388, 388, K::text, "Modelo de tributação"},
    {"RETIFICA", 389, 389, K::text, "Declaração retificadora"},
    {"NOVOEND", 391, 391, K::text, "Mudança de endereço"},
    {"NRORECIBO", 392, 403, K::digits, "Número do recibo da declaração a retificar"},
    {"BANCO", 404, 406, K::text, "Banco"},
    {"AGENCIA", 407, 410, K::text, "Agência"},
    {"E_INVALIDO", 411, 411, K::text, "Portador de doença grave ou deficiência"},
    {"ACCOUNT_DIGIT", 426, 426, K::text, "Dígito verificador da conta"},
    {"DEBITAUT", 428, 428, K::text, "Débito automático"},
    {"RECIBOANT", 444, 453, K::digits, "Número do recibo da declaração do ano anterior"},
    {"DECL_TYPE", 454, 454, K::text, "Tipo da declaração"},
    {"PROCBRASIL", 455, 465, K::text, "CPF do procurador"},
    {"REGPROF", 466, 485, K::text, "Registro profissional"},
    {"DDDFAX", 486, 487, K::text, "DDD do celular"},
    {"TELCELU", 488, 496, K::text, "Celular"},
    {"TELEFO", 498, 508, K::text, "Telefone"},
    {"TIPOCONTA", 509, 509, K::text, "Tipo de conta"},
    {"ACCOUNT", 510, 520, K::text, "Conta para crédito"},
};

// Tax withheld and paid (summary record).
constexpr FieldLayout k17[] = {
    {"I13_31", 14, 26, K::amount, "Imposto retido na fonte"},
    {"I13_33", 79, 91, K::amount, "Imposto pago"},
};
// I13_31 and I13_33 are named in record 17 too, at other columns: the tax withheld is at 14 to 26
// there and at 41 to 53 here. A name is therefore meaningful only together with its record's
// layout.
constexpr FieldLayout k19[] = {
    {"CGCPAGADOR", 14, 27, K::document, "CNPJ da fonte pagadora principal"},
    {"I13_32", 28, 40, K::amount, "Contribuição previdenciária"},
    {"I13_31", 41, 53, K::amount, "Imposto retido na fonte"},
    {"I13_33", 54, 66, K::amount, "Imposto pago"},
};

// Income from companies of the holder (21) and of dependants (32).
constexpr FieldLayout k21[] = {
    {"PAYER", 14, 27, K::document, "CPF/CNPJ da fonte pagadora"},
    {"NAME", 28, 87, K::dos_text, "Nome da fonte pagadora"},
    {"I1_4", 88, 100, K::amount, "Rendimentos recebidos"},
    {"I1_6", 101, 113, K::amount, "Contribuição previdenciária oficial"},
    {"I1_7", 114, 126, K::amount, "13º salário"},
    {"I1_5", 127, 139, K::amount, "Imposto retido na fonte"},
    {"DT_LC", 140, 147, K::date, "Data da saída"},
    {"I1_39", 148, 160, K::amount, "IRRF sobre o 13º salário"},
};
// Record 21 with the dependant's CPF put in front: its eleven columns, 14 to 24, push the rest on
// by 11. PAYER goes from 14 to 25, I1_4 from 88 to 99 and I1_39 from 148 to 159. A column
// corrected in one of the two tables should be checked in the other.
constexpr FieldLayout k32[] = {
    {"I1_8", 14, 24, K::cpf, "CPF do dependente"},
    {"PAYER", 25, 38, K::document, "CPF/CNPJ da fonte pagadora"},
    {"NAME", 39, 98, K::dos_text, "Nome da fonte pagadora"},
    {"I1_4", 99, 111, K::amount, "Rendimentos recebidos"},
    {"I1_6", 112, 124, K::amount, "Contribuição previdenciária oficial"},
    {"I1_7", 125, 137, K::amount, "13º salário"},
    {"I1_5", 138, 150, K::amount, "Imposto retido na fonte"},
    {"DT_LC", 151, 158, K::date, "Data da saída"},
    {"I1_39", 159, 171, K::amount, "IRRF sobre o 13º salário"},
};

// Income taxed at source only, one line per code.
constexpr FieldLayout k23[] = {
    {"CODE", 16, 17, K::text, "Código do rendimento"},
    {"AMOUNT", 18, 30, K::amount, "Valor", "CODE", "03|05|06|07|08|23|24|25"},
};

// Dependants.
constexpr FieldLayout k25[] = {
    {"NUMBER", 14, 18, K::count, "Número do dependente"},
    {"CODIDEPEN", 19, 20, K::count, "Tipo de dependente"},
    {"NOMEDEPEN", 21, 61, K::dos_text, "Nome do dependente"},
    {"DATADEPEN", 81, 88, K::date, "Data de nascimento do dependente"},
    {"CPFDEPEN", 89, 99, K::cpf, "CPF do dependente"},
    {"LEFT_HOME", 100, 100, K::text, "Saiu de casa"},
    {"NITDEPEN", 101, 111, K::text, "NIT/PIS/PASEP"},
    {"LIVES_WITH", 112, 112, K::text, "Mora com o titular"},
    {"EMAIL_DEPE", 113, 152, K::text, "E-mail"},
    {"TEL_DEPEN", 203, 213, K::text, "Telefone"},
};

// Payments.
constexpr FieldLayout k26[] = {
    {"CODE", 14, 15, K::count, "Código do pagamento"},
    {"PERSON", 16, 20, K::count, "Número da pessoa"},
    {"NUMBER", 21, 34, K::document, "CPF/CNPJ do beneficiário"},
    {"NAME", 35, 84, K::dos_text, "Nome do beneficiário"},
    {"I6_4", 106, 118, K::amount, "Valor pago"},
    {"I6_5", 119, 131, K::amount, "Parcela não dedutível/valor reembolsado", "CODE", "!37"},
    {"UNREFUNDED_37", 132, 144, K::amount, "Parcela não reembolsada", "CODE", "37"},
    {"PERSON_TYPE", 146, 146, K::text, "Tipo da pessoa (titular, dependente ou alimentando)"},
    {"I6_9", 147, 396, K::dos_text, "Descrição"},
};

// Assets and rights.
constexpr FieldLayout k27[] = {
    {"CODB", 14, 15, K::text, "Código"},
    {"ABROAD", 16, 16, K::text, "Localização (Brasil ou exterior)"},
    {"I7_8", 17, 19, K::text, "País"},
    {"I7_2", 20, 531, K::dos_text, "Discriminação"},
    {"I7_3", 532, 544, K::amount, "Situação em 31/12 do ano anterior"},
    {"I7_4", 545, 557, K::amount, "Situação em 31/12 do ano-base"},
    {"ENDEIMO", 558, 597, K::text, "Logradouro do imóvel"},
    {"NUMIMO", 598, 603, K::text, "Número do imóvel"},
    {"COMPIMO", 604, 633, K::text, "Complemento do imóvel"},
    {"BAIRIMO", 644, 673, K::text, "Bairro do imóvel"},
    {"CEPIMO", 684, 691, K::text, "CEP do imóvel"},
    {"UFIMO", 693, 694, K::text, "UF do imóvel"},
    {"MUNICIMO", 699, 728, K::text, "Município do imóvel"},
    {"REGISTERED", 739, 739, K::text, "Registrado em cartório"},
    {"MATRICU", 740, 779, K::text, "Matrícula do imóvel"},
    {"LIVRORG", 780, 819, K::text, "Registro (livro e folha)"},
    {"AREAIMO", 822, 830, K::tenths, "Área total"},
    {"UNIT", 831, 831, K::text, "Unidade da área (m² ou ha)"},
    {"CARTORIO", 832, 861, K::text, "Nome do cartório"},
    {"I7_6", 893, 896, K::count, "Ano de aquisição"},
    {"DATA_IMO", 897, 904, K::date, "Data de aquisição"},
    {"RENAVAM", 933, 943, K::text, "RENAVAM"},
    {"REG_AVI", 963, 992, K::text, "Registro de aeronave"},
    {"REG_BAR", 993, 1022, K::text, "Registro de embarcação"},
    {"AGENCBAN", 1023, 1026, K::text, "Agência"},
    {"DVBAN", 1040, 1041, K::text, "Dígito verificador da conta"},
    {"CPF_CNPJ", 1042, 1055, K::document, "CNPJ"},
    {"REG_IPTU", 1056, 1075, K::text, "Inscrição municipal (IPTU)"},
    {"NROBANCO", 1086, 1088, K::text, "Banco"},
    {"OWNER", 1089, 1089, K::text, "Titular (titular ou dependente)"},
    {"CPFDEP", 1090, 1100, K::cpf, "CPF do dependente", "OWNER", "D"},
    {"GRPO", 1101, 1102, K::text, "Grupo"},
    {"FLAG", 1103, 1103, K::text, "Indicador do bem"},
    {"CONTABAN", 1104, 1123, K::text, "Conta"},
    {"REG_NIRF", 1124, 1131, K::text, "NIRF"},
    {"AIRCRAFT", 1132, 1143, K::text, "Registro da aeronave"},
    {"EXCHANGE", 1144, 1144, K::text, "Negociado em bolsa"},
    {"CODNEGO", 1145, 1164, K::text, "Código de negociação"},
    {"AUTOCUSTO", 1165, 1165, K::text,
     "Bem ou direito pertencente ao titular (custo de aquisição)"},
    {"ALTCOIN", 1166, 1175, K::text, "Código da altcoin"},
    {"STABLECOIN", 1176, 1185, K::text, "Código da stablecoin"},
};

// Debts.
constexpr FieldLayout k28[] = {
    {"I8_5", 14, 15, K::count, "Código"},
    {"I8_2", 16, 527, K::dos_text, "Discriminação"},
    {"I8_3", 528, 540, K::amount, "Situação em 31/12 do ano anterior"},
    {"I8_4", 541, 553, K::amount, "Situação em 31/12 do ano-base"},
    {"I8_7", 554, 566, K::amount, "Valor pago no ano-base"},
};

// Estate inventory holder.
constexpr FieldLayout k30[] = {{"CPFINVENT", 14, 24, K::cpf, "CPF do inventariante"},
                               {"NOMINVENT", 25, 64, K::dos_text, "Nome do inventariante"},
                               {"SHARING", 154, 154, K::text, "Indicador de partilha"}};

// Electoral donation.
constexpr FieldLayout k34[] = {{"NUMBER", 14, 27, K::document, "CNPJ"},
                               {"NAME", 28, 77, K::dos_text, "Nome"},
                               {"I6_4", 88, 100, K::amount, "Valor pago"}};

// Alimony beneficiaries.
constexpr FieldLayout k35[] = {
    {"KIND", 14, 14, K::text, "Tipo do alimentando"},
    {"NUMBER", 15, 19, K::count, "Número do alimentando"},
    {"NOMEDEPEN", 20, 59, K::dos_text, "Nome do alimentando"},
    {"DATADEPEN", 80, 87, K::date, "Data de nascimento do alimentando"},
    {"CPFDEPEN", 88, 98, K::cpf, "CPF do alimentando"},
    {"CPFRESPON", 99, 109, K::cpf, "CPF do responsável"},
    {"PROCESS", 110, 110, K::text, "Tipo do processo (judicial ou escritura pública)"},
    {"NROPRAL", 111, 135, K::text, "Número do processo judicial"},
    {"NROVAAL", 136, 139, K::text, "Vara"},
    {"COMARAL", 140, 169, K::text, "Comarca"},
    {"DTDJUAL", 170, 177, K::date, "Data da decisão judicial"},
    {"UFJUDAL", 178, 179, K::text, "UF da comarca"},
    {"CARCNPJ", 180, 193, K::text, "CNPJ do cartório"},
    {"CARTOAL", 194, 253, K::text, "Nome do cartório"},
    {"DTLAVAL", 254, 261, K::date, "Data da lavratura"},
    {"LIVROAL", 262, 266, K::text, "Livro"},
    {"FOLHAAL", 269, 271, K::text, "Folha"},
    {"CODMUAL", 276, 279, K::text, "Código do município do cartório"},
    {"MUNICAL", 280, 309, K::text, "Município do cartório"},
    {"UFCARAL", 320, 321, K::text, "UF do cartório"},
};

// Final estate declaration.
constexpr FieldLayout k38[] = {
    {"ANOOBITO", 14, 17, K::count, "Ano do óbito"},
    {"CPFINVENT", 29, 39, K::cpf, "CPF do inventariante"},
    {"NOMINVENT", 40, 79, K::dos_text, "Nome do inventariante"},
    {"SHARING", 168, 168, K::text, "Indicador de partilha"},
    {"JUDICIAL", 170, 170, K::text, "Partilha judicial"},
    {"NROPROCES", 171, 195, K::text, "Número do processo judicial"},
    {"VARACIVIL", 196, 199, K::text, "Vara"},
    {"COMARCA", 200, 229, K::text, "Comarca"},
    {"DATAPARTI", 230, 237, K::date, "Data da partilha"},
    {"DATADECIS", 238, 245, K::date, "Data da decisão judicial"},
    {"CNPJCARTO", 248, 261, K::text, "CNPJ do cartório"},
    {"NOMECARTO", 262, 321, K::text, "Nome do cartório"},
    {"LIVRCARTO", 322, 328, K::count, "Livro"},
    {"FOLHCARTO", 329, 335, K::count, "Folha"},
    {"MUNICARTO", 336, 375, K::text, "Município do cartório"},
    {"UFPROCES", 376, 377, K::text, "UF"},
    {"DATALAVRA", 378, 385, K::date, "Data da lavratura"},
    {"SPOUSE_DIED", 386, 386, K::text, "Falecimento do cônjuge"},
    {"SFIM", 447, 447, K::text, "Sobrepartilha"},
    {"HALF_OWNER", 457, 457, K::text, "Meeiro"},
    {"SPOUSE_INVENTORY", 458, 458, K::text, "Inventário do cônjuge", "SPOUSE_DIED", "1"},
};

// Departure declaration.
constexpr FieldLayout k39[] = {
    {"CPFINVENT", 14, 24, K::cpf, "CPF do procurador"},
    {"NOMINVENT", 25, 84, K::dos_text, "Nome do procurador"},
    {"ENDINVENT", 85, 154, K::dos_text, "Endereço do procurador"},
    {"DATASAIDA", 165, 172, K::date, "Data da caracterização da condição de não residente"},
    {"DATADECIS", 173, 180, K::date, "Data da decisão"},
};

// Cumulative income of the holder (45) and of dependants (47, shifted by 11 columns).
constexpr FieldLayout k45[] = {
    {"PAYER", 16, 29, K::document, "CPF/CNPJ da fonte pagadora"},
    {"NAME", 30, 89, K::dos_text, "Nome da fonte pagadora"},
    {"I1_4", 90, 102, K::amount, "Rendimentos recebidos"},
    {"I1_6", 103, 115, K::amount, "Contribuição previdenciária oficial"},
    {"I1_12", 116, 128, K::amount, "Rendimentos tributáveis (RRA)"},
    {"I1_5", 129, 141, K::amount, "Imposto retido na fonte"},
    {"I1_36", 142, 143, K::text, "Mês do recebimento"},
    {"TAXED", 150, 150, K::text, "Forma de tributação"},
    {"I1_21", 151, 154, K::tenths, "Número de meses"},
    {"I1_20", 155, 167, K::amount, "Pensão alimentícia"},
    {"I1_17", 168, 180, K::amount, "Juros"},
    {"I1_25", 181, 193, K::amount, "Despesas com a ação judicial"},
    {"I1_42", 194, 206, K::amount, "Parcela isenta (doença grave)"},
};
// The data starts at column 16 here, as in 45, and not at 14 as in record 32. I1_8 takes 16 to 26,
// so PAYER moves from 16 to 27 and the one-column TAXED from 150 to 161. The field names are those
// of 45, with I1_8 added.
constexpr FieldLayout k47[] = {
    {"I1_8", 16, 26, K::cpf, "CPF do dependente"},
    {"PAYER", 27, 40, K::document, "CPF/CNPJ da fonte pagadora"},
    {"NAME", 41, 100, K::dos_text, "Nome da fonte pagadora"},
    {"I1_4", 101, 113, K::amount, "Rendimentos recebidos"},
    {"I1_6", 114, 126, K::amount, "Contribuição previdenciária oficial"},
    {"I1_12", 127, 139, K::amount, "Rendimentos tributáveis (RRA)"},
    {"I1_5", 140, 152, K::amount, "Imposto retido na fonte"},
    {"I1_36", 153, 154, K::text, "Mês do recebimento"},
    {"TAXED", 161, 161, K::text, "Forma de tributação"},
    {"I1_21", 162, 165, K::tenths, "Número de meses"},
    {"I1_20", 166, 178, K::amount, "Pensão alimentícia"},
    {"I1_17", 179, 191, K::amount, "Juros"},
    {"I1_25", 192, 204, K::amount, "Despesas com a ação judicial"},
    {"I1_42", 205, 217, K::amount, "Parcela isenta (doença grave)"},
};

// Variable income of a month: the common operations' values 1 to 15 (C), the day
// trade's 1 to 14 (D), January's carried-over losses; the holder or a dependant.
constexpr FieldLayout k40[] = {
    {"MONTH", 14, 15, K::count, "Mês"},
    {"C1", 16, 28, K::amount, "Valor 1 das operações comuns"},
    {"C2", 29, 41, K::amount, "Valor 2 das operações comuns"},
    {"C3", 42, 54, K::amount, "Valor 3 das operações comuns"},
    {"C4", 55, 67, K::amount, "Valor 4 das operações comuns"},
    {"C5", 68, 80, K::amount, "Valor 5 das operações comuns"},
    {"C6", 81, 93, K::amount, "Valor 6 das operações comuns"},
    {"C7", 94, 106, K::amount, "Valor 7 das operações comuns"},
    {"C8", 107, 119, K::amount, "Valor 8 das operações comuns"},
    {"C9", 120, 132, K::amount, "Valor 9 das operações comuns"},
    {"C10", 133, 145, K::amount, "Valor 10 das operações comuns"},
    {"C11", 146, 158, K::amount, "Valor 11 das operações comuns"},
    {"C12", 159, 171, K::amount, "Valor 12 das operações comuns"},
    {"C13", 172, 184, K::amount, "Valor 13 das operações comuns"},
    {"D1", 185, 197, K::amount, "Valor 1 das operações de day trade"},
    {"D2", 198, 210, K::amount, "Valor 2 das operações de day trade"},
    {"D3", 211, 223, K::amount, "Valor 3 das operações de day trade"},
    {"D4", 224, 236, K::amount, "Valor 4 das operações de day trade"},
    {"D5", 237, 249, K::amount, "Valor 5 das operações de day trade"},
    {"D6", 250, 262, K::amount, "Valor 6 das operações de day trade"},
    {"D7", 263, 275, K::amount, "Valor 7 das operações de day trade"},
    {"D8", 276, 288, K::amount, "Valor 8 das operações de day trade"},
    {"D9", 289, 301, K::amount, "Valor 9 das operações de day trade"},
    {"D10", 302, 314, K::amount, "Valor 10 das operações de day trade"},
    {"D11", 315, 327, K::amount, "Valor 11 das operações de day trade"},
    {"D12", 328, 340, K::amount, "Valor 12 das operações de day trade"},
    {"D13", 341, 353, K::amount, "Valor 13 das operações de day trade"},
    {"D14", 354, 366, K::amount, "Valor 14 das operações de day trade"},
    {"C14", 367, 379, K::amount, "Valor 14 das operações comuns"},
    {"C15", 380, 392, K::amount, "Valor 15 das operações comuns"},
    {"CARRY_C", 393, 405, K::amount, "Prejuízo a compensar das operações comuns", "MONTH", "1"},
    {"CARRY_D", 406, 418, K::amount, "Prejuízo a compensar das operações de day trade", "MONTH",
     "1"},
    {"DEC_LOSS_C", 432, 444, K::amount, "Prejuízo de dezembro das operações comuns", "MONTH", "12"},
    {"DEC_LOSS_D", 445, 457, K::amount, "Prejuízo de dezembro das operações de day trade", "MONTH",
     "12"},
    {"DEPENDANT", 620, 620, K::text, "Titular ou dependente"},
    {"DEPCPF", 621, 631, K::cpf, "CPF do dependente", "DEPENDANT", "S"},
};

// Investment funds of a month.
constexpr FieldLayout k42[] = {
    {"MONTH", 14, 15, K::count, "Mês"},
    {"RESULT", 16, 28, K::amount, "Resultado do mês"},
    {"CARRY", 29, 41, K::amount, "Prejuízo a compensar", "MONTH", "1"},
    {"DEC_LOSS", 27, 39, K::amount, "Prejuízo de dezembro", "MONTH", "12"},
    {"TAX", 84, 96, K::amount, "Imposto pago"},
    {"DEPENDANT", 97, 97, K::text, "Titular ou dependente"},
    {"DEPCPF", 98, 108, K::cpf, "CPF do dependente", "DEPENDANT", "S"},
};

// Monthly income of individuals (22): the holder or a dependant, the month, the amounts.
constexpr FieldLayout k22[] = {
    {"DEPENDANT", 14, 14, K::text, "Titular ou dependente"},
    {"DEPCPF", 15, 25, K::cpf, "CPF do dependente", "DEPENDANT", "S"},
    {"MONTH", 26, 27, K::count, "Mês"},
    {"WORK", 28, 40, K::amount, "Trabalho não assalariado"},
    {"RENT", 41, 53, K::amount, "Aluguéis"},
    {"OTHER", 54, 66, K::amount, "Outros"},
    {"ABROAD", 67, 79, K::amount, "Rendimentos do exterior"},
    {"CASH_BOOK", 80, 92, K::amount, "Livro caixa"},
    {"ALIMONY", 93, 105, K::amount, "Pensão alimentícia"},
    {"SOCIAL_SECURITY", 119, 131, K::amount, "Previdência oficial"},
    {"TAX", 145, 157, K::amount, "Imposto pago"},
};

// Work income of a month by payer (49).
constexpr FieldLayout k49[] = {
    {"DEPCPF", 14, 24, K::cpf, "CPF do beneficiário do rendimento"},
    {"MONTH", 25, 26, K::count, "Mês"},
    {"PAYER", 27, 37, K::cpf, "CPF do titular do pagamento"},
    {"BENEFICIARY", 38, 48, K::cpf, "CPF do beneficiário do serviço"},
    {"AMOUNT", 49, 61, K::amount, "Valor"},
};

// Rural activity: the activity ("0" Brazil) at column 14 of every record.
constexpr FieldLayout k50[] = {
    {"ACTIVITY", 14, 14, K::text, "Atividade (Brasil ou exterior)"},
    {"I2R_01", 23, 82, K::dos_text, "Nome do imóvel"},
    {"I2R_06", 83, 137, K::dos_text, "Localização"},
    {"I2R_02", 138, 147, K::tenths, "Área (ha)"},
    {"I2R_04", 148, 152, K::amount, "Participação (%)"},
    {"I2R_05", 153, 153, K::count, "Condição de exploração"},
    {"I2R_07", 154, 155, K::count, "Código do imóvel"},
    {"I2R_03", 156, 163, K::text, "NIRF/CIB"},
    {"I2R_00", 166, 168, K::count, "Número do imóvel"},
};
// The expenses come before the revenue in this record, while the cash book's monthly record "04"
// has the revenue first. Both use the names EXPENSES and REVENUE, so columns copied from one table
// to the other would swap the two amounts without any error.
constexpr FieldLayout k51[] = {
    {"ACTIVITY", 14, 14, K::text, "Atividade (Brasil ou exterior)"},
    {"MONTH", 15, 16, K::count, "Mês"},
    {"EXPENSES", 17, 29, K::amount, "Despesa de custeio e investimentos"},
    {"REVENUE", 30, 42, K::amount, "Receita bruta"},
};
// I4R_04 and I4R_04_LAST are two separate amounts, at 54 to 66 and at 106 to 118. The fields are
// not contiguous: the columns from 15 to 53, 67 to 105 and 145 to 170 are not described, so no
// position here can be derived from the field before it.
constexpr FieldLayout k52[] = {
    {"ACTIVITY", 14, 14, K::text, "Atividade (Brasil ou exterior)"},
    {"I4R_04", 54, 66, K::amount, "Resultado tributável"},
    {"I4R_04_LAST", 106, 118, K::amount, "Prejuízo do exercício anterior"},
    {"I5_09", 119, 131, K::amount, "Saldo de prejuízo a compensar"},
    {"I5_10", 132, 144, K::amount, "Prejuízo a compensar de exercícios anteriores"},
    {"OPTION_20", 171, 171, K::text, "Opção pelo resultado presumido (20% da receita)"},
};
// The herd figures are ten columns wide, not the thirteen of the money amounts in the neighbouring
// records, and follow one another without a gap: 16 to 25, 26 to 35, up to 56 to 65. They have the
// amount kind, so they are read with the same scale as money although they count animals.
constexpr FieldLayout k53[] = {
    {"ACTIVITY", 14, 14, K::text, "Atividade (Brasil ou exterior)"},
    {"SPECIES", 15, 15, K::count, "Espécie do rebanho"},
    {"INITIAL", 16, 25, K::amount, "Estoque inicial"},
    {"ACQUIRED", 26, 35, K::amount, "Aquisições no ano"},
    {"BORN", 36, 45, K::amount, "Nascidos no ano"},
    {"CONSUMED", 46, 55, K::amount, "Consumo e perdas"},
    {"SOLD", 56, 65, K::amount, "Vendas"},
};
// I8R_1 is 512 columns wide (20 to 531), the width of the descriptions in records 27, 28 and 55 as
// well. The two amounts follow it directly, so a line that lost trailing or inner blanks of the
// description would shift them.
constexpr FieldLayout k54[] = {
    {"ACTIVITY", 14, 14, K::text, "Atividade (Brasil ou exterior)"},
    {"I8R_3", 15, 17, K::text, "País"},
    {"CODIGO", 18, 19, K::count, "Código"},
    {"I8R_1", 20, 531, K::dos_text, "Discriminação"},
    {"I8R_5", 532, 544, K::amount, "Valor em 31/12 do ano anterior"},
    {"I8R_2", 545, 557, K::amount, "Valor em 31/12 do ano-base"},
};
// There is no country or code before the description, so its 512 columns start right after the
// activity, at 15, five columns earlier than in record 54. The amounts start at 527 for the same
// reason. VALUE1, VALUE2 and VALUE3 are the previous year's balance, this year's balance and the
// amount paid, in that order.
constexpr FieldLayout k55[] = {
    {"ACTIVITY", 14, 14, K::text, "Atividade (Brasil ou exterior)"},
    {"I9R_1", 15, 526, K::dos_text, "Discriminação"},
    {"VALUE1", 527, 539, K::amount, "Situação em 31/12 do ano anterior"},
    {"VALUE2", 540, 552, K::amount, "Situação em 31/12 do ano-base"},
    {"VALUE3", 553, 565, K::amount, "Valor pago no ano-base"},
};
// Column 14 starts the country here: this record has no ACTIVITY field, and code that reads the
// activity mark must not expect one. The amounts run without a gap from 17 to 68, the reais result
// (43 to 55) before the dollar result (56 to 68).
constexpr FieldLayout k56[] = {
    {"CODPAIS", 14, 16, K::text, "País"},
    {"RECEXT", 17, 29, K::amount, "Receita bruta"},
    {"DESEXT", 30, 42, K::amount, "Despesas de custeio e investimentos"},
    {"RESULT_BRL", 43, 55, K::amount, "Resultado em reais"},
    {"RESUS", 56, 68, K::amount, "Resultado em dólares"},
};
// This record has no ACTIVITY field either; the document starts at column 14. It is read as plain
// text and not with the document kind that the payers of records 21 and 32 have. Column 88,
// between NAME and PROPERTY, belongs to no field.
constexpr FieldLayout k57[] = {
    {"DOCUMENT", 14, 27, K::text, "CPF/CNPJ"},
    {"NAME", 28, 87, K::text, "Nome"},
    {"PROPERTY", 89, 93, K::count, "Número do imóvel"},
};

// Capital gains: the authority's gain number at columns 34 to 36 of every record.
#define KV_GAIN \
  { "GAIN", 34, 36, K::text, "Número do ganho" }
// SOLD decides about the fields after it. With "0" they are not present, and GAIN, CPFALIEN and
// SOLD are the ones left to read. The condition excludes that one value, so "1" and even a blank
// SOLD leave the fields present. A field added to this record needs the same condition if it is
// meaningless for an asset that was not sold.
constexpr FieldLayout k61[] = {
    KV_GAIN,
    {"CPFALIEN", 14, 24, K::text, "CPF"},
    {"SOLD", 37, 37, K::text, "Alienado"},
    {"ESPC_BEM", 38, 189, K::dos_text, "Especificação do bem", "SOLD", "!0"},
    {"RUAIMO", 190, 204, K::text, "Tipo de logradouro", "SOLD", "!0"},
    {"ENDEIMO", 205, 234, K::text, "Logradouro do imóvel", "SOLD", "!0"},
    {"NUMIMO", 245, 250, K::text, "Número do imóvel", "SOLD", "!0"},
    {"COMPIMO", 251, 270, K::text, "Complemento do imóvel", "SOLD", "!0"},
    {"BAIRIMO", 272, 291, K::text, "Bairro do imóvel", "SOLD", "!0"},
    {"CEPIMO", 292, 299, K::text, "CEP do imóvel", "SOLD", "!0"},
    {"MUNICIMO", 305, 334, K::text, "Município do imóvel", "SOLD", "!0"},
    {"UFIMO", 345, 346, K::text, "UF do imóvel", "SOLD", "!0"},
    {"DATA_ADQ", 410, 417, K::date, "Data de aquisição", "SOLD", "!0"},
    {"CUS_ATUAL", 418, 430, K::amount, "Custo de aquisição", "SOLD", "!0"},
    {"PARCOMPRA", 431, 431, K::text, "Aquisição parcelada", "SOLD", "!0"},
    {"PEQ_VALOR", 432, 432, K::text, "Bem de pequeno valor", "SOLD", "!0"},
    {"NOT_ONLY", 433, 433, K::text, "Único imóvel", "SOLD", "!0"},
    {"OUTRAVEN", 434, 434, K::text, "Outra alienação nos últimos 5 anos", "SOLD", "!0"},
    {"USA_ART31", 435, 435, K::text, "Aplicação do produto na aquisição de imóvel", "SOLD", "!0"},
    {"VAL_PARTE", 437, 449, K::amount, "Valor da parte", "SOLD", "!0"},
    {"NATURE", 450, 451, K::count, "Natureza da operação", "SOLD", "!0"},
    {"DATA_ALI", 523, 530, K::date, "Data da alienação", "SOLD", "!0"},
    {"VEN_PRAZO", 555, 555, K::text, "Alienação a prazo", "SOLD", "!0"},
    {"VAL_ALI", 556, 568, K::amount, "Valor da alienação", "SOLD", "!0"},
    {"VAL_CORR", 569, 581, K::amount, "Custo de corretagem", "SOLD", "!0"},
    {"GANHOAN", 596, 608, K::amount, "Ganho de capital", "SOLD", "!0"},
    {"RECEIVED", 609, 621, K::amount, "Valor recebido em anos anteriores", "SOLD", "!0"},
    {"CORR_ANTE", 622, 634, K::amount, "Corretagem de anos anteriores", "SOLD", "!0"},
    {"GAN_TRIV", 648, 660, K::amount, "Ganho de capital tributável", "SOLD", "!0"},
    {"PERIMP", 661, 669, K::millionths, "Percentual do imposto", "SOLD", "!0"},
    {"VAL_RECOL", 696, 708, K::amount, "Imposto a pagar", "SOLD", "!0"},
    {"CORR_YEAR", 709, 721, K::amount, "Corretagem do ano", "SOLD", "!0"},
    {"VAL_IMPOSV", 774, 786, K::amount, "Imposto devido", "SOLD", "!0"},
    {"VAL_IMPOSP", 800, 812, K::amount, "Imposto devido na parcela", "SOLD", "!0"},
    {"IMPPAGO", 826, 838, K::amount, "Imposto pago", "SOLD", "!0"},
    {"VAL_NAOTRI", 839, 851, K::amount, "Valor não tributável", "SOLD", "!0"},
    {"VAL_TRIBU", 852, 864, K::amount, "Valor tributável", "SOLD", "!0"},
    {"DATA_PAR", 873, 880, K::date, "Data da parcela", "SOLD", "!0"},
};
// Most names are those of record 61, at other columns: DATA_ADQ is at 191 here and at 410 there.
// The fields have no condition, so they are present whatever BEMBRASIL or SUJREG holds. RECEIVED
// is what came in earlier years and RECEIVED_YEAR what came in this one; CORR_ANTE and CORR_YEAR
// split the brokerage in the same way.
constexpr FieldLayout k62[] = {
    KV_GAIN,
    {"CPFALIEN", 14, 24, K::text, "CPF"},
    {"BEMBRASIL", 37, 37, K::text, "Bem no Brasil"},
    {"ESPC_BEM", 38, 189, K::dos_text, "Especificação do bem"},
    {"SUJREG", 190, 190, K::text, "Sujeito a registro"},
    {"DATA_ADQ", 191, 198, K::date, "Data de aquisição"},
    {"CUS_ATUAL", 199, 211, K::amount, "Custo de aquisição"},
    {"PEQ_VALOR", 212, 212, K::text, "Bem de pequeno valor"},
    {"NATURE", 213, 214, K::count, "Natureza da operação"},
    {"DATA_ALI", 286, 293, K::date, "Data da alienação"},
    {"VEN_PRAZO", 318, 318, K::text, "Alienação a prazo"},
    {"VAL_ALI", 319, 331, K::amount, "Valor da alienação"},
    {"VAL_CORR", 332, 344, K::amount, "Custo de corretagem"},
    {"GANHOAN", 346, 358, K::amount, "Ganho de capital"},
    {"RECEIVED", 359, 371, K::amount, "Valor recebido em anos anteriores"},
    {"CORR_ANTE", 372, 384, K::amount, "Corretagem de anos anteriores"},
    {"GAN_TRIV", 398, 410, K::amount, "Ganho de capital tributável"},
    {"PERIMP", 411, 419, K::millionths, "Percentual do imposto"},
    {"VAL_IMPOSV", 420, 432, K::amount, "Imposto devido"},
    {"IMPPAGO", 433, 445, K::amount, "Imposto pago"},
    {"RECEIVED_YEAR", 446, 458, K::amount, "Valor recebido no ano"},
    {"CORR_YEAR", 459, 471, K::amount, "Corretagem do ano"},
    {"VAL_NAOTRI", 589, 601, K::amount, "Valor não tributável"},
    {"VAL_TRIBU", 602, 614, K::amount, "Valor tributável"},
    {"DATA_PAR", 623, 630, K::date, "Data da parcela"},
};
// NATURE is text in this record and a count in 61 and 62, so "05" stays two characters here and is
// a number there. The taxable gain also appears twice: GAN_TRIV for the whole and GAN_TRIP for the
// instalment.
constexpr FieldLayout k63[] = {
    KV_GAIN,
    {"CPFALIEN", 3, 13, K::text, "CPF"},
    {"ESPC_BEM", 37, 201, K::dos_text, "Especificação do bem"},
    {"CGC_SOCIE", 189, 202, K::text, "CNPJ da sociedade"},
    {"CID_SOCIE", 207, 236, K::text, "Município da sociedade"},
    {"EST_SOCIE", 247, 248, K::text, "UF da sociedade"},
    {"NATURE", 249, 250, K::text, "Natureza da operação"},
    {"PARTICIPATION", 321, 321, K::text, "Tipo da participação"},
    {"DATA_ALI", 413, 420, K::date, "Data da alienação"},
    {"VEN_PRAZO", 445, 445, K::text, "Alienação a prazo"},
    {"VAL_ALI", 446, 458, K::amount, "Valor da alienação"},
    {"VAL_CORR", 459, 471, K::amount, "Custo de corretagem"},
    {"PEQ_VALOR", 472, 472, K::text, "Bem de pequeno valor"},
    {"GANHOAN", 474, 486, K::amount, "Ganho de capital"},
    {"CUS_ATUAL", 526, 538, K::amount, "Custo de aquisição"},
    {"GAN_TRIV", 539, 551, K::amount, "Ganho de capital tributável"},
    {"RECEIVED", 552, 564, K::amount, "Valor recebido em anos anteriores"},
    {"CORR_ANTE", 565, 577, K::amount, "Corretagem de anos anteriores"},
    {"GAN_TRIP", 591, 603, K::amount, "Ganho de capital tributável na parcela"},
    {"PERIMP", 604, 612, K::millionths, "Percentual do imposto"},
    {"VAL_IMPOSV", 613, 625, K::amount, "Imposto devido"},
    {"LEI_11083", 626, 638, K::amount, "Redução da Lei 11.196"},
    {"IMPPAGO", 652, 664, K::amount, "Imposto pago"},
    {"VAL_RECOL", 665, 677, K::amount, "Imposto a pagar"},
    {"IMP_DIFE", 782, 794, K::amount, "Imposto diferido"},
    {"DATA_PAR", 855, 862, K::date, "Data da parcela"},
};
// CURRENCY "2" switches the whole dollar part on: for any other value, a blank one included, GAIN
// and CURRENCY are the only fields present. This is the reverse of record 61, whose condition
// excludes one value and so lets a blank through. The two exchange rates are seven columns wide
// and have their own kind, which keeps them from being scaled as money.
constexpr FieldLayout k64[] = {
    KV_GAIN,
    {"CURRENCY", 37, 37, K::text, "Moeda"},
    {"DOLARVEN", 44, 50, K::ten_thousandths, "Cotação do dólar na alienação", "CURRENCY", "2"},
    {"VALALIUS", 51, 63, K::amount, "Valor da alienação em dólares", "CURRENCY", "2"},
    {"VAL_CORR", 116, 128, K::amount, "Custo de corretagem", "CURRENCY", "2"},
    {"VAL_TRIBU", 142, 154, K::amount, "Valor tributável", "CURRENCY", "2"},
    {"DOLARAQU", 222, 228, K::ten_thousandths, "Cotação do dólar na aquisição", "CURRENCY", "2"},
    {"AQUI_BR", 242, 254, K::amount, "Custo de aquisição em reais", "CURRENCY", "2"},
    {"AQUI_US", 260, 272, K::amount, "Custo de aquisição em dólares", "CURRENCY", "2"},
    {"CODEXTE", 278, 280, K::text, "País", "CURRENCY", "2"},
    {"IMP_PAGEX", 341, 353, K::amount, "Imposto pago no exterior", "CURRENCY", "2"},
};
// The data starts at column 38, one after the gain number and an undescribed column 37. The
// buyer's document is plain text, fourteen columns wide, which is room for a CNPJ; a CPF fills
// eleven of them.
constexpr FieldLayout k65[] = {KV_GAIN,
                               {"DOCUMENT", 38, 51, K::text, "CPF/CNPJ do adquirente"},
                               {"NAME", 52, 104, K::dos_text, "Nome do adquirente"}};
// PER_CUST, PER_RED1 and PER_RED2 are all nine columns wide, yet the first is in millionths and
// the other two in hundred-millionths. The kind carries the scale, and the width gives no hint of
// it: the same digits read with the wrong kind would be out by a factor of 100.
constexpr FieldLayout k66[] = {
    KV_GAIN,
    {"DATA_CUST", 37, 44, K::date, "Data"},
    {"VALOR_CUST", 45, 57, K::amount, "Valor"},
    {"PER_CUST", 58, 66, K::millionths, "Percentual"},
    {"CUST_UNI", 67, 79, K::amount, "Custo unitário"},
    {"PER_RED", 80, 82, K::count, "Percentual de redução"},
    {"PER_RED1", 89, 97, K::hundred_millionths, "Fator de redução 1"},
    {"PER_RED2", 98, 106, K::hundred_millionths, "Fator de redução 2"},
};
// One amount is relied on here besides the gain number. VAL_TRIBU is also a field of 61, 62 and
// 64, so the poster has to keep track of which record it came from.
constexpr FieldLayout k69[] = {KV_GAIN, {"VAL_TRIBU", 103, 115, K::amount, "Valor tributável"}};
// MONTH has no condition while DAY and the amounts do: with a CURRENCY other than "2" the record
// still tells its month, and nothing more. The amounts must not be read from such a line.
constexpr FieldLayout k70[] = {
    KV_GAIN,
    {"CURRENCY", 37, 37, K::text, "Moeda"},
    {"DAY", 38, 39, K::count, "Dia", "CURRENCY", "2"},
    {"MONTH", 40, 41, K::count, "Mês"},
    {"REC_USA", 46, 58, K::amount, "Valor recebido em dólares", "CURRENCY", "2"},
    {"VAL_COR", 59, 71, K::amount, "Corretagem", "CURRENCY", "2"},
    {"VAL_TRI", 98, 110, K::amount, "Valor tributável", "CURRENCY", "2"},
    {"IMP_DEV", 111, 123, K::amount, "Imposto devido", "CURRENCY", "2"},
    {"IMP_LEI", 124, 136, K::amount, "Imposto devido (Lei)", "CURRENCY", "2"},
    {"IMP_PAG", 150, 162, K::amount, "Imposto pago", "CURRENCY", "2"},
};
// Day and month stand one column further on than in record 70: 39 to 40 and 41 to 42, against 38
// to 39 and 40 to 41. There is no CURRENCY field and no condition, so the amounts are present on
// each line of this type.
constexpr FieldLayout k71[] = {
    KV_GAIN,
    {"DAY", 39, 40, K::count, "Dia"},
    {"MONTH", 41, 42, K::count, "Mês"},
    {"REC_MES", 60, 72, K::amount, "Valor recebido no mês"},
    {"VAL_COR", 73, 85, K::amount, "Corretagem"},
    {"VAL_A31", 278, 290, K::amount, "Valor aplicado (art. 31)"},
    {"VAL_TRI", 335, 347, K::amount, "Valor tributável"},
    {"IMP_DEV", 370, 382, K::amount, "Imposto devido"},
    {"IMP_PAG", 409, 421, K::amount, "Imposto pago"},
};
// Day and month move by one more column, to 40 to 41 and 42 to 43, after the one-column KIND at
// 38. VAL_USA is a rate in ten-thousandths in thirteen columns, the width of a money amount, so
// its kind must not be taken from its width.
constexpr FieldLayout k72[] = {
    KV_GAIN,
    {"KIND", 38, 38, K::count, "Tipo"},
    {"DAY", 40, 41, K::count, "Dia"},
    {"MONTH", 42, 43, K::count, "Mês"},
    {"RECEIVED", 61, 73, K::amount, "Valor recebido"},
    {"VAL_COR", 74, 86, K::amount, "Corretagem"},
    {"IMP_LEI", 174, 186, K::amount, "Imposto devido (Lei)"},
    {"IMP_PAG", 200, 212, K::amount, "Imposto pago"},
    {"VAL_USA", 213, 225, K::ten_thousandths, "Cotação do dólar"},
};
// MOV_ACAO is a count in thirteen columns, so its value can pass the range of a 32-bit integer:
// thirteen nines are far more than 2,147,483,647. The average cost that follows has fifteen
// columns and is in millionths, the value after it an ordinary amount.
constexpr FieldLayout k73[] = {
    KV_GAIN,
    {"TIPO_ACAO", 41, 41, K::count, "Tipo da ação"},
    {"MOV_ACAO", 102, 114, K::count, "Quantidade"},
    {"CM_PONDER", 115, 129, K::millionths, "Custo médio ponderado"},
    {"VALOR_CUST", 130, 142, K::amount, "Valor"},
};
// TIPO_OPER tells which columns hold something. Type 1 has VALOR_CUST and none of the other
// conditional fields. Type 2 has VAL_ALI and MOVED, which are open to any type but 1. Type 3 has
// those two and also the buyer's name and document and CUS_ATUAL. CURRENCY is a name of forty
// columns in this record, not the one-column mark of 64 and 70.
constexpr FieldLayout k74[] = {
    KV_GAIN,
    {"CPFALIEN", 14, 24, K::text, "CPF"},
    {"CURRENCY", 44, 83, K::text, "Nome da criptomoeda"},
    {"TIPO_OPER", 84, 84, K::count, "Tipo da operação"},
    {"LOTE", 85, 90, K::text, "Lote"},
    {"NOME_ADQ", 100, 159, K::dos_text, "Nome do adquirente", "TIPO_OPER", "3"},
    {"CPFADQ", 160, 173, K::text, "CPF/CNPJ do adquirente", "TIPO_OPER", "3"},
    {"DATA_CUST", 174, 181, K::date, "Data"},
    {"VAL_ALI", 182, 194, K::amount, "Valor da alienação", "TIPO_OPER", "!1"},
    {"MOVED", 195, 207, K::count, "Quantidade movimentada", "TIPO_OPER", "!1"},
    {"CM_PONDER", 210, 224, K::millionths, "Custo médio ponderado"},
    {"CUS_ATUAL", 225, 237, K::amount, "Custo de aquisição", "TIPO_OPER", "3"},
    {"VALOR_CUST", 251, 263, K::amount, "Valor", "TIPO_OPER", "1"},
    {"SALDO_ACAO", 264, 276, K::count, "Saldo de ações"},
};
#undef KV_GAIN

// Heirs and their shares of the assets.
constexpr FieldLayout k58[] = {{"NUMBER", 14, 18, K::count, "Número do herdeiro"},
                               {"NAME", 19, 59, K::dos_text, "Nome do herdeiro"},
                               {"DOCUMENT", 79, 92, K::document, "CPF/CNPJ do herdeiro"}};
// HEIR refers to record 58 by the heir's number, five columns wide in both. PERCENT is read with
// the amount kind in five columns, as the participation of record 50 is.
constexpr FieldLayout k59[] = {{"REFEREN", 14, 18, K::count, "Número do bem"},
                               {"HEIR", 19, 23, K::count, "Número do herdeiro"},
                               {"PERCENT", 24, 28, K::amount, "Percentual"}};

// Income of the later records: holder ("T" at column 14) or dependant (his CPF after it).
#define KV_WHO                                                 \
  {"WHO", 14, 14, K::text, "Titular ou dependente"}, {         \
    "DEPCPF", 15, 25, K::cpf, "CPF do dependente", "WHO", "!T" \
  }
// Two whole fields in one macro, since an array initializer cannot take in the elements of another
// array. The columns are fixed, so it fits a record whose payer stands at 30 to 43 and whose name
// stands at 44 to 103, as in 84, 85, 86, 88 and 89. Records 80 and 81 have the payer elsewhere and
// spell their fields out.
#define KV_PAYER                                                  \
  {"PAYER", 30, 43, K::document, "CPF/CNPJ da fonte pagadora"}, { \
    "NAME", 44, 103, K::dos_text, "Nome da fonte pagadora"        \
  }
// The payer's name has forty columns here, not the sixty of KV_PAYER, and columns 68 to 87 after
// it are not described. The amounts therefore start at 88.
constexpr FieldLayout k80[] = {{"PAYER", 14, 27, K::document, "CPF/CNPJ da fonte pagadora"},
                               {"NAME", 28, 67, K::dos_text, "Nome da fonte pagadora"},
                               {"I1_19", 88, 100, K::amount, "Rendimentos recebidos"},
                               {"I1_20", 101, 113, K::amount, "Pensão alimentícia"}};
// Record 80 with the dependant's CPF in front, which moves the rest on by its eleven columns:
// PAYER from 14 to 25, I1_19 from 88 to 99 and I1_20 from 101 to 112.
constexpr FieldLayout k81[] = {{"I1_8", 14, 24, K::cpf, "CPF do dependente"},
                               {"PAYER", 25, 38, K::document, "CPF/CNPJ da fonte pagadora"},
                               {"NAME", 39, 78, K::dos_text, "Nome da fonte pagadora"},
                               {"I1_19", 99, 111, K::amount, "Rendimentos recebidos"},
                               {"I1_20", 112, 124, K::amount, "Pensão alimentícia"}};
// TYPE is four columns wide and the condition lists plain numbers. field_present compares numbers
// as numbers, so a TYPE of "0019" matches the listed 19. For a type outside 19, 20 and 21 the
// amount is not present. The CPF inside KV_WHO is present for any WHO but "T".
constexpr FieldLayout k83[] = {KV_WHO,
                               {"TYPE", 26, 29, K::count, "Tipo do rendimento"},
                               {"AMOUNT", 30, 42, K::amount, "Valor", "TYPE", "19|20|21"}};
// AMOUNT2 belongs to type 10 alone, which therefore has two amounts; type 9 has one, and type 11
// is in neither list and has none. A type newly handled by the poster has to be added to the list
// here first, or its amount will count as absent. Whole values are compared, so type 1 does not
// match 10 or 12.
constexpr FieldLayout k84[] = {
    KV_WHO,
    {"TYPE", 26, 29, K::count, "Tipo do rendimento"},
    KV_PAYER,
    {"AMOUNT", 104, 116, K::amount, "Valor", "TYPE", "1|2|4|9|10|12|13|14|16|17|18|28"},
    {"AMOUNT2", 117, 129, K::amount, "Segundo valor", "TYPE", "10"}};
// The amounts stand in another order than in record 21: the thirteenth salary, the tax withheld
// and the tax on the thirteenth come before the social security, which is last at 156. They share
// the names I1_7, I1_5, I1_39 and I1_6 with 21, so the order must not be copied from there.
constexpr FieldLayout k85[] = {
    KV_WHO,
    KV_PAYER,
    {"I1_18", 104, 116, K::amount, "Rendimentos recebidos"},
    {"I1_7", 117, 129, K::amount, "13º salário"},
    {"I1_5", 130, 142, K::amount, "Imposto retido na fonte"},
    {"I1_39", 143, 155, K::amount, "IRRF sobre o 13º salário"},
    {"I1_6", 156, 168, K::amount, "Contribuição previdenciária oficial"}};
// The description in I1_35 is fifty columns wide and follows the amount. Record 89 has the same
// shape, with I1_34 in the place of I1_9.
constexpr FieldLayout k86[] = {KV_WHO,
                               KV_PAYER,
                               {"I1_9", 104, 116, K::amount, "Valor"},
                               {"I1_35", 117, 166, K::dos_text, "Descrição"}};
// There is no WHO and no CPF in this record, so TYPE stands at 14, where the other records of this
// group have the holder's mark. Both amounts hang on the same list: for types 5, 6 and 7 the two
// are present together, for other types neither is.
constexpr FieldLayout k87[] = {{"TYPE", 14, 17, K::count, "Tipo do rendimento"},
                               {"AMOUNT", 18, 30, K::amount, "Valor", "TYPE", "5|6|7"},
                               {"AMOUNT2", 31, 43, K::amount, "Segundo valor", "TYPE", "5|6|7"}};
// TYPE stands between KV_WHO and KV_PAYER, as in 84, and fills columns 26 to 29. The list of types
// is this record's own: type 6 has an amount here and has none in 84, so the two lists cannot be
// shared.
constexpr FieldLayout k88[] = {KV_WHO,
                               {"TYPE", 26, 29, K::count, "Tipo do rendimento"},
                               KV_PAYER,
                               {"AMOUNT", 104, 116, K::amount, "Valor", "TYPE", "6|10|11"}};
// The columns are those of record 86. The amount's name, I1_34 and not I1_9, is what keeps the two
// kinds of income apart once the fields are read by name.
constexpr FieldLayout k89[] = {KV_WHO,
                               KV_PAYER,
                               {"I1_34", 104, 116, K::amount, "Valor"},
                               {"I1_35", 117, 166, K::dos_text, "Descrição"}};
// Like the payments of record 26 but without the person's number, so the document starts at 16 and
// not at 21. I6_5 has no condition here, while in 26 it is absent for code 37.
constexpr FieldLayout k90[] = {
    {"CODE", 14, 15, K::count, "Código"},
    {"NUMBER", 16, 29, K::document, "CPF/CNPJ do beneficiário"},
    {"NAME", 30, 79, K::dos_text, "Nome do beneficiário"},
    {"I6_4", 90, 102, K::amount, "Valor pago"},
    {"I6_5", 103, 115, K::amount, "Parcela não dedutível/valor reembolsado"}};
// The children's (91) and elderly (92) funds: fund type, state, municipality, amount, CNPJ.
constexpr FieldLayout k91[] = {
    {"FUND", 14, 14, K::text, "Tipo do fundo"},         {"UF", 15, 16, K::text, "UF"},
    {"MUNICIPALITY", 17, 56, K::dos_text, "Município"}, {"I6_4", 57, 69, K::amount, "Valor pago"},
    {"NUMBER", 70, 83, K::document, "CNPJ do fundo"},
};
#undef KV_WHO
#undef KV_PAYER

// The table that turns a record type into its columns. Types must be unique, because the search
// stops at the first match. "92" shares the fields of "91" since the two funds have the same
// columns, so a change to k91 changes both. The trailer is listed with no fields, which makes it a
// known type with nothing to read, different from a type that is not found at all.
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
constexpr FieldLayout kRC[] = {{"DAY", 17, 18, K::count, "Dia da entrega"},
                               {"MONTH", 19, 20, K::count, "Mês da entrega"},
                               {"YEAR", 21, 24, K::count, "Ano da entrega"}};
// The date parts run year, month, day in this record. As they are texts, a caller has to check
// FINES before it turns any of them, or the fourteen-column AMOUNT, into a number; blanks are a
// normal content here.
constexpr FieldLayout kNC[] = {
    {"FINES", 3, 5, K::text, "Multas"},
    {"YEAR", 130, 133, K::text, "Ano da multa"},
    {"MONTH", 134, 135, K::text, "Mês da multa"},
    {"DAY", 136, 137, K::text, "Dia da multa"},
    {"LATE_MONTHS", 138, 139, K::text, "Meses de atraso"},
    {"AMOUNT", 140, 153, K::text, "Valor da multa"},
};
// The date runs day, month, year, the reverse of the fine's record above. NRETIF is the one count
// among texts, so it is expected to hold digits even when nothing is pending, while the three date
// parts are to be read after DEBT has been looked at.
constexpr FieldLayout kVC[] = {
    {"PENDING", 3, 7, K::text, "Pendências"},
    {"NRETIF", 8, 10, K::count, "Número de retificações"},
    {"DEBT", 11, 11, K::text, "Débito pendente"},
    {"DAY", 12, 13, K::text, "Dia do débito"},
    {"MONTH", 14, 15, K::text, "Mês do débito"},
    {"YEAR", 16, 19, K::text, "Ano do débito"},
    {"REFUND", 20, 20, K::text, "Restituição não resgatada"},
};
// A negative last column is counted back from the end of the line, because the message has no
// fixed length. On a line of 100 columns the text ends at 100 - 14 = 86 and is 84 columns wide,
// from 3 to 86. Code that takes a width as last - first + 1 has to resolve this first;
// field_present refuses such a field as a decider.
constexpr FieldLayout kMC[] = {{"TEXT", 3, -14, K::dos_text, "Mensagem"}};

// Kept apart from the declaration's table, so a companion type is not found among the
// declaration's records, nor the other way round. The end record "TC" has no fields but is listed,
// so that it is a known type.
constexpr RecordLayout kCompanion[] = {
    {"RC", kRC}, {"NC", kNC}, {"VC", kVC}, {"MC", kMC}, {"TC", {}},
};

// The old carnê-leão export. "01": the occupation; "02": a month (the n-th record is
// month n); "03": work income by payer, its columns three further on when it is dated
// (a letter at column 3, then day and month).
constexpr FieldLayout kLeao01[] = {{"CPF", 21, 31, K::text, "CPF"},
                                   {"NOMECONTR", 32, 84, K::dos_text, "Nome"},
                                   {"CDPRO", 92, 94, K::text, "Ocupação principal"},
                                   {"REGPROF", 96, 112, K::text, "Registro profissional"}};
// The record does not name its month, so the caller has to count these records, and one that is
// skipped or lost moves the later ones to the wrong month. The names match those of record 22, but
// the order does not: social security comes before alimony and the cash book here, and after them
// there.
constexpr FieldLayout kLeao02[] = {
    {"WORK", 18, 30, K::amount, "Trabalho não assalariado"},
    {"RENT", 31, 43, K::amount, "Aluguéis"},
    {"OTHER", 44, 56, K::amount, "Outros"},
    {"ABROAD", 57, 69, K::amount, "Rendimentos do exterior"},
    {"SOCIAL_SECURITY", 70, 82, K::amount, "Previdência oficial"},
    {"ALIMONY", 96, 108, K::amount, "Pensão alimentícia"},
    {"CASH_BOOK", 109, 121, K::amount, "Livro caixa"},
    {"TAX", 148, 160, K::amount, "Imposto pago"},
};
// The undated form, with a two-digit month straight after the record type. The CPFs are read as
// text, while record 49, which holds the same payer and beneficiary pair, reads them with the cpf
// kind.
constexpr FieldLayout kLeao03[] = {
    {"MONTH", 3, 4, K::count, "Mês"},
    {"PAYER", 13, 23, K::text, "CPF do titular do pagamento"},
    {"BENEFICIARY", 24, 34, K::text, "CPF do beneficiário do serviço"},
    {"AMOUNT", 35, 47, K::amount, "Valor"}};
// DATE starts at 4 to step over the letter at column 3, and holds four digits, the day and then
// the month, with no year. The shift against the undated form is three columns: PAYER from 13 to
// 16, BENEFICIARY from 24 to 27, AMOUNT from 35 to 38.
constexpr FieldLayout kLeao03Dated[] = {
    {"DATE", 4, 7, K::day_month, "Dia e mês"},
    {"PAYER", 16, 26, K::text, "CPF do titular do pagamento"},
    {"BENEFICIARY", 27, 37, K::text, "CPF do beneficiário do serviço"},
    {"AMOUNT", 38, 50, K::amount, "Valor"}};
// "03D" is a key of this table and not what the line starts with: a dated line still begins with
// "03". The caller has to look at column 3 and ask for "03D" itself. A dated line read with the
// plain "03" layout would take the letter as part of the month.
constexpr RecordLayout kCarneLeao[] = {
    {"01", kLeao01}, {"02", kLeao02}, {"03", kLeao03}, {"03D", kLeao03Dated}};

// The rural cash book: the first line names the export ("IRARURAL") or the backup.
constexpr FieldLayout kBookHeader[] = {{"KIND", 1, 8, K::text, "Tipo do arquivo"}};
// CPF and name stand where the declaration's record 16 has them, 3 to 13 and 14 to 66. The CPF is
// plain text here and has the cpf kind there.
constexpr FieldLayout kBook01[] = {{"CPF", 3, 13, K::text, "CPF"},
                                   {"NOMECONTR", 14, 66, K::dos_text, "Nome"}};
// The date starts at column 4; column 3 belongs to no field. TYPE follows the eight columns of the
// date directly and tells revenue from expense, so VALOR cannot be posted without it. The value
// stands far behind the description, at 275, and a line cut after the text has none.
constexpr FieldLayout kBook03[] = {
    {"DATE", 4, 11, K::date, "Data"},
    {"TYPE", 12, 12, K::text, "Tipo do lançamento (receita ou despesa)"},
    {"DESCR", 20, 60, K::dos_text, "Histórico"},
    {"VALOR", 275, 287, K::amount, "Valor"},
};
// The month has a single column, which cannot hold 10 to 12 as decimal digits, so it is read as
// text and left to the caller to interpret. The five amounts then follow without a gap from 4 to
// 68, the revenue before the expenses.
constexpr FieldLayout kBook04[] = {
    {"MONTH", 3, 3, K::text, "Mês"},
    {"REVENUE", 4, 16, K::amount, "Receitas"},
    {"EXPENSES", 17, 29, K::amount, "Despesas"},
    {"TOTAL_A", 30, 42, K::amount, "Total A"},
    {"TOTAL_B", 43, 55, K::amount, "Total B"},
    {"TOTAL_C", 56, 68, K::amount, "Total C"},
};
// I2R_03 and I2R_01 are the names record 50 uses for the property's registration and name, with
// the same widths of 8 and 60 columns. The columns differ: 23 and 31 here, 156 and 23 there.
constexpr FieldLayout kBook07[] = {{"INSCR_ES", 3, 16, K::text, "Inscrição estadual"},
                                   {"I2R_03", 23, 30, K::text, "NIRF"},
                                   {"I2R_01", 31, 90, K::dos_text, "Nome do imóvel"},
                                   {"UF_IMR", 91, 92, K::text, "UF"}};
// The first line has no record type in its first two columns and is found under kHeaderType. The
// types "01", "03", "04" and "07" mean something else than in the carnê-leão export, which is why
// each kind of file has its own table and its own lookup.
constexpr RecordLayout kCashBook[] = {
    {kHeaderType, kBookHeader}, {"01", kBook01}, {"03", kBook03}, {"04", kBook04}, {"07", kBook07}};

// The history of a transmitted declaration: the header's identification and totals, then
// the tax computation (amounts of 13 digits at their start columns).
constexpr FieldLayout kHistoryHeader[] = {
    {"ANOBASE", 9, 12, K::text, "Ano-base"},
    {"CPF", 22, 32, K::text, "CPF"},
    {"NOMECONTR", 40, 92, K::dos_text, "Nome"},
    {"COMPLETA", 121, 121, K::text, "Modelo (completo ou simplificado)"},
    {"RESULTAD", 122, 122, K::count, "Resultado (a pagar ou a restituir)"},
    {"TOTRTRIB", 683, 695, K::amount, "Total de rendimentos tributáveis"},
    {"TOTRISEN", 724, 736, K::amount, "Total de rendimentos isentos"},
    {"TOTRTRIE", 737, 749, K::amount, "Total de rendimentos de tributação exclusiva"},
    {"TOTPAGTO", 750, 762, K::amount, "Total de pagamentos"},
};
// The identification is unchanged, but the four totals stand 13 columns further on, the width of
// one amount: TOTRTRIB from 683 to 696, TOTPAGTO from 750 to 763. Choosing the wrong header gives
// no error: columns 737 to 749 are the exempt income here and the exclusively taxed income in the
// other layout.
constexpr FieldLayout kHistoryHeader2020[] = {
    {"ANOBASE", 9, 12, K::text, "Ano-base"},
    {"CPF", 22, 32, K::text, "CPF"},
    {"NOMECONTR", 40, 92, K::dos_text, "Nome"},
    {"COMPLETA", 121, 121, K::text, "Modelo (completo ou simplificado)"},
    {"RESULTAD", 122, 122, K::count, "Resultado (a pagar ou a restituir)"},
    {"TOTRTRIB", 696, 708, K::amount, "Total de rendimentos tributáveis"},
    {"TOTRISEN", 737, 749, K::amount, "Total de rendimentos isentos"},
    {"TOTRTRIE", 750, 762, K::amount, "Total de rendimentos de tributação exclusiva"},
    {"TOTPAGTO", 763, 775, K::amount, "Total de pagamentos"},
};
// This form has four tax lines, TAX1 to TAX4, and no TAX5. ALIQEFET is a count of five columns,
// not an amount, so it is not scaled as money. The assets and the debts are each a pair, the
// previous year first and the base year after it.
constexpr FieldLayout kHistory18[] = {
    {"ABATIMEN", 27, 39, K::amount, "Deduções"},
    {"BASECALC", 40, 52, K::amount, "Base de cálculo"},
    {"TAX1", 66, 78, K::amount, "Imposto 1"},
    {"TAX2", 79, 91, K::amount, "Imposto 2"},
    {"TAX3", 92, 104, K::amount, "Imposto 3"},
    {"TAX4", 105, 117, K::amount, "Imposto 4"},
    {"TO_PAY", 118, 130, K::amount, "Imposto a pagar"},
    {"REFUND", 131, 143, K::amount, "Imposto a restituir"},
    {"BENSANA", 275, 287, K::amount, "Bens em 31/12 do ano anterior"},
    {"BENSBASE", 288, 300, K::amount, "Bens em 31/12 do ano-base"},
    {"DIVANA", 366, 378, K::amount, "Dívidas em 31/12 do ano anterior"},
    {"DIVBASE", 379, 391, K::amount, "Dívidas em 31/12 do ano-base"},
    {"ALIQEFET", 704, 708, K::count, "Alíquota efetiva"},
};
// The same figures as in record 18 at other columns, and a fifth tax line. The names are kept
// equal so that a reader can treat both alike; the one it has to expect as missing is TAX5, which
// record 18 does not describe.
constexpr FieldLayout kHistory20[] = {
    {"ABATIMEN", 183, 195, K::amount, "Deduções"},
    {"BASECALC", 196, 208, K::amount, "Base de cálculo"},
    {"TAX1", 287, 299, K::amount, "Imposto 1"},
    {"TAX2", 300, 312, K::amount, "Imposto 2"},
    {"TAX3", 313, 325, K::amount, "Imposto 3"},
    {"TAX4", 326, 338, K::amount, "Imposto 4"},
    {"TAX5", 339, 351, K::amount, "Imposto 5"},
    {"TO_PAY", 365, 377, K::amount, "Imposto a pagar"},
    {"REFUND", 378, 390, K::amount, "Imposto a restituir"},
    {"BENSANA", 405, 417, K::amount, "Bens em 31/12 do ano anterior"},
    {"BENSBASE", 418, 430, K::amount, "Bens em 31/12 do ano-base"},
    {"DIVANA", 431, 443, K::amount, "Dívidas em 31/12 do ano anterior"},
    {"DIVBASE", 444, 456, K::amount, "Dívidas em 31/12 do ano-base"},
    {"ALIQEFET", 886, 890, K::count, "Alíquota efetiva"},
};
// Both header layouts are in one table under different keys. "HD2020" is found only when it is
// asked for by that name, so the caller has to decide from the file which header applies before it
// looks the layout up.
constexpr RecordLayout kHistory[] = {{kHeaderType, kHistoryHeader},
                                     {"HD2020", kHistoryHeader2020},
                                     {"18", kHistory18},
                                     {"20", kHistory20}};

// A linear search with an exact comparison of the whole type: "03" does not find "03D". The first
// match wins. The result points into one of the constant tables above, so it stays valid for the
// whole run and is not to be freed.
const RecordLayout* find(std::span<const RecordLayout> layouts, std::string_view type) {
  for (const RecordLayout& l : layouts)
    if (l.type == type) return &l;
  // Null is an ordinary answer and not a failure, since the files hold record types that the
  // tables do not describe. Callers have to test for it before they use the layout.
  return nullptr;
}

// The number of a text of digits; -1 for any other text.
long digits_value(std::string_view s) {
  // Nine digits are at most 999,999,999, which fits a 32-bit long, so the sum below cannot
  // overflow. An empty or longer text gives -1 and is then compared as text by field_present.
  if (s.empty() || s.size() > 9) return -1;
  long n = 0;
  for (char c : s) {
    // Signs, blanks and decimal marks are refused along with letters, so a real value is never
    // negative and -1 stays free to mean "not a number".
    if (c < '0' || c > '9') return -1;
    // Leading zeros vanish here: "0019" goes 0, 0, 1, 19 and equals the 19 of a condition.
    n = n * 10 + (c - '0');
  }
  return n;
}

// Takes off blanks alone, at both ends; tabs and other characters stay. The result is a view into
// the caller's text, not a copy, so it is valid as long as that text is. A text of blanks gives an
// empty view.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// Tells whether a field's columns mean something on this line. The field names a deciding field in
// `when` and the values it must hold in `values`, separated by "|", or the values it must not hold
// when the list starts with "!". With "SOLD" and "!0", a line with SOLD "1" has the field and one
// with "0" does not. It does not look at the field's own columns, so a field that is present may
// still be blank.
bool field_present(const RecordLayout& layout, const FieldLayout& field, std::string_view line) {
  // A field without a condition belongs to each line of its record.
  if (field.when.empty()) return true;
  const FieldLayout* decider = nullptr;
  for (const FieldLayout& f : layout.fields)
    if (f.name == field.when) decider = &f;
  // When the deciding field is not in this layout, or its end is counted from the end of the line
  // (a negative last column), the condition cannot be tested. The field then counts as present, so
  // its value is read and not silently dropped.
  if (!decider || decider->last < decider->first) return true;
  // Columns are counted from 1 and string positions from 0.
  const auto first = static_cast<std::size_t>(decider->first - 1);
  // A line may end before the deciding column. substr throws when it starts beyond the end, so
  // such a line is caught first and gives an empty value, the same as a blank column. A line that
  // ends inside the column gives the part that is there.
  const std::string_view held =
      first < line.size()
          ? trimmed(
                line.substr(first, static_cast<std::size_t>(decider->last - decider->first + 1)))
          : std::string_view();
  std::string_view values = field.values;
  // The "!" stands once, before the whole list, and turns all of it round: "!1|2" would mean
  // neither 1 nor 2. It is taken off below, so that it does not become part of the first value.
  const bool except = !values.empty() && values.front() == '!';
  if (except) values.remove_prefix(1);
  bool listed = false;
  // Walks the list until one value matches or the last has been tried. An empty list still makes
  // one round with an empty value, which a blank deciding column matches.
  while (!listed) {
    const std::size_t bar = values.find('|');
    // At the last value `bar` is npos, and substr then takes all that is left, so the last value
    // needs no separate case.
    const std::string_view value = values.substr(0, bar);
    const long a = digits_value(held), b = digits_value(value);
    // Numbers are compared as numbers, so "01" in the file matches a listed "1", and "0010"
    // matches "10" but not "1". When either side is not a number the texts must be equal, as with
    // the "D" of an asset's owner. A blank column is not a number and so does not match "0".
    listed = a >= 0 && b >= 0 ? a == b : held == value;
    // This has to come before the removal below: with npos, bar + 1 wraps round to 0 and nothing
    // would be removed, so the loop would not end.
    if (bar == std::string_view::npos) break;
    values.remove_prefix(bar + 1);
  }
  // The field is present when the value is listed in a plain list or not listed in a "!" list. For
  // the list "!37", code 37 gives listed = true and except = true, so the field is absent; code 10
  // gives false and true, so it is present.
  return listed != except;
}

// The header and the trailer are asked for by kHeaderType and kTrailerType, the other records by
// their two digits. Null means a record the import does not rely on.
const RecordLayout* declaration_layout(std::string_view type) { return find(kDeclaration, type); }
// For the receipt's records, "RC" to "TC". A declaration type asked for here gives null, even
// though both tables hold the same kind of layout.
const RecordLayout* companion_layout(std::string_view type) { return find(kCompanion, type); }
// The span views the constant table without copying it, and may be kept for the whole run. The
// layouts come in the order of the table, with the header first and the trailer last.
std::span<const RecordLayout> declaration_layouts() { return kDeclaration; }
std::span<const RecordLayout> companion_layouts() { return kCompanion; }
// A dated line has to be asked for as "03D"; its first two columns alone would give the undated
// layout.
const RecordLayout* carne_leao_layout(std::string_view type) { return find(kCarneLeao, type); }
// Both "03" and "03D" are in this list, so code that walks it meets the work income twice, once
// for each form of the line.
std::span<const RecordLayout> carne_leao_layouts() { return kCarneLeao; }
// The first line of the file is asked for by kHeaderType, as it has no two-digit type of its own.
const RecordLayout* cash_book_layout(std::string_view type) { return find(kCashBook, type); }
// Takes kHeaderType or "HD2020" for the header, as the file requires, and "18" or "20" for the tax
// computation.
const RecordLayout* history_layout(std::string_view type) { return find(kHistory, type); }
// Holds alternatives and not a sequence: two layouts for the one header line and two for the
// computation, so their presence here does not mean that a file has all four.
std::span<const RecordLayout> history_layouts() { return kHistory; }
std::span<const RecordLayout> cash_book_layouts() { return kCashBook; }

}  // namespace kv
