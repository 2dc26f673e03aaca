// Names of the variables that several subsystems read or write: the folders and files of
// the installation, the terminal, the edition's years, the colour roles and colour sets,
// the screen origins, the open taxpayer and the declaration values that several folders
// share. One constant per name, so a misspelt name fails to compile instead of reading as
// unset. The run-time itself never reads them; they sit here so every subsystem sees them.
#pragma once

#include <string_view>

namespace kv::var {

// Folders and files (program notation, with a trailing backslash).
inline constexpr std::string_view ARQDEF = "ARQDEF";        // program folder
// Each view points at a string literal, which lives for the whole run, so a copy of the view can
// be kept without owning anything. The inline keyword gives the program one shared object per name
// although many source files include this header, and constexpr means the names are ready before
// any static initialiser runs.
inline constexpr std::string_view DIRDEF = "DIRDEF";        // data folder named by the environment
inline constexpr std::string_view LOCARQ = "LOCARQ";        // current taxpayer folder
inline constexpr std::string_view LOCTRAB = "LOCTRAB";      // work folder of the terminal
inline constexpr std::string_view DIRTRAB = "DIRTRAB";      // work folder as the terminal stores it
inline constexpr std::string_view LOCIRPF = "LOCIRPF";      // the authority program's folder
// ROTA and LOCARQ are two separate variables, and put_value on one leaves the other as it was.
// Code that changes the taxpayer folder has to write both, or paths built from them point at
// different folders. A file name can be appended to LOCARQ directly, but after ROTA it needs a
// separator first.
inline constexpr std::string_view ROTA = "ROTA";            // LOCARQ without its backslash
inline constexpr std::string_view ROTADOANO = "ROTADOANO";  // the same, as the terminal stores it
inline constexpr std::string_view ROTAJAVA = "ROTAJAVA";
inline constexpr std::string_view NARQCORR = "NARQCORR";  // year tables upgraded in a run

// Terminal, edition and messages.
inline constexpr std::string_view NUSU = "NUSU";            // terminal number, two digits
// The constant says nothing about the type stored under it, and the typed readers do not convert.
// With the text "24" stored here, text_value gives "24" but int_value gives its fallback, 0 by
// default, and not 24. The reader has to match what the writer stored.
inline constexpr std::string_view CANOATUAL = "CANOATUAL";  // this edition's year, "24"
inline constexpr std::string_view CANOANTER = "CANOANTER";  // the base year, "23"
inline constexpr std::string_view MOS_MENS = "MOS_MENS";    // table messages are shown
// Read with number_value and no explicit fallback, an unset interval comes back as 0 minutes, the
// same as a stored 0. A caller that needs a usable interval should pass its own fallback.
inline constexpr std::string_view TEMP_SAL = "TEMP_SAL";    // minutes between autosaves

// Colour roles (attributes) and colour strings.
inline constexpr std::string_view COR_TEL1 = "COR_TEL1";
inline constexpr std::string_view COR_TEL2 = "COR_TEL2";
inline constexpr std::string_view COR_TEL3 = "COR_TEL3";
// COR_ESCOL and COR_ESC_CL, listed further down, are different variables. Declaring the names as
// constants stops a spelling that does not exist, but not the choice of a neighbour that does, so
// check close spellings when editing a caller.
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
// Where this value lives depends on who created it. Declared in a declaration's scope frame, it is
// updated there by put_value and is gone when the frame closes. If put_value is the first to use
// the name, it lands in the program scope instead and is still set when the next declaration
// opens.
inline constexpr std::string_view NOMECONTR = "NOMECONTR";

// Declaration values and settings that several folders read or write.
inline constexpr std::string_view AAGEN = "AAGEN";
inline constexpr std::string_view ACJA = "ACJA";
inline constexpr std::string_view ACJB = "ACJB";
inline constexpr std::string_view ALISTIMP = "ALISTIMP";
inline constexpr std::string_view ALJA = "ALJA";
inline constexpr std::string_view ALJB = "ALJB";
inline constexpr std::string_view ANOCALEN = "ANOCALEN";
inline constexpr std::string_view AQUEIT2 = "AQUEIT2";
inline constexpr std::string_view AQUEIT3 = "AQUEIT3";
inline constexpr std::string_view ASIMNAO = "ASIMNAO";
inline constexpr std::string_view ATV_BRASIL = "ATV_BRASIL";
inline constexpr std::string_view BAIRRO = "BAIRRO";
inline constexpr std::string_view BEMBRASIL = "BEMBRASIL";
inline constexpr std::string_view CAL_AUTO = "CAL_AUTO";
// One letter separates this name from CANOANTER, the base year. Both compile wherever a name is
// expected, so a swap shows up only as a wrong or fallback value at run time.
inline constexpr std::string_view CANOANTES = "CANOANTES";
inline constexpr std::string_view CARNEINSS = "CARNEINSS";
inline constexpr std::string_view CATVATUAL = "CATVATUAL";
inline constexpr std::string_view CCAL = "CCAL";
inline constexpr std::string_view CDPRO = "CDPRO";
inline constexpr std::string_view CIDDOA = "CIDDOA";
inline constexpr std::string_view CL_AREA = "CL_AREA";
inline constexpr std::string_view CNJPDOA = "CNJPDOA";
inline constexpr std::string_view CODAT = "CODAT";
inline constexpr std::string_view CODMUNI = "CODMUNI";
// This holds the same "S", "N" or blank answer as USAPADRAO, but the form readers without an
// argument look at USAPADRAO only. For this one, pass the text in:
// simplified_form(text_value(var::CONJPAD)).
inline constexpr std::string_view CONJPAD = "CONJPAD";
inline constexpr std::string_view CORLIMP = "CORLIMP";
inline constexpr std::string_view CORMENU = "CORMENU";
inline constexpr std::string_view CORSELE = "CORSELE";
inline constexpr std::string_view COR_ESC_CL = "COR_ESC_CL";
inline constexpr std::string_view COR_GET = "COR_GET";
inline constexpr std::string_view COR_SAY = "COR_SAY";
inline constexpr std::string_view CPFCONJU = "CPFCONJU";
inline constexpr std::string_view CPFDEPEN = "CPFDEPEN";
inline constexpr std::string_view CTEXT1 = "CTEXT1";
inline constexpr std::string_view CULTIMAVER = "CULTIMAVER";
// This and NVALDOLAR are independent variables, so writing one does not refresh the other. Where
// an amount may be held as text, number_value gives the fallback, while
// CAR_TO_VAL(named_value(name)) accepts both kinds: the text "5,10" gives 5.1, a number comes back
// unchanged, and an unset name gives 0.
inline constexpr std::string_view CVALDOLAR = "CVALDOLAR";
inline constexpr std::string_view DATADECIS = "DATADECIS";
inline constexpr std::string_view DATALAVRA = "DATALAVRA";
inline constexpr std::string_view DATAPARTI = "DATAPARTI";
inline constexpr std::string_view DATASAIDA = "DATASAIDA";
inline constexpr std::string_view DATA_ALI = "DATA_ALI";
inline constexpr std::string_view DATCALEN = "DATCALEN";
inline constexpr std::string_view DAY_TRADE = "DAY_TRADE";
inline constexpr std::string_view DDIADEBA = "DDIADEBA";
inline constexpr std::string_view DDIAENTRA = "DDIAENTRA";
inline constexpr std::string_view DEBITAUT = "DEBITAUT";
inline constexpr std::string_view DECFINAL = "DECFINAL";
inline constexpr std::string_view DECJUDI = "DECJUDI";
inline constexpr std::string_view DECJUDI2 = "DECJUDI2";
inline constexpr std::string_view DECSAIDA = "DECSAIDA";
inline constexpr std::string_view DENTREGA = "DENTREGA";
inline constexpr std::string_view DESCRAT = "DESCRAT";
inline constexpr std::string_view DESPALIM = "DESPALIM";
inline constexpr std::string_view DIA = "DIA";
inline constexpr std::string_view DIRINST = "DIRINST";
inline constexpr std::string_view EBRASIL = "EBRASIL";
inline constexpr std::string_view EXTERIOR = "EXTERIOR";
inline constexpr std::string_view HOJE = "HOJE";
// The I13_ names are split between this group and a later one: I13_09, I13_22, I13_36, I13_39 and
// I13_43 are here, their numeric neighbours further down. Search the whole header before adding
// one, since a second definition of the same constant does not compile.
inline constexpr std::string_view I13_09 = "I13_09";
inline constexpr std::string_view I13_1C = "I13_1C";
inline constexpr std::string_view I13_22 = "I13_22";
inline constexpr std::string_view I13_2C = "I13_2C";
inline constexpr std::string_view I13_36 = "I13_36";
inline constexpr std::string_view I13_39 = "I13_39";
inline constexpr std::string_view I13_3C = "I13_3C";
inline constexpr std::string_view I13_43 = "I13_43";
inline constexpr std::string_view I13_4C = "I13_4C";
inline constexpr std::string_view I13_5C = "I13_5C";
// I1_1 is a complete name and not a prefix for I1_11 or I1_17. A text search for it also finds
// those two, so match whole words when tracing its uses.
inline constexpr std::string_view I1_1 = "I1_1";
inline constexpr std::string_view I1_11 = "I1_11";
inline constexpr std::string_view I1_17 = "I1_17";
inline constexpr std::string_view I1_43 = "I1_43";
inline constexpr std::string_view I3_04 = "I3_04";
inline constexpr std::string_view I3_04C = "I3_04C";
inline constexpr std::string_view I3_04D = "I3_04D";
inline constexpr std::string_view I4R_01 = "I4R_01";
inline constexpr std::string_view I4R_02 = "I4R_02";
inline constexpr std::string_view I4R_03 = "I4R_03";
inline constexpr std::string_view I9_2 = "I9_2";
inline constexpr std::string_view I9_3 = "I9_3";
inline constexpr std::string_view I9_4 = "I9_4";
inline constexpr std::string_view I9_5 = "I9_5";
inline constexpr std::string_view IMPPGRE = "IMPPGRE";
inline constexpr std::string_view INDSOBRE = "INDSOBRE";
// For a yes/no variable the reader must fit the stored kind. flag_value accepts only a logical, so
// a stored text "S" gives its fallback; yes_value accepts only text, so a stored logical true
// gives false. Neither reports the mismatch.
inline constexpr std::string_view JA_CALC = "JA_CALC";
inline constexpr std::string_view LASTECLA = "LASTECLA";
inline constexpr std::string_view LBUSCACEP = "LBUSCACEP";
inline constexpr std::string_view LCAL = "LCAL";
inline constexpr std::string_view LEAO_CAL = "LEAO_CAL";
inline constexpr std::string_view LESTOUNADECL = "LESTOUNADECL";
inline constexpr std::string_view LSAI = "LSAI";
inline constexpr std::string_view LTEMERR = "LTEMERR";
inline constexpr std::string_view LTROCOU = "LTROCOU";
inline constexpr std::string_view MESCALEN = "MESCALEN";
inline constexpr std::string_view MES_NEG = "MES_NEG";
inline constexpr std::string_view MODETID = "MODETID";
inline constexpr std::string_view MODO1OP = "MODO1OP";
inline constexpr std::string_view MODOETI = "MODOETI";
inline constexpr std::string_view MODOUNI = "MODOUNI";
inline constexpr std::string_view MRENVAR = "MRENVAR";
inline constexpr std::string_view MUNICIPIO = "MUNICIPIO";
inline constexpr std::string_view NANOANTER = "NANOANTER";
inline constexpr std::string_view NASCIMENTO = "NASCIMENTO";
inline constexpr std::string_view NAVEGADOR = "NAVEGADOR";
// NOMCONT, NOMECON and NOMECONTR are three variables. Setting one has no effect on the others, and
// mixing them up compiles without complaint.
inline constexpr std::string_view NOMCONT = "NOMCONT";
inline constexpr std::string_view NOMEAG = "NOMEAG";
inline constexpr std::string_view NOMECON = "NOMECON";
inline constexpr std::string_view NOMEIMP = "NOMEIMP";
inline constexpr std::string_view NOMEPAGR = "NOMEPAGR";
inline constexpr std::string_view NOMEPRUR = "NOMEPRUR";
inline constexpr std::string_view NOVREG = "NOVREG";
inline constexpr std::string_view NRETIF = "NRETIF";
inline constexpr std::string_view NSRECEITA = "NSRECEITA";
inline constexpr std::string_view NTOT20RS = "NTOT20RS";
inline constexpr std::string_view NTOTANT = "NTOTANT";
inline constexpr std::string_view NTOTBASE = "NTOTBASE";
inline constexpr std::string_view NTOTUS = "NTOTUS";
inline constexpr std::string_view NVALDOLAR = "NVALDOLAR";
inline constexpr std::string_view N_DEPEN = "N_DEPEN";
inline constexpr std::string_view OCUPACAO = "OCUPACAO";
inline constexpr std::string_view OPC = "OPC";
inline constexpr std::string_view OPCAO_1 = "OPCAO_1";
inline constexpr std::string_view OPCFIM = "OPCFIM";
inline constexpr std::string_view OPCIRPF = "OPCIRPF";
inline constexpr std::string_view OPCIR_1 = "OPCIR_1";
inline constexpr std::string_view OPTTRAN = "OPTTRAN";
inline constexpr std::string_view PONTEIRO = "PONTEIRO";
inline constexpr std::string_view POSVER = "POSVER";
inline constexpr std::string_view PREJVEN1 = "PREJVEN1";
inline constexpr std::string_view PROGCOMP = "PROGCOMP";
inline constexpr std::string_view QTD_QUOTA = "QTD_QUOTA";
inline constexpr std::string_view QUALHLP = "QUALHLP";
inline constexpr std::string_view RECIBOATU = "RECIBOATU";
inline constexpr std::string_view REGISTRO = "REGISTRO";
// Words as general as RESULT, REGISTRO or VERSAO can sit here without clashing with identifiers in
// kv because the constants have their own namespace, var. Keep the var:: prefix in callers; a
// using-directive would bring all of these words into the surrounding code.
inline constexpr std::string_view RESULT = "RESULT";
inline constexpr std::string_view RETIFICA = "RETIFICA";
inline constexpr std::string_view ROTADEF = "ROTADEF";
inline constexpr std::string_view SEMHORA = "SEMHORA";
inline constexpr std::string_view SOESTE = "SOESTE";
inline constexpr std::string_view SO_MOS = "SO_MOS";
inline constexpr std::string_view SO_REC = "SO_REC";
inline constexpr std::string_view STATRAVA = "STATRAVA";
inline constexpr std::string_view TABCPOIN = "TABCPOIN";
inline constexpr std::string_view TAM_OLD = "TAM_OLD";
inline constexpr std::string_view TECLAMUDA = "TECLAMUDA";
inline constexpr std::string_view TELA = "TELA";
inline constexpr std::string_view TELANT = "TELANT";
inline constexpr std::string_view TEMHLP = "TEMHLP";
inline constexpr std::string_view TEMRURAL = "TEMRURAL";
inline constexpr std::string_view TIPO_BEM = "TIPO_BEM";
inline constexpr std::string_view TIPO_LANCA = "TIPO_LANCA";
inline constexpr std::string_view UF = "UF";
inline constexpr std::string_view ULTTECLA = "ULTTECLA";
inline constexpr std::string_view ULT_CPF = "ULT_CPF";
// Blank is a third state, so the negation of simplified_form() does not mean the complete form:
// with " " stored, both form readers are false and form_not_chosen() is true. With "X" stored, all
// three are false. Code that branches on the form should ask for each one by name.
inline constexpr std::string_view USAPADRAO = "USAPADRAO";
inline constexpr std::string_view VALFUTUR = "VALFUTUR";
inline constexpr std::string_view VALLIMDOA = "VALLIMDOA";
inline constexpr std::string_view VAL_PARTE = "VAL_PARTE";
inline constexpr std::string_view VERSAO = "VERSAO";
inline constexpr std::string_view VER_ATUAL = "VER_ATUAL";
inline constexpr std::string_view ZOOM_BEM = "ZOOM_BEM";
// The ending 2 belongs to the name and is not an index. list_item(var::ZOOM_BEM, 2) looks for the
// second element of an array held in ZOOM_BEM and never reads this variable.
inline constexpr std::string_view ZOOM_BEM2 = "ZOOM_BEM2";
inline constexpr std::string_view ZOOM_DIV = "ZOOM_DIV";
inline constexpr std::string_view ZOOM_DIV2 = "ZOOM_DIV2";
inline constexpr std::string_view ZUT_EXTER = "ZUT_EXTER";

// Declaration values and settings that several folders read or write.
inline constexpr std::string_view INDPES = "INDPES";
// The groups are for the reader only. All constants share one flat namespace, so moving a name
// between groups changes nothing for callers.
inline constexpr std::string_view INDSFIM = "INDSFIM";

// Declaration values and settings read or written in several folders.
inline constexpr std::string_view AMORT = "AMORT";
// number_value gives 0 both for an unset amount and for a stored 0. Where that difference matters,
// test named_value(name).is_nil() before using the number.
inline constexpr std::string_view AMORUR = "AMORUR";
inline constexpr std::string_view CARNEDEPEN = "CARNEDEPEN";
inline constexpr std::string_view CUSTOANO = "CUSTOANO";
inline constexpr std::string_view CUSTOANT = "CUSTOANT";
inline constexpr std::string_view DESPADRAO = "DESPADRAO";
inline constexpr std::string_view DESPESA = "DESPESA";
inline constexpr std::string_view DESPNAO = "DESPNAO";
inline constexpr std::string_view EMPREST = "EMPREST";
inline constexpr std::string_view EMPRUR = "EMPRUR";
inline constexpr std::string_view ENTRADGP = "ENTRADGP";
inline constexpr std::string_view EXGSUSP = "EXGSUSP";
inline constexpr std::string_view I10_1 = "I10_1";
inline constexpr std::string_view I10_2 = "I10_2";
inline constexpr std::string_view I13_01 = "I13_01";
inline constexpr std::string_view I13_02 = "I13_02";
inline constexpr std::string_view I13_03 = "I13_03";
inline constexpr std::string_view I13_04 = "I13_04";
inline constexpr std::string_view I13_05 = "I13_05";
inline constexpr std::string_view I13_06 = "I13_06";
inline constexpr std::string_view I13_07 = "I13_07";
inline constexpr std::string_view I13_08 = "I13_08";
// The numbering has gaps and letter endings: there is I13_10A and I13_10B but no plain I13_10.
// Building these names in a loop would skip the compile-time check, and a name that no scope holds
// would quietly add 0 to a sum.
inline constexpr std::string_view I13_10A = "I13_10A";
inline constexpr std::string_view I13_10B = "I13_10B";
inline constexpr std::string_view I13_20 = "I13_20";
inline constexpr std::string_view I13_25 = "I13_25";
// I13_25, I13_25A and I13_25B are three separate variables, and I13_34 follows the same pattern.
// Nothing here derives one from the others, so code that changes a part must also update whatever
// depends on it.
inline constexpr std::string_view I13_25A = "I13_25A";
inline constexpr std::string_view I13_25B = "I13_25B";
inline constexpr std::string_view I13_26 = "I13_26";
inline constexpr std::string_view I13_27 = "I13_27";
inline constexpr std::string_view I13_28 = "I13_28";
inline constexpr std::string_view I13_29 = "I13_29";
inline constexpr std::string_view I13_30 = "I13_30";
inline constexpr std::string_view I13_32 = "I13_32";
inline constexpr std::string_view I13_34 = "I13_34";
inline constexpr std::string_view I13_34A = "I13_34A";
inline constexpr std::string_view I13_34B = "I13_34B";
inline constexpr std::string_view I13_35 = "I13_35";
inline constexpr std::string_view I13_37 = "I13_37";
inline constexpr std::string_view I13_38 = "I13_38";
inline constexpr std::string_view I13_40 = "I13_40";
inline constexpr std::string_view I13_41 = "I13_41";
inline constexpr std::string_view I13_42 = "I13_42";
inline constexpr std::string_view I13_44 = "I13_44";
inline constexpr std::string_view I13_45 = "I13_45";
inline constexpr std::string_view I13_46 = "I13_46";
inline constexpr std::string_view I13_47 = "I13_47";
inline constexpr std::string_view I13_48 = "I13_48";
inline constexpr std::string_view I13_49 = "I13_49";
inline constexpr std::string_view I13_50 = "I13_50";
inline constexpr std::string_view I13_51 = "I13_51";
inline constexpr std::string_view I3_20 = "I3_20";
// I4_01 and I4R_01 differ by a single letter and sit in different groups; check which one a
// calculation means.
inline constexpr std::string_view I4_01 = "I4_01";
inline constexpr std::string_view I4_03 = "I4_03";
inline constexpr std::string_view I4_06 = "I4_06";
inline constexpr std::string_view IMPOANTER = "IMPOANTER";
inline constexpr std::string_view INDGAS = "INDGAS";
inline constexpr std::string_view ISENTNAO = "ISENTNAO";
inline constexpr std::string_view LTEMPRAD = "LTEMPRAD";
inline constexpr std::string_view LUCRRVA = "LUCRRVA";
inline constexpr std::string_view NCOMPL = "NCOMPL";
inline constexpr std::string_view NPREVDEP = "NPREVDEP";
inline constexpr std::string_view NPREVTIT = "NPREVTIT";
inline constexpr std::string_view NREC = "NREC";
inline constexpr std::string_view NSIMPL = "NSIMPL";
inline constexpr std::string_view OUTRDES = "OUTRDES";
inline constexpr std::string_view PREJRUR = "PREJRUR";
inline constexpr std::string_view PREJRVA = "PREJRVA";
inline constexpr std::string_view RECEITA = "RECEITA";
inline constexpr std::string_view SALDO = "SALDO";
// A running total can start without being set, because number_value gives 0 at first: adding 100
// and then 50 through put_value leaves 150. If no frame declared the name, that 150 stays in the
// program scope and the next run of the same sum starts from it, so reset or declare the total
// first.
inline constexpr std::string_view SOMAG = "SOMAG";

// Declaration values and settings read or written in several folders.
inline constexpr std::string_view QTD_DEP = "QTD_DEP";
// When adding a name, repeat the identifier exactly inside the quotes. The compiler checks the
// identifier in callers but never the text, so a slip between the quotes compiles and then reads
// as unset.
inline constexpr std::string_view REC_MENSAL = "REC_MENSAL";

}  // namespace kv::var
