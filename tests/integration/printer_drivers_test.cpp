/*
 * Drives the printer-driver commands against a simulated Windows: a JSON registry file, a JSON
 * file of drivers and printers, and simulated PowerShell and pnputil that log each call, all
 * chosen through QUORIX_SIM_* variables. SetUp resets that state before every test. Driver
 * packages are ZIPs built with bsdtar and served from a local HTTP server, and EventLog records
 * the install statuses the program emits. The tests cover substring lookups across driver keys and
 * printer entries, quoting of names inside scripts, choosing a package by Windows build, INF
 * versus setup installs, and how failures and the status file are reported.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "camera/printer_install.hpp"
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
using Lines = std::vector<std::string>;

// A driver counts as present when a subkey named after it sits under this key or the Version-4
// one.
constexpr const char* v3 = "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\";
constexpr const char* v4 = "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-4\\";
// Printer entries here name their driver in a "Printer Driver" value; those under nt_printers use
// "DriverName".
constexpr const char* spooler_printers = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr const char* nt_printers = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers\\";
// Holds CurrentBuildNumber, which is_windows11 reads.
constexpr const char* windows_version = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// A REG_SZ value in the shape registry.json uses.
json sz(const std::string& s) { return {{"type", "REG_SZ"}, {"data", s}}; }

class PrinterDrivers : public quorix::test::SandboxTest {
 protected:
  // The temporary folder's name holds a space and an apostrophe, so any path built from it that is
  // not quoted breaks the simulated scripts.
  void SetUp() override {
    SandboxTest::SetUp();
    // A temporary folder whose name needs quoting everywhere it goes: a space and a quote.
    temp = root / "tmp dir's";
    fs::create_directories(temp);
    env.set("TMPDIR", temp.string());
    env.set("QUORIX_SIM_PRINTERS", (root / "printers.json").string());
    env.set("QUORIX_SIM_POWERSHELL_LOG", powershell_log().string());
    env.set("QUORIX_SIM_PNPUTIL_LOG", pnputil_log().string());
    // Cleared so that a refused elevation or a pnputil exit code set by an earlier test does not
    // carry into this one.
    env.unset("QUORIX_SIM_UAC");
    env.unset("QUORIX_SIM_PNPUTIL_EXIT");
    // Every test starts from an empty HKLM and adds only the keys it needs.
    hklm = json::object();
    save_registry();
  }

  fs::path powershell_log() const { return root / "powershell.log"; }
  fs::path pnputil_log() const { return root / "pnputil.log"; }
  fs::path status_file() const { return data_folder() / "dnp_printer_drivers.json"; }

  // Rewrites both hives; HKCU stays empty, so each lookup here can only be answered from HKLM.
  void save_registry() { write(root / "registry.json", json{{"HKLM", hklm}, {"HKCU", json::object()}}.dump()); }
  void set_build(const std::string& build) {
    hklm[windows_version] = {{"CurrentBuildNumber", sz(build)}};
    save_registry();
  }
  void sim_printers(const json& state) { write(root / "printers.json", state.dump()); }

  // The scripts PowerShell ran, with the stand-in's verdict on each.
  std::vector<json> powershell_runs() {
    std::vector<json> runs;
    std::ifstream in(powershell_log());
    for (std::string line; std::getline(in, line);) runs.push_back(json::parse(line));
    return runs;
  }
  Lines lines_of(const fs::path& file) {
    Lines out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // pnputil logs full paths into the temporary folder, so only the file names are kept for
  // comparison.
  Lines installed_infs() {
    Lines names;
    for (const auto& l : lines_of(pnputil_log())) names.push_back(fs::path(l).filename().string());
    return names;
  }

  // A ZIP made by the archive tool; files ending in .exe are scripts with the execute bit.
  std::string make_zip(const std::map<std::string, std::string>& files) {
    // zips_ gives each call its own source folder and archive name, so ZIPs built in one test
    // never share files.
    auto dir = root / ("zipsrc-" + std::to_string(zips_++));
    for (const auto& [path, content] : files) {
      write(dir / path, content);
      // The execute bit lets an extracted .exe run as a shell script, which is how setup programs
      // leave traces in setup.log.
      if (path.ends_with(".exe")) fs::permissions(dir / path, fs::perms::owner_all, fs::perm_options::add);
    }
    auto zip = root / ("archive-" + std::to_string(zips_) + ".zip");
    // -a picks the format from the .zip suffix, and -C with "." stores paths relative to the
    // source folder.
    auto out = quorix::platform::process::run("bsdtar", {"-a", "-cf", zip.string(), "-C", dir.string(), "."});
    EXPECT_TRUE(out && out->exit_code == 0);
    return read(zip);
  }

  // A package with only a Windows 11 URL and file name; tests add the Windows 10 fields where they
  // need them.
  json win11_package(const std::string& model, const std::string& path, const std::string& filename) {
    return {{"model", model}, {"urlWindows11", server.url(path)}, {"filenameWindows11", filename}};
  }

  fs::path temp;
  json hklm;
  quorix::test::HttpServer server;
  quorix::test::EventLog events;
  int zips_ = 0;
};

// All five patterns are found from the registry alone, matching case-insensitively as substrings.
// A missing PowerShell log then shows no script was needed.
TEST_F(PrinterDrivers, RegistryKeysAnswerWithoutPowerShell) {
  hklm[std::string(v3) + "DNP DS620 Driver"] = json::object();
  hklm[std::string(v4) + "Canon Generic Plus"] = json::object();
  hklm[std::string(spooler_printers) + "Kiosk"] = {{"Printer Driver", sz("DNP QW410")}};
  hklm[std::string(nt_printers) + "Office"] = {{"DriverName", sz("Mitsubishi CP-D90DW")}};
  save_registry();
  struct Case {
    const char* pattern;
    bool found;
  };
  const Case cases[] = {
      {"ds620", true},         // lower case, inside a name in capitals after the maker
      {"DNP DS620", true},     // a driver key
      {"generic plus", true},  // the other driver key
      {"qw410", true},         // a printer's "Printer Driver"
      {"cp-d90dw", true},      // a printer's "DriverName"
  };
  json patterns = json::array();
  for (const auto& c : cases) {
    EXPECT_EQ(invoke_ok("check_printer_driver_installed", {{"driverName", c.pattern}}), c.found) << c.pattern;
    patterns.push_back(c.pattern);
  }
  // A repeated pattern yields one key, and the expected string lists patterns in request order.
  patterns.push_back("ds620");
  EXPECT_EQ(
      invoke_ok("batch_check_printer_drivers", {{"drivers", patterns}}).dump(),
      R"({"ds620":"installé","DNP DS620":"installé","generic plus":"installé","qw410":"installé","cp-d90dw":"installé"})");
  EXPECT_FALSE(fs::exists(powershell_log())) << "PowerShell was started";
}

// rx1hs exists only in the simulated driver list, cx-02 only as a printer's driver, and "nothing"
// nowhere. Three scripts ran, one for each distinct pattern the registry lacks, so the second
// rx1hs asked nothing more. Patterns not found are left out of the batch result rather than
// reported as absent.
TEST_F(PrinterDrivers, WhatTheRegistryLacksIsAskedOfPowerShellOncePerPattern) {
  hklm[std::string(v3) + "DNP DS620"] = json::object();
  save_registry();
  sim_printers({{"drivers", {"DNP DS-RX1HS"}}, {"printers", {{{"name", "Booth"}, {"driver", "Citizen CX-02"}}}}});
  EXPECT_EQ(
      invoke_ok("batch_check_printer_drivers", {{"drivers", {"ds620", "rx1hs", "cx-02", "nothing", "rx1hs"}}}).dump(),
      R"({"ds620":"installé","rx1hs":"installé","cx-02":"installé"})");
  const auto runs = powershell_runs();
  ASSERT_EQ(runs.size(), 3u);
  for (const auto& run : runs) EXPECT_EQ(run["verdict"], "ok") << run["script"];
  EXPECT_EQ(invoke_ok("check_printer_driver_installed", {{"driverName", "nothing"}}), false);
  // An empty batch answers an empty object.
  EXPECT_EQ(invoke_ok("batch_check_printer_drivers", {{"drivers", json::array()}}).dump(), "{}");
}

TEST_F(PrinterDrivers, QuotesAndDollarsInNamesStayInsideTheirLiterals) {
  // Each name would end its literal early, or run code, if placed in a script unquoted.
  const std::string names[] = {"O'Neil $(Remove-Item C:\\) DS", "Fake\xE2\x80\x99; Stop-Computer; \xE2\x80\x98",
                               "DS[620]* `$env:TEMP ''"};
  json drivers = json::array();
  // Each name sits inside a longer driver name, so the check must match it as a substring while
  // keeping its quotes and dollars literal.
  for (const auto& n : names) drivers.push_back("Maker " + n + " v2");
  sim_printers({{"drivers", drivers}, {"printers", json::array()}});

  for (const auto& n : names) EXPECT_EQ(invoke_ok("check_printer_driver_installed", {{"driverName", n}}), true) << n;
  for (const auto& n : names) {
    EXPECT_TRUE(invoke_ok("uninstall_printer_driver", {{"driverName", "Maker " + n + " v2"}}).is_null()) << n;
    EXPECT_EQ(invoke_ok("check_printer_driver_installed", {{"driverName", n}}), false) << n;
  }
  // Every script, from the checks and the uninstalls, got an ok verdict.
  for (const auto& run : powershell_runs()) EXPECT_EQ(run["verdict"], "ok") << run["script"];
  // A failed uninstall quotes the name exactly as given, inner quotes untouched.
  EXPECT_EQ(invoke("uninstall_printer_driver", {{"driverName", "Gone 'DS'"}}).error(),
            "Impossible de désinstaller le driver 'Gone 'DS''");
}

// Wildcard characters are taken literally. "*" and "?" match no driver. "[6]" removes only the
// driver whose name holds the brackets, and DS620 survives until it is named exactly.
TEST_F(PrinterDrivers, RemovingANameRemovesThatDriverOnly) {
  sim_printers({{"drivers", {"DNP DS620", "DNP DS80", "DNP DS[6]20"}}, {"printers", json::array()}});
  for (const std::string name : {"*", "DNP DS?20"})
    EXPECT_EQ(invoke("uninstall_printer_driver", {{"driverName", name}}).error(),
              "Impossible de désinstaller le driver '" + name + "'");
  EXPECT_TRUE(invoke_ok("uninstall_printer_driver", {{"driverName", "DNP DS[6]20"}}).is_null());
  EXPECT_EQ(json::parse(read(root / "printers.json"))["drivers"], json({"DNP DS620", "DNP DS80"}));
  EXPECT_TRUE(invoke_ok("uninstall_printer_driver", {{"driverName", "DNP DS620"}}).is_null());
  EXPECT_EQ(json::parse(read(root / "printers.json"))["drivers"], json({"DNP DS80"}));
}

// DNP DS620 under both driver versions is listed once. Sorting is by byte, so capitals come before
// "b driver". The printer entry's driver "Elsewhere" is not listed, because names come from driver
// keys only.
TEST_F(PrinterDrivers, ListsDriverNamesSortedOnce) {
  hklm[std::string(v3) + "b driver"] = json::object();
  hklm[std::string(v3) + "DNP DS620"] = json::object();
  hklm[std::string(v4) + "DNP DS620"] = json::object();
  hklm[std::string(v4) + "Amber"] = json::object();
  hklm[std::string(spooler_printers) + "Not a driver"] = {{"Printer Driver", sz("Elsewhere")}};
  save_registry();
  EXPECT_EQ(invoke_ok("list_printer_driver_names").dump(), R"(["Amber","DNP DS620","b driver"])");
}

// Build 22000 and above means Windows 11. A build with a letter, an empty build or a missing value
// all mean not 11.
TEST_F(PrinterDrivers, WindowsElevenFromBuild22000) {
  struct Case {
    std::optional<std::string> build;
    bool eleven;
  };
  const Case cases[] = {{"22000", true},   {"22631", true}, {"21999", false},     {"19045", false},
                        {"22000x", false}, {"", false},     {std::nullopt, false}};
  for (const auto& c : cases) {
    if (c.build)
      set_build(*c.build);
    else {
      // Removing the whole key covers the case of no build number at all.
      hklm.erase(windows_version);
      save_registry();
    }
    EXPECT_EQ(quorix::camera::is_windows11(), c.eleven) << c.build.value_or("(none)");
  }
}

// A package offering both URLs installs the one that matches the build, and only that one; the
// INF's parent folder shows which ZIP it came from.
TEST_F(PrinterDrivers, EachWindowsVersionGetsItsOwnPackage) {
  server.route("/w11.zip", {200, make_zip({{"w11/dnp.inf", "[Version]\n"}})});
  server.route("/w10.zip", {200, make_zip({{"w10/dnp.inf", "[Version]\n"}})});
  struct Case {
    const char* build;
    const char* installed_from;
  };
  for (const Case c : {Case{"22000", "w11"}, Case{"19045", "w10"}}) {
    set_build(c.build);
    // Cleared per round so each round counts only its own installs.
    fs::remove(pnputil_log());
    json package = win11_package("DS620", "/w11.zip", "w11.zip");
    package["urlWindows10"] = server.url("/w10.zip");
    package["filenameWindows10"] = "w10.zip";
    EXPECT_TRUE(invoke_ok("install_dnp_printer_drivers", {{"packages", {package}}}).is_null()) << c.build;
    const auto infs = lines_of(pnputil_log());
    ASSERT_EQ(infs.size(), 1u) << c.build;
    EXPECT_EQ(fs::path(infs[0]).parent_path().filename(), c.installed_from) << c.build;
  }
}

TEST_F(PrinterDrivers, AWindowsElevenOnlyPackageServesWindowsTen) {
  set_build("19045");
  server.route("/ds620.zip", {200, make_zip({{"Driver/DS620.INF", "[Version]\n"}, {"Driver/ds620.cat", "x"}})});
  EXPECT_TRUE(
      invoke_ok("install_dnp_printer_drivers", {{"packages", {win11_package("DS620", "/ds620.zip", "DS620.ZIP")}}})
          .is_null());
  EXPECT_EQ(installed_infs(), (Lines{"DS620.INF"}));
  EXPECT_EQ(events.install_statuses(),
            (Lines{"installing: Telechargement driver DS620...", "installing: Extraction driver DS620...",
                   "installing: Driver DS620 pret pour installation admin...",
                   "installing: Validation administrateur requise pour les drivers DNP...",
                   "done: Drivers installes: DS620"}));
  EXPECT_EQ(read(status_file()),
            "{\n  \"installed_models\": [\n    \"DS620\"\n  ],\n  \"message\": \"Drivers installes: DS620\"\n}");
  EXPECT_EQ(invoke_ok("get_dnp_printer_driver_status").dump(),
            R"({"installed_models":["DS620"],"message":"Drivers installes: DS620"})");
  EXPECT_FALSE(fs::exists(temp / "quorix_dnp_drivers"));
}

// A package with INF files installs them and never runs its setup program. The setup-only package
// runs exactly one setup with /S, and neither the x86 setup nor the readme is used. INFs go in
// byte order of name, so B.Inf comes before a.inf.
TEST_F(PrinterDrivers, InfFilesWinOverSetupProgramsAndSetupProgramsRunWhenAlone) {
  set_build("22631");
  const std::string setup = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$QX_SETUP_LOG\"\n";
  env.set("QX_SETUP_LOG", (root / "setup.log").string());
  server.route("/both.zip", {200, make_zip({{"inf/a.inf", "x"}, {"inf/B.Inf", "x"}, {"Setup_x64.exe", setup}})});
  server.route("/setup.zip", {200, make_zip({{"x64/DNP_Setup.exe", setup},
                                             {"x64/Uninstall_Setup.exe", setup},
                                             {"x86/setup_x86.exe", setup},
                                             {"x64/readme.txt", "x"}})});
  EXPECT_TRUE(invoke_ok("install_dnp_printer_drivers", {{"packages",
                                                         {win11_package("QW410", "/both.zip", "both.zip"),
                                                          win11_package("RX1", "/setup.zip", "setup.zip")}}})
                  .is_null());
  EXPECT_EQ(installed_infs(), (Lines{"B.Inf", "a.inf"}));
  // Only the setup-only package ran a program, once, silently.
  EXPECT_EQ(lines_of(root / "setup.log"), (Lines{"/S"}));
  const auto runs = powershell_runs();
  // One script installs the INF package, then a second runs the setup package, in the order the
  // packages were given.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[0]["script"].get<std::string>().find("quorix_install_dnp_drivers.ps1"), std::string::npos);
  EXPECT_NE(runs[1]["script"].get<std::string>().find("quorix_install_dnp_setup_drivers.ps1"), std::string::npos);
  for (const auto& run : runs) EXPECT_EQ(run["verdict"], "ok") << run["script"];
  EXPECT_EQ(events.install_statuses().back(), "done: Drivers installes: QW410, RX1");
}

// With elevation refused, nothing is installed and the earlier status file is kept byte for byte.
// get_dnp_printer_driver_status answers null because that content is not a record.
TEST_F(PrinterDrivers, RefusedElevationLeavesTheStatusFileAsItWas) {
  set_build("22000");
  write(status_file(), "previous status");
  env.set("QUORIX_SIM_UAC", "refuse");
  server.route("/ds620.zip", {200, make_zip({{"dnp.inf", "x"}})});
  const auto r =
      invoke("install_dnp_printer_drivers", {{"packages", {win11_package("DS620", "/ds620.zip", "ds620.zip")}}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Elevation UAC refusee ou impossible");
  EXPECT_EQ(events.install_statuses().back(), "error: Elevation UAC refusee ou impossible");
  EXPECT_EQ(read(status_file()), "previous status");
  EXPECT_FALSE(fs::exists(pnputil_log()));
  EXPECT_EQ(invoke_ok("get_dnp_printer_driver_status"), nullptr);
}

// Each package's failure is reported under its model, in package order, and only DS80 installs. CX
// offers only a Windows 10 URL, which does not serve build 22000. "../sly.exe" is refused before
// anything is written outside. With any error the status file keeps OLD.
TEST_F(PrinterDrivers, FailuresAreCollectedPackageByPackage) {
  set_build("22000");
  write(status_file(), R"({"installed_models":["OLD"],"message":"Drivers installes: OLD"})");
  server.route("/ok.exe", {200, "#!/bin/sh\nexit 0\n"});
  server.route("/bad.exe", {200, "#!/bin/sh\nexit 3\n"});
  server.route("/empty.zip", {200, make_zip({{"readme.txt", "x"}})});
  server.route("/broken.zip", {200, "PK\x03\x04 not really"});
  server.route("/driver.msi", {200, "msi"});
  server.route("/missing.zip", {404, "gone"});
  const json packages = {win11_package("DS80", "/ok.exe", "ds80.exe"),
                         win11_package("DS40", "/bad.exe", "ds40.exe"),
                         {{"model", "CX"}, {"urlWindows10", server.url("/ok.exe")}, {"filenameWindows10", "cx.exe"}},
                         win11_package("RX", "/empty.zip", "rx.zip"),
                         win11_package("QW", "/broken.zip", "qw.zip"),
                         win11_package("M", "/driver.msi", "driver.msi"),
                         win11_package("Gone", "/missing.zip", "gone.zip"),
                         win11_package("Sly", "/ok.exe", "../sly.exe")};
  const auto r = invoke("install_dnp_printer_drivers", {{"packages", packages}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "Installes: DS80. Erreurs: DS40: installateur EXE impossible (Code de sortie : 3) ; CX: aucun package "
            "compatible ; RX: aucun fichier INF ou setup x64 trouve ; QW: Archive ZIP illisible : répertoire central "
            "absent ou incohérent ; M: format package non supporte (driver.msi) ; Gone: telechargement impossible "
            "(Erreur HTTP 404 Not Found pour " +
                server.url("/missing.zip") +
                ") ; Sly: telechargement impossible (Nom de fichier invalide : ../sly.exe)");
  EXPECT_EQ(events.install_statuses().back(), "error: " + r.error());
  EXPECT_EQ(invoke_ok("get_dnp_printer_driver_status")["installed_models"], json({"OLD"}));
  EXPECT_FALSE(fs::exists(root / "sly.exe"));
}

TEST_F(PrinterDrivers, FailedInfInstallsReportTheEndOfTheLog) {
  set_build("22000");
  // pnputil exits 5 for every INF, so both INFs fail.
  env.set("QUORIX_SIM_PNPUTIL_EXIT", "5");
  server.route("/ds620.zip", {200, make_zip({{"a.inf", "x"}, {"b.inf", "x"}})});
  const auto r =
      invoke("install_dnp_printer_drivers", {{"packages", {win11_package("DS620", "/ds620.zip", "ds620.zip")}}});
  ASSERT_FALSE(r);
  const auto extracted = temp / "quorix_dnp_drivers" / "DS620" / "extracted";
  const std::string a = (extracted / "a.inf").string(), b = (extracted / "b.inf").string();
  // The error gives the failure count, then the pnputil log lines joined with " | ", with each
  // failed INF shown by its full extracted path.
  EXPECT_EQ(r.error(),
            "pnputil a echoue (2 erreur(s)) Adding driver package:  a.inf | Failed to install the driver: Access is "
            "denied. | FAILED " +
                a + " exit=5 | Installing " + b +
                " | Microsoft PnP Utility | Adding driver package:  "
                "b.inf | Failed to install the driver: Access is denied. | FAILED " +
                b + " exit=5");
}

// "DS-620" and "DS 620" must not overwrite each other's files, even though both packages use the
// same file name "p.zip".
TEST_F(PrinterDrivers, ModelsThatShareAFolderNameKeepTheirOwnFiles) {
  set_build("22000");
  server.route("/one.zip", {200, make_zip({{"one.inf", "x"}})});
  server.route("/two.zip", {200, make_zip({{"two.inf", "x"}})});
  EXPECT_TRUE(
      invoke_ok(
          "install_dnp_printer_drivers",
          {{"packages", {win11_package("DS-620", "/one.zip", "p.zip"), win11_package("DS 620", "/two.zip", "p.zip")}}})
          .is_null());
  EXPECT_EQ(installed_infs(), (Lines{"one.inf", "two.inf"}));
}

// A bad package is rejected while decoding arguments, with the element index and key named, before
// anything is downloaded.
TEST_F(PrinterDrivers, PackagesAreDecodedKeyByKey) {
  EXPECT_EQ(invoke("install_dnp_printer_drivers", {{"packages", {{{"urlWindows11", "x"}}}}}).error(),
            "invalid argument `packages` for command `install_dnp_printer_drivers`: element 0: key `model`: missing "
            "required key");
  EXPECT_EQ(invoke("install_dnp_printer_drivers", {{"packages", {{{"model", "M"}, {"urlWindows10", 3}}}}}).error(),
            "invalid argument `packages` for command `install_dnp_printer_drivers`: element 0: key `urlWindows10`: "
            "expected a string, got integer 3");
}

// Null for empty content, a non-object, installed_models that is not a list of strings, a missing
// message, or no file at all.
TEST_F(PrinterDrivers, StatusReadsNullForAnythingButARecord) {
  for (const std::string content : {"", "[]", R"({"installed_models":"DS620","message":"m"})",
                                    R"({"installed_models":[1],"message":"m"})", R"({"installed_models":[]})"}) {
    write(status_file(), content);
    EXPECT_EQ(invoke_ok("get_dnp_printer_driver_status"), nullptr) << content;
  }
  fs::remove(status_file());
  EXPECT_EQ(invoke_ok("get_dnp_printer_driver_status"), nullptr);
}

}  // namespace
