// The fee rates form (menu code 25) and the bank-slip options (dispatcher code 33): the
// collection account, the boletos typed or taken from the agreed fees, their grid and the
// remittance file.
#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/grid.h"
#include "office/boleto.h"
#include "office/fees.h"
#include "office/forms.h"
#include "office/taxpayerkeys.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/frames.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
using office_forms::local_input;

namespace {

// Page text goes to the terminal in cp850, while the boxes and window titles below are given in
// cp1252; a label passed through the wrong conversion would show wrong accents.
void write_label(int row, int col, std::string_view text) {
  ui_terminal().write(row, col, cp850(text));
}

Value number_of(std::string_view name) { return Value(number_value(name)); }

// Callers put the values in memory first, so a false result means only that the office record was
// not written. Both callers ignore the result, the box having told the user.
bool store_or_tell(std::initializer_list<std::string_view> names) {
  if (store_office_settings(names)) return true;
  AVISOSN(cp1252("Os valores ficaram guardados só neste terminal até a saída: o registro do "
                 "escritório está em uso"),
          AV_INFO);
  return false;
}

// The values of one boleto being prepared.
struct Draft {
  // Eleven blanks give the input the full width of a CPF; a value that trims to nothing counts as
  // not filled in.
  Value cpf{std::string(11, ' ')};
  Value due;
  Value amount{0.0};
  Value document{0.0};
  Value reference{0.0};
};

// The checks of a confirmed boleto, each with its box; true when it may be written.
bool draft_complete(const Draft& d, bool typed) {
  // The first refusal found wins, so one box is shown at a time, in the order of the form. With
  // `typed` false the payer, amount and due date are passed over: the run over the fees takes the
  // first two from the register, and the due date is the current day set by UNICO_BOL. A typed due
  // date may be today but not earlier: on 31/01/2025 the 31st passes and the 30th is refused.
  const char* refusal = nullptr;
  if (typed && TRIM(d.cpf.as_text()).empty())
    refusal = "Preencha o CPF do Sacado";
  else if (typed && !(d.amount.as_number() > 0))
    refusal = "Preencha o Valor do boleto";
  else if (typed &&
           (!d.due.is_date() || TRIM(DTOS(d.due.as_date())).empty() || d.due.as_date() < DATE()))
    refusal = "Data em branco ou inválida ";
  else if (!(d.document.as_number() > 0))
    refusal = "Preencha o nro interno do documento";
  else if (!(d.reference.as_number() > 0))
    refusal = "Preencha o nro de referência do Banco";
  if (refusal == nullptr) return true;
  AVISOSN(cp1252(refusal), AV_INFO);
  return false;
}

// Appends the boleto with the reference number taken under the office record's lock;
// false after the box when it could not be.
bool append_slip(dbf::Table& slips, const Draft& d, std::string_view name, std::string_view cpf,
                 double amount, long& reference) {
  // The number is taken before the row is written, and BOL_NOSNRO has then already moved past it.
  // `reference` may differ from the wanted number, so callers must go on from it and not from the
  // draft.
  reference = take_reference_number(static_cast<long>(d.reference.as_number()));
  if (reference == 0) return false;
  dbf::RowWrite row;
  row.set("NRODOCUM", d.document)
      .set("NOSSONRO", Value(static_cast<double>(reference)))
      .set("DATADOC", d.due)
      .set("VALORDOC", Value(amount))
      .set("NOMESAC", Value(std::string(name)))
      .set("CPFSAC", Value(std::string(cpf)));
  return append_filled(slips, row, dbf::Commit::now);
}

// The boletos of the marked taxpayers with an agreed fee; how many were written.
int slips_from_fees(dbf::Table& slips, Draft& d) {
  CatalogueTable reg(table::taxpayer_register, CatalogueTable::keep_if_open);
  if (!reg) return 0;
  // The selection grid runs before the walk, so the marks the user leaves there decide which
  // taxpayers are billed.
  EDITA(55);
  int count = 0;
  for (bool more = reg->go_top(); more && !reg->eof(); more = reg->skip()) {
    if (TRIM(reg->get("IMPRE").as_text()) != "S") continue;
    const double fee = reg->get("VALOREC").as_number();
    // A taxpayer who is not marked or has no fee uses up no document or reference number, so the
    // numbers of the written boletos have no gaps from them.
    if (!(fee > 0)) continue;
    long reference = 0;
    const std::string name = reg->get("NOMECONTR").as_text();
    // The name is cut and padded to 30 characters. A failed append ends the run: the boletos
    // already written stay in the list and are still counted in the closing box.
    if (!append_slip(slips, d, PADR(name.substr(0, std::min<std::size_t>(name.size(), 30)), 30),
                     reg->get("CPF").as_text(), fee, reference))
      break;
    ++count;
    d.document = Value(d.document.as_number() + 1);
    // Counting goes on from the number really given: if 500 was wanted and 503 was given, the next
    // boleto asks for 504.
    d.reference = Value(static_cast<double>(reference + 1));
  }
  inform(STRZERO(count, 3) + cp1252(" boletos gerados"));
  return count;
}

// The window "Valor a cobrar" with frame 6 of MTELA2 drawn in it; both go on every path.
class FeeDialog {
 public:
  static constexpr int kFrame = 6;
  FeeDialog() {
    window_ = toolkit_terminal().open_window(cp1252("Valor a cobrar"), {0, 0, 6, 25});
    const PageTemplate frame = frame_template(kMtela2, kFrame, 0);
    MTELA2(kFrame);
    slot_ = frame.slot;
    top = frame.top;
    left = frame.left;
  }
  // Undone in reverse order: first the frame drawn inside, then the window, and that one only when
  // opening it gave a positive handle.
  ~FeeDialog() {
    FECHAJAN(slot_);
    if (window_ > 0) toolkit_terminal().close_window();
  }
  // A copy would release the same frame slot and close a window a second time.
  FeeDialog(const FeeDialog&) = delete;
  FeeDialog& operator=(const FeeDialog&) = delete;
  int top = 0;
  int left = 0;

