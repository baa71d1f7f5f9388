/*
 * Keeps the directory settings in one process-wide struct behind one mutex. The public functions
 * pass a member pointer to Set or Get, which take the lock and copy the string, so no caller holds
 * a reference into shared state.
 */
#include "platform/trust/trust_settings.h"

#include <mutex>


namespace zun::platform {
namespace {

constexpr char kDefaultCatalogDirectory[] = "/var/lib/zun/catalogs";

struct Settings {
  std::mutex lock;
  std::string trust;
  std::string distrust;
  std::string crl;
  std::string catalogs = kDefaultCatalogDirectory;
};

// Built on first use, which C++ guards against concurrent callers.
Settings& TheSettings() {
  static Settings settings;
  return settings;
}

void Set(std::string Settings::*member, std::string_view value) {
  Settings& settings = TheSettings();
  std::lock_guard<std::mutex> hold(settings.lock);
  settings.*member = std::string(value);
}

std::string Get(std::string Settings::*member) {
  Settings& settings = TheSettings();
  std::lock_guard<std::mutex> hold(settings.lock);
  // The copy is made before the lock is released.
  return settings.*member;
}

}  // namespace

void SetTrustDirectory(std::string_view directory) { Set(&Settings::trust, directory); }
std::string TrustDirectory() { return Get(&Settings::trust); }
void SetDistrustDirectory(std::string_view directory) { Set(&Settings::distrust, directory); }
std::string DistrustDirectory() { return Get(&Settings::distrust); }
void SetCrlDirectory(std::string_view directory) { Set(&Settings::crl, directory); }
std::string CrlDirectory() { return Get(&Settings::crl); }
void SetCatalogDirectory(std::string_view directory) {
  // An empty value is replaced before storing, so CatalogDirectory() does not return one.
  Set(&Settings::catalogs, directory.empty() ? std::string_view(kDefaultCatalogDirectory) : directory);
}
std::string CatalogDirectory() { return Get(&Settings::catalogs); }

}  // namespace zun::platform
