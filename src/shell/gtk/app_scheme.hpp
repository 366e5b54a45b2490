#pragma once
#include <webkit2/webkit2.h>

#include <filesystem>

namespace quorix::shell {

// Serves the UI files under app://localhost/ with a strict Content-Security-Policy.
void register_app_scheme(WebKitWebContext* context, const std::filesystem::path& ui_root);

constexpr const char* app_origin = "app://localhost";
// What every address of one of our pages starts with.
constexpr const char* app_page_prefix = "app://localhost/";

}  // namespace quorix::shell
