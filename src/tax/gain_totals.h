// The capital gains of the open declaration: the context of its calculation, the whole
// recomputation of one gain in the working copies, and the totals of every gain carried
// into the declaration values (SOMA_NTRIB): exempt lines, exclusive-taxation lines, the
// tax paid and withheld, and the amounts the balance of resources against uses reads.
#pragma once

#include <string>
#include <vector>

#include "tax/gain_calc.h"
#include "tax/gain_record.h"

namespace kv::capgain {

// The base year and the residence of the open declaration's taxpayer.
GainContext declaration_context();

// Recomputes the gain with that number in the working copies (its record and its rows of
// table 8) and writes the results back; false with the reason when the gain is missing or
// its values are refused (nothing is written then). Warnings of the calculation are added.
bool recompute_gain(int number, Warnings& warnings, std::string& refused);

// Every capital gain of the working copies computed again in one walk over each copy (the
// load of a declaration, a benchmark); the gains refused are left as they were and their
// reasons come back in `refused`, one per gain.
void recompute_all_gains(Warnings& warnings, std::vector<std::string>& refused);

// The totals of all capital gains of the working copies into the declaration values. With
// the open gain (real estate), the dates of the last reinvested sale and of the last
// property sale follow it. Runs the variable-income totals first, which set I13_48: the
// tax withheld on share instalments is added to what they left.
void SOMA_NTRIB(const GainRecord* open_gain = nullptr);

// The totals as the recomputation of the declaration runs them: SOMA_NTRIB when the
// working copy holds at least one capital gain. A declaration without any keeps the gain
// figures it carries (typed, or brought by an import), so a recomputation never wipes
// figures that no record of this program stands for; after an edit of the gain records
// (recompute(Change::gain_records)) they are totalled even when none is left.
void gain_totals();

// The dates of the last reinvested sale and of the last property sale (ULTRESI, ULTIMOV)
// after the gain: an empty or older-than-five-years date takes its sale date.
void note_sale_dates(const GainRecord& g);

}  // namespace kv::capgain
