#pragma once
// The images that came with the Muralix installation, kept aside so that a category can
// be put back as it was.
#include <expected>
#include <string>

namespace quorix::muralix {

// Backs up the top-level images of every category that has a folder and no backup yet;
// an existing backup is never refreshed. The first failure ends it.
std::expected<void, std::string> init_defaults();
bool has_defaults(const std::string& folder);
// Removes the category's top-level images (filters and other files stay) and copies the
// backup back in.
std::expected<void, std::string> restore_defaults(const std::string& folder);

}  // namespace quorix::muralix
