// Linked with every unit of one floor of src/ and the floors below it (see
// CMakeLists.txt): the link succeeds only when no unit calls up a floor.
// Never run.
int main() { return 0; }
