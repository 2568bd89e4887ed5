/*
 * Turns the platform's command line into words and runs the program on them with the standard
 * streams.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words = drs::commandLineWords(argc, argv);
  std::vector<const char*> pointers;
  pointers.reserve(words.size());
  // These point into `words`, which must outlive the run unchanged.
  for (const std::string& word : words) pointers.push_back(word.c_str());
  return drs::runDualreelscope(static_cast<int>(pointers.size()),
                               pointers.data(), std::cin, std::cout);
}
