// The host's environment service: its expansions, and the language taken
// from the locale variables.
#include "host/environment/host_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "zun/system/host_environment.h"

namespace zunhost {
namespace {

// Sets or clears the locale variables for one test and puts them back.
class LocaleVariables {
 public:
  LocaleVariables(const char* all, const char* messages, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(kNames[i]);
      saved_[i] = old ? old : "";
      // Remembers unset apart from empty, since saved_ holds "" for both and the destructor must
      // unset the one and set the other.
      had_[i] = old != nullptr;
    }
    Set(0, all);
    Set(1, messages);
    Set(2, lang);
  }
  ~LocaleVariables() {
    for (int i = 0; i < 3; ++i) Set(i, had_[i] ? saved_[i].c_str() : nullptr);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  static void Set(int i, const char* value) {
    if (value)
      setenv(kNames[i], value, 1);
    else
      unsetenv(kNames[i]);
  }
  std::string saved_[3];
  bool had_[3];
};

// The returned pointer carries its own reference, which the caller has to release.
zun::IHostEnvironment* Environment(zun::IServiceLocator* provider) {
  void* out = nullptr;
  EXPECT_EQ(provider->GetInterface(zun::IHostEnvironment::kIid, 0, &out), 0);
  return static_cast<zun::IHostEnvironment*>(out);
}

TEST(HostEnvironmentTest, Expansions) {
  // Must stand before CreateHostEnvironment, which reads the language once, when the service is
  // made.
  const LocaleVariables locale(nullptr, nullptr, "de_DE.UTF-8");
  zun::IServiceLocator* provider = nullptr;
  ASSERT_EQ(CreateHostEnvironment("/var/lib/zün", &provider), 0);
  zun::IHostEnvironment* environment = Environment(provider);
  ASSERT_NE(environment, nullptr);
  struct Case {
    const char16_t* text;
    zun::result_t result;
    const char16_t* expanded;
  };
  const Case cases[] = {
      {u"%Data%/persistent_q.db", 0, u"/var/lib/zün/persistent_q.db"},
      {u"%Localization%", 0, u"de"},
      {u"base.%Localization%.xml in %Data%", 0, u"base.de.xml in /var/lib/zün"},
      {u"no variable", 0, u"no variable"},
      {u"", 0, u""},
      {u"%Home%/x", zun::results::kNotFound, u"kept"},
      {u"%data%", zun::results::kNotFound, u"kept"},
      {u"100%", zun::results::kNotFound, u"kept"},
      {u"%%", zun::results::kNotFound, u"kept"},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that the failing cases show that ExpandString leaves its output alone:
    // they expect "kept" to survive.
    zun::wstring_t out(u"kept");
    // Prints the text's length on failure, which tells the case because the lengths in the table
    // all differ.
    EXPECT_EQ(environment->ExpandString(c.text, &out), c.result) << std::u16string(c.text).size();
    EXPECT_EQ(std::u16string(out.view()), std::u16string(c.expanded));
  }
  EXPECT_EQ(environment->ExpandString(nullptr, nullptr), zun::results::kInvalidArgument);
  // Starts as a non-null value, so the check below sees that the refused request really stored
  // null.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(provider->GetInterface(0x12345678, 0, &other), zun::results::kNoInterface);
  EXPECT_EQ(other, nullptr);
  // The 1 left is the locator's own reference to the service; releasing the locator next brings
  // its own count to 0.
  EXPECT_EQ(environment->Release(), 1u);
  EXPECT_EQ(provider->Release(), 0u);
}

TEST(HostEnvironmentTest, LanguageOfTheLocale) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    const char* language;
  };
  // The table covers the order of the variables and the cut. An empty LC_MESSAGES counts as unset,
  // so {nullptr, "", "C.UTF-8"} goes on to LANG, is cut to "C" and ends as "en".
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de"},
      {nullptr, "fr_FR", "de_DE.UTF-8", "fr"},
      {"pt_BR.UTF-8@x", "fr_FR", "de_DE", "pt"},
      {nullptr, nullptr, nullptr, "en"},
      {nullptr, nullptr, "C", "en"},
      {nullptr, "POSIX", nullptr, "en"},
      {nullptr, "", "C.UTF-8", "en"},
      {nullptr, nullptr, "ja", "ja"},
  };
  for (const Case& c : cases) {
    // Lives for one round of the loop, so the variables are back in place before the next case
    // saves them.
    const LocaleVariables locale(c.all, c.messages, c.lang);
    EXPECT_EQ(LocalizationLanguage(), c.language) << (c.lang ? c.lang : "(unset)");
  }
}

TEST(HostEnvironmentTest, NullArgumentsAreRefused) {
  // A non-null start value shows that the output is cleared even when the data directory is
  // refused.
  zun::IServiceLocator* provider = reinterpret_cast<zun::IServiceLocator*>(1);
  EXPECT_EQ(CreateHostEnvironment(nullptr, &provider), zun::results::kInvalidArgument);
  EXPECT_EQ(provider, nullptr);
  EXPECT_EQ(CreateHostEnvironment("/x", nullptr), zun::results::kInvalidArgument);
}

}  // namespace
}  // namespace zunhost
