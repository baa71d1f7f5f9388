// A stand-in libsqlite3.so.0 for the loading tests: it has none of SQLite's
// functions, so every entry of the binding stays empty.
extern "C" __attribute__((visibility("default"))) int zun_not_sqlite() { return 0; }
