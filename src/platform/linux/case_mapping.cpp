/*
 * Lowers and classifies single characters by the C library's wide-character rules, all under one
 * shared UTF-8 locale.
 */
#include "platform/case_mapping.hpp"

#include <locale.h>
#include <wctype.h>

namespace quorix::platform::case_mapping {

namespace {

locale_t utf8_locale() {
  // Made once on first use and kept for the whole process; if C.UTF-8 cannot be made, the plain C
  // locale is used instead.
  static locale_t loc = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

}  // namespace

char32_t to_lower(char32_t c) { return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8_locale())); }

bool is_cased(char32_t c) {
  const locale_t loc = utf8_locale();
  return ::iswupper_l(static_cast<wint_t>(c), loc) || ::iswlower_l(static_cast<wint_t>(c), loc);
}

}  // namespace quorix::platform::case_mapping
