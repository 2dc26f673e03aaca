// Capital-gain records read and written through their field bindings (see record.h).
#include "tax/gain_record.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <variant>

#include "dbf/row_write.h"
#include "dbf/table.h"
#include "rt/number.h"
#include "rt/text.h"
#include "rt/value.h"

namespace kv::capgain {
namespace {

// One field of a table bound to a member of the record (or of one of its months).
template <class R>
struct Binding {
  // Must match the table's field name; a name the table lacks is skipped both in reading and in
  // writing.
  std::string name;
  // The pointer's type decides the conversion in read_into and value_of, so a member of another
  // type needs a new alternative here and a branch in both.
  std::variant<double R::*, int R::*, std::string R::*, Date R::*> member;
};

template <class R>
struct MonthBinding {
  std::string prefix;  // the month's two digits follow
  std::variant<double GainMonth::*, int GainMonth::*> member;
};

// The one list behind reading, comparing and writing. A member left out is neither loaded nor
// saved, and a change to it goes unnoticed. recno is not listed because it is the row's position,
// not a field.
const std::vector<Binding<GainRecord>>& gain_bindings() {
  using G = GainRecord;
  static const std::vector<Binding<G>> list = {
      {"CPF", &G::cpf},
      {"CPFALIEN", &G::cpfalien},
      {"BEMBRASIL", &G::bembrasil},
      {"NATUOPER", &G::natuoper},
      {"ESPC_BEM", &G::espc_bem},
      {"CPFADQ", &G::cpfadq},
      {"MAISDE1", &G::maisde1},
      {"CPFNOME", &G::cpfnome},
      {"NOME_ADQ", &G::nome_adq},
      {"BEM_NRO", &G::bem_nro},
      {"TIPO_BEM", &G::tipo_bem},
      {"NRO_ITEM", &G::nro_item},
      {"CODNATUR", &G::codnatur},
      {"COD_OPER", &G::cod_oper},
      {"TIPOPART", &G::tipopart},
      {"DATA_ADQ", &G::data_adq},
      {"DATA_ALI", &G::data_ali},
      {"DATA_PAR", &G::data_par},
      {"VAL_ALI", &G::val_ali},
      {"VAL_CORR", &G::val_corr},
      {"CUS_ATUAL", &G::cus_atual},
      {"UNIC_IMOV", &G::unic_imov},
      {"OUTRAVEN", &G::outraven},
      {"USU_440", &G::usu_440},
      {"PEQ_VALOR", &G::peq_valor},
      {"USA_ART31", &G::usa_art31},
      {"MAISUM", &G::maisum},
      {"PARCOMPRA", &G::parcompra},
      {"VEN_PRAZO", &G::ven_prazo},
      {"VENDAANT", &G::vendaant},
      {"FOIDIFE", &G::foidife},
      {"SUJREG", &G::sujreg},
      {"CAUSA", &G::causa},
      {"CODEXTE", &G::codexte},
      {"VAL_PARTE", &G::val_parte},
      {"PERART31", &G::perart31},
      {"VAL_ANTE", &G::val_ante},
      {"VAL_DIFE", &G::val_dife},
      {"CORR_ANTE", &G::corr_ante},
      {"APLI_ANTE", &G::apli_ante},
      {"GANHOAN", &G::ganhoan},
      {"PER_TRI", &G::per_tri},
      {"VALALIUS", &G::valalius},
      {"DOLARAQU", &G::dolaraqu},
      {"DOLARVEN", &G::dolarven},
      {"AQUI_BR", &G::aqui_br},
      {"AQUI_US", &G::aqui_us},
      {"ALIE_BR", &G::alie_br},
      {"ALIE_US", &G::alie_us},
      {"GCAP_BR", &G::gcap_br},
      {"GCAP_US", &G::gcap_us},
      {"IMP_PAGEX", &G::imp_pagex},
      {"CM_PONDER", &G::cm_ponder},
      {"MOV_ACAO", &G::mov_acao},
      {"LEI_11083", &G::lei_11083},
      {"IMPPAGO", &G::imppago},
      {"REDUCAO", &G::reducao},
      {"FATOR1", &G::fator1},
      {"FATOR2", &G::fator2},
      {"FR1", &G::fr1},
      {"FR2", &G::fr2},
      {"GAN_TRIV", &G::gan_triv},
      {"GAN_TRIP", &G::gan_trip},
      {"PERIMP", &G::perimp},
      {"VAL_IMPOSV", &G::val_imposv},
      {"VAL_IMPOSP", &G::val_imposp},
      {"VAL_NAOTRI", &G::val_naotri},
      {"VAL_TRIBU", &G::val_tribu},
      {"VAL_RECOL", &G::val_recol},
      {"VAL_RECUS", &G::val_recus},
      {"IMP_ANTE", &G::imp_ante},
      {"IMP_DIFE", &G::imp_dife},
  };
  return list;
}

// Each prefix stands for twelve fields, one a month: REC_MES gives REC_MES01 to REC_MES12. A DBF
// field name holds ten characters, which leaves eight for a prefix.
const std::vector<MonthBinding<GainMonth>>& month_bindings() {
  using M = GainMonth;
  static const std::vector<MonthBinding<M>> list = {
      {"REC_MES", &M::rec_mes}, {"VAL_TRI", &M::val_tri}, {"DIA_REC", &M::dia_rec},
      {"IMP_DEV", &M::imp_dev}, {"IMP_PAG", &M::imp_pag}, {"IMP_LEI", &M::imp_lei},
      {"REC_USA", &M::rec_usa}, {"VAL_USA", &M::val_usa}, {"VAL_COR", &M::val_cor},
      {"VAL_A31", &M::val_a31}};
  return list;
}

// Serves CostReader and both cost writers. As with the gain, recno is left out, so two rows that
// differ only in recno compare as unchanged.
const std::vector<Binding<CostRow>>& cost_bindings() {
  using C = CostRow;
  static const std::vector<Binding<C>> list = {{"CPF", &C::cpf},
                                               {"LOTE", &C::lote},
                                               {"BEM_NRO", &C::bem_nro},
                                               {"TIPO_OPER", &C::tipo_oper},
                                               {"TIPO_ACAO", &C::tipo_acao},
                                               {"PER_RED", &C::per_red},
                                               {"DATA_CUST", &C::data_cust},
                                               {"VALOR_CUST", &C::valor_cust},
                                               {"PER_RED1", &C::per_red1},
                                               {"PER_RED2", &C::per_red2},
                                               {"PER_CUST", &C::per_cust},
                                               {"VALOR_REDU", &C::valor_redu},
                                               {"CUST_UNI", &C::cust_uni},
                                               {"RESUL_2", &C::resul_2},
                                               {"RESUL_3", &C::resul_3},
                                               {"MOV_ACAO", &C::mov_acao},
                                               {"SALDO_ACAO", &C::saldo_acao},
                                               {"CMED_COEF", &C::cmed_coef},
                                               {"CM_PONDER", &C::cm_ponder}};
  return list;
}

// Converts one field of the table's current row to the type of its member. The index must be a
// real position; callers filter out the negative ones.
template <class R, class M>
void read_into(const dbf::Table& t, int index, R& target, M member) {
  std::visit(
      [&](auto m) {
        using T = std::remove_reference_t<decltype(target.*m)>;
        // Number fields are read straight from their digits.
        if constexpr (std::is_same_v<T, double>) {
          target.*m = t.number(index);
        } else if constexpr (std::is_same_v<T, int>) {
          // Rounded rather than truncated, so a number stored as 2.9999999 becomes 3 and not 2.
          target.*m = int(std::lround(t.number(index)));
        } else {
          // A field of an unexpected type gives an empty text or date instead of failing. Text is
          // trimmed, so the padding of fixed-width fields never reaches the record.
          const Value v = t.field(index);
          if constexpr (std::is_same_v<T, std::string>)
            target.*m = v.is_text() ? ALLTRIM(v.as_text()) : std::string();
          else
            target.*m = v.is_date() ? v.as_date() : Date{};
        }
      },
      member);
}

// The reverse of read_into. Integers go out as doubles, so both kinds of number reach the table as
// the same kind of value.
template <class R, class M>
Value value_of(const R& source, M member) {
  return std::visit(
      [&](auto m) -> Value {
        using T = std::remove_cvref_t<decltype(source.*m)>;
        if constexpr (std::is_same_v<T, int>)
          return Value(double(source.*m));
        else
          return Value(source.*m);
      },
      member);
}

// The bindings of a table resolved to its field positions once, for walks that read many
// rows of the same table.
template <class R>
std::vector<int> positions(const dbf::Table& t, const std::vector<Binding<R>>& list) {
  // Keeps one slot for each binding, including a negative one for a field the table lacks, so that
  // slot i always belongs to list[i].
  std::vector<int> out;
  out.reserve(list.size());
  for (const auto& b : list) out.push_back(t.field_index(b.name));
  return out;
}

// The positions must come from the same list, since the two are walked side by side. A member with
// a negative position keeps the value it already had.
template <class R>
void read_bound(const dbf::Table& t, const std::vector<Binding<R>>& list,
                const std::vector<int>& at, R& target) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (at[i] >= 0) read_into(t, at[i], target, list[i].member);
}

// Compares exactly, with no tolerance, so a difference below a cent also counts as a change.
template <class R, class M>
bool same(const R& a, const R& b, M member) {
  return std::visit([&](auto m) { return a.*m == b.*m; }, member);
}

// The bound fields the table has, or with `before` only those whose value changed.
template <class R>
void write_bound(const dbf::Table& t, const std::vector<Binding<R>>& list, const R& source,
                 const R* before, dbf::RowWrite& w) {
  // Without a previous record every bound field the table has is set, including those still at
  // their defaults. With one, unchanged fields are left out and w may end up empty, which callers
  // take as nothing to write.
  for (const auto& b : list)
    if ((!before || !same(source, *before, b.member)) && t.field_index(b.name) >= 0)
      w.set(b.name, value_of(source, b.member));
}

// The largest amount any field of the gain holds (N15.2): a value beyond it is a typing
// fault, never an amount of a declaration.
constexpr double kLargestAmount = 999'999'999'999.99;

// Rejects NaN and infinity as well as amounts past the limit; the limit itself passes. Negative
// amounts pass too, so callers test the sign themselves.
bool sane(double v) { return std::isfinite(v) && std::abs(v) <= kLargestAmount; }

// Turns the table's yes or no into the convention of the write functions here, where an empty
// string means success.
std::string commit_write(dbf::Table& t, const dbf::RowWrite& w) {
  if (t.write(w)) return {};
  return "Não foi possível gravar o ganho de capital.";
}

}  // namespace