 private:
  int window_ = 0;
  int slot_ = 0;
};

}  // namespace

// Fields count from 1 while the table counts from 0; a number outside 1 to 4 leaves the message
// line as it is.
void MENS_VAL(int field) {
  static constexpr const char* kHelp[] = {
      "Informe o valor a cobrar por minuto", "Informe o valor a cobrar por KByte de memória usada",
      "Informe o valor mínimo a cobrar.", "Informe o tempo sem teclar para desligar o relógio"};
  if (field >= 1 && field <= 4) MENS(0, cp1252(kHelp[field - 1]));
}

void VAL_DECL() {
  // The inputs edit these copies, so leaving with Esc keeps the stored rates untouched.
  Value per_minute = number_of(var::VAL_SEG), per_kbyte = number_of(var::VAL_BYTE),
        minimum = number_of(var::VAL_MIN), idle = number_of("TEMP_DES");
  {
    // The dialog holds the fee frame, its labels and lines; the inputs stand in it.
    const FeeDialog dialog;
    const int top = dialog.top, left = dialog.left;
    GetList gets{local_input(top + 1, left + 12, per_minute, "@EZ 999,999.99"),
                 local_input(top + 2, left + 12, per_kbyte, "@EZ 999,999.99"),
                 local_input(top + 3, left + 12, minimum, "@EZ 999,999.99"),
                 local_input(top + 5, left + 16, idle, "@ez 99")};
    // Each hook shows the help of its own field as the cursor enters it, and returns true so that
    // no field is skipped.
    for (int i = 0; i < 4; ++i)
      gets[i].when = [i](Get&) {
        MENS_VAL(i + 1);
        return true;
      };
    for (Get& g : gets) g.display();
    READ(gets);
  }
  MENS(0, "");
  if (LASTKEY() == K_ESC) return;
  put_value(var::VAL_SEG, per_minute);
  put_value(var::VAL_BYTE, per_kbyte);
  put_value(var::VAL_MIN, minimum);
  put_value("TEMP_DES", idle);
  store_or_tell({"VAL_SEG", "VAL_BYTE", "VAL_MIN", "TEMP_DES"});
}

