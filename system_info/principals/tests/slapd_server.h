// A slapd of the test's own: its configuration, schema and database in a
// temporary directory, loaded with slapadd, serving on 127.0.0.1 at a free
// port until the object ends.
#pragma once

#include <sys/types.h>

#include <string>

namespace zun::system_info::testing {

class SlapdServer {
 public:
  // `schema` is added to slapd's core schema; `ldif` fills the database
  // below `suffix`.
  SlapdServer(const std::string& suffix, const std::string& schema, const std::string& ldif);
  ~SlapdServer();
  SlapdServer(const SlapdServer&) = delete;
  SlapdServer& operator=(const SlapdServer&) = delete;

  bool running() const { return pid_ > 0; }
  // "127.0.0.1:PORT"
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  bool Start();

  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace zun::system_info::testing