// The month positions form one flat list, month by month in the order of the bindings. With ten
// bindings, IMP_DEV of March is slot 2 * 10 + 3 = 23. The other constructor and read() must walk
// it in the same order.
GainReader::GainReader(const dbf::Table& t) : fields_(positions(t, gain_bindings())) {
  for (int m = 1; m <= 12; ++m)
    for (const auto& b : month_bindings())
      months_.push_back(t.field_index(b.prefix + STRZERO(m, 2)));
}

// Resolves all positions, then disables those not asked for. Members left out keep their defaults,
// so writing such a record without a previous one would overwrite stored fields with those
// defaults; comparing it with an untouched copy from the same reader writes just the changes.
GainReader::GainReader(const dbf::Table& t, std::initializer_list<std::string_view> only)
    : GainReader(t) {
  auto kept = [&](std::string_view name) {
    return std::find(only.begin(), only.end(), name) != only.end();
  };
  const auto& list = gain_bindings();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!kept(list[i].name)) fields_[i] = -1;
  std::size_t i = 0;
  for (int m = 1; m <= 12; ++m)
    for (const auto& b : month_bindings()) {
      // Months are matched by prefix without digits, so asking for REC_MES keeps all twelve
      // fields; REC_MES01 would match none.
      if (!kept(b.prefix)) months_[i] = -1;
      ++i;
    }
}

