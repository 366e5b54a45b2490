#include <gtest/gtest.h>

#include "camera/activation_tool_urls.hpp"
#include "camera/ccapi_compat.hpp"

namespace {

using quorix::camera::check_canon_url;
using quorix::camera::check_ccapi_compat;

TEST(CcapiCompat, TheLongestSupportedTextDecidesThenTheUnsupportedList) {
  struct Case {
    const char* description;
    const char* level;
    const char* model;  // null: none
    bool activation;
  };
  const Case cases[] = {
      {"Canon EOS R10", "compatible", "EOS R10", true},
      {"Canon EOS R1", "compatible", "EOS R1", false},
      {"Canon EOS R100", "compatible", "EOS R100", false},
      {"Canon EOS R5 Mark II", "compatible", "EOS R5 Mark II", false},
      {"Canon EOS R5m2", "compatible", "EOS R5 Mark II", false},
      {"Canon EOS R5", "compatible", "EOS R5", true},
      {"Canon EOS R50", "compatible", "EOS R50", true},
      {"Canon EOS R6 Mark II", "compatible", "EOS R6 Mark II", true},
      {"Canon EOS-1D X Mark III", "compatible", "EOS-1D X Mark III", true},
      {"Canon PowerShot V10", "compatible", "PowerShot V10", false},
      {"CANON EOS R10", "compatible", "EOS R10", true},
      {"canon eos r5 mark ii", "compatible", "EOS R5 Mark II", false},
      {"Canon EOS 90D", "not_compatible", nullptr, false},
      {"Canon EOS RP", "not_compatible", nullptr, false},
      {"Canon EOS 1D X Mark II", "not_compatible", nullptr, false},
      {"Canon EOS R", "unknown", nullptr, false},
      {"", "unknown", nullptr, false},
      {"Nikon Z6", "unknown", nullptr, false},
  };
  for (const auto& c : cases) {
    const auto got = check_ccapi_compat(c.description);
    EXPECT_EQ(got.level, c.level) << c.description;
    EXPECT_EQ(got.canonical_model, c.model ? std::optional<std::string>(c.model) : std::nullopt) << c.description;
    EXPECT_EQ(got.activation_required, c.activation) << c.description;
  }
  EXPECT_EQ(to_json(check_ccapi_compat("Canon EOS 90D")).dump(),
            R"({"level":"not_compatible","canonical_model":null,"activation_required":false})");
}

TEST(CcapiCompat, ListsTheSupportedModelsInTableOrder) {
  const auto list = quorix::camera::list_ccapi_compatible_models();
  std::vector<std::string> names;
  for (const auto& row : list) names.push_back(row["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"EOS R1", "EOS R3", "EOS R5 Mark II", "EOS R5", "EOS R6 Mark II", "EOS R6",
                                             "EOS R7", "EOS R8", "EOS R10", "EOS R50", "EOS R100", "EOS-1D X Mark III",
                                             "PowerShot V10", "PowerShot V1"}));
  EXPECT_EQ(list[11].dump(), R"({"name":"EOS-1D X Mark III","activation_required":true,"category":"Reflex pro"})");
  EXPECT_EQ(quorix::camera::ccapi_unsupported_texts().size(), 33u);
}

TEST(CanonUrls, OnlyCanonHostsAndTheirSubdomainsPass) {
  const std::vector<std::string> domains = {"canon.com", "canon-europe.com"};
  const std::string canon_only = "Seules les URL canon.com sont autorisées ici";
  const std::string scheme = "Schéma d'URL non autorisé";
  struct Case {
    const char* url;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"https://canon.com/", ""},
      {"https://developercommunity.usa.canon.com/s/camera", ""},
      {"http://www.canon-europe.com", ""},
      {"HTTPS://WWW.CANON.COM/EN", ""},
      {"https://canon.com:443/x?y=1#z", ""},
      {"https://canon.com./", ""},
      {"https://canon.com?next=https://evil.example", ""},
      {"https://canon.com.evil.example/", canon_only},
      {"https://evilcanon.com/", canon_only},
      {"https://canon-europe.com.evil.example/", canon_only},
      {"https://canon.com@evil.example/", canon_only},
      {"https://user:pass@canon.com/", canon_only},
      {"https://canon.com:443@evil.example/", canon_only},
      {"https://evil.example\\@canon.com/", canon_only},
      {"https://evil.example\\.canon.com/", canon_only},
      {"https://evil.example#@canon.com", canon_only},
      {"https://evil.example?.canon.com", canon_only},
      {"https://evil.example/canon.com", canon_only},
      {"https://canon%2ecom/", canon_only},
      {"https://www.canon.com%2eevil.example/", canon_only},
      {"https://[::1]/canon.com", canon_only},
      {"https://canon.com:x/", canon_only},
      {"https://.canon.com/", canon_only},
      {"https://www..canon.com/", canon_only},
      {"https://canon.com /", canon_only},
      {"https://canon.com\n.evil.example/", canon_only},
      {"https:///canon.com", canon_only},
      {"https://", canon_only},
      {"https://xn--cann-xqa.com/", canon_only},
      {"https://can\xD0\xBEn.com/", canon_only},
      {"javascript:alert(1)//canon.com", scheme},
      {"file:///C:/canon.com", scheme},
      {"ftp://canon.com/", scheme},
      {"//canon.com/", scheme},
      {"canon.com", scheme},
      {" https://canon.com/", scheme},
  };
  for (const auto& c : cases) {
    const auto got = check_canon_url(c.url, domains);
    EXPECT_EQ(got ? std::string() : got.error(), c.error) << c.url;
  }
  EXPECT_EQ(check_canon_url("https://evil.example/", {"canon.co.jp", "canon.com"}).error(),
            "Seules les URL canon.co.jp sont autorisées ici");
}

}  // namespace
