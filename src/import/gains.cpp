// The capital-gain records of a declaration (60 to 75) into the taxpayer's gains (table 7)
// and their cost, lot and instalment rows (table 8).
#include <array>
#include <map>
#include <optional>

#include "import/posting.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"

namespace kv::imp {
namespace {

// The natures of operation of real estate and of movable assets, in the entry order of
// the gain form's lists.
constexpr std::array<std::string_view, 12> kRealEstate = {
    "Venda",
    "Desapropriacao",
    "Dacao em pagamento",
    "Doacao em Adianta.da Legitima",
    "Outras Doacoes",
    "Procuracao em Causa Propria",
    "Promessa de Compra e Venda",
    "Cessao de direitos/Creditos",
    "Outros",
    "Dissolucao Sociedade Conjugal",
    "Permuta com Recebime.de Torna",
    "Transmisao Causa Mortis",
};
// Indexed by the record's code less 1, giving a 1-based entry of kRealEstate. Code 2 gives entry
// 11, "Permuta com Recebime.de Torna", and codes 1 and 9 both give entry 1, "Venda". A name moved
// in the list above needs its entry changed here too.
constexpr int kRealEstateEntry[] = {1, 11, 2, 3, 5, 6, 7, 8, 1, 9, 10, 12, 4};

// Entries 9 and 10 stand the other way round from the real-estate list and the two differ from
// there on, so an entry number means nothing without its list.
constexpr std::array<std::string_view, 17> kMovable = {
    "Venda",
    "Desapropriacao",
    "Dacao em pagamento",
    "Doacao em Adianta.da Legitima",
    "Outras Doacoes",
    "Procuracao em Causa Propria",
    "Promessa de Compra e Venda",
    "Cessao de Direitos/Credito",
    "Dissolucao Sociedade Conjugal",
    "Outros",
    "Transmissão causa mortis",
    "Resgate Aplicacao Financeira",
    "Credito de Juros de Aplicacao",
    "Alienacao de Acoes em Bolsa",
    "Alienacao de Acoes em Balcao",
    "",
    "Credito de Juros Aplicacao",
};
// Indexed like kRealEstateEntry. Code 9 gives entry 12, the redemption, and codes 13 and 17 both
// give entry 13. Code 16 gives entry 16, whose text is empty while its number is still stored.
constexpr int kMovableEntry[] = {1, 1, 2, 3, 5, 6, 7, 8, 12, 10, 9, 11, 13, 14, 15, 16, 13};

// Shares and quotas: the participation type's nature, its kind of participation and text.
struct Participation {
  // Compared with the first character of the record's PARTICIPATION text.
  char code;
  // Stored as TIPOPART; several kinds share the value 1, so it does not identify a row of the
  // table.
  int tipopart;
  std::string_view text;
};
// The row's place plus 1 is the nature entry stored in CODNATUR: 'F', the third row, gives 3. A
// row put in between would renumber those after it.
constexpr Participation kParticipations[] = {
    {'A', 1, "Acoes"},
    {'Q', 3, "Quotas"},
    {'F', 3, "FII (Fundo Inves.Imobiliario)"},
    {'P', 4, "Fundos de Inves.Participacoes"},
    {'C', 1, "FI.Cotas de Inv.Fundos Partic"},
    {'E', 1, "FInves em Empresas Emergentes"},
    {'O', 1, "Outros"},
};

// The nature entry (1-based, 0 none) and its text as the gain row holds it.
void put_nature(dbf::RowWrite& row, int entry, std::string_view text) {
  row.set("CODNATUR", Value(entry));
  // The text is padded to 29 characters; entry 0 stores an empty text, whatever was passed in.
  row.set("NATUOPER", Value(entry == 0 ? std::string() : PADR(std::string(text), 29)));
}

void real_estate_nature(dbf::RowWrite& row, int code) {
  // The range check comes before the table is indexed; a code outside 1 to 13 is stored as no
  // nature rather than refused.
  if (code < 1 || code > 13) return put_nature(row, 0, {});
  // Two steps, code to entry and entry to text: code 13 gives entry 4, whose text is element 3,
  // "Doacao em Adianta.da Legitima".
  const int entry = kRealEstateEntry[code - 1];
  put_nature(row, entry, kRealEstate[static_cast<std::size_t>(entry - 1)]);
}

// A movable asset's nature; a code 0 is told by its description: interest, a sale on the
// exchange or over the counter, else the redemption of an investment.
void movable_nature(dbf::RowWrite& row, int code, const std::string& description) {
  // Stays 0, no nature, for a negative code or one above 17.
  int entry = 0;
  if (code == 0) {
    const std::string upper = UPPER(description);
    // The first match wins, so a description holding both JUROS and BOLSA is interest, entry 13.
    // One with none of the three words ends as entry 12.
    entry = upper.find("JUROS") != std::string::npos    ? 13
            : upper.find("BOLSA") != std::string::npos  ? 14
            : upper.find("BALCAO") != std::string::npos ? 15
                                                        : 12;
  } else if (code >= 1 && code <= 17) {
    entry = kMovableEntry[code - 1];
  }
  std::string text =
      entry == 0 ? std::string() : std::string(kMovable[static_cast<std::size_t>(entry - 1)]);
  // The text is converted before put_nature pads it, so the 29 characters are measured on what is
  // stored; entry 11 is the one with an accent.
  put_nature(row, entry, cp850(text));
}

std::string yes_no(const AuthorityRecord& r, std::string_view field) {
  // Just "1" counts as yes; an empty field is stored as "N" like any other text.
  return r.text(field) == "1" ? "S" : "N";
}

void copy_fields(dbf::RowWrite& row, const AuthorityRecord& r,
                 std::initializer_list<const char*> fields) {
  // Works only for fields that bear the same name in the record and in the table; the others are
  // set one by one by the callers.
  for (const char* f : fields) row.set(f, r.get(f));
}

// What every gain of types 61 to 63 gets: its item, the authority's number, the sale of an
// earlier year and the taxed share of the gain.
void common_fields(dbf::RowWrite& row, const AuthorityRecord& r, double received) {
  // The sale and the corrected cost are read back from the row, so the caller must have put
  // VAL_ALI and VAL_CORR there first. The taxed gain comes from the record instead, because an
  // instalment sale of real estate has already zeroed GAN_TRIV in its row.
  const double sale = item_of(row, "VAL_ALI").as_number();
  const double corrected = item_of(row, "VAL_CORR").as_number();
  const double taxed = r.number("GAN_TRIV");
  const Date sold = r.date("DATA_ALI");
  // The full year, with the two-digit one plus 2000 as the fallback: 23 gives 2023. A sale of 2022
  // is then an earlier one, a sale of 2023 or one without a date is not.
  const int base_year = int_value(var::NANOANTER, 2000 + int_value(var::CANOANTER));
  const bool earlier = !sold.empty() && YEAR(sold) < base_year;
  row.set("NRO_ITEM", Value(0)).set("REFIRPF", Value(r.text("GAIN")));
  row.set("VENDAANT", Value(earlier ? "S" : "N"));
  row.set("VAL_ANTE", Value(earlier ? sale : 0.0));
  // What was still to be received: a sale of 100000 with 40000 received leaves 60000.
  row.set("VAL_DIFE", Value(earlier ? sale - received : 0.0));
  const double divisor = sale - corrected;
  // A percentage cut, not rounded, to six decimals: a taxed gain of 1 over a margin of 3 gives
  // 33.333333. A margin of zero gives 0 instead of a division by zero.
  row.set("PER_TRI", Value(divisor == 0 ? 0.0 : INT(taxed / divisor * 100 * 1e6) / 1e6));
}

// Ties the number that later records quote to the row already written for it, so that they can
// complete that row or add cost rows under the same BEM_NRO.
struct Gain {
  std::string number;  // the authority's
  int bem_nro;
  std::int64_t recno;  // its row in the copy of table 7
  // Dates the gain's share-lot rows.
  Date sold;
};

// Takes the records one at a time in file order. A gain must come before the records that quote
// its number, since those are looked up among the gains already added, and finish must follow the
// last record to end any lots still open.
class GainPoster {
 public:
  // Keeps references, so the Post and both tables must outlive the poster.
  GainPoster(Post& p, dbf::Table& gains, dbf::Table& costs) : p_(p), gains_(gains), costs_(costs) {}

