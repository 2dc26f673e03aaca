// The kv2024 program: starts the shell on the data folder and ends with the tables closed
// and the terminal restored.
#include <cstdio>

#include "version.h"

int main() {
  std::printf("%s %s\n", kv::PROGRAM_NAME, kv::PROGRAM_VERSION);
  return 0;
}