void CONF_BOLETO() {
  // Padding gives each input its full width even when the stored value is blank or short; the
  // account's 6 places are five digits and the check digit.
  Value bank(text_value(var::BOL_BANCO)), agency(PADR(text_value("BOL_AGENCI"), 4)),
      account(PADR(text_value("BOL_CONTA"), 6)), company(PADR(text_value("BOL_NOME"), 30)),
      cnpj(PADR(text_value("BOL_CNPJ"), 14)), cpf(PADR(text_value("BOL_CPF"), 11)),
      portfolio(PADR(text_value("BOL_CARTEI"), 3));
  // The bank has no input in the form: it is only shown, and a blank one becomes 341.
  if (TRIM(bank.as_text()).empty()) bank = Value(std::string("341"));
  // The values live outside the loop, so an answer other than "S" brings the form back as typed.
  // Esc in the form returns before anything is stored.
  for (;;) {
    auto dialog = LDLGSHOW(0, 0, 5, 47, cp1252("Configura o Boleto para o Itaú"));
    write_label(1, 1, "Banco");
    write_label(1, 12, "Agência");
    write_label(1, 26, "Conta");
    write_label(2, 1, "Empresa");
    write_label(3, 1, "CNPJ");
    write_label(3, 25, "CPF");
    write_label(4, 1, "Carteira");
    ui_terminal().write(1, 7, bank.as_text());
    GetList gets{local_input(1, 20, agency, "@ 9999"),
                 local_input(1, 32, account, "@R 99999-9"),
                 local_input(2, 9, company, "@S30"),
                 local_input(3, 6, cnpj, "@r 99.999.999/9999-99"),
                 local_input(3, 29, cpf, "@r 999.999.999-99"),
                 local_input(4, 10, portfolio, "@R 999")};
    // Index 4 is the CPF's place in the list above, and must follow if inputs are added or moved.
    // The CPF is entered only while the CNPJ is blank.
    gets[4].when = [&cnpj](Get&) { return TRIM(cnpj.as_text()).empty(); };
    dialog->readmodal(gets);
    dialog->close();
    if (LASTKEY() == K_ESC) return;
    if (AVISOSN(cp1252("Confirma os dados ?"), AV_YESNO) != "S") continue;
    break;
  }
  put_value(var::BOL_BANCO, bank);
  put_value("BOL_AGENCI", agency);
  put_value("BOL_CONTA", account);
  put_value("BOL_NOME", company);
  put_value("BOL_CNPJ", cnpj);
  // Only one of the two identifiers is kept: with a CNPJ filled in, a CPF stored earlier is
  // blanked.
  put_value("BOL_CPF", TRIM(cnpj.as_text()).empty() ? cpf : Value(std::string(11, ' ')));
  put_value("BOL_CARTEI", portfolio);
  store_or_tell(
      {"BOL_BANCO", "BOL_AGENCI", "BOL_CONTA", "BOL_NOME", "BOL_CNPJ", "BOL_CPF", "BOL_CARTEI"});
}