  // False stops the import after a failed write; a record that is passed over returns true.
  bool record(const AuthorityRecord& r) {
    const std::string& t = r.type;
    if (t == "61" || t == "62" || t == "63") return gain(r);
    // Sent on before close_lots, because consecutive lots of one gain share a running balance. Any
    // other record type ends them, types 61 to 63 doing so inside gain.
    if (t == "73") return lot(r);
    if (!close_lots()) return false;
    // Handled before the lookup: foreign-cash gains are kept by currency and are not in the list
    // that find searches.
    if (t == "74") return foreign_cash(r);
    const Gain* g = find(r.text("GAIN"));
    if (!g) return true;  // a gain left out (last year's, paid in full) takes its rows along
    if (t == "64") {
      if (r.text("CURRENCY") != "2") return true;
      dbf::RowWrite row;
      copy_fields(row, r,
                  {"DOLARVEN", "VALALIUS", "VAL_CORR", "VAL_TRIBU", "DOLARAQU", "AQUI_BR",
                   "AQUI_US", "CODEXTE", "IMP_PAGEX"});
      return update(*g, row);
    }
    if (t == "65") {
      std::string document = ALLTRIM(punctuated(r.text("DOCUMENT")));
      std::string name = TRIM(r.text("NAME"));
      // The taxpayer stands in only when both parts are blank; with one of them present the other
      // stays empty in the list.
      if (document.empty() && name.empty()) {
        document = ALLTRIM(punctuated(p_.d.cpf()));
        name = TRIM(p_.d.text("NOMECONTR"));
      }
      // The table may stand on another gain's row, so it is moved before CPFNOME is read.
      gains_.go_to(g->recno);
      // Each buyer adds "document,name," after what is there; the trim drops the field's padding,
      // which would otherwise separate the entries.
      const std::string list = TRIM(gains_.get("CPFNOME").as_text()) + document + "," + name + ",";
      return update(*g, dbf::RowWrite{{"CPFNOME", Value(fit(gains_, "CPFNOME", list))},
                                      {"MAISDE1", Value("S")}});
    }
    if (t == "66") {
      // RVAR_NRO 0 marks the row as a gain's, which is how CONV_GANHO finds the rows to replace at
      // the next import.
      dbf::RowWrite row{{"BEM_NRO", Value(g->bem_nro)}, {"RVAR_NRO", Value(0)}};
      copy_fields(
          row, r,
          {"DATA_CUST", "VALOR_CUST", "PER_CUST", "CUST_UNI", "PER_RED", "PER_RED1", "PER_RED2"});
      return append_row(costs_, p_.d.cpf(), row, p_.notes);
    }
    if (t == "69") return update(*g, dbf::RowWrite{{"VAL_TRIBU", r.get("VAL_TRIBU")}});
    // The monthly rows that follow are posted in mode 2 alone.
    if (p_.mode != 2) return true;
    const int month = static_cast<int>(r.number("MONTH"));
    if (month < 1 || month > 12) return true;
    // Two digits complete the column name: month 3 turns DIA_REC into DIA_REC03. The range check
    // above keeps other numbers from forming a name.
    const std::string m = STRZERO(month, 2);
    dbf::RowWrite row;
    const auto month_field = [&](const char* name, Value v) { row.set(name + m, std::move(v)); };
    if (t == "70") {
      if (r.text("CURRENCY") != "2") return true;
      month_field("DIA_REC", r.get("DAY"));
      for (const char* f : {"REC_USA", "VAL_COR", "VAL_TRI", "IMP_DEV", "IMP_LEI", "IMP_PAG"})
        month_field(f, r.get(f));
    } else if (t == "71") {
      month_field("DIA_REC", r.get("DAY"));
      for (const char* f : {"REC_MES", "VAL_COR", "VAL_A31", "VAL_TRI", "IMP_DEV", "IMP_PAG"})
        month_field(f, r.get(f));
    } else if (t == "72") {
      const int kind = static_cast<int>(r.number("KIND"));
      if (kind == 5) return true;
      month_field("DIA_REC", r.get("DAY"));
      for (const char* f : {"VAL_COR", "IMP_LEI", "IMP_PAG"}) month_field(f, r.get(f));
      // The one RECEIVED amount goes to REC_USA for kind 3 and to REC_MES for the other kinds; the
      // column not used is written as 0.
      const bool dollars = kind == 3;
      month_field("REC_USA", Value(dollars ? r.number("RECEIVED") : 0.0));
      month_field("VAL_USA", Value(dollars ? r.number("VAL_USA") : 0.0));
      month_field("REC_MES", Value(dollars ? 0.0 : r.number("RECEIVED")));
    } else {
      return true;
    }
    // The months of a gain share its row, each filling the columns with its own suffix.
    return update(*g, row);
  }