// Reads the row the table stands on, without moving it. The table must have the same field order
// as the one given to the constructor, because only positions are kept.
GainRecord GainReader::read(const dbf::Table& t) const {
  GainRecord g;
  g.recno = t.recno();
  read_bound(t, gain_bindings(), fields_, g);
  const auto& list = month_bindings();
  std::size_t i = 0;
  for (int m = 0; m < 12; ++m)
    for (const auto& b : list) {
      if (months_[i] >= 0) read_into(t, months_[i], g.months[std::size_t(m)], b.member);
      // Advances for skipped fields too; otherwise the positions after a missing field would be
      // read into the wrong members.
      ++i;
    }
  return g;
}

CostReader::CostReader(const dbf::Table& t) : fields_(positions(t, cost_bindings())) {}

CostRow CostReader::read(const dbf::Table& t) const {
  CostRow r;
  r.recno = t.recno();
  read_bound(t, cost_bindings(), fields_, r);
  return r;
}

// Looks up each field position again on every call, so a walk over many rows should keep one
// GainReader instead.
GainRecord read_gain(const dbf::Table& t) { return GainReader(t).read(t); }

// Returns the first reason found, or an empty string when the record may be written. Write
// functions call it before touching the table.
std::string refusal(const GainRecord& g) {
  // Checked only when both dates are filled, so an unfinished record can still be saved. A sale on
  // the day of purchase is accepted.
  if (!g.data_adq.empty() && !g.data_ali.empty() && g.data_ali < g.data_adq)
    return "A data da alienação (" + DTOC(g.data_ali) + ") é anterior à da aquisição (" +
           DTOC(g.data_adq) + ").";
  // Only the amounts listed here are checked; calculated results such as val_tribu and val_imposp
  // are not covered.
  const double amounts[] = {g.val_ali,  g.val_corr,  g.cus_atual, g.val_parte, g.val_ante,
                            g.val_dife, g.corr_ante, g.apli_ante, g.ganhoan,   g.valalius,
                            g.aqui_br,  g.aqui_us,   g.imp_pagex, g.lei_11083, g.imppago};
  for (double a : amounts)
    if (!sane(a) || a < 0) return "Valor fora do limite aceito para o ganho de capital.";
  // Both ends are allowed, 0 and 100. isfinite is needed because NaN would pass both comparisons.
  for (double p : {g.per_tri, g.perart31})
    if (!std::isfinite(p) || p < 0 || p > 100)
      return "O percentual não pode ser maior que 100% nem negativo.";
  for (const GainMonth& m : g.months)
    for (double a : {m.rec_mes, m.val_cor, m.val_a31, m.imp_pag, m.imp_lei, m.rec_usa})
      if (!sane(a) || a < 0) return "Valor de parcela fora do limite aceito.";
  return {};
}

