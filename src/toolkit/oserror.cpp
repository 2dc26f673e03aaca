// System error texts (see oserror.h): the Linux errno values mapped to the system's codes
// and their descriptions as its messages word them.
#include "toolkit/oserror.h"

#include <cerrno>
#include <string>

#include "toolkit/slots.h"

namespace kv {

// Converts a Linux errno into a system error code by a linear search of a table, then uses that
// code to pick a Portuguese description. os_error_code answers 0 for no error and -1 for an errno
// outside the table, and OSDESCRIPTION treats both apart from the real codes. The overload without
// arguments takes its errno from LF_FERROR at the moment of the call; nothing is kept here between
// calls.
int os_error_code(int linux_errno) {
  struct Map {
    int linux_errno;
    int code;
  };
  // Several errno values share a code, such as EACCES, EPERM and EISDIR under 5, so a code cannot
  // be turned back into its errno. Codes have to stay between 1 and 88, the extent of kTexts.
  static constexpr Map kMap[] = {
      {ENOENT, 2},       {ENOTDIR, 3},     {ENAMETOOLONG, 3},  {ELOOP, 3},         {EMFILE, 4},
      {ENFILE, 4},       {EACCES, 5},      {EPERM, 5},         {EISDIR, 5},        {EBADF, 6},
      {ENOMEM, 8},       {ENOEXEC, 11},    {ENODEV, 15},       {ENXIO, 15},        {EXDEV, 17},
      {EROFS, 19},       {ESPIPE, 25},     {EIO, 31},          {EBUSY, 32},        {ETXTBSY, 32},
      {EAGAIN, 33},      {EDEADLK, 33},    {ENOLCK, 36},       {ENOSPC, 39},       {EDQUOT, 39},
      {ENOSYS, 50},      {EOPNOTSUPP, 50}, {EHOSTUNREACH, 51}, {ECONNREFUSED, 51}, {EHOSTDOWN, 51},
      {ENETUNREACH, 53}, {ETIMEDOUT, 59},  {ENETDOWN, 59},     {ECONNRESET, 64},   {ESTALE, 64},
      {EEXIST, 80},      {EINVAL, 87},
  };
  // Zero is answered before the search because no row holds it and it would come out as -1, an
  // unknown error.
  if (linux_errno == 0) return 0;
  for (const auto& m : kMap)
    if (m.linux_errno == linux_errno) return m.code;
  return -1;
}

std::string OSDESCRIPTION(int linux_errno) {
  // The text of code n stands at index n - 1: ENOSPC has code 39 and reads kTexts[38], "Disco
  // cheio." The reserved entries hold the places of their codes; removing one would shift every
  // later description.
  static const char* const kTexts[] = {
      "Funcao invalida.",
      "Arquivo nao encontrado.",
      "Caminho nao encontrado.",
      "Muitos arquivos abertos.",
      "Acesso nao permitido.",
      "Identificador de arquivo invalido.",
      "Blocos de controle de memoria destruidos.",
      "Memoria insuficiente.",
      "Endereco de bloco de memoria invalido.",
      "Ambiente invalido.",
      "Formato invalido.",
      "Codigo de acesso invalido.",
      "Dados invalidos.",
      "Memoria insuficiente para concluir a operacao.",
      "Unidade de disco invalida.",
      "A pasta atual nao pode ser removida.",
      "Nao e o mesmo dispositivo.",
      "Nao ha mais arquivos.",
      "Disco protegido contra gravacao.",
      "Unidade desconhecida.",
      "A unidade nao esta pronta.",
      "Comando desconhecido.",
      "Erro de dados (CRC).",
      "Tamanho de requisicao invalido.",
      "Erro de posicionamento no disco.",
      "Tipo de midia desconhecido.",
      "Setor nao encontrado.",
      "Impressora sem papel.",
      "Falha de gravacao.",
      "Falha de leitura.",
      "Falha geral.",
      "Violacao de compartilhamento.",
      "Tentativa de acessar um arquivo bloqueado.",
      "Disco errado na unidade.",
      "Bloco de controle de arquivo indisponivel.",
      "Area de compartilhamento excedida.",
      "Codigo reservado.",
      "Fim do arquivo.",
      "Disco cheio.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Operacao nao suportada.",
      "O computador remoto nao esta disponivel.",
      "Nome duplicado na rede.",
      "Caminho de rede nao encontrado.",
      "Rede ocupada.",
      "O recurso de rede nao existe mais.",
      "Limite de comandos da rede atingido.",
      "Erro no adaptador de rede.",
      "Resposta incorreta da rede.",
      "Erro inesperado na rede.",
      "Adaptador remoto incompativel.",
      "Fila de impressao cheia.",
      "Sem espaco para o arquivo de impressao.",
      "Arquivo de impressao cancelado.",
      "O nome de rede foi apagado.",
      "Acesso a rede negado.",
      "Tipo de recurso de rede incorreto.",
      "Nome de rede nao encontrado.",
      "Limite de nomes de rede excedido.",
      "Limite de sessoes de rede excedido.",
      "Compartilhamento pausado.",
      "Requisicao de rede nao aceita.",
      "Redirecionamento pausado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Arquivo ja existe.",
      "Codigo reservado.",
      "Nao foi possivel criar a pasta ou o arquivo.",
      "Falha na interrupcao 24.",
      "Estruturas insuficientes para a requisicao.",
      "Nome de dispositivo ja em uso.",
      "Senha de rede incorreta.",
      "Parametro incorreto.",
      "Falha de gravacao na rede.",
  };
  // Stops the build when an entry is added or lost, but does not notice two entries swapped.
  static_assert(std::size(kTexts) == 88);
  if (linux_errno == 0) return {};
  const int code = os_error_code(linux_errno);
  // Keeps -1 from indexing kTexts[-2]. The number shown here is the errno itself, not a system
  // code: EPIPE, 32 on Linux, gives "[ Erro 32 ] indefinido", while EBUSY, 16 there, maps to code
  // 32 and gets "Violacao de compartilhamento."
  if (code < 1) return "[ Erro " + std::to_string(linux_errno) + " ] indefinido";
  return "[ Erro " + std::to_string(code) + " ] " + kTexts[code - 1];
}

std::string OSDESCRIPTION() { return OSDESCRIPTION(LF_FERROR()); }

}  // namespace kv
