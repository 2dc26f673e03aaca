// The dependants' age check of the year conversion and the authority import.
#include "import/age.h"

#include "rt/text.h"

namespace kv {

AgeCheck dependant_age(int code, int birth_year, int base_year, std::string_view name) {
  AgeCheck check;
  if (birth_year <= 0) return check;
  const std::string who = cp850_to_cp1252(name);
  // The name stands apart from the label: a blank after the colon, within the box's width.
  // A child turns 22 within the base year and is still a dependant for it: only one
  // born before base year - 22 has passed the age (the message speaks of 22 all the same).
  if ((code == 21 || code == 24) && birth_year < base_year - 22) {
    check.verdict = AgeCheck::ask;
    check.lines = {"Dependente:  " + LEFT(who, 41),
                   cp1252("O dependente completou 22 anos. A menos que ele seja  "),
                   cp1252("incapacitado física ou mentalmente não pode permanecer"),
                   cp1252("mais como dependente. Retira-o da relação?        ")};
  } else if (code == 41 && birth_year < base_year - 22) {
    check.verdict = AgeCheck::leave_out;
    check.lines = {"Dependente: " + LEFT(who, 36),
                   cp1252("O menor pobre completou 22 anos e não pode ficar"),
                   cp1252("como dependente. Ele ser  retirado da relação. ")};
  } else if ((code == 22 || code == 25) && birth_year < base_year - 25) {
    check.verdict = AgeCheck::leave_out;
    check.lines = {"Dependente: " + LEFT(who, 35),
                   cp1252("O dependente completou 25 anos e não pode ficar"),
                   cp1252("como dependente. Ele será  retirado da relação.")};
  }
  return check;
}

bool VE_IDADE(int code, int birth_year, int base_year, std::string_view name,
              const AgeAnswer& answer) {
  const AgeCheck check = dependant_age(code, birth_year, base_year, name);
  switch (check.verdict) {
    case AgeCheck::keep: return true;
    case AgeCheck::leave_out:
      if (answer) answer(check.lines, false);
      return false;
    case AgeCheck::ask: return !(answer && answer(check.lines, true));
  }
  return true;
}

}  // namespace kv
