// System error texts: the system's error codes (1-88, the codes its messages were written
// for) of Linux errno values, and their Portuguese descriptions.
#pragma once

#include <string>

namespace kv {

// The system error code of a Linux errno; 0 for 0, -1 when there is none.
int os_error_code(int linux_errno);
// "" for 0; otherwise "[ Erro n ] " and the Portuguese description of the error.
std::string OSDESCRIPTION(int linux_errno);
std::string OSDESCRIPTION();  // of the last plain-file operation (LF_FERROR)

}  // namespace kv
