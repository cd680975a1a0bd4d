// The game's executable; the program itself is app::run (app/Program.h).
#include "app/Program.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return app::run(args, std::cout, std::cerr);
}
