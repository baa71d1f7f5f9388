// A library for the module loader's tests: one symbol to find, and a way to
// tell which copy of the library answered.
extern "C" __attribute__((visibility("default"))) int zun_fixture_answer() { return 42; }