  // Needed when the last record is a lot, as no later record comes to close it.
  bool finish() { return close_lots(); }

 private:
  const Gain* find(const std::string& number) const {
    // With a repeated number the first gain wins. The pointer returned holds only until the next
    // gain is added, since the vector may move its elements.
    for (const Gain& g : list_)
      if (g.number == number) return &g;
    return nullptr;
  }

  bool update(const Gain& g, const dbf::RowWrite& row) {
    gains_.go_to(g.recno);
    return write_row(gains_, row, p_.notes);
  }

  bool add_gain(const std::string& number, dbf::RowWrite& row, Date sold) {
    const int bem_nro = next_++;
    row.set("BEM_NRO", Value(bem_nro));
    if (!append_row(gains_, p_.d.cpf(), row, p_.notes)) return false;
    // The record number is read while the table still stands on the row just appended.
    list_.push_back({number, bem_nro, gains_.recno(), sold});
    return true;
  }

  bool gain(const AuthorityRecord& r) {
    if (!close_lots()) return false;
    const std::string& t = r.type;
    const bool mode1 = p_.mode == 1;
    // Last year's gains go on only while their instalments have not ended.
    if (mode1 && (r.text("VEN_PRAZO") == "0" || !r.date("DATA_PAR").empty())) return true;
    // Like the gains left out above, this one is not put in the list, so the records quoting its
    // number are passed over too.
    if (t == "61" && r.text("SOLD") == "0") return true;
    dbf::RowWrite row;
    // Starts as the amount of the earlier years; in mode 1 the branches below add the year's own
    // receipts before common_fields uses it for VAL_DIFE.
    double received = r.number("RECEIVED");
    row.set("CPFALIEN", Value(r.text("CPFALIEN")));
    row.set("ESPC_BEM", Value(fit(gains_, "ESPC_BEM", r.text("ESPC_BEM"))));
    // Comes first because some of these values are defaults that the branches below replace, such
    // as GANHOAN, CORR_ANTE and DATA_PAR.
    copy_fields(row, r,
                {"DATA_ALI", "VAL_ALI", "VAL_CORR", "GANHOAN", "CORR_ANTE", "GAN_TRIV", "PERIMP",
                 "VAL_IMPOSV", "CUS_ATUAL", "DATA_PAR"});
    row.set("VEN_PRAZO", Value(yes_no(r, "VEN_PRAZO")));
    row.set("PEQ_VALOR", Value(yes_no(r, "PEQ_VALOR")));
    const auto zero = [&](std::initializer_list<const char*> fields) {
      for (const char* f : fields) row.set(f, Value(0.0));
    };
    if (t == "61") {
      row.set("TIPO_BEM", Value(1));
      real_estate_nature(row, static_cast<int>(r.number("NATURE")));
      for (const char* f :
           {"RUAIMO", "ENDEIMO", "NUMIMO", "COMPIMO", "BAIRIMO", "CEPIMO", "MUNICIMO", "UFIMO"})
        row.set(f, Value(fit(gains_, f, r.text(f))));
      copy_fields(row, r, {"DATA_ADQ", "VAL_PARTE"});
      row.set("PARCOMPRA", Value(yes_no(r, "PARCOMPRA")));
      // The record's flag has the opposite sense, so its "1" becomes "N".
      row.set("UNIC_IMOV", Value(r.text("NOT_ONLY") == "1" ? "N" : "S"));
      row.set("OUTRAVEN", Value(yes_no(r, "OUTRAVEN")));
      row.set("USA_ART31", Value(yes_no(r, "USA_ART31")));
      row.set("USU_440", Value(r.number("VAL_PARTE") > 0 ? "N" : "S"));
      // An instalment sale's taxed gain is the instalments'.
      if (r.text("VEN_PRAZO") == "1")
        row.set("GAN_TRIV", Value(0.0)).set("GAN_TRIP", r.get("GAN_TRIV"));
      if (mode1) {
        received += r.number("VAL_RECOL");
        // In mode 1 the year's figure joins the earlier ones: 10000 and 2000 give 12000. The
        // year's own columns are then zeroed so that they start afresh.
        row.set("CORR_ANTE", Value(r.number("CORR_ANTE") + r.number("CORR_YEAR")));
        zero({"VAL_IMPOSP", "IMPPAGO", "VAL_NAOTRI", "VAL_TRIBU", "VAL_RECOL"});
      } else {
        copy_fields(row, r, {"VAL_IMPOSP", "IMPPAGO", "VAL_NAOTRI", "VAL_TRIBU", "VAL_RECOL"});
      }
    } else if (t == "62") {
      row.set("TIPO_BEM", Value(2));
      const int code = static_cast<int>(r.number("NATURE"));
      movable_nature(row, code, r.text("ESPC_BEM"));
      row.set("BEMBRASIL", Value(yes_no(r, "BEMBRASIL")));
      row.set("SUJREG", Value(yes_no(r, "SUJREG")));
      copy_fields(row, r, {"DATA_ADQ"});
      if (mode1) {
        received += r.number("RECEIVED_YEAR");
        row.set("CORR_ANTE", Value(r.number("CORR_ANTE") + r.number("CORR_YEAR")));
        row.set("GANHOAN", Value(r.number("GANHOAN") + r.number("GAN_TRIV")));
        zero({"IMPPAGO", "VAL_NAOTRI", "VAL_TRIBU"});
      } else {
        copy_fields(row, r, {"IMPPAGO", "VAL_NAOTRI", "VAL_TRIBU"});
      }
      // A cash sale ends on its sale date.
      if (r.text("VEN_PRAZO") != "1") row.set("DATA_PAR", r.get("DATA_ALI"));
      // Redemptions and interest of one's own investments: the taxpayer acquires.
      if (code == 9 || code == 13 || code == 14 || code == 17) {
        row.set("CPFADQ", Value(fit(gains_, "CPFADQ", punctuated(p_.d.cpf()))));
        row.set("NOME_ADQ", Value(fit(gains_, "NOME_ADQ", TRIM(p_.d.text("NOMECONTR")))));
        row.set("DATA_ADQ", r.get("DATA_ALI"));
      }
    } else {
      row.set("TIPO_BEM", Value(3));
      const std::string part = r.text("PARTICIPATION");
      // Clears the nature first, so a participation that matches no row of the table is stored
      // with entry 0.
      put_nature(row, 0, {});
      for (std::size_t i = 0; i < std::size(kParticipations); ++i)
        if (!part.empty() && part[0] == kParticipations[i].code) {
          put_nature(row, static_cast<int>(i) + 1, kParticipations[i].text);
          row.set("TIPOPART", Value(kParticipations[i].tipopart));
        }
      const std::string nature = r.text("NATURE");
      row.set("COD_OPER", Value(nature == "11" ? 4 : nature == "12" ? 2 : nature == "13" ? 3 : 1));
      for (const char* f : {"CGC_SOCIE", "CID_SOCIE", "EST_SOCIE"})
        row.set(f, Value(fit(gains_, f, r.text(f))));
      copy_fields(row, r, {"IMP_DIFE"});
      if (mode1) {
        received += r.number("VAL_RECOL");
        row.set("GANHOAN", Value(r.number("GANHOAN") + r.number("GAN_TRIP")));
        zero({"GAN_TRIP", "VAL_IMPOSP", "LEI_11083", "IMPPAGO", "VAL_RECOL"});
      } else {
        copy_fields(row, r, {"GAN_TRIP", "LEI_11083", "IMPPAGO", "VAL_RECOL"});
        row.set("VAL_IMPOSP", r.get("VAL_IMPOSV"));
      }
    }
    // Must come last: it needs the final received amount and reads values back from the row.
    common_fields(row, r, received);
    return add_gain(r.text("GAIN"), row, r.date("DATA_ALI"));
  }

