// Income screens of pages 1 and 2: the income from legal entities in its four options
// (holder, holder's accumulated income, dependants, dependants' accumulated income) and
// the monthly income from individuals and abroad with its carnê-leão, whose month grid
// is only the display of the person's numeric month fields.
#pragma once

#include <string>

namespace kv {

void RENDPJ();
// The page-1 frame at main origin index n (1 holder's options, 2 dependants').
void JANPJUR(int index);
void RENDPF(int page);
void JANPFIS(int page);
// The carnê-leão income of the year under "Trabalho", "Aluguel" or "Outros" by TIPO_PF.
void MOS_RESPF();

// A dependant of the declaration (code below 98) chosen in a list at row 3, column 16:
// false on Esc or without dependants; the CPF (digits) and name otherwise.
bool choose_dependant(std::string& cpf, std::string& name);

// The month grid of a person: REC_MENSAL cell (month, column + 1) from the value
// I2_<column><month> (blank when 0), and back. The numbers are what is stored.
void load_month_grid();
void store_month_grid();

}  // namespace kv
