#include "app/startup.h"

int main(int argc, char** argv) { ProgramMain(argc, argv); }
