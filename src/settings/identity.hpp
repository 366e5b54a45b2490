#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorix::settings {

// A text that stays the same for this computer: hardware identifiers through wmic, else
// the first real network adapter through getmac, else a stored or new random UUID.
std::string get_machine_id();
std::string get_hostname();

// Parsers for the tools' output, exposed for tests.
std::optional<std::string> wmic_property(std::string_view output, std::string_view property);
std::optional<std::string> first_adapter_address(std::string_view getmac_csv);

}  // namespace quorix::settings
