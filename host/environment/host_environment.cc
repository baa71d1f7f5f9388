/*
 * Makes a service that keeps two UTF-16 strings, the data directory and the language, and a
 * locator that hands it out. CreateHostEnvironment converts both strings once, so a later change
 * to the process's variables does not reach an existing service. ExpandString then works from
 * these constant strings alone, and writes its output only when the whole text could be expanded.
 */
#include "host/environment/host_environment.h"

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "host/counted.h"
#include "host/single_service_locator.h"
#include "zun/rtl/platform_path.h"
#include "zun/system/host_environment.h"

namespace zunhost {
namespace {

using zun::iid_t;
using zun::result_t;
namespace results = zun::results;

class Environment final : public zun::IHostEnvironment, public Counted<Environment> {
 public:
  Environment(std::u16string data, std::u16string localization)
      : data_(std::move(data)), localization_(std::move(localization)) {}
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  std::uint32_t AddRef() override { return Take(); }
  std::uint32_t Release() override { return Drop(); }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (!out) return results::kInvalidArgument;
    if (iid != 0 && iid != zun::IHostEnvironment::kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    *out = static_cast<zun::IHostEnvironment*>(this);
    Take();
    return results::kOk;
  }

  // Copies plain text and replaces each %name% from left to right: with the language "de",
  // "base.%Localization%.xml" grows as "base.", "base.de", "base.de.xml". Inserted values are not
  // scanned again, so a '%' inside the data directory stays as it is.
  result_t ExpandString(const char16_t* text, zun::wstring_t* expanded) override {
    if (!text || !expanded) return results::kInvalidArgument;
    std::u16string_view rest(text);
    std::u16string out;
    while (!rest.empty()) {
      const std::size_t open = rest.find(u'%');
      out.append(rest.substr(0, open));
      // Without another '%' the append above has already taken the whole remainder.
      if (open == std::u16string_view::npos) break;
      const std::size_t close = rest.find(u'%', open + 1);
      if (close == std::u16string_view::npos) return results::kNotFound;
      const std::u16string_view name = rest.substr(open + 1, close - open - 1);
      // Names match by exact case, and the empty name of "%%" matches neither, so there is no way
      // to write a literal '%'.
      if (name == u"Data")
        out += data_;
      else if (name == u"Localization")
        out += localization_;
      else
        return results::kNotFound;
      rest.remove_prefix(close + 1);
    }
    *expanded = zun::wstring_t(std::u16string_view(out));
    return results::kOk;
  }

 private:
  friend class Counted<Environment>;
  ~Environment() = default;

  const std::u16string data_;
  const std::u16string localization_;
};

using EnvironmentProvider = SingleServiceLocator<zun::IHostEnvironment, Environment>;

}  // namespace

std::string LocalizationLanguage() {
  std::string value;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* set = std::getenv(name);
    if (set && *set) {
      value = set;
      break;
    }
  }
  // "de_DE.UTF-8@euro": the language is what comes before territory,
  // code set and modifier.
  value = value.substr(0, value.find_first_of("_.@"));
  // The test follows the cut, so "C.UTF-8" has become "C" and gives "en" too.
  if (value.empty() || value == "C" || value == "POSIX") return "en";
  return value;
}

result_t CreateHostEnvironment(const char* data_directory, zun::IServiceLocator** provider) {
  if (!provider) return results::kInvalidArgument;
  *provider = nullptr;
  if (!data_directory) return results::kInvalidArgument;
  zun::wstring_t data, language;
  if (result_t r = zun::FromPlatformName(data_directory, data); zun::Failed(r)) return r;
  if (result_t r = zun::FromPlatformName(LocalizationLanguage(), language); zun::Failed(r))
    return r;
  auto* environment = new (std::nothrow)
      Environment(std::u16string(data.view()), std::u16string(language.view()));
  if (!environment) return results::kOutOfMemory;
  auto* made = new (std::nothrow) EnvironmentProvider(environment);
  if (!made) {
    // No locator took over the creating reference, so it is dropped here; the private destructor
    // rules out a plain delete.
    environment->Release();
    return results::kOutOfMemory;
  }
  *provider = made;
  return results::kOk;
}

}  // namespace zunhost
