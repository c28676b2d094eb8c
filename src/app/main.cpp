#include "app/startup.h"
#include "core/heap_policy.h"
#include "core/stop.h"

int main(int argc, char** argv) {
  ReportCrashes();
  SetHeapPolicy();
  ProgramMain(argc, argv);
}
