// The converted bytes of a marker-free input, from the test suite's own
// statement of the output format (tests/ExpectedOutput.cpp), for the shell
// tests of the Windows build. Built for the machine that runs the tests.
//
//   expected-plain-text KEY < INPUT > EXPECTED
#include <iostream>
#include <iterator>
#include <string>

#include "ExpectedOutput.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: expected-plain-text KEY < INPUT > EXPECTED\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::cout << ExpectedOutputOfPlainText(argv[1], text);
  return std::cout.good() ? 0 : 1;
}
