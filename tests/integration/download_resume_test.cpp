/*
 * Tests that download_and_extract_zip keeps interrupted downloads in a .partial file in its
 * private temp folder and resumes them. Each Route tells the local HTTP server where to cut the
 * connection, whether to honour ranges, which ETag to send and whether to hang. The server records
 * the byte ranges it sent, and the tests compare those ranges, the unpacked data and the leftover
 * files with what a resumption or a restart should give. A last test plants links at the partial
 * path and expects the command to refuse them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "child.hpp"
#include "event_log.hpp"
#include "http_server.hpp"
#include "invoke.hpp"
#include "platform/process.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using Sent = std::vector<std::string>;

class Resume : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    env.set("TMPDIR", (root / "tmp").string());
    fs::create_directories(root / "tmp");
    // Set to 20 so that the retries after dropped connections do not slow the tests.
    env.set("QUORIX_DOWNLOAD_RETRY_MS", "20");
  }

  fs::path temp_folder() const { return root / "tmp" / "quorix_install"; }
  // The partial path is the temp folder plus the filename and ".partial", e.g.
  // quorix_install/flaky.zip.partial for install "flaky".
  fs::path partial(const std::string& name) const { return temp_folder() / (name + ".partial"); }

  // A ZIP of one file of noise, big enough to come in many chunks.
  std::string noise_zip(std::uint32_t seed) {
    // Each seed writes its own ZIP, so noise-7.zip can be read again later for the progress
    // totals.
    const auto zip = root / ("noise-" + std::to_string(seed) + ".zip");
    std::string noise(1 << 20, '\0');
    for (auto& c : noise) {
      // A 32-bit xorshift with shifts 13, 17 and 5 fills 1 MiB with bytes that do not compress, so
      // the ZIP stays near 1 MiB and arrives in many chunks. A zero seed would stay zero, and
      // every seed used here is nonzero.
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      c = static_cast<char>(seed);
    }
    // src/data.bin is overwritten at each call, so an extract can only be compared with it until
    // the next noise_zip call.
    write(root / "src" / "data.bin", noise);
    // bsdtar -a picks the format from the .zip suffix, and -C src with "." stores the folder's
    // contents without the src prefix.
    auto out =
        quorix::platform::process::run("bsdtar", {"-a", "-cf", zip.string(), "-C", (root / "src").string(), "."});
    EXPECT_TRUE(out && out->exit_code == 0);
    return read(zip);
  }

  json args(const std::string& id, const std::string& path) {
    return {{"id", id},
            {"url", server.url(path)},
            {"filename", id + ".zip"},
            {"extractPath", (root / "out" / id).string()},
            {"postInstallCmd", nullptr},
            {"postInstallArgs", json::array()}};
  }

  // Formats an inclusive byte range as the server records it, e.g. range(0, 99) gives "0-99" for
  // the first 100 bytes.
  static std::string range(std::size_t first, std::size_t last) {
    return std::to_string(first) + "-" + std::to_string(last);
  }

  quorix::test::HttpServer server;
  quorix::test::EventLog events;
};

// The connection drops at half the file; the same install, in the same run, goes on.
TEST_F(Resume, ADroppedConnectionIsResumedWhereItStoppedWhenTheServerAllowsIt) {
  struct Case {
    const char* name;
    bool ranges;
    bool resumed;  // the second answer starts at the half
  };
  for (const Case c : {Case{"ranged", true, true}, Case{"whole", false, false}}) {
    SCOPED_TRACE(c.name);
    // Different seeds give the two cases different archives. The ranged case uses noise-7.zip,
    // which the progress check reads back.
    const std::string zip = noise_zip(c.ranges ? 7 : 11);
    const std::size_t half = zip.size() / 2;
    quorix::test::Route route{200, zip};
    route.etag = "\"v1\"";
    route.ranges = c.ranges;
    route.cut_at = half;
    server.route(std::string("/") + c.name + ".zip", route);

    EXPECT_TRUE(invoke_ok("download_and_extract_zip", args(c.name, std::string("/") + c.name + ".zip")).is_null());

    // For a 1,000-byte archive, half is 500. With ranges the server sends "0-499" and then
    // "500-999"; without them the second answer is the whole "0-999" again.
    const Sent expected = {range(0, half - 1), range(c.resumed ? half : 0, zip.size() - 1)};
    EXPECT_EQ(server.sent(std::string("/") + c.name + ".zip"), expected);
    EXPECT_TRUE(read(root / "out" / c.name / "data.bin") == read(root / "src" / "data.bin"))
        << "the unpacked file differs";
    EXPECT_FALSE(fs::exists(partial(std::string(c.name) + ".zip")));
    EXPECT_FALSE(fs::exists(temp_folder() / (std::string(c.name) + ".zip.partial.json")));
  }
  // Progress counts the bytes on disk: after the resumption it goes on from the half.
  const auto progress = events.named("download_progress");
  std::uint64_t last = 0;
  for (const auto& p : progress) {
    // Only the ranged install is checked, and its archive is noise-7.zip.
    if (p["id"] != "ranged") continue;
    EXPECT_GE(p["downloaded"].get<std::uint64_t>(), last);
    EXPECT_EQ(p["total"].get<std::uint64_t>(), read(root / "noise-7.zip").size());
    last = p["downloaded"];
  }
  // The last report equals the full archive size.
  EXPECT_EQ(last, read(root / "noise-7.zip").size());
}

TEST_F(Resume, ConnectionDropsBeyondTheRetriesFailTheInstallAndKeepTheDownloadedPart) {
  const std::string zip = noise_zip(5);
  quorix::test::Route route{200, zip};
  route.etag = "\"v1\"";  // a server without ranges: each try starts over and breaks at the half
  route.cut_at = zip.size() / 2;
  // More cuts than the command makes attempts, so every answer breaks at the half.
  route.cuts = 100;
  server.route("/flaky.zip", route);

  auto r = invoke("download_and_extract_zip", args("flaky", "/flaky.zip"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(server.answers("/flaky.zip"), 4u) << "one attempt and three retries";
  // Without ranges each attempt starts over, so the kept part is one half, not the sum of the
  // attempts.
  EXPECT_EQ(fs::file_size(partial("flaky.zip")), zip.size() / 2);
  // Only "downloading" is recorded for this failed install.
  EXPECT_EQ(events.install_statuses(), (std::vector<std::string>{"downloading"}));
  EXPECT_FALSE(fs::exists(root / "out" / "flaky" / "data.bin"));
}

// The launcher is killed in the middle of a download; the next run asks for the rest,
// unless the file changed on the server meanwhile.
TEST_F(Resume, ARestartedLauncherAsksForTheRestUnlessTheFileChanged) {
  struct Case {
    const char* name;
    bool changed;
  };
  for (const Case c : {Case{"same", false}, Case{"changed", true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("/") + c.name + ".zip";
    const std::string first = noise_zip(c.changed ? 21 : 23);
    const std::size_t half = first.size() / 2;
    quorix::test::Route route{200, first};
    route.etag = "\"v1\"";
    route.ranges = true;
    route.cut_at = half;
    // The child launcher downloads until its partial holds the half, polled every 10 ms for at
    // most 10 seconds; the ASSERT fails if it never got there.
    route.hang = true;
    server.route(path, route);

    {
      quorix::test::Child launcher((quorix::test::binary_dir() / "quorixctl").string(),
                                   {"invoke", "download_and_extract_zip", args(c.name, path).dump()});
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      const auto received = [&] {
        std::error_code ec;
        const auto size = fs::file_size(partial(std::string(c.name) + ".zip"), ec);
        // A missing partial counts as 0 bytes instead of throwing.
        return ec ? 0 : size;
      };
      while (received() < half && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(fs::file_size(partial(std::string(c.name) + ".zip")), half);
    }  // killed

    // When the file changed, the route gets a new body and the ETag "v2", so the kept half no
    // longer matches and the next run starts at 0.
    std::string now = first;
    if (c.changed) {
      now = noise_zip(29);
      route.body = now;
      route.etag = "\"v2\"";
    }
    // Without cut_at, the second run receives the rest of the file in one answer.
    route.cut_at.reset();
    server.route(path, route);
    EXPECT_TRUE(invoke_ok("download_and_extract_zip", args(c.name, path)).is_null());

    const Sent expected = {range(0, half - 1), range(c.changed ? 0 : half, now.size() - 1)};
    EXPECT_EQ(server.sent(path), expected);
    // src/data.bin holds the data of the last noise_zip call, which produced the body now served.
    EXPECT_TRUE(read(root / "out" / c.name / "data.bin") == read(root / "src" / "data.bin"))
        << "the unpacked file differs";
  }
}

// The partial file's name is known in advance: whatever sits there that is not a plain
// file of ours is never written through.
TEST_F(Resume, APlantedLinkAtThePartialFileIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& target, const fs::path& at);
  };
  // A symlink and a hard link, both pointing at a file outside the temp folder.
  const Case cases[] = {
      {"symlink", [](const fs::path& target, const fs::path& at) { fs::create_symlink(target, at); }},
      {"hardlink", [](const fs::path& target, const fs::path& at) { fs::create_hard_link(target, at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto precious = root / (std::string("precious-") + c.name);
    write(precious, "keep me");
    server.route("/p.zip", {200, noise_zip(3)});
    (void)invoke("download_and_extract_zip", args("warmup", "/missing"));  // makes the private folder
    // Planted after the warmup, once the private folder exists.
    c.plant(precious, partial(std::string(c.name) + ".zip"));

    auto r = invoke("download_and_extract_zip", args(c.name, "/p.zip"));
    ASSERT_FALSE(r.has_value());
    // The error names the partial path, the target keeps its text and the server got no request,
    // so the partial is checked before any download.
    EXPECT_EQ(r.error(), "Fichier partiel refusé (lien, autre propriétaire ou type) : " +
                             partial(std::string(c.name) + ".zip").string());
    EXPECT_EQ(read(precious), "keep me");
    EXPECT_EQ(server.answers("/p.zip"), 0u);
  }
}

}  // namespace
