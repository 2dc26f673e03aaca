// System error texts of Linux errno values.
#include "toolkit/oserror.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kv {
namespace {

TEST(SystemErrors, Descriptions) {
  struct Case {
    int linux_errno;
    const char* text;
  };
  const Case kCases[] = {
      {0, ""},
      {ENOENT, "[ Erro 2 ] Arquivo nao encontrado."},
      {EACCES, "[ Erro 5 ] Acesso nao permitido."},
      {EBUSY, "[ Erro 32 ] Violacao de compartilhamento."},
      {EAGAIN, "[ Erro 33 ] Tentativa de acessar um arquivo bloqueado."},
      {EEXIST, "[ Erro 80 ] Arquivo ja existe."},
      {ENOSPC, "[ Erro 39 ] Disco cheio."},
      {ENOTEMPTY, "[ Erro 39 ] indefinido"},  // no such code: the errno itself
  };
  for (const auto& c : kCases) EXPECT_EQ(OSDESCRIPTION(c.linux_errno), c.text) << c.linux_errno;
}

}  // namespace
}  // namespace kv
