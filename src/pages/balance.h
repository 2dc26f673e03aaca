// The balance page's own screens: the help of its fields on the status line, the living
// expenses edited in their grid from the expenses field, and the nine detail lists of the
// cash balance shown in the detail grid. The figures come from the tax engine
// (tax/balance.h); these only show them.
#pragma once

namespace kv {

// Help of a balance page field on the status line (inside a form); false refuses entry
// (the amount-to-receive switch while there is nothing to receive).
bool MOSTEX(int field);
// Ctrl+Enter on the living-expenses field: the living-expense rows, then the balance.
void POEDESP();

// Fill the detail table with one list and show it ("Nada declarado" when empty).
bool B_DETAL_1();
bool B_DETAL_2();
bool B_DETAL_3();
bool B_DETAL_4();
bool B_DETAL_5();
bool B_DETAL_6();
bool B_DETAL_7();
bool B_DETAL_8();
bool B_DETAL_9();

}  // namespace kv
