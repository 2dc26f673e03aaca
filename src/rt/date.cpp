// Dates as Julian day numbers (proleptic Gregorian calendar) and the xBase date
// functions. Texts are "dd/mm/yyyy" on screen and "yyyymmdd" in tables and keys.
#include "rt/date.h"

namespace kv {
namespace {

// Converts between calendar parts and a single day number, and between that number and its text
// forms. Readers of text end in make_date(), which refuses impossible dates, so bad input comes
// out as the empty date rather than as an error. The functions that take a date apart go through
// parts(), which gives zeros for the empty date. Month arithmetic works on year and month parts
// and builds the date again, while day arithmetic just adds to the number.
struct Parts {
  int year = 0, month = 0, day = 0;
};

// Counts years from March, so the leap day falls at the end and January and February belong to the
// year before. For 1 January 2000, a is 1, yy is 6799 and mm is 10; the sum gives 2451545.
constexpr std::int32_t to_day_number(int y, int m, int d) {
  const int a = (14 - m) / 12;
  const int yy = y + 4800 - a;
  const int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Undoes to_day_number() by peeling off centuries (b), years within the century (d) and months
// counted from March (m).
constexpr Parts from_day_number(std::int32_t jdn) {
  const int a = jdn + 32044;
  const int b = (4 * a + 3) / 146097;
  const int c = a - 146097 * b / 4;
  const int d = (4 * c + 3) / 1461;
  const int e = c - 1461 * d / 4;
  const int m = (5 * e + 2) / 153;
  Parts p;
  p.day = e - (153 * m + 2) / 5 + 1;
  // m values 10 and 11 are January and February; m / 10 is then 1, which takes 12 off the month
  // and adds 1 to the year below.
  p.month = m + 3 - 12 * (m / 10);
  p.year = 100 * b + d - 4800 + m / 10;
  return p;
}

static_assert(to_day_number(2000, 1, 1) == 2451545);
static_assert(from_day_number(2451545).year == 2000);

Parts parts(Date d) { return d.empty() ? Parts{} : from_day_number(d.day); }

// Reads up to max_digits digits at text[i] after optional blanks; -1 when there is none.
int read_number(std::string_view text, std::size_t& i, int max_digits, int& digits) {
  while (i < text.size() && text[i] == ' ') ++i;
  int n = 0;
  digits = 0;
  while (i < text.size() && digits < max_digits && text[i] >= '0' && text[i] <= '9') {
    n = n * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  return digits == 0 ? -1 : n;
}

// Typed dates separate day, month and year with "/" ("." and "-" are taken as well).
bool is_separator(char c) { return c == '/' || c == '.' || c == '-'; }

}  // namespace

Date operator+(Date d, int days) { return d.empty() ? d : Date{d.day + days}; }
Date operator-(Date d, int days) { return d.empty() ? d : Date{d.day - days}; }
int operator-(Date a, Date b) { return (a.empty() || b.empty()) ? 0 : a.day - b.day; }

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && is_leap_year(year)) ? 29 : kDays[month - 1];
}

bool valid_date(int year, int month, int day) {
  return year >= 1 && year <= 9999 && day >= 1 && day <= days_in_month(year, month);
}

Date make_date(int year, int month, int day) {
  return valid_date(year, month, day) ? Date{to_day_number(year, month, day)} : Date{};
}

Date CTOD(std::string_view text, int epoch) {
  std::size_t i = 0;
  int digits = 0;
  const int d = read_number(text, i, 2, digits);
  if (d < 0 || i >= text.size() || !is_separator(text[i])) return {};
  ++i;
  const int m = read_number(text, i, 2, digits);
  if (m < 0 || i >= text.size() || !is_separator(text[i])) return {};
  ++i;
  int y = read_number(text, i, 4, digits);
  if (y < 0) return {};
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return {};
  // digits still holds the count from the year, so "0024" stays year 24 while "24" is placed by
  // epoch.
  if (digits <= 2) {
    // Two-digit year: the first year of the hundred that starts at epoch with these digits.
    const int century = epoch / 100 * 100;
    y += century;
    // With epoch 1950, 24 first becomes 1924 and then 2024, while 50 becomes 1950 and stays.
    if (y < epoch) y += 100;
  }
  return make_date(y, m, d);
}

namespace {

// Writes n as width digits with leading zeros.
void put_digits(char* out, int n, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

}  // namespace

std::string DTOC(Date d) {
  if (d.empty()) return "  /  /    ";
  const Parts p = parts(d);
  std::string s = "00/00/0000";
  put_digits(&s[0], p.day, 2);
  put_digits(&s[3], p.month, 2);
  put_digits(&s[6], p.year, 4);
  return s;
}

std::string DTOS(Date d) {
  if (d.empty()) return "        ";
  const Parts p = parts(d);
  std::string s(8, '0');
  put_digits(&s[0], p.year, 4);
  put_digits(&s[4], p.month, 2);
  put_digits(&s[6], p.day, 2);
  return s;
}

Date STOD(std::string_view text) {
  if (text.size() != 8) return {};
  int n[3] = {0, 0, 0};
  const int width[3] = {4, 2, 2};
  std::size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < width[k]; ++j, ++i) {
      if (text[i] < '0' || text[i] > '9') return {};
      n[k] = n[k] * 10 + (text[i] - '0');
    }
  }
  // Digits alone are not enough: "00000000" gets this far and is refused for its year 0.
  return make_date(n[0], n[1], n[2]);
}

int DAY(Date d) { return parts(d).day; }
int MONTH(Date d) { return parts(d).month; }
int YEAR(Date d) { return parts(d).year; }
int DOW(Date d) {
  // Julian day 0 fell on a Monday, so jdn + 1 mod 7 is 0 on Sundays.
  return d.empty() ? 0 : (d.day + 1) % 7 + 1;
}

Date add_months(Date d, int months) {
  if (d.empty()) return d;
  const Parts p = parts(d);
  // Months are counted from year 0, so year changes need no special case: November 2024 plus 2 is
  // 24300, which gives year 2025 and month 1. A target year outside 1..9999 ends as the empty
  // date.
  int index = p.year * 12 + (p.month - 1) + months;
  const int y = index / 12;
  const int m = index % 12 + 1;
  const int last = days_in_month(y, m);
  return make_date(y, m, p.day > last ? last : p.day);
}

Date last_day_of_month(Date d) {
  if (d.empty()) return d;
  const Parts p = parts(d);
  return make_date(p.year, p.month, days_in_month(p.year, p.month));
}

Date first_day_of_month(Date d) {
  if (d.empty()) return d;
  const Parts p = parts(d);
  return make_date(p.year, p.month, 1);
}

}  // namespace kv
