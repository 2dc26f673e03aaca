// Monthly income: the income of individuals (records 22) and the work income by payer
// (records 49) of a declaration, and the authority's old carnê-leão export, into the
// taxpayer's income rows (table 2).
#include <array>

#include "import/posting.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "toolkit/datetime.h"

namespace kv::imp {
namespace {

// A category of the monthly income: its description, the kind of its rows and their
// marks (I1_41, TIPOCR).
struct Category {
  std::string_view description;
  std::string_view kind;
  std::string_view i1_41;
  std::string_view tipocr;
  std::string_view field;  // the record's field
};

// Of the individuals' income: the first three month by month, the others a row a year.
constexpr std::array<Category, 6> kIndividuals = {{
    {"Rendimento de Alugueis", "F", "A", "C", "RENT"},
    {"Outros Rendimentos", "F", "O", "C", "OTHER"},
    {"Despesas livro caixa", "L", "", "D", "CASH_BOOK"},
    {"Rendimentos do Exterior", "E", "", "", "ABROAD"},
    {"Previdencia Social", "P", "", "", "SOCIAL_SECURITY"},
    {"Receita Federal", "I", "", "", "TAX"},
}};
// Of the carnê-leão export: income abroad month by month, the cash book a row a year.
constexpr std::array<Category, 6> kCarneLeao = {{
    {"Rendimento de Alugueis", "F", "A", "C", "RENT"},
    {"Outros Rendimentos", "F", "O", "C", "OTHER"},
    {"Rendimentos do Exterior", "E", "", "", "ABROAD"},
    {"Despesas livro caixa", "L", "", "D", "CASH_BOOK"},
    {"INSS", "P", "", "", "SOCIAL_SECURITY"},
    {"Receita Federal", "I", "", "", "TAX"},
}};

std::string monthly_field(int month) { return "I1_4" + STRZERO(month, 2); }

// One person's twelve months of each category.
struct Months {
  std::string cpf;  // blank for the holder
  double value[6][13] = {};
  bool any = false;
};

dbf::RowWrite category_row(const Category& c, const std::string& cpf, dbf::Table& t) {
  dbf::RowWrite row{{"I1_1", Value(std::string(c.kind))},
                    {"I1_11", Value(cpf.empty() ? "S" : "N")}};
  if (!cpf.empty()) row.set("I1_8", Value(cpf));
  if (!c.i1_41.empty()) row.set("I1_41", Value(std::string(c.i1_41)));
  if (!c.tipocr.empty()) row.set("TIPOCR", Value(std::string(c.tipocr)));
  row.set("I1_2", Value(fit(t, "I1_2", std::string(c.description))));
  return row;
}

// GRAVA_MENSAL: the yearly categories with a positive year total as one row each (the
// months in their fields, the date of the last month with a value), then the monthly
// ones as one row per month with a value.
bool write_months(Post& p, dbf::Table& t, const Months& m, const std::array<Category, 6>& cats) {
  for (std::size_t c = 3; c < 6; ++c) {
    double total = 0;
    int last = 0;
    dbf::RowWrite row = category_row(cats[c], m.cpf, t);
    for (int month = 1; month <= 12; ++month) {
      const double v = m.value[c][month];
      row.set(monthly_field(month), Value(v));
      total += v;
      if (v != 0) last = month;
    }
    if (total <= 0) continue;
    row.set("I1_4", Value(ROUND(total, 2))).set("DT_LC", Value(first_of_month(last)));
    if (!append_row(t, p.d.cpf(), row, p.notes)) return false;
  }
  for (std::size_t c = 0; c < 3; ++c)
    for (int month = 1; month <= 12; ++month) {
      const double v = m.value[c][month];
      if (v == 0) continue;
      dbf::RowWrite row = category_row(cats[c], m.cpf, t);
      row.set(
          "I1_2",
          Value(fit(t, "I1_2", std::string(cats[c].description) + " em " + TRIM(TRAZ_MES(month)))));
      row.set("I1_4", Value(v)).set(monthly_field(month), Value(v));
      row.set("DT_LC", Value(first_of_month(month)));
      if (!append_row(t, p.d.cpf(), row, p.notes)) return false;
    }
  return true;
}

// A work income by payer of a month (records 49 and the export's 03).
bool work_row(Post& p, dbf::Table& t, const std::string& dependant, int month, Date day,
              const std::string& payer, const std::string& beneficiary, double amount) {
  if (month < 1 || month > 12) return true;
  const std::string other = TRIM(beneficiary) == TRIM(payer) ? std::string() : beneficiary;
  dbf::RowWrite row{{"I1_1", Value("F")},
                    {"I1_2", Value(fit(t, "I1_2", "Trabalho em " + TRIM(TRAZ_MES(month))))},
                    {"I1_3", Value(fit(t, "I1_3", punctuated(payer)))},
                    {"I1_4", Value(amount)},
                    {monthly_field(month), Value(amount)},
                    {"DT_LC", Value(day)},
                    {"TIPOCR", Value("C")},
                    {"I1_8", Value(fit(t, "I1_8", dependant))},
                    {"I1_11", Value(TRIM(dependant).empty() ? "S" : "N")},
                    {"I1_40", Value(fit(t, "I1_40", other))},
                    {"I1_41", Value("T")}};
  return append_row(t, p.d.cpf(), row, p.notes);
}

}  // namespace

bool BUSCA_RENPF(Post& p, const std::vector<const AuthorityRecord*>& records, int only) {
  if (p.mode != 2) {
    if (only == 0) return true;
    p.notes.push_back(p.file + ": " + cp1252("Essa opção é valida só para o ANO 20") +
                      text_value(var::CANOATUAL));
    return false;
  }
  dbf::Table* income = copy_or_note(p, 2);
  if (!income) return false;
  p.d.put("CAL_AUTO", Value(1));
  p.d.put("SO_REC", Value(true));
  Months holder;
  Months dependant;
  const auto flush_dependant = [&] {
    if (!dependant.any) return true;
    const bool written = write_months(p, *income, dependant, kIndividuals);
    dependant = Months{};
    return written;
  };
  for (const AuthorityRecord* r : records) {
    const int month = static_cast<int>(r->number("MONTH"));
    const bool of_dependant = r->text("DEPENDANT") == "S";
    Months& m = of_dependant ? dependant : holder;
    // A dependant's months are written at his December, or when another one begins.
    if (of_dependant && dependant.any && dependant.cpf != r->text("DEPCPF") && !flush_dependant())
      return false;
    if (of_dependant) dependant.cpf = r->text("DEPCPF");
    if (month >= 1 && month <= 12) {
      for (std::size_t c = 0; c < kIndividuals.size(); ++c)
        m.value[c][month] = r->number(kIndividuals[c].field);
      m.any = true;
    }
    if (of_dependant && month == 12 && !flush_dependant()) return false;
  }
  if (!flush_dependant()) return false;
  if (holder.any && !write_months(p, *income, holder, kIndividuals)) return false;
  return income->commit() || fail_copy(*income, p.notes);
}

bool BUSCA_RENLC(Post& p, const std::vector<const AuthorityRecord*>& records) {
  if (p.mode != 2 || records.empty()) return true;
  dbf::Table* income = copy_or_note(p, 2);
  if (!income) return false;
  for (const AuthorityRecord* r : records) {
    const int month = static_cast<int>(r->number("MONTH"));
    if (!work_row(p, *income, r->text("DEPCPF"), month,
                  month >= 1 && month <= 12 ? first_of_month(month) : Date{}, r->text("PAYER"),
                  r->text("BENEFICIARY"), r->number("AMOUNT")))
      return false;
  }
  if (p.d.number("ESTATUS") == 0) p.d.put("ESTATUS", Value(1));
  return income->commit() || fail_copy(*income, p.notes);
}

bool CONV_LEAO(Post& p, const std::vector<AuthorityRecord>& records) {
  dbf::Table* income = copy_or_note(p, 2);
  if (!income) return false;
  p.d.put("CAL_AUTO", Value(1));
  p.d.put("SO_REC", Value(true));
  // The export replaces the monthly income the folder had of him.
  if (!delete_rows(*income, p.notes, [](dbf::Table& t) {
        const std::string kind = TRIM(t.get("I1_1").as_text());
        return kind == "F" || kind == "L" || kind == "I" || kind == "E" || kind == "P";
      }))
    return false;
  Months holder;
  int month = 0;
  for (const AuthorityRecord& r : records) {
    if (r.type == "01") {
      p.d.put("CDPRO", Value(fit(9, "CDPRO", r.text("CDPRO"))));
      p.d.put("REGPROF", Value(fit(9, "REGPROF", r.text("REGPROF"))));
      p.d.put("CODAT", Value("11"));
    } else if (r.type == "02") {
      if (++month > 12) continue;
      for (std::size_t c = 0; c < kCarneLeao.size(); ++c)
        holder.value[c][month] = r.number(kCarneLeao[c].field);
      holder.any = true;
    } else if (r.type == "03") {
      // The months come before the work income by payer.
      if (holder.any && !write_months(p, *income, holder, kCarneLeao)) return false;
      holder.any = false;
      // A dated record gives its day, another the first of its month.
      const Date dated = r.date("DATE");
      const int m = dated.empty() ? static_cast<int>(r.number("MONTH")) : MONTH(dated);
      const Date day = !dated.empty() ? dated : m >= 1 && m <= 12 ? first_of_month(m) : Date{};
      if (!work_row(p, *income, {}, m, day, r.text("PAYER"), r.text("BENEFICIARY"),
                    r.number("AMOUNT")))
        return false;
    }
  }
  if (holder.any && !write_months(p, *income, holder, kCarneLeao)) return false;
  return income->commit() || fail_copy(*income, p.notes);
}

}  // namespace kv::imp