  // A share lot: the running balance of the gain's lots, each lot a row of operation 2.
  bool lot(const AuthorityRecord& r) {
    const std::string number = r.text("GAIN");
    // A lot of another gain closes the previous gain's lots, so two balances are not mixed.
    if (lots_gain_ && lots_gain_->number != number && !close_lots()) return false;
    const Gain* g = find(number);
    if (!g) return true;
    // A copy rather than the pointer, because it is kept between records.
    lots_gain_ = *g;
    // Lots of 100 and 50 give balances of 100 and 150. The gain's row is rewritten at each lot, so
    // it ends with 150 and the last lot's CM_PONDER.
    balance_ += r.number("MOV_ACAO");
    if (!update(*g,
                dbf::RowWrite{{"MOV_ACAO", Value(balance_)}, {"CM_PONDER", r.get("CM_PONDER")}}))
      return false;
    static constexpr std::string_view kLots[] = {"Acao P.Nominativa", "Acao O.Nominativa", "Quotas",
                                                 "Outros"};
    const int kind = static_cast<int>(r.number("TIPO_ACAO"));
    return append_row(
        costs_, p_.d.cpf(),
        dbf::RowWrite{{"BEM_NRO", Value(g->bem_nro)},
                      {"RVAR_NRO", Value(0)},
                      {"TIPO_OPER", Value(2)},
                      {"TIPO_ACAO", Value(kind)},
                      {"LOTE", Value(kind >= 1 && kind <= 4
                                         ? std::string(kLots[static_cast<std::size_t>(kind - 1)])
                                         : std::string())},
                      {"DATA_CUST", Value(g->sold)},
                      {"MOV_ACAO", r.get("MOV_ACAO")},
                      {"SALDO_ACAO", Value(balance_)},
                      {"CM_PONDER", r.get("CM_PONDER")},
                      {"VALOR_CUST", r.get("VALOR_CUST")}},
        p_.notes);
  }

