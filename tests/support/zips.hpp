#pragma once
// Archives for install tests, made in a scratch folder of the test.
#include <filesystem>
#include <map>
#include <string>

namespace quorix::test {

// A ZIP made by the archive tool from the given files (path -> content; *.sh get the
// owner's execute bit). Its bytes; `scratch` receives the sources and the archive.
std::string make_zip(const std::filesystem::path& scratch, const std::map<std::string, std::string>& files);

// A ZIP written by Python's zipfile from a script body that adds entries to `z`, for
// archives the archive tool would not make (wrong checksums, claimed sizes).
std::string python_zip(const std::filesystem::path& scratch, const std::string& body);

}  // namespace quorix::test
