#include "generator/main_flow.h"
#include "runtime/program.h"

int main() {
  StartProgram();
  RunProgram();
  EndProgram();
}