  // The lots of a gain end with what is left of them, when anything is.
  bool close_lots() {
    if (!lots_gain_) return true;
    const Gain g = *lots_gain_;
    const double left = balance_;
    // The state is cleared before the row is written, so a second call finds nothing open and adds
    // no second closing row.
    lots_gain_.reset();
    balance_ = 0;
    if (left <= 0) return true;
    // The closing row, operation 3, moves out the whole balance, 150 in the example of the lots,
    // and leaves 0.
    return append_row(costs_, p_.d.cpf(),
                      dbf::RowWrite{{"BEM_NRO", Value(g.bem_nro)},
                                    {"RVAR_NRO", Value(0)},
                                    {"TIPO_OPER", Value(3)},
                                    {"MOV_ACAO", Value(left)},
                                    {"SALDO_ACAO", Value(0)},
                                    {"VALOR_CUST", Value(0.0)}},
                      p_.notes);
  }

  // Foreign cash: each currency a gain; a sale is a gain row and a movement, a purchase
  // or another operation a movement.
  bool foreign_cash(const AuthorityRecord& r) {
    const std::string currency = TRIM(r.text("CURRENCY"));
    // Only the last currency is remembered, so records of one currency must be consecutive to
    // share a BEM_NRO. Testing cash_ as well gives the first record a number even if its currency
    // is blank.
    if (!cash_ || currency != cash_currency_) {
      cash_ = next_++;
      cash_currency_ = currency;
    }
    const int operation = static_cast<int>(r.number("TIPO_OPER"));
    dbf::RowWrite movement{{"BEM_NRO", Value(*cash_)},         {"RVAR_NRO", Value(0)},
                           {"TIPO_OPER", Value(operation)},    {"LOTE", Value(r.text("LOTE"))},
                           {"DATA_CUST", r.get("DATA_CUST")},  {"CM_PONDER", r.get("CM_PONDER")},
                           {"SALDO_ACAO", r.get("SALDO_ACAO")}};
    // Several sales of one currency give several gain rows under the same BEM_NRO.
    if (operation == 3) {
      dbf::RowWrite sale{{"TIPO_BEM", Value(5)},
                         {"BEM_NRO", Value(*cash_)},
                         {"NRO_ITEM", Value(0)},
                         {"REFIRPF", Value(r.text("GAIN"))},
                         {"CPFALIEN", Value(r.text("CPFALIEN"))},
                         {"NOME_ADQ", Value(fit(gains_, "NOME_ADQ", r.text("NOME_ADQ")))},
                         {"CPFADQ", Value(fit(gains_, "CPFADQ", punctuated(r.text("CPFADQ"))))},
                         {"VAL_ALI", r.get("VAL_ALI")},
                         {"CUS_ATUAL", r.get("CUS_ATUAL")},
                         {"DATA_ALI", r.get("DATA_CUST")},
                         {"ESPC_BEM", Value(fit(gains_, "ESPC_BEM", currency))},
                         {"NATUOPER", Value(fit(gains_, "NATUOPER", currency))}};
      if (!append_row(gains_, p_.d.cpf(), sale, p_.notes)) return false;
      movement.set("MOV_ACAO", r.get("MOVED"));
    } else if (operation == 1) {
      // For operation 1 the quantity moved is the balance itself.
      movement.set("MOV_ACAO", r.get("SALDO_ACAO")).set("VALOR_CUST", r.get("VALOR_CUST"));
    } else {
      movement.set("MOV_ACAO", r.get("MOVED")).set("VALOR_CUST", r.get("VAL_ALI"));
    }
    return append_row(costs_, p_.d.cpf(), movement, p_.notes);
  }

