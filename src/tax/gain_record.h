// A capital gain as a typed record: one row of the capital-gain table (table 7) with its
// twelve months, and the cost, instalment or lot rows of table 8 that carry its number.
// Records are read from and written to a table through one list of bindings (field name
// to member), so a field the table lacks is simply left at its empty value and a write
// touches only the table's own fields. A write checks the record first and changes
// nothing when it refuses it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "rt/date.h"

namespace kv::dbf {
class Table;
}

namespace kv::capgain {

// Kinds of gain (TIPO_BEM).
inline constexpr int kRealEstate = 1;
inline constexpr int kMovable = 2;
inline constexpr int kParticipation = 3;
inline constexpr int kVariableIncome = 4;
inline constexpr int kForeignCash = 5;

// Movements of a lot row (TIPO_OPER).
inline constexpr int kBalance = 1;
inline constexpr int kPurchase = 2;
inline constexpr int kSale = 3;

// One month of the gain: what was received, its taxable value and tax, the day.
struct GainMonth {
  double rec_mes = 0;  // received, reais
  double val_tri = 0;  // taxable value
  int dia_rec = 0;     // day of the receipt
  double imp_dev = 0;  // tax due
  double imp_pag = 0;  // tax paid
  double imp_lei = 0;  // tax withheld (shares) or paid abroad (movable abroad)
  double rec_usa = 0;  // received, US dollars
  double val_usa = 0;  // dollar rate of the receipt
  double val_cor = 0;  // brokerage deducted
  double val_a31 = 0;  // reinvested in another property
};

struct GainRecord {
  std::int64_t recno = 0;  // row of the table it was read from; 0 for a new record
  std::string cpf, cpfalien, bembrasil, natuoper, espc_bem, cpfadq, maisde1, cpfnome, nome_adq;
  int bem_nro = 0, tipo_bem = 0, nro_item = 0, codnatur = 0, cod_oper = 0, tipopart = 0;
  Date data_adq, data_ali, data_par;
  double val_ali = 0, val_corr = 0, cus_atual = 0;
  std::string unic_imov, outraven, usu_440, peq_valor, usa_art31, maisum, parcompra, ven_prazo,
      vendaant, foidife, sujreg, causa, codexte;
  double val_parte = 0, perart31 = 0;
  double val_ante = 0, val_dife = 0, corr_ante = 0, apli_ante = 0, ganhoan = 0, per_tri = 0;
  double valalius = 0, dolaraqu = 0, dolarven = 0, aqui_br = 0, aqui_us = 0, alie_br = 0,
         alie_us = 0, gcap_br = 0, gcap_us = 0, imp_pagex = 0;
  double cm_ponder = 0, mov_acao = 0, lei_11083 = 0, imppago = 0;
  // results
  double reducao = 0, fator1 = 0, fator2 = 0, fr1 = 0, fr2 = 0, gan_triv = 0, gan_trip = 0,
         perimp = 0, val_imposv = 0, val_imposp = 0, val_naotri = 0, val_tribu = 0, val_recol = 0,
         val_recus = 0, imp_ante = 0, imp_dife = 0;
  std::array<GainMonth, 12> months{};

  bool yes(const std::string& flag) const { return flag == "S"; }
  bool earlier_sale() const { return vendaant == "S"; }
  bool instalment_sale() const { return ven_prazo == "S"; }
  bool lots() const { return parcompra == "S"; }
  bool abroad() const { return tipo_bem == kMovable && bembrasil == "N"; }
  bool shares() const { return tipo_bem == kParticipation && tipopart == 1; }
};

// A row of table 8 that belongs to a gain.
struct CostRow {
  std::int64_t recno = 0;  // 0: a row still to be appended
  std::string cpf{}, lote{};
  int bem_nro = 0, tipo_oper = 0, tipo_acao = 0, per_red = 0;
  Date data_cust{};
  double valor_cust = 0, per_red1 = 0, per_red2 = 0, per_cust = 0, valor_redu = 0, cust_uni = 0,
         resul_2 = 0, resul_3 = 0, mov_acao = 0, saldo_acao = 0, cmed_coef = 0, cm_ponder = 0;
};

// The current row of the table as a gain (fields the table lacks stay empty).
GainRecord read_gain(const dbf::Table& table);

// The same for walks over many rows: the table's field positions are found once.
class GainReader {
 public:
  explicit GainReader(const dbf::Table& table);
  // Only the fields named (a month's field by its prefix, "IMP_LEI"); the others stay
  // empty. For walks that need a few fields of every gain.
  GainReader(const dbf::Table& table, std::initializer_list<std::string_view> only);
  GainRecord read(const dbf::Table& table) const;

 private:
  std::vector<int> fields_, months_;
};
class CostReader {
 public:
  explicit CostReader(const dbf::Table& table);
  CostRow read(const dbf::Table& table) const;

 private:
  std::vector<int> fields_;
};

// Why the record cannot be kept as it stands ("" when it can): a sale dated before the
// acquisition, an amount beyond what the fields can hold or beyond any sane value, a
// percentage above 100. The message is in Portuguese (UTF-8).
std::string refusal(const GainRecord& g);
std::string refusal(const CostRow& r);

// Writes the record into the current row of the table (every bound field the table has;
// with `before`, the record as it was read from that row, only the fields that changed).
// A refused record is not written: the refusal comes back and the row is untouched.
std::string write_gain(dbf::Table& table, const GainRecord& g, const GainRecord* before = nullptr);
// The same for the record's own row (its recno), visited only when something is written.
std::string write_gain_row(dbf::Table& table, const GainRecord& g, const GainRecord* before);
std::string write_cost_row(dbf::Table& table, const CostRow& r, const CostRow* before = nullptr);

// The gain with that number in an open copy of table 7 (its row becomes current); false
// when none has it.
bool find_gain(dbf::Table& gains, int number, GainRecord& out);
// The rows of table 8 with that gain number, in the order they were entered.
std::vector<CostRow> cost_rows(dbf::Table& costs, int number);
// Writes the rows back (appending those without a row yet); checks all of them first and
// writes none when one is refused. The table's current row is put back.
// With `before`, the rows as they were read, only the fields that changed are written.
std::string write_cost_rows(dbf::Table& costs, std::vector<CostRow>& rows,
                            const std::vector<CostRow>* before = nullptr);

}  // namespace kv::capgain
