// qv-harness: drives the program's commands without a window (one JSON call per line).
#include <iostream>
#include <string>

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << "{\"reject\":\"not built yet\"}" << std::endl;
  }
  return 0;
}
