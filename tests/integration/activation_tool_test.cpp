/*
 * Drives the activation-tool commands through invoke against a sandbox whose profile, program and
 * resource folders all lie under root, with a simulated opener that appends each opened target to
 * a log. The tests cover where the tool is searched for and in what order, how launches fail,
 * which web pages may be opened and how the allowed domains are configured, and which bundled
 * documents open. Programs are started without waiting, so results are read back from files that
 * the started program writes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "invoke.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

class ActivationTool : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // USERPROFILE and PROGRAMFILES point into the sandbox and PROGRAMFILES(X86) is removed, so the
    // search can only find tools that the tests place.
    env.set("USERPROFILE", (root / "profile").string());
    env.set("PROGRAMFILES", (root / "pf").string());
    env.unset("PROGRAMFILES(X86)");
    // The simulated opener appends each target it handles to this log, followed by a "--" line,
    // which the page and document checks compare against.
    env.set("QUORIX_SIM_OPENED_LOG", opened_log().string());
    env.unset("QUORIX_SIM_OPEN_EXIT");
    // Cleared so that the default allowed domains and download address apply until a test sets its
    // own.
    env.unset("QUORIX_CANON_DOMAINS");
    env.unset("QUORIX_CANON_DOWNLOAD_URL");
    env.set("QUORIX_RESOURCE_DIR", (root / "resources").string());
  }

  fs::path opened_log() const { return root / "opened.log"; }

  // The tool as Canon's archive lays it out under `folder`; it notes where it runs.
  fs::path place_tool(const fs::path& folder) {
    const auto tool = folder / "CCAPI Activation Tool" / "Windows" / "CCAPI Activation Tool.exe";
    // The script writes its working directory into the file named by QX_TOOL_RAN, so a test can
    // see both that it ran and from which folder.
    write_program(tool, "pwd > \"$QX_TOOL_RAN\"\n");
    return tool;
  }

  // Waits for a file that a program started without waiting writes.
  std::string await(const fs::path& file) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
      if (fs::exists(file)) {
        // The short pause after the file appears lets the writer finish before the contents are
        // read.
        std::this_thread::sleep_for(50ms);
        return read(file);
      }
      std::this_thread::sleep_for(20ms);
    }
    // Returned in place of contents so that a timeout shows up as a readable mismatch in
    // EXPECT_EQ.
    return "(nothing after 5 s)";
  }
};

TEST_F(ActivationTool, IsFoundInTheFirstPlaceThatHasItAndLaunchedFromItsFolder) {
  env.set("QX_TOOL_RAN", (root / "ran.txt").string());
  write(root / "profile" / "Downloads" / "ccapi-empty" / "readme.txt", "no tool here");
  place_tool(root / "profile" / "Downloads" / "Tools");  // name does not begin with "ccapi"
  // Documents wins over the program folder, and both Downloads folders lose here: one holds no
  // tool and the other's name lacks the prefix.
  const auto documents = place_tool(root / "profile" / "Documents" / "CCAPI_v1.4");
  place_tool(root / "pf" / "Canon" / "CCAPI");
  EXPECT_EQ(invoke_ok("camera_find_activation_tool"), documents.string());

  // Once a matching Downloads folder exists, it ranks ahead of Documents.
  const auto downloads = place_tool(root / "profile" / "Downloads" / "ccapi_1.3.0");
  EXPECT_EQ(invoke_ok("camera_find_activation_tool"), downloads.string());

  // A null and a blank explicitPath both fall back to the search. ran.txt is removed first so that
  // await sees only this launch, whose working directory must be the tool's own folder.
  for (const json& blank : {json(nullptr), json("  ")}) {
    fs::remove(root / "ran.txt");
    EXPECT_EQ(invoke_ok("camera_launch_activation_tool", {{"explicitPath", blank}}), downloads.string());
    EXPECT_EQ(await(root / "ran.txt"), downloads.parent_path().string() + "\n");
  }
}

TEST_F(ActivationTool, LaunchFailuresSayWhy) {
  // With nothing placed, the search gives null, and the launch turns that into the message that
  // asks the user to download the tool.
  EXPECT_EQ(invoke_ok("camera_find_activation_tool"), nullptr);
  EXPECT_EQ(invoke("camera_launch_activation_tool", {{"explicitPath", nullptr}}).error(),
            "CCAPI Activation Tool introuvable. Téléchargez-le depuis le site Canon.");
  const auto missing = (root / "nowhere.exe").string();
  EXPECT_EQ(invoke("camera_launch_activation_tool", {{"explicitPath", missing}}).error(),
            "Fichier introuvable : " + missing);
  write(root / "not-a-program.exe", "text");
  // Only the prefix is checked, because the rest of the message comes from the failed start.
  EXPECT_TRUE(invoke("camera_launch_activation_tool", {{"explicitPath", (root / "not-a-program.exe").string()}})
                  .error()
                  .starts_with("Impossible de lancer l'outil : "));
}

TEST_F(ActivationTool, CanonPagesOpenInTheBrowserAndOthersNever) {
  // The query holds shell characters, and the log must show the address byte for byte.
  const std::string page = "https://developercommunity.usa.canon.com/s/?q=a&b=$(x);c";
  EXPECT_TRUE(invoke_ok("camera_open_canon_url", {{"url", page}}).is_null());
  EXPECT_EQ(await(opened_log()), page + "\n--\n");
  // A host that only begins with an allowed domain is refused.
  EXPECT_EQ(invoke("camera_open_canon_url", {{"url", "http://canon.com.evil.example/"}}).error(),
            "Seules les URL canon.com sont autorisées ici");
  EXPECT_EQ(invoke("camera_open_canon_url", {{"url", "file:///etc/passwd"}}).error(), "Schéma d'URL non autorisé");
  // Read rather than awaited because the log already exists; an unchanged log shows that the two
  // refused addresses opened nothing.
  EXPECT_EQ(read(opened_log()), page + "\n--\n");

  const std::string download = invoke_ok("camera_ccapi_download_url");
  EXPECT_TRUE(download.starts_with("https://")) << download;
  EXPECT_TRUE(invoke_ok("camera_open_canon_url", {{"url", download}}).is_null());

  // The list is trimmed, matched without regard to case, and skips the empty trailing entry. It
  // replaces the default, so any other host is refused, and the refusal names only the first
  // listed domain.
  env.set("QUORIX_CANON_DOMAINS", " canon.co.jp, Canon.COM ,");
  env.set("QUORIX_CANON_DOWNLOAD_URL", "https://www.canon.co.jp/ccapi");
  EXPECT_EQ(invoke_ok("camera_ccapi_download_url"), "https://www.canon.co.jp/ccapi");
  EXPECT_TRUE(invoke_ok("camera_open_canon_url", {{"url", "https://www.canon.co.jp/ccapi"}}).is_null());
  EXPECT_TRUE(invoke_ok("camera_open_canon_url", {{"url", "https://CANON.com/"}}).is_null());
  EXPECT_EQ(invoke("camera_open_canon_url", {{"url", "https://canon-europe.com/"}}).error(),
            "Seules les URL canon.co.jp sont autorisées ici");
}

TEST_F(ActivationTool, DocumentsOpenFromTheResourceFolder) {
  const auto guide = root / "resources" / "docs" / "CameraControlAPI_OperationGuide_EN.pdf";
  write(guide, "%PDF-1.4");
  EXPECT_TRUE(invoke_ok("camera_open_ccapi_pdf", {{"which", "operation"}}).is_null());
  EXPECT_EQ(await(opened_log()), guide.string() + "\n--\n");
  // The "reference" document is looked up in the same docs folder, and its absence yields the full
  // path that was expected.
  EXPECT_EQ(
      invoke("camera_open_ccapi_pdf", {{"which", "reference"}}).error(),
      "Fichier introuvable : " + (root / "resources" / "docs" / "CameraControlAPI_Reference_v140_EN.pdf").string());
  // Document names are matched with case, so "Operation" is unknown.
  EXPECT_EQ(invoke("camera_open_ccapi_pdf", {{"which", "Operation"}}).error(), "Document inconnu : Operation");
}

}  // namespace
