// The progress bar of long runs: light-shade blocks added to TAM_CALC (callers empty it
// before a run), up to 53, shown in the message window or on row 20.
#pragma once

namespace kv {

void MOSTRADOR(int steps, int mode);

}  // namespace kv
