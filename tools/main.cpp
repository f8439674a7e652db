// SPDX-License-Identifier: GPL-3.0-or-later
// kadrix-pak: scripts Kadrix packages from the command line (see KadrixPak.h).
#include <iostream>
#include <string>
#include <vector>

#include "KadrixPak.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kadrix::KadrixPak tool(std::cout, std::cerr);
  const int code = tool.run(args);
  std::cout.flush();
  return code;
}
