// Small pieces the office forms share: an input over a local value, the yes/no and button
// questions, and the progress notice of a run that Esc can stop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"

namespace kv::office_forms {

Get local_input(int row, int col, Value& value, std::string_view picture);
// A CPF input ("@R 999.999.999-99") over a local value, named for its taxpayer look-up
// ("M->CPF1"); see office/taxpayerkeys.h.
Get cpf_input(int row, int col, std::string_view name, Value& value);
// The button of a question with the captions (1-based); 0 when it was closed.
int choose(std::string_view text, const std::vector<std::string>& captions);
// A progress notice naming the taxpayer (code page 850) and how to stop.
void progress(std::string_view what, std::string_view taxpayer, std::string_view stop);
// True when Esc was typed since the last call and the user confirms the question.
bool stop_asked(std::string_view question);
// Each notice of the list in its box, in order.
void show_all(const std::vector<sys::Failure>& notices);

}  // namespace kv::office_forms
