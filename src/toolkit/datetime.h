// Time and date texts: times "hh:mm:ss" and seconds, elapsed times across midnight, dates
// as the office writes them, month and weekday names, and the age and birthday notice of
// the identification page.
#pragma once

#include <string>
#include <string_view>

#include "rt/date.h"
#include "rt/value.h"

namespace kv {

int HORA_SEG(std::string_view time);
std::string SEG_HORA(double seconds);
std::string SEG_HOR_2(double seconds);
// Form 1: the elapsed time as "hh:mm:ss"; any other form: seconds.
Value TEMPO_PAS(std::string_view start, std::string_view end, int form);
std::string DATA_CAR(Date date);
std::string TRAZ_MES(int month);  // also left in QMES
std::string DIA_SEMANA(Date date);
bool DIZANOS(Date birth);
std::string DATEBR();
std::string DATEBR(Date date, bool century = true);
int TIMESECONDS(std::string_view time);

}  // namespace kv