std::string refusal(const CostRow& r) {
  if (!sane(r.valor_cust) || r.valor_cust < 0)
    return "Valor do custo fora do limite aceito para o ganho de capital.";
  if (r.mov_acao < 0 || r.mov_acao > 999'999'999) return "Quantidade fora do limite aceito.";
  return {};
}

namespace {

// The bound fields of the record the table has, or with `before` those that changed.
dbf::RowWrite gain_changes(const dbf::Table& t, const GainRecord& g, const GainRecord* before) {
  dbf::RowWrite w;
  write_bound(t, gain_bindings(), g, before, w);
  for (int m = 1; m <= 12; ++m)
    for (const auto& b : month_bindings()) {
      const auto i = std::size_t(m - 1);
      // Compared month by month, so changing one receipt in May writes REC_MES05 and leaves the
      // other eleven alone.
      if (before && same(g.months[i], before->months[i], b.member)) continue;
      const std::string name = b.prefix + STRZERO(m, 2);
      if (t.field_index(name) >= 0) w.set(name, value_of(g.months[i], b.member));
    }
  return w;
}

}  // namespace

// Writes to the row the table already stands on and ignores g.recno, so the caller must position
// the table first; write_gain_row moves there itself.
std::string write_gain(dbf::Table& t, const GainRecord& g, const GainRecord* before) {
  if (std::string why = refusal(g); !why.empty()) return why;
  const dbf::RowWrite w = gain_changes(t, g, before);
  if (w.empty()) return {};
  return commit_write(t, w);
}

