// A stand-in libssl.so.3 for the loading tests: it has only the names below,
// so every other name of the TLS list is missing from it.
extern "C" {
__attribute__((visibility("default"))) int OPENSSL_init_ssl(unsigned long long, const void*) {
  return 1;
}
__attribute__((visibility("default"))) const void* TLS_client_method() { return nullptr; }
__attribute__((visibility("default"))) void* SSL_CTX_new(const void*) { return nullptr; }
}
