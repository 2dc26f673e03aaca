// The age check of a dependant carried into a new year: a child or stepchild older than
// 21, a poor minor older than 21, or a student older than 24 by the base year can no
// longer be a dependant. Shared by the year conversion and the authority import.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// What the check says of one dependant: kept, left out, or the user decides (a child who
// may be disabled and so stay); the lines of its box (Windows-1252) when it is not kept.
struct AgeCheck {
  enum Verdict { keep, leave_out, ask } verdict = keep;
  std::vector<std::string> lines;
};

// The check of a dependant of code `code` born in `birth_year` (0: unknown, kept) for the
// base year (NANOANTER). The name is the table's (code page 850).
AgeCheck dependant_age(int code, int birth_year, int base_year, std::string_view name);

// A yes/no question or a notice of the check (its lines, Windows-1252): true is yes.
using AgeAnswer = std::function<bool(const std::vector<std::string>& lines, bool question)>;

// VE_IDADE: false when the dependant is to be left out; the box is shown through `answer`
// (a notice for the dependants left out without choice, a question for a child).
bool VE_IDADE(int code, int birth_year, int base_year, std::string_view name,
              const AgeAnswer& answer);

}  // namespace kv
