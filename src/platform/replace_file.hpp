#pragma once
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix::platform {

// Writes the bytes to a new file in the target's folder, flushes it to the disk and
// renames it over the target. On failure the previous file is left whole, the new one is
// removed, and the system's error text is returned.
//
// The new file is created exclusively under an unguessable name (<name>.tmp-<16 hex
// digits>), so that a link planted in the folder cannot redirect the write; a link at the
// target's own name is replaced, never written through. Such files left by a crash are
// removed from the folder by a later write there once they are stale: regular files only,
// never through a link.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

// The new file of a replacement of `target` is named unique_name(replacement_prefix(target), "").
std::string replacement_prefix(std::string_view target);
bool is_replacement_name(std::string_view name);
// Younger ones may still be written by another process.
inline constexpr std::chrono::minutes replacement_stale_after{10};

}  // namespace quorix::platform
