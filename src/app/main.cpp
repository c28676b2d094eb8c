#include "app/startup.h"
#include "core/heap_policy.h"

int main(int argc, char** argv) {
  SetHeapPolicy();
  ProgramMain(argc, argv);
}
