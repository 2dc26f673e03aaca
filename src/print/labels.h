// Labels printed on sheets of labels: the label geometry of the terminal, the address
// labels of the cadastre and the labels of the media the declarations are delivered on.
#pragma once

#include <string>
#include <vector>

namespace kv {

// Where labels stand: the left offset (columns), the top offset (lines from the top of a
// sheet), the height of a label and the length of a sheet (lines).
struct LabelGeometry {
  int left = 0, top = 0, height = 6, sheet = 60;
};

// True when the terminal prints into the print file only ("NAO DOS"); labels then take
// the settings typed in "Configura a etiqueta", a printer fixed ones.
bool to_file_only();
// The terminal's stored label settings (MARESQ, INIFOL, LINETI, NRO_LIN; lines at least 5).
LabelGeometry stored_label_geometry();
// "Configura a etiqueta": the four settings typed over the stored ones, which keep them
// (heights below 5 lines raised to 5). False on Esc.
bool ask_label_geometry(LabelGeometry& geometry);

// The address of a cadastre label, as the taxpayer master holds it.
struct AddressLabel {
  std::string name, street_type, street, number, complement, district, town, state, cep;
};
// One address label from the current line: name, street, district, town and CEP at column
// 1 + left offset, then on to the next label (a new sheet when the next would not fit).
void CAD_ETI(const AddressLabel& label, const LabelGeometry& geometry);

// The media labels (model QUEMOD 1 to 4) of these taxpayers, names from their folders'
// masters: one taxpayer fills every label of a row, several fill the labels one each, in
// their order; labels left over at the end of the last row stay empty. False when
// nothing was printed (abandoned, or nobody found).
struct RunTaxpayer;
bool FAZ_ETI(const std::vector<RunTaxpayer>& taxpayers, bool one_taxpayer);

}  // namespace kv
