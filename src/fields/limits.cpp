// The exempt retirement limit's questions and row writes, and the donation funds' state
// and city rule with the pick of the fund from the state's list.
#include "fields/limits.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/notices.h"
#include "lookups/lookups.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/repaint.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/brackets.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "tax/values.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"
#include "workspace/yearconst.h"

namespace kv {
namespace {

using namespace tax;

void error(std::string_view utf8) { AVISOSN(MessageText(cp1252(utf8)), AV_ERROR); }
void notice(const std::vector<std::string>& utf8_lines, int type = AV_INFO) {
  std::vector<std::string> lines;
  for (const auto& l : utf8_lines) lines.push_back(cp1252(l));
  AVISOSN(MessageText(std::move(lines)), type);
}

void info(std::initializer_list<std::string> utf8_lines, int type = AV_INFO) {
  notice(std::vector<std::string>(utf8_lines), type);
}

std::string money_text(double v, const char* picture) {
  return ALLTRIM(utf8_from_cp850(TRANSFORM(Value(v), picture)));
}

}  // namespace

double LIMIT3(double value, int kind, std::string_view cpf) {
  const RetirementLimit r = retirement_limit(value, cpf);
  if (!r.refusal.empty()) {
    notice(r.refusal, r.refusal_is_error ? AV_ERROR : AV_INFO);
    return 0;
  }
  dbf::Table* income = declaration().copy(table::income);
  if (r.ask_retired) {
    const Answer a = AVISOSN(MessageText({cp1252("ATENÇÃO! Esse campo só pode ser usado por"),
                                          cp1252(" aposentados, reformados ou pensionistas."),
                                          cp1252("A situação é essa mesmo com o código errado? ")}),
                             AV_YESNO);
    if (a == "N") {
      // The field is refused either way; a refused write of the row is shown by write_row.
      if (kind == 1 && income && !income->eof())
        static_cast<void>(write_row(*income, {{"I1_17", Value(0)}}));
      return 0;
    }
  }
  if (r.excess <= 0) return value;
  if (!r.not_a_dependant.empty()) {
    notice(r.not_a_dependant);
    return 0;
  }
  std::vector<std::string> lines = {
      cp1252("O limite para esse ano é de R$ " + money_text(r.limit, "@EZ 999,999.99") +
             " e o excedente"),
      cp1252("de R$ " + money_text(r.excess, "@EZ 999,999.99") + " deve ser " +
             " rendimento tributável"),
      cp1252("Deseja que o programa faça isso?")};
  if (!r.note.empty()) lines.push_back(cp1252(r.note));
  if (!(AVISOSN(MessageText(std::move(lines)), AV_YESNO) == "S")) return value;
  const double kept = max0(cents(value - r.excess));
  if (!income || income->eof()) return kept;
  const std::int64_t current = income->recno();
  const CopyRow row(*income);
  const double thirteenth = row.num("I1_43");
  const Value kind_of = income->get("I1_1"), payer = income->get("I1_2"),
              payer_id = income->get("I1_3"), dependant = income->get("I1_8"),
              whose = income->get("I1_11");
  // The excess goes first into a new taxable row of the same payer, then the row is cut
  // to the limit: a refused write (shown once) leaves the income as it was, never cut
  // without its excess row, and the typed value stays.
  const dbf::RowWrite excess{{"CPF", Value(txt(var::CPF))},
                             {"I1_1", kind_of},
                             {"I1_2", payer},
                             {"I1_3", payer_id},
                             {"I1_8", dependant},
                             {"I1_11", whose},
                             {"I1_4", Value(r.excess)},
                             {"I1_7", Value(thirteenth)}};
  // The excess row goes in with its values (a refused write leaves no row), then to the disk.
  if (!income->append([&] { return income->write(excess); })) {
    show_failure(income->error());
    income->go_to(current);
    return value;
  }
  const std::int64_t added = income->recno();
  const bool forced = income->commit();
  if (!forced) show_failure(income->error());
  const bool moved = forced && (income->go_to(current),
                                write_row(*income, {{"I1_17", Value(kept)}, {"I1_43", Value(0)}}));
  if (!moved) {
    income->go_to(added);
    if (!income->delete_row() || !income->commit()) show_failure(income->error());
    income->go_to(current);
    return value;
  }
  income->go_to(current);
  return kept;
}

namespace {

// Paints a text (CP850) at a position of the page frame.
void show_at(int dr, int dc, std::string_view cp850_text) {
  if (!RT().terminal) return;
  toolkit_terminal().write(frame_origin("ALJ") + dr, frame_origin("ACJ") + dc, cp850_text);
}

}  // namespace

bool is_state_code(std::string_view uf) {
  static constexpr std::string_view kStates[] = {
      "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
      "PB", "PR", "PE", "PI", "RN", "RS", "RJ", "RO", "RR", "SC", "SP", "SE", "TO"};
  return std::find(std::begin(kStates), std::end(kStates), uf) != std::end(kStates);
}

bool VEEST(std::string_view uf, std::string_view city_var, int level) {
  const std::string state = UPPER(ALLTRIM(uf));
  if (!is_state_code(state)) {
    error("Informe a Sigla do Estado");
    return false;
  }
  dbf::Workspace& areas = work_areas();
  // The state's rows in city order, in a bag of this terminal's work folder.
  const std::string bag = native_path(txt(var::LOCTRAB) + "TABECA" + txt(var::NUSU));
  bool accepted = false;
  {
    // The funds' table is closed (and the caller's area selected) before its bag goes.
    CatalogueTable opened(table::city_funds);
    if (!opened) return false;
    const auto state_funds = [&]() -> dbf::Table* {
      areas.select(table::city_funds);
      dbf::Table* funds = areas.current();
      funds->set_filter(
          [state](const RowView& row) {
            for (int i = 0; i < row.field_count(); ++i)
              if (UPPER(row.field_name(i)) == "UF") return ALLTRIM(row.field(i).as_text()) == state;
            return false;
          },
          "UF == state");
      if (funds->create_order(bag, "UPPER(UF+CIDADE)")) return funds;
      AVISOSN(MessageText(cp850_to_cp1252(funds->error().message)), AV_ERROR);
      return nullptr;
    };
    // Stands on the state's fund of the city; not found, where the list is to open: near
    // the name typed, or on the state's first fund when none was typed.
    const auto city_fund = [&](dbf::Table& funds, std::string_view city_name) {
      const std::string city = UPPER(TRIM(city_name));
      if (city.empty()) {
        funds.go_top();
        return false;
      }
      return funds.seek(Value(state + city), true) && funds.found();
    };
    dbf::Table* funds = state_funds();
    if (funds == nullptr) {
      // the opening of the order has told why
    } else if (level == 2) {
      funds->go_top();
      const bool own =
          !funds->eof() && TRIM(funds->get("CIDADE").as_text()).rfind(" Estado", 0) == 0;
      if (own) {
        put_text(var::CNJPDOA, funds->get("CNPJ").as_text());
        show_at(3, 34, funds->get("CNPJ").as_text());
        accepted = true;
      } else {
        error("O estado " + state + " não tem Doação Estadual");
      }
    } else {
      // The city as the page holds it, in the variable the rule names ("M->CIDDOA").
      bool found = city_fund(*funds, txt(memvar_key(city_var)));
      if (!found) {
        // The user picks the fund from the state's list, which writes its city and CNPJ; the
        // list leaves the table without its filter, so the pick is looked up again among
        // the state's funds before it is taken.
        put_text(var::QUALHLP, "M->CIDDOA");
        put(var::CL_AREA, opened.caller());
        put_flag(var::TEMHLP, true);
        GERAL(0);
        funds = state_funds();
        found = funds != nullptr && city_fund(*funds, txt(var::CIDDOA));
      }
      if (found) {
        put_text(var::CIDDOA, PADR(TRIM(funds->get("CIDADE").as_text()), 47));
        put_text(var::CNJPDOA, funds->get("CNPJ").as_text());
        // The city in its field's 40 columns, the fund's CNPJ below it.
        show_at(2, 11, LEFT(txt(var::CIDDOA), 40));
        show_at(3, 34, txt(var::CNJPDOA));
        accepted = true;
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove(bag + ".cdx", ec);
  return accepted;
}

namespace {
dbf::Table* current_payment() {
  Declaration* d = open_declaration();
  dbf::Table* t = d ? d->copy(table::payments) : nullptr;
  return t && !t->eof() ? t : nullptr;
}
}  // namespace

double FDOAPAG(double value) {
  dbf::Table* row = current_payment();
  if (!row) return value;  // no declaration open: no payment row to settle
  put_flag(var::JA_CALC, false);
  const int code = static_cast<int>(CopyRow(*row).num("I6_3"));
  if (code >= 1 && code <= 6) {
    const double cap = yearconst::NVALESCOL;
    if (!write_row(*row, {{"I6_5", Value(value > cap ? cents(value - cap) : 0.0)}})) return value;
  } else if (code == 36) {
    if (num(var::I13_09) == 0)
      info({"Atenção! As contribuições de previdência complementar cujo ",
            "o ônus seja do próprio contribuinte  fica  condicionado a  ",
            "a ter contribuição para a previdência oficial, exceto se já",
            "for aposentado.                                           ",
            "Previdência de dependentes menores de 16 anos só poderá",
            "ser deduzida se o titular contribuir Previdencia Oficial.",
            "Se maior de 16 anos ele mesmo deve recolher a Previdência.",
            "Lei 10.887 de 18/06/04 artigo 13.   "},
           AV_ERROR);
    else
      info({"Lance nessa Coluna o pago pelo contribuinte.   ",
            "na Coluna Não Dedutível a Contribuição feita   ",
            "do entidade público patrocinador, mesmo sendo igual."});
  } else if (code == 37) {
    info({"Lance nessa Coluna o pago pelo contribuinte.   ",
          "na Coluna Não Dedutível a Contribuição feita   ",
          "do ente público patrocinador, mesmo sendo igual."});
  } else if (code >= 39 && code <= 47) {
    // The distribution must see the amount being typed.
    if (!write_row(*row, {{"I6_4", Value(value)}})) return value;
    if (!complete_form() && num(var::I13_22) != 0)
      info({"Abatimentos somente na declaração completa!"});
    FI13_22();
  }
  return value;
}

double FCONFNDEDU(double value) {
  dbf::Table* row = current_payment();
  if (!row) return value;
  const CopyRow current(*row);
  const int code = static_cast<int>(current.num("I6_3"));
  if (code == 36 || code == 37) {
    info({"Lance nesse campo o valor não dedutivel"});
    return value;
  }
  if (code > 34) {
    info({"Valores não dedutíveis só deve ser preenchido para convênios",
          "hospitalares ou médicos quando o declarante é reembolsado.",
          "Esse campo será preenchido pelo programa nas situações",
          "onde os valores ultrapassam o limite permitido"});
    return 0;
  }
  if (code >= 8 && code <= 28) {
    if (value > current.num("I6_4")) {
      info({"O valor não dedutível ou reembolsado", "não pode ser maior que o valor pago "});
      return 0;
    }
    if (!write_row(*row, {{"I6_5", Value(value)}})) return value;
    show_notices(recompute(Change::payments));
  }
  return value;
}

bool OPTOU20(std::string_view answer) {
  const std::string a = UPPER(TRIM(answer));
  if (a == "S") {
    notice({"A opção pelo limite dos 20% da receita bruta implica",
            "a perda do direito a compensação total do prejuízo!"});
    CALC2(14);
    return true;
  }
  if (a == "N") {
    CALC2(14);
    return true;
  }
  notice({"Informe com 'S'(Sim) ou 'N'(Não) se optará pelos 20% da receita bruta."});
  return false;
}

}  // namespace kv