  Post& p_;
  dbf::Table& gains_;
  dbf::Table& costs_;
  std::vector<Gain> list_;
  // One counter numbers both the listed gains and the foreign cash, so no BEM_NRO is given twice
  // in a run.
  int next_ = 1;
  std::optional<Gain> lots_gain_;
  double balance_ = 0;
  std::optional<int> cash_;
  std::string cash_currency_;
};

}  // namespace

bool CONV_GANHO(Post& p, const std::vector<const AuthorityRecord*>& records) {
  // Both copies are asked for before either is tested, so a failure of each can be noted.
  dbf::Table* gains = copy_or_note(p, 7);
  dbf::Table* costs = copy_or_note(p, 8);
  if (!gains || !costs) return false;
  // The gains the folder had are replaced; the variable-income lines stay.
  if (!delete_rows(*costs, p.notes,
                   [](dbf::Table& t) { return t.get("RVAR_NRO").as_number() == 0; }) ||
      !delete_rows(*gains, p.notes, [](dbf::Table& t) {
        const int kind = static_cast<int>(t.get("TIPO_BEM").as_number());
        // These are the kinds the poster writes; rows of another kind are kept.
        return kind == 1 || kind == 2 || kind == 3 || kind == 5;
      }))
    return false;
  GainPoster poster(p, *gains, *costs);
  for (const AuthorityRecord* r : records)
    if (!poster.record(*r)) return false;
  // Closing the last lots still adds rows, so it must come before the commits.
  if (!poster.finish()) return false;
  if (!gains->commit()) return fail_copy(*gains, p.notes);
  if (!costs->commit()) return fail_copy(*costs, p.notes);
  return true;
}

}  // namespace kv::imp