std::string write_gain_row(dbf::Table& t, const GainRecord& g, const GainRecord* before) {
  if (std::string why = refusal(g); !why.empty()) return why;
  const dbf::RowWrite w = gain_changes(t, g, before);
  // A record that did not change is not even visited.
  if (w.empty()) return {};
  // The move comes after the checks, so a refused or unchanged record leaves the table where it
  // was. After a write it stays on the record's row.
  t.go_to(g.recno);
  return commit_write(t, w);
}

// Writes to the current row, which lets write_cost_rows call it while a new row is being appended.
std::string write_cost_row(dbf::Table& t, const CostRow& r, const CostRow* before) {
  if (std::string why = refusal(r); !why.empty()) return why;
  dbf::RowWrite w;
  write_bound(t, cost_bindings(), r, before, w);
  if (w.empty()) return {};
  return commit_write(t, w);
}

// On success the table is left on the row found, ready for write_gain; on failure out is
// untouched.
bool find_gain(dbf::Table& gains, int number, GainRecord& out) {
  for (gains.go_top(); !gains.eof(); gains.skip()) {
    const int i = gains.field_index("BEM_NRO");
    const int k = gains.field_index("TIPO_BEM");
    if (i < 0 || k < 0) return false;
    // A variable income row may carry the same number, so it is passed over and the search goes
    // on. Only these two fields are read until a row matches.
    if (int(gains.number(i)) == number && int(gains.number(k)) != kVariableIncome) {
      out = read_gain(gains);
      return true;
    }
  }
  return false;
}

std::vector<CostRow> cost_rows(dbf::Table& costs, int number) {
  std::vector<CostRow> rows;
  // The walk moves the table, so the caller's position is kept here and restored at the end.
  const std::int64_t at = costs.recno();
  const int i = costs.field_index("BEM_NRO");
  if (i < 0) return rows;
  const CostReader reader(costs);
  // In the order they were entered: by row number, whatever the copy's order.
  for (std::int64_t n = 1, last = costs.record_count(); n <= last; ++n) {
    // Going by row number also reaches deleted rows, which therefore have to be skipped here.
    costs.go_to(n);
    if (costs.deleted()) continue;
    if (int(costs.number(i)) == number) rows.push_back(reader.read(costs));
  }
  costs.go_to(at);
  return rows;
}

std::string write_cost_rows(dbf::Table& costs, std::vector<CostRow>& rows,
                            const std::vector<CostRow>* before) {
  // Every row is checked before the first write, so a refused value leaves the table unchanged.
  for (const CostRow& r : rows)
    if (std::string why = refusal(r); !why.empty()) return why;
  const std::int64_t at = costs.recno();
  std::string failure;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    CostRow& r = rows[i];
    if (r.recno > 0) {
      // Old and new rows are paired by index and confirmed by recno. If the first row was removed
      // from the list, the pairs no longer agree and the remaining rows are written with all their
      // fields.
      const CostRow* was =
          before && i < before->size() && (*before)[i].recno == r.recno ? &(*before)[i] : nullptr;
      // A row that did not change is not visited; one that did is written where it is.
      dbf::RowWrite w;
      write_bound(costs, cost_bindings(), r, was, w);
      if (w.empty()) continue;
      costs.go_to(r.recno);
      // Stops at the first failure; rows written before it stay written.
      if (failure = commit_write(costs, w); !failure.empty()) break;
      continue;
    }
    // A new cost row goes in with its values in one step.
    std::string why;
    // The callback fills the new row and reports whether that worked. An empty reason after a
    // failed append means the append itself failed, so the general message is used.
    if (!costs.append([&] {
          why = write_cost_row(costs, r, nullptr);
          return why.empty();
        })) {
      failure =
          why.empty() ? "Não foi possível incluir a linha de custo do ganho de capital." : why;
      break;
    }
    // Stored in the caller's list, so a second call updates this row instead of appending it
    // again.
    r.recno = costs.recno();
  }
  // Reached after a failure too, since the loop leaves by break and not by return.
  costs.go_to(at);
  return failure;
}

}  // namespace kv::capgain
