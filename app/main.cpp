#include <iostream>

#include "app/startup.h"

int main(int argc, char** argv) {
  return drs::runDualreelscope(argc, argv, std::cin, std::cout);
}