// With `what` 2 one boleto at a time is typed; any other value makes them from the agreed fees and
// asks only for the first document and reference numbers.
void UNICO_BOL(int what) {
  CatalogueTable slips(table::bank_slips, CatalogueTable::keep_if_open);
  if (!slips) return;
  const bool typed = what == 2;
  Draft d;
  d.due = Value(DATE());
  d.reference = number_of("BOL_NOSNRO");
  // The draft outlives each pass, so a `continue` after a refusal shows the form again with what
  // was typed.
  for (;;) {
    put_value("NOMESAC", Value(std::string(30, ' ')));
    auto dialog = LDLGSHOW(0, 0, 5, 47, cp1252("Prepara Boleto"));
    GetList gets;
    if (typed) {
      write_label(1, 1, "CPF do Sacado");
      write_label(3, 1, "Vencimento");
      write_label(3, 24, "Valor");
      gets.push_back(office_forms::cpf_input(1, 16, "M->CPFSAC", d.cpf));
      // A blank CPF may be left, since draft_complete refuses it later; one found in no folder
      // keeps the cursor here. LOCALI_CPF leaves the payer's name in NOMESAC, which append_slip is
      // given further down.
      gets.back().valid = [](Get& g) {
        const std::string typed_cpf = g.edited_value().as_text();
        if (TRIM(typed_cpf).empty()) return true;
        if (!LOCALI_CPF(typed_cpf, 1)) return false;
        ui_terminal().write(2, 1, text_value("NOMESAC"));
        return true;
      };
      gets.push_back(local_input(3, 12, d.due, "@ D"));
      gets.push_back(local_input(3, 30, d.amount, "@EZ 999,999.99"));
    }
    write_label(4, 1, "Documento");
    write_label(4, 20, "Nro Banco");
    gets.push_back(local_input(4, 11, d.document, "@ 99999"));
    gets.push_back(local_input(4, 30, d.reference, "@ 99999999"));
    {
      // F1 on the payer's CPF lists the folder's taxpayers with their agreed fees: the pick
      // gives the payer's name and, as the amount, his fee.
      put_value("VALORDOC", d.amount);
      // VALORDOC starts as the current amount, so a pick without a fee does not bring back an
      // older one. Index 2 is the amount, present only in the typed form, hence the size test; its
      // buffer is refreshed because the value changed behind the input.
      const TaxpayerLookupKeys list(false, [&gets, &d](bool changed) {
        if (!changed) return;
        ui_terminal().write(2, 1, PADR(text_value("NOMESAC"), 30));
        if (number_value("VALORDOC") > 0) d.amount = Value(number_value("VALORDOC"));
        if (gets.size() > 2) gets[2].update_buffer();
      });
      dialog->readmodal(gets);
    }
    dialog->close();
    if (LASTKEY() == K_ESC) return;
    // "I" drops the draft, "S" goes on to the checks, and any other answer returns to the form.
    const Answer answer = AVISOSN(cp1252("Confirma os dados ?"), AV_YESNOCANCEL);
    if (answer == "I") return;
    if (answer != "S" || !draft_complete(d, typed)) continue;
    slips.select();
    if (!typed) {
      slips_from_fees(*slips, d);
      return;
    }
    // Asked before a number is taken, so the user can correct a duplicate himself;
    // take_reference_number would otherwise move past it.
    if (seek_found(*slips, d.reference)) {
      AVISOSN(cp1252("Esse nro de referência do Banco já está em outro boleto"), AV_INFO);
      continue;
    }
    long reference = 0;
    if (!append_slip(*slips, d, text_value("NOMESAC"), TRIM(d.cpf.as_text()), d.amount.as_number(),
                     reference))
      return;
    // A number absent from the list can still be lower than the stored next one: with 103 stored,
    // a typed 50 becomes 103, and the user is told.
    if (reference != static_cast<long>(d.reference.as_number()))
      inform(cp1252("O boleto ficou com o nro de referência do Banco ") +
             std::to_string(reference) + cp1252(": o digitado já foi usado."));
    if (AVISOSN(cp1252("Outro boleto ? "), AV_YESNO) != "S") return;
    // The next boleto keeps the due date, moves both numbers up and clears payer and amount: after
    // 6 and 20000001 the form offers 7 and 20000002.
    d.document = Value(d.document.as_number() + 1);
    d.reference = Value(static_cast<double>(reference + 1));
    d.amount = Value(0.0);
    d.cpf = Value(std::string(11, ' '));
  }
}

void FAZ_BOLETO(int what) {
  CatalogueTable slips(table::bank_slips, CatalogueTable::keep_if_open);
  if (!slips) return;
  if (what == 4) {
    bool any = false;
    // One row is enough to know that the list is not empty, so the walk stops at the first.
    for (bool more = slips->go_top(); more && !slips->eof(); more = slips->skip()) {
      any = true;
      break;
    }
    if (!any) {
      AVISOSN(cp1252("Sem boletos para editar. Use essa opcão apenas para alterar valor"), AV_INFO);
      return;
    }
    EDITA(45);
    return;
  }
  UNICO_BOL(what);
}

// Choices 2 to 4 work on the list, 1 sets the account and 5 makes the file; any other number does
// nothing.
void BOLETO(int what) {
  if (what == 1)
    CONF_BOLETO();
  else if (what >= 2 && what <= 4)
    FAZ_BOLETO(what);
  else if (what == 5)
    // The remittance file made, or why not, has been told in its box.
    static_cast<void>(GERA_BOLETO());
}

OwnKey slip_grid_keys(TableGrid& grid, int key) {
  if (key != K_INS) return OwnKey::not_handled;
  UNICO_BOL(2);
  // UNICO_BOL may have added several rows outside the grid's own editing, so the whole view is
  // drawn again.
  grid.browse().refresh_all();
  return OwnKey::handled;
}

}  // namespace kv
