/*
 * Exercises the updater end to end. It covers minisign verification against signatures from the
 * real minisign tool, the manifest check and the install against a local HTTP server, refusals
 * that must leave the install untouched, removal of leftovers at start, the update lock, and
 * settings. Keys are made once per process in a temporary folder. Each install test builds a 1.1.6
 * tree under root/programs/quorix, with a lock file beside it and a Config aimed at the local
 * manifest. Packages are bsdtar archives signed with a trusted comment that names release and
 * platform, and snapshot() compares whole trees before and after.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>

#include <fstream>
#include <functional>
#include <map>

#include "base/json.hpp"
#include "child.hpp"
#include "http_server.hpp"
#include "minisign_fixtures.hpp"
#include "platform/file_lock.hpp"
#include "platform/process.hpp"
#include "test_env.hpp"
#include "updater/messages.hpp"
#include "updater/updater.hpp"

namespace {

namespace fs = std::filesystem;
namespace updater = quorix::updater;
namespace messages = quorix::updater::messages;
using quorix::platform::process::run;
using Tree = std::map<std::string, std::string>;
using quorix::test::base64;
using quorix::test::join;
using quorix::test::lines;
using quorix::test::unbase64;

quorix::test::Route reply(int status, std::string body) {
  quorix::test::Route r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// A missing file leaves the stream failed, which gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the parent folders first, then writes the bytes, replacing any existing file.
void spill(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// ASSERT inside a void helper ends only this helper, so the caller goes on after a failed run and
// its later checks fail on the missing output.
void expect_run(const std::string& program, const std::vector<std::string>& args) {
  auto out = run(program, args);
  ASSERT_TRUE(out) << program << ": " << out.error();
  ASSERT_EQ(out->exit_code, 0) << program << ": " << out->err;
}

// A key pair made by the minisign tool, without password.
struct Key {
  fs::path secret;
  std::string public_b64;  // Base64 of the .pub file, as the setting holds it
};

// -W makes the key without a password, so signing needs no input. The public key kept is the
// base64 of the whole .pub file, comment line included.
Key make_key(const fs::path& dir, const std::string& name) {
  fs::create_directories(dir);
  const auto pub = dir / (name + ".pub"), sec = dir / (name + ".key");
  expect_run("minisign", {"-G", "-W", "-p", pub.string(), "-s", sec.string()});
  return {sec, base64(slurp(pub))};
}

// The trusted comment that the release pipeline signs with a package.
std::string release(const std::string& version, const std::string& platform = "linux-x86_64") {
  // For example, release("1.2.0") gives the launcher name followed by "1.2.0 linux-x86_64".
  return "quorix-launcher " + version + " " + platform;
}

// The .minisig text of the file; legacy: algorithm "Ed" over the file instead of its hash.
std::string sign(const Key& key, const fs::path& file, bool legacy = false,
                 const std::string& trusted_comment = release("1.2.0")) {
  // Signs into a .minisig beside the file, reads it back and removes it, so the signature exists
  // only as text and the folder is left as it was; -l asks for the legacy form.
  const auto sig = fs::path(file.string() + ".minisig");
  std::vector<std::string> args{"-S",         "-s", key.secret.string(), "-m", file.string(), "-x",
                                sig.string(), "-t", trusted_comment};
  if (legacy) args.push_back("-l");
  expect_run("minisign", args);
  auto text = slurp(sig);
  fs::remove(sig);
  return text;
}

// Replaces the key id inside a signature by the one of another signature.
std::string with_key_id_of(const std::string& signature, const std::string& donor) {
  auto ls = lines(signature);
  auto raw = unbase64(ls[1]);
  raw.replace(2, 8, unbase64(lines(donor)[1]).substr(2, 8));
  ls[1] = base64(raw);
  return join(ls);
}

std::string with_flipped_key_id(const std::string& signature) {
  auto ls = lines(signature);
  auto raw = unbase64(ls[1]);
  // Flips the lowest bit of byte 5, which lies inside the key id, so the id matches no key while
  // the signature bytes stay as they were.
  raw[5] = static_cast<char>(raw[5] ^ 0x01);
  ls[1] = base64(raw);
  return join(ls);
}

std::string with_trusted_comment(const std::string& signature, const std::string& comment) {
  auto ls = lines(signature);
  ls[2] = "trusted comment: " + comment;
  return join(ls);
}

// The key line of the .pub file alone, as `minisign -P` takes it.
std::string bare_key(const Key& key) { return lines(unbase64(key.public_b64))[1]; }

// Deterministic bytes spanning several read chunks.
std::string bulky(size_t size) {
  std::string s(size, '\0');
  std::uint32_t x = 2463534242u;
  for (auto& c : s) {
    // One xorshift step per byte, with shifts 13, 17 and 5, from a fixed seed: every run writes
    // the same bytes, so a failure can be repeated.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// Two key pairs made once for all tests, removed at exit.
struct Keys {
  // Without a minisign binary the constructor returns early and leaves the keys empty, which
  // UpdaterTest::SetUp reports. mkdtemp fills in the XXXXXX inside tmpl's own buffer, which is why
  // data() is passed and dir is read from tmpl afterwards.
  Keys() {
    if (!run("minisign", {"-v"})) return;
    auto tmpl = (fs::temp_directory_path() / "quorix-updater-keys-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    dir = tmpl;
    ours = make_key(dir, "ours");
    theirs = make_key(dir, "theirs");
  }
  ~Keys() {
    // Uses the error_code overload, so a failed removal in the destructor at program exit does not
    // throw.
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  fs::path dir;
  Key ours, theirs;
};

const Keys& keys() {
  // A function-local static is built on first use and only once, even with several threads, so
  // keys are made only when a test needs them.
  static const Keys k;
  return k;
}

class UpdaterTest : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_FALSE(keys().ours.public_b64.empty()) << "minisign is not installed (scripts/setup installs it)";
  }
};

// ---- verify_minisign against signatures made by the minisign tool

struct SignatureCase {
  // Serves as the test name through PrintTo and the name generator of INSTANTIATE_TEST_SUITE_P.
  const char* name;
  bool legacy;
  // Turns the genuine signature (and the file) into the one presented; returns the key to use.
  std::function<std::string(std::string& signature, const fs::path& file)> alter;
  const char* expected;  // nullptr: accepted
};

// Prints only the name, so gtest output shows the case instead of the raw bytes of a struct that
// holds a std::function.
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class UpdaterSignature : public UpdaterTest, public ::testing::WithParamInterface<SignatureCase> {};

// The file is written first, then signed. alter may change the signature, the file or both, and it
// picks the key, so each case breaks one part of what verification checks.
TEST_P(UpdaterSignature, VerifiesAsMinisignDefinesIt) {
  const auto& c = GetParam();
  const auto file = root / "payload.bin";
  // 300 KiB plus 17 bytes, so the hashed form reads the file in several chunks; byte 200000,
  // changed in one case below, falls inside.
  spill(file, bulky(300 * 1024 + 17));
  auto signature = sign(keys().ours, file, c.legacy);
  const auto key = c.alter ? c.alter(signature, file) : keys().ours.public_b64;

  auto verified = updater::verify_minisign(file, signature, key);
  if (c.expected) {
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), c.expected);
  } else {
    EXPECT_TRUE(verified) << verified.error();
  }
}

// A wrong key id with our key gives unknown_key. Another key's signature carrying our id passes
// the id match and fails on the signature bytes, which gives bad_signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterSignature,
    ::testing::Values(SignatureCase{"hashed", false, nullptr, nullptr}, SignatureCase{"legacy", true, nullptr, nullptr},
                      SignatureCase{"bare_key_line", false,
                                    [](std::string&, const fs::path&) { return bare_key(keys().ours); }, nullptr},
                      SignatureCase{"hashed_file_altered", false,
                                    [](std::string&, const fs::path& f) {
                                      auto bytes = slurp(f);
                                      // Flips one bit of byte 200000 after signing.
                                      bytes[200000] ^= 0x40;
                                      spill(f, bytes);
                                      return keys().ours.public_b64;
                                    },
                                    messages::bad_signature},
                      SignatureCase{"legacy_file_altered", true,
                                    [](std::string&, const fs::path& f) {
                                      // Appends a single byte; the legacy form signs the file
                                      // itself, so any change breaks it.
                                      std::ofstream(f, std::ios::binary | std::ios::app) << 'x';
                                      return keys().ours.public_b64;
                                    },
                                    messages::bad_signature},
                      SignatureCase{"trusted_comment_altered", false,
                                    [](std::string& s, const fs::path&) {
                                      s = with_trusted_comment(s, "quorix test, altered");
                                      return keys().ours.public_b64;
                                    },
                                    messages::bad_signature},
                      SignatureCase{"other_key", false,
                                    [](std::string&, const fs::path&) { return keys().theirs.public_b64; },
                                    messages::unknown_key},
                      SignatureCase{"other_key_with_our_key_id", false,
                                    [](std::string& s, const fs::path& f) {
                                      // Signs with their key, then writes our key id into that
                                      // signature: the id matches the key given, so rejection must
                                      // come from the signature bytes.
                                      s = with_key_id_of(sign(keys().theirs, f), s);
                                      return keys().ours.public_b64;
                                    },
                                    messages::bad_signature},
                      SignatureCase{"wrong_key_id", false,
                                    [](std::string& s, const fs::path&) {
                                      s = with_flipped_key_id(s);
                                      return keys().ours.public_b64;
                                    },
                                    messages::unknown_key},
                      SignatureCase{"missing", false,
                                    [](std::string& s, const fs::path&) {
                                      // A blank signature counts as no signature at all, not as a
                                      // malformed one.
                                      s = " \n";
                                      return keys().ours.public_b64;
                                    },
                                    messages::unsigned_update},
                      SignatureCase{"truncated", false,
                                    [](std::string& s, const fs::path&) {
                                      // Keeps only the untrusted comment and the signature line,
                                      // dropping the trusted comment and the global signature.
                                      s = join({lines(s)[0], lines(s)[1]});
                                      return keys().ours.public_b64;
                                    },
                                    messages::bad_signature},
                      SignatureCase{"malformed_public_key", false,
                                    [](std::string&, const fs::path&) { return std::string("RWQ-not-a-key"); },
                                    messages::bad_public_key}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- check and download_and_install against a local HTTP server

// Every file and folder under `folder`, relative, with its content ("/" for folders).
Tree snapshot(const fs::path& folder) {
  // Keys are paths relative to folder, and folders map to "/", so an extra empty folder or a
  // single changed byte both show in a comparison.
  Tree tree;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const auto rel = fs::relative(e.path(), folder).string();
    tree[rel] = e.is_directory() ? "/" : slurp(e.path());
  }
  return tree;
}

// only-in-1.1.6.txt has no counterpart in the package, so its absence after an install shows that
// the old tree was replaced rather than overlaid.
const Tree installed_tree = {
    {"bin", "/"},
    {"bin/quorix-launcher", "launcher 1.1.6"},
    {"bin/only-in-1.1.6.txt", "gone after the update"},
    {"share", "/"},
    {"share/quorix", "/"},
    {"share/quorix/ui", "/"},
    {"share/quorix/ui/index.html", "<p>1.1.6</p>"},
};

// Adds bin/VERSION. Folders are listed because snapshot() records them too.
const Tree package_tree = {
    {"bin", "/"},
    {"bin/quorix-launcher", "launcher 1.2.0"},
    {"bin/VERSION", "1.2.0"},
    {"share", "/"},
    {"share/quorix", "/"},
    {"share/quorix/ui", "/"},
    {"share/quorix/ui/index.html", "<p>1.2.0</p>"},
};

// The using declaration makes root public, so the Refusal lambdas, which get the fixture by
// reference, can reach it.
class UpdaterInstall : public UpdaterTest {
 public:
  using SandboxTest::root;

  void SetUp() override {
    UpdaterTest::SetUp();
    // Skips setup if an earlier step has already skipped the test.
    if (IsSkipped()) return;
    for (const auto& [path, content] : installed_tree)
      if (content != "/") spill(install_root() / path, content);
    // Gives the install root mode 755, so the tests can check that an install or a refusal keeps
    // it.
    fs::permissions(install_root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    // Points at the local manifest and our public key, with the installed tree as install root.
    config = {server.url("/launcher/latest.json"), keys().ours.public_b64, install_root(), "1.1.6"};
    spill(update_lock(), "");  // as every start of the launcher leaves it
  }

  fs::path programs() const { return root / "programs"; }
  fs::path install_root() const { return programs() / "quorix"; }
  fs::path update_lock() const { return programs() / ".quorix-update.lock"; }

  // A .tar.gz of the files (content "/" makes a folder) as the build publishes it.
  fs::path make_package(const Tree& files, const std::string& name = "package.tar.gz") {
    // The source folder is named after the archive, so several packages in one test do not mix.
    // The launcher gets the executable bit so the test can check that it survives the install. -C
    // src . archives the folder's contents rather than the folder itself.
    const auto src = root / ("src-" + name);
    for (const auto& [path, content] : files) {
      if (content == "/")
        fs::create_directories(src / path);
      else
        spill(src / path, content);
    }
    if (files.contains("bin/quorix-launcher"))
      fs::permissions(src / "bin/quorix-launcher", fs::perms::owner_exec, fs::perm_options::add);
    const auto out = root / name;
    expect_run("bsdtar", {"-czf", out.string(), "-C", src.string(), "."});
    return out;
  }

  // Offers version 1.2.0, newer than the 1.1.6 installed, for the package served at path.
  updater::Offer offer_for(const std::string& path, std::string signature) {
    return {"1.2.0", "Corrections", "2025-03-01", server.url(path), std::move(signature)};
  }

  // package_entry is pasted as-is inside "packages":{…}, so it may list several platforms
  // separated by commas.
  void serve_manifest(const std::string& version, const std::string& package_entry) {
    server.route("/launcher/latest.json",
                 reply(200, R"({"version":")" + version +
                                R"(","notes":"Corrections","date":"2025-03-01","packages":{)" + package_entry + "}}"));
  }

  quorix::test::HttpServer server;
  updater::Config config;
};

TEST_F(UpdaterInstall, OffersANewerVersionThenInstallsItInOneSwap) {
  const auto package = make_package(package_tree);
  server.route("/p/quorix-1.2.0.tar.gz", reply(200, slurp(package)));
  const quorix::json entry = {{"url", server.url("/p/quorix-1.2.0.tar.gz")}, {"signature", sign(keys().ours, package)}};
  // The manifest also lists a Windows package, so the check has to pick the linux-x86_64 entry.
  serve_manifest("1.2.0", R"("windows-x86_64":{"url":"https://elsewhere/w.zip"},"linux-x86_64":)" + entry.dump());

  auto offer = updater::check(config, "1.1.6");
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(*offer);
  EXPECT_EQ((*offer)->version, "1.2.0");
  EXPECT_EQ((*offer)->notes, "Corrections");
  EXPECT_EQ((*offer)->date, "2025-03-01");
  EXPECT_EQ((*offer)->url, entry["url"]);

  // A trailing slash on the install root must not change where the swap happens.
  config.install_root = install_root().string() + "/";
  const auto size = fs::file_size(package);
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> progress;
  auto installed = updater::download_and_install(
      config, **offer, [&](std::uint64_t d, std::optional<std::uint64_t> t) { progress.emplace_back(d, t); });
  ASSERT_TRUE(installed) << installed.error();

  EXPECT_EQ(snapshot(install_root()), package_tree);
  // The +2 counts the quorix folder and the lock file beside the package tree's entries; any
  // backup or temporary folder left over would raise the count.
  EXPECT_EQ(snapshot(programs()).size(), package_tree.size() + 2) << "nothing left beside the root but its lock";
  EXPECT_TRUE((fs::status(install_root() / "bin/quorix-launcher").permissions() & fs::perms::owner_exec) !=
              fs::perms::none);
  // The swapped root keeps the 755 mode set in SetUp.
  EXPECT_EQ(fs::status(install_root()).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
  ASSERT_FALSE(progress.empty());
  // The last progress call reports the full size both as done and as total, and each earlier call
  // must report more bytes than the one before it.
  EXPECT_EQ(progress.back(), std::make_pair(std::uint64_t{size}, std::optional<std::uint64_t>(size)));
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
}

struct CheckCase {
  const char* name;
  const char* version;
  const char* packages;
  bool offered;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class UpdaterCheck : public UpdaterInstall, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(UpdaterCheck, OffersOnlyANewerPackageForThisPlatform) {
  const auto& c = GetParam();
  serve_manifest(c.version, c.packages);
  // The running version is 1.9.2 for every case.
  auto offer = updater::check(config, "1.9.2");
  ASSERT_TRUE(offer) << offer.error();
  EXPECT_EQ(offer->has_value(), c.offered);
}

constexpr const char* linux_package = R"("linux-x86_64":{"url":"https://u/l.tar.gz","signature":"s"})";

// 1.10.0 is newer only when the parts are compared as numbers, not as text. 1.9.2-rc.1 is a
// pre-release of the running version and so ranks below it. A newer version with only a Windows
// package offers nothing.
INSTANTIATE_TEST_SUITE_P(Cases, UpdaterCheck,
                         ::testing::Values(CheckCase{"newer", "1.10.0", linux_package, true},
                                           CheckCase{"same", "1.9.2", linux_package, false},
                                           CheckCase{"older", "1.9.1", linux_package, false},
                                           CheckCase{"pre_release_of_same", "1.9.2-rc.1", linux_package, false},
                                           CheckCase{"newer_for_windows_only", "2.0.0",
                                                     R"("windows-x86_64":{"url":"https://u/w.zip"})", false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(UpdaterInstall, CheckFailsWithAReason) {
  struct Case {
    const char* name;
    std::function<void(updater::Config&)> prepare;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"no key", [](updater::Config& c) { c.public_key.clear(); }, messages::not_configured},
      {"no host", [](updater::Config& c) { c.endpoint.clear(); }, messages::not_configured},
      {"bad key", [](updater::Config& c) { c.public_key = base64("untrusted comment: x\nRWQ\n"); },
       messages::bad_public_key},
      {"not JSON", [&](updater::Config&) { server.route("/launcher/latest.json", reply(200, "<html>")); },
       messages::unreadable_manifest},
      {"bad version", [&](updater::Config&) { serve_manifest("latest", linux_package); },
       std::string(messages::unreadable_version) + "latest"},
      {"missing", [&](updater::Config& c) { c.endpoint = server.url("/nothing.json"); },
       "Erreur HTTP 404 Not Found pour " + server.url("/nothing.json")},
      {"plain http beyond this machine",
       [&](updater::Config& c) {
         serve_manifest("2.0.0", linux_package);
         c.endpoint = "http://0.0.0.0:" + std::to_string(server.port()) + "/launcher/latest.json";
       },
       std::string(messages::insecure_address) + "http://0.0.0.0:" + std::to_string(server.port()) +
           "/launcher/latest.json"},
  };
  for (const auto& c : cases) {
    auto config_copy = config;
    c.prepare(config_copy);
    auto offer = updater::check(config_copy, "1.0.0");
    ASSERT_FALSE(offer) << c.name;
    EXPECT_TRUE(offer.error().starts_with(c.expected_prefix)) << c.name << ": " << offer.error();
  }
}

// ---- refusals: the installed tree stays as it was and nothing is left behind

class UpdaterRefusal;

struct Refusal {
  const char* name;
  // Serves something at /p/pkg and returns the offer's signature; may change the config.
  std::function<std::string(UpdaterRefusal&, updater::Config&)> prepare;
  std::string expected_prefix;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class UpdaterRefusal : public UpdaterInstall, public ::testing::WithParamInterface<Refusal> {
 public:
  // Serves the package (optionally altered after signing) and returns its signature.
  std::string serve(const fs::path& package, const Key& key, std::function<void(std::string&)> tamper = {}) {
    // Signs the untouched archive and only then tampers with the bytes served, so the signature is
    // genuine for a file that the download never receives.
    auto signature = sign(key, package);
    auto bytes = slurp(package);
    if (tamper) tamper(bytes);
    server.route("/p/pkg", reply(200, bytes));
    return signature;
  }
  fs::path good_package() { return make_package(package_tree); }
};

// before is taken after prepare, which writes its packages under root but outside programs. The
// comparison therefore shows that the refusal left no temporary folder or partial swap, and kept
// the root's mode.
TEST_P(UpdaterRefusal, LeavesTheInstallAsItWas) {
  const auto& c = GetParam();
  auto config_copy = config;
  const auto signature = c.prepare(*this, config_copy);
  const auto before = snapshot(programs());
  const auto before_mode = fs::status(install_root()).permissions();

  auto installed = updater::download_and_install(config_copy, offer_for("/p/pkg", signature), {});
  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().starts_with(c.expected_prefix)) << installed.error();
  EXPECT_EQ(snapshot(programs()), before);
  EXPECT_EQ(fs::status(install_root()).permissions(), before_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterRefusal,
    ::testing::Values(
        Refusal{"tampered",
                [](UpdaterRefusal& r, updater::Config&) {
                  // Flips bit 0x20 of the middle byte after signing.
                  return r.serve(r.good_package(), keys().ours, [](std::string& b) { b[b.size() / 2] ^= 0x20; });
                },
                messages::bad_signature},
        Refusal{"signed_by_another_key",
                [](UpdaterRefusal& r, updater::Config&) { return r.serve(r.good_package(), keys().theirs); },
                messages::unknown_key},
        Refusal{"another_key_posing_as_ours",
                [](UpdaterRefusal& r, updater::Config&) {
                  const auto package = r.good_package();
                  // Their signature carrying our key id: the id check passes and the bytes must
                  // fail.
                  return with_key_id_of(r.serve(package, keys().theirs), sign(keys().ours, package));
                },
                messages::bad_signature},
        Refusal{"missing_signature",
                [](UpdaterRefusal& r, updater::Config&) {
                  // The package is served, but the offer carries an empty signature.
                  r.serve(r.good_package(), keys().ours);
                  return std::string();
                },
                messages::unsigned_update},
        Refusal{"wrong_key_id",
                [](UpdaterRefusal& r, updater::Config&) {
                  return with_flipped_key_id(r.serve(r.good_package(), keys().ours));
                },
                messages::unknown_key},
        Refusal{"signed_but_not_an_archive",
                [](UpdaterRefusal& r, updater::Config&) {
                  const auto junk = r.root / "junk.tar.gz";
                  spill(junk, "not an archive at all");
                  return r.serve(junk, keys().ours);
                },
                messages::unreadable_package},
        Refusal{"signed_but_without_bin",
                [](UpdaterRefusal& r, updater::Config&) {
                  return r.serve(r.make_package({{"share", "/"}, {"share/readme.txt", "x"}}), keys().ours);
                },
                messages::incomplete_package},
        Refusal{"download_fails",
                [](UpdaterRefusal& r, updater::Config&) {
                  // The signature is valid, but the server answers 503, so the failure comes from
                  // the download.
                  const auto signature = sign(keys().ours, r.good_package());
                  r.server.route("/p/pkg", reply(503, "busy"));
                  return signature;
                },
                "Erreur HTTP 503 Service Unavailable pour "},
        Refusal{"updates_off",
                [](UpdaterRefusal& r, updater::Config& c) {
                  // An empty public key turns updates off even for a well-signed package.
                  c.public_key.clear();
                  return r.serve(r.good_package(), keys().ours);
                },
                messages::not_configured},
        Refusal{"install_root_unknown",
                [](UpdaterRefusal& r, updater::Config& c) {
                  // Without an install root there is nothing to replace.
                  c.install_root.clear();
                  return r.serve(r.good_package(), keys().ours);
                },
                messages::install_root_unknown}),
    [](const auto& test) { return std::string(test.param.name); });

// A genuinely signed package offered as what it is not: an older release under a manifest
// that claims a newer one, the running release again, another platform's package, a
// signature that names no release, or a package over plain http from beyond this machine.
// What is beside the install root, links described as links ("-> target") and never entered.
Tree beside(const fs::path& folder) {
  // The iterator does not follow directory links by default, and links are recorded by their
  // target. A link to outside therefore appears as "-> …outside", and neither it nor a file link
  // is ever read through.
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = it->path().lexically_relative(folder).string();
    if (it->is_symlink())
      tree[rel] = "-> " + fs::read_symlink(it->path()).string();
    else
      tree[rel] = it->is_directory() ? "/" : slurp(it->path());
  }
  return tree;
}

// Only real folders named .quorix-previous- plus 16 lowercase hex digits count as ours. Each decoy
// differs in one point: 15 digits, uppercase, a 'g', a suffix, no leading dot, another prefix or
// another middle word. A link named like ours and a file named like ours must stay too.
TEST_F(UpdaterInstall, TheNextStartRemovesOurLeftoversOnlyAndNeverThroughALink) {
  const auto outside = root / "outside";
  spill(outside / "keep.txt", "not ours");
  const std::vector<std::string> ours = {".quorix-previous-0123456789abcdef", ".quorix-previous-fedcba9876543210"};
  for (const auto& name : ours) {
    spill(programs() / name / "bin/quorix-launcher", "launcher 1.1.5");
    // The links inside our folders lead outside, so removal must delete the links and not what
    // they point to, which beside(outside) checks.
    fs::create_directory_symlink(outside, programs() / name / "bin/folder-link");
    fs::create_symlink(outside / "keep.txt", programs() / name / "file-link");
  }
  for (const char* name :
       {".quorix-previous-0123456789abcde", ".quorix-previous-0123456789ABCDEF", ".quorix-previous-0123456789abcdeg",
        ".quorix-previous-0123456789abcdef.old", "quorix-previous-0123456789abcdef", ".other-previous-0123456789abcdef",
        ".quorix-update-0123456789abcdef"})
    spill(programs() / name / "keep.txt", "not ours");
  fs::create_directory_symlink(outside, programs() / ".quorix-previous-aaaaaaaaaaaaaaaa");
  spill(programs() / ".quorix-previous-bbbbbbbbbbbbbbbb", "a file with our name");
  // The expected tree is everything now beside the root, minus our two folders and all that lies
  // under them.
  Tree expected = beside(programs());
  for (const auto& name : ours)
    std::erase_if(expected, [&](const auto& e) { return e.first == name || e.first.starts_with(name + "/"); });
  const Tree outside_before = beside(outside);

  updater::remove_update_leftovers(config);
  EXPECT_EQ(beside(programs()), expected);
  EXPECT_EQ(beside(outside), outside_before);

  config.install_root.clear();
  updater::remove_update_leftovers(config);
  EXPECT_EQ(beside(programs()), expected) << "no install root, nothing to clear";
}

// A second launcher started while the first installs neither installs too nor, at its
// start, removes the backup folder that the first may still need to roll back.
TEST_F(UpdaterInstall, WhileAnotherHolderInstallsNoInstallRunsAndNoLeftoverGoes) {
  const auto package = make_package(package_tree);
  server.route("/p/pkg", reply(200, slurp(package)));
  const auto offer = offer_for("/p/pkg", sign(keys().ours, package));
  const auto backup = programs() / ".quorix-previous-0123456789abcdef";
  struct Holder {
    const char* name;
    std::function<std::shared_ptr<void>()> hold;
  };
  const Holder holders[] = {
      {"another open of the lock in this process",
       [&]() -> std::shared_ptr<void> {
         auto lock = quorix::platform::FileLock::try_take(update_lock());
         EXPECT_TRUE(lock);
         // Moving the FileLock into a shared_ptr keeps it held until held goes out of scope at the
         // closing brace.
         return lock ? std::make_shared<quorix::platform::FileLock>(std::move(*lock)) : nullptr;
       }},
      {"another process",
       [&]() -> std::shared_ptr<void> {
         // flock(1) holds the lock while the program it started runs.
         auto other = std::make_shared<quorix::test::Child>(
             "flock", std::vector<std::string>{"-o", update_lock().string(), "sh", "-c", "echo $$; exec sleep 60"});
         // sh prints its own pid and then execs sleep under flock, so that pid is the program the
         // lock is held for. The deleter kills it to end the hold, and capturing the Child keeps
         // it alive until then.
         const pid_t sleeper = std::stoi(other->read_line());
         return std::shared_ptr<void>(nullptr, [other, sleeper](void*) { ::kill(sleeper, SIGKILL); });
       }},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(h.name);
    // The backup is rebuilt on each round, because the removal after the hold deletes it.
    spill(backup / "bin" / "quorix-launcher", "launcher 1.1.5");
    const auto before = snapshot(programs());
    {
      const auto held = h.hold();
      auto installed = updater::download_and_install(config, offer, {});
      ASSERT_FALSE(installed);
      EXPECT_EQ(installed.error(), messages::already_running);
      updater::remove_update_leftovers(config);
      // Neither the install nor the leftover removal touched anything while the lock was held.
      EXPECT_EQ(snapshot(programs()), before);
    }
    updater::remove_update_leftovers(config);
    EXPECT_FALSE(fs::exists(backup)) << "the next start with the lock free clears it";
  }
  // With both holds over, the same offer installs.
  auto installed = updater::download_and_install(config, offer, {});
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(snapshot(install_root()), package_tree);
}

TEST_F(UpdaterInstall, AnUpdateLockThatIsALinkIsNeverOpenedAndNothingIsInstalled) {
  const auto package = make_package(package_tree);
  server.route("/p/pkg", reply(200, slurp(package)));
  const auto target = root / "elsewhere.txt";
  spill(target, "not ours");
  fs::remove(update_lock());
  // The lock path becomes a symlink to a file outside: the install must fail with cannot_prepare,
  // the target must keep its content and the link must stay a link.
  fs::create_symlink(target, update_lock());
  const auto before = snapshot(install_root());

  auto installed = updater::download_and_install(config, offer_for("/p/pkg", sign(keys().ours, package)), {});
  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().starts_with(messages::cannot_prepare)) << installed.error();
  EXPECT_EQ(snapshot(install_root()), before);
  EXPECT_EQ(slurp(target), "not ours");
  EXPECT_TRUE(fs::is_symlink(update_lock()));
}

TEST_F(UpdaterInstall, RefusesWhatTheSignatureDoesNotVouchForLeavingTheInstallAsItWas) {
  struct Case {
    const char* name;
    const char* offered;
    std::string trusted_comment;
    std::string expected;
    std::string host = "127.0.0.1";
  };
  // Each case signs the same package with a trusted comment that the offer contradicts. For
  // example, rollback signs 0.9.0 for an offer of 9.9.9 and expects release_mismatch followed by
  // "0.9.0 ≠ 9.9.9". same and older are compared with the installed 1.1.6. An empty expected text
  // marks the http case, whose message ends with the URL built from host.
  const Case cases[] = {
      {"rollback", "9.9.9", release("0.9.0"), std::string(messages::release_mismatch) + "0.9.0 ≠ 9.9.9"},
      {"same", "1.1.6", release("1.1.6"), std::string(messages::not_newer) + "1.1.6 ≤ 1.1.6"},
      {"older", "1.0.0", release("1.0.0"), std::string(messages::not_newer) + "1.0.0 ≤ 1.1.6"},
      {"other_platform", "1.2.0", release("1.2.0", "windows-x86_64"),
       std::string(messages::other_platform) + "windows-x86_64"},
      {"no_release_named", "1.2.0", "quorix test", messages::release_not_named},
      {"plain_http_elsewhere", "1.2.0", release("1.2.0"), "", "0.0.0.0"},
  };
  const auto package = make_package(package_tree);
  server.route("/p/pkg", reply(200, slurp(package)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = "http://" + c.host + ":" + std::to_string(server.port()) + "/p/pkg";
    const updater::Offer offer{c.offered, "Corrections", "2025-03-01", url,
                               sign(keys().ours, package, false, c.trusted_comment)};
    const auto before = snapshot(programs());
    auto installed = updater::download_and_install(config, offer, {});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.expected.empty() ? std::string(messages::insecure_address) + url : c.expected);
    EXPECT_EQ(snapshot(programs()), before);
  }
}

// ---- against the dev API server, which publishes releases the way the update host does

TEST_F(UpdaterInstall, InstallsWhatTheDevServerPublishesAndRefusesATamperedRelease) {
  const auto dev_server = quorix::test::source_dir() / "tools" / "dev-server";
  ASSERT_TRUE(fs::exists(dev_server / "node_modules")) << "tools/dev-server has no node_modules (npm ci)";
  // Starts the dev server with seed data and test hooks, on a database under root.
  quorix::test::Child dev("node", {(dev_server / "src" / "main.js").string(), "--seed", "--test-hooks", "--db",
                                   (root / "dev.sqlite").string()});
  std::string line;
  // Reads output lines until the ready line; an empty line means the process ended first. The JSON
  // after the first space gives the port, the base url and the updater public key.
  do {
    line = dev.read_line();
    ASSERT_FALSE(line.empty()) << "the dev server ended before it was ready";
  } while (!line.starts_with("DEV_SERVER_READY "));
  const auto ready = quorix::json::parse(line.substr(line.find(' ') + 1));
  const auto port = ready["port"].get<unsigned short>();
  config.endpoint = ready["url"].get<std::string>() + "/launcher/latest.json";
  config.public_key = ready["updater_public_key"].get<std::string>();
  // Posts a release to the dev server and returns only the HTTP status; the test expects 201.
  auto publish = [&](const std::string& body) {
    return quorix::test::http(port, "POST", "/dev/launcher/releases", "Content-Type: application/json\r\n", body)
        .status;
  };

  auto offer = updater::check(config, "1.1.6");
  ASSERT_TRUE(offer) << offer.error();
  EXPECT_FALSE(*offer) << "the seeded release is older";

  ASSERT_EQ(publish(R"({"version":"1.2.0","notes":"Nouveautés"})"), 201);
  offer = updater::check(config, "1.1.6");
  ASSERT_TRUE(offer && *offer) << (offer ? "no offer" : offer.error());
  EXPECT_EQ((*offer)->notes, "Nouveautés");
  auto installed = updater::download_and_install(config, **offer, {});
  ASSERT_TRUE(installed) << installed.error();
  // The dev server's package writes VERSION with a trailing newline.
  EXPECT_EQ(slurp(install_root() / "bin" / "VERSION"), "1.2.0\n");

  // The tamper flag makes the published 1.3.0 fail its signature, so the install must fail with
  // bad_signature and leave programs unchanged.
  ASSERT_EQ(publish(R"({"version":"1.3.0","tamper":true})"), 201);
  offer = updater::check(config, "1.2.0");
  ASSERT_TRUE(offer && *offer) << (offer ? "no offer" : offer.error());
  const auto before = snapshot(programs());
  installed = updater::download_and_install(config, **offer, {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), messages::bad_signature);
  EXPECT_EQ(snapshot(programs()), before);
}

// ---- settings

TEST_F(UpdaterTest, ConfigurationComesFromTheSettings) {
  env.set("QUORIX_UPDATE_HOST", "https://updates.example.test/");
  env.set("QUORIX_UPDATER_PUBKEY", keys().ours.public_b64);
  env.set("QUORIX_INSTALL_ROOT", (root / "opt" / "quorix").string());
  auto c = updater::config_from_settings();
  // The host's trailing slash is not doubled: the endpoint is the host followed directly by
  // launcher/latest.json.
  EXPECT_EQ(c.endpoint, "https://updates.example.test/launcher/latest.json");
  EXPECT_EQ(c.public_key, keys().ours.public_b64);
  EXPECT_EQ(c.install_root, root / "opt" / "quorix");

  // This test program does not sit in a bin/ folder: no install root to replace.
  env.unset("QUORIX_INSTALL_ROOT");
  // An empty host gives an empty endpoint, not a bare path.
  env.set("QUORIX_UPDATE_HOST", "");
  c = updater::config_from_settings();
  EXPECT_EQ(c.install_root, fs::path());
  EXPECT_EQ(c.endpoint, "");
}

}  // namespace
