// The launch steps over a fake platform: an in-memory file system, recorded
// calls and injectable failures, with the conventions of either system.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "launch.hpp"
#include "win32/command_line.hpp"

namespace ovalune {

// Failures print as their message when an expectation fails.
void PrintTo(const Failure& failure, std::ostream* out) { *out << '"' << failure.message << '"'; }

namespace {

using Strings = std::vector<std::string>;

// Each value keys FakePlatform::failures; a step present in that map returns the mapped message
// instead of changing the in-memory files, so a row can fail one step or several.
enum class Step { cacheFolder, createFolders, createTemp, write, close, rename };

// Carries the answers each real platform gives to the convention queries, so the launch steps meet
// the same separators, candidate order and messages as on that system.
struct Convention {
  char separator;
  char listSeparator;
  bool driveUrl;  // "/" + the path with backslashes turned into slashes
  // runLauncher returns this after a shown failure: 0 for windowsLike and 1 for posixLike, as the
  // fallback table checks.
  int failureExitStatus;
  std::vector<Candidate> candidates;
  std::string noBrowserMessage;
};

// Must match WindowsPlatform::noBrowserMessage exactly, since rows compare the shown text whole.
const std::string windowsNoBrowser =
    "Windows could not open the editor. Install Microsoft Edge or set a default web browser.";
const std::string posixNoBrowser =
    "Could not open the studio. Install Microsoft Edge, Google Chrome or Chromium, or set a default web "
    "browser.";

// No candidate sets searchList, so each variable is read as one root folder and the ';' is never
// used to split it.
const Convention windowsLike{'\\', ';', true, 0,
                             {
                                 {"ProgramFiles(x86)", "Microsoft/Edge/Application/msedge.exe"},
                                 {"ProgramFiles", "Microsoft/Edge/Application/msedge.exe"},
                                 {"LOCALAPPDATA", "Microsoft/Edge/Application/msedge.exe"},
                                 {"ProgramFiles(x86)", "Google/Chrome/Application/chrome.exe"},
                                 {"ProgramFiles", "Google/Chrome/Application/chrome.exe"},
                                 {"LOCALAPPDATA", "Google/Chrome/Application/chrome.exe"},
                             },
                             windowsNoBrowser};

// Every candidate searches PATH split on ':', and driveUrl is false, so urlPath hands back the
// absolute path unchanged.
const Convention posixLike{'/', ':', false, 1,
                           {
                               {"PATH", "microsoft-edge", true},
                               {"PATH", "google-chrome", true},
                               {"PATH", "chromium", true},
                               {"PATH", "chromium-browser", true},
                           },
                           posixNoBrowser};

// Appends every call that creates, writes, moves, removes, starts or opens to calls, in order, so
// tests compare whole step sequences. cacheFolder, environment, exists and the convention queries
// are not appended, which is why a cacheFolder failure leaves calls empty.
class FakePlatform final : public Platform {
 public:
  explicit FakePlatform(Convention convention) : convention_(std::move(convention)) {}

  // What the system holds.
  std::string cache = "/cache";
  // A missing key reads as an empty value, the way the real platforms report an unset variable.
  std::map<std::string, std::string> env;
  // createTemp refuses any folder not in this set, so skipping createFolders would fail the
  // launch.
  std::set<std::string> folders;
  // The temporary file, the page and installed programs all live here, and tests compare the final
  // map whole to show that nothing was left behind.
  std::map<std::string, std::string> files;
  std::set<std::string> programs;  // files that start when asked to
  bool shellOpens = false;
  std::map<Step, std::string> failures;  // a step and the message it fails with

  // What the launcher did.
  Strings calls;
  Strings existsQueries;
  // One entry per start call, whether or not the program started.
  std::vector<Strings> startArguments;
  Strings shown;
  // Handles given out by createTemp and not yet taken back by close; an empty set at the end means
  // each temporary file was closed.
  std::set<std::intptr_t> openHandles;

  // Putting the path in files makes exists see it, and putting it in programs makes start succeed.
  void install(const std::string& program) {
    files[program] = "program";
    programs.insert(program);
  }

  Result<std::string> cacheFolder() override {
    if (failures.count(Step::cacheFolder)) return {std::nullopt, Failure{failures[Step::cacheFolder]}};
    return {cache, {}};
  }

  std::string environment(const std::string& name) override {
    const auto found = env.find(name);
    return found == env.end() ? "" : found->second;
  }

  Status createFolders(const std::string& path) override {
    calls.push_back("createFolders " + path);
    if (failures.count(Step::createFolders)) return Failure{failures[Step::createFolders]};
    folders.insert(path);
    return std::nullopt;
  }

  // The handle counter also names the file, so the first temporary file of a run is app-1.tmp. It
  // starts empty and its handle is marked open.
  Result<TempFile> createTemp(const std::string& folder) override {
    calls.push_back("createTemp " + folder);
    if (failures.count(Step::createTemp)) return {std::nullopt, Failure{failures[Step::createTemp]}};
    if (!folders.count(folder)) return {std::nullopt, Failure{"no folder " + folder}};
    ++lastHandle_;
    // The name is joined with the convention's separator directly, so the temporary path does not
    // depend on joinPath.
    const std::string path = folder + convention_.separator + "app-" + std::to_string(lastHandle_) + ".tmp";
    files[path] = "";
    openHandles.insert(lastHandle_);
    return {TempFile{path, lastHandle_}, {}};
  }

  Status write(const TempFile& file, const unsigned char* data, std::size_t size) override {
    calls.push_back("write " + file.path);
    // A write after close, or with a handle never given out, fails, so a wrong call order shows up
    // as a failure.
    if (!openHandles.count(file.handle)) return Failure{"write to a closed file"};
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (failures.count(Step::write)) {
      // A full disk stops part way, leaving a partial file behind.
      files[file.path] += bytes.substr(0, size / 2);
      return Failure{failures[Step::write]};
    }
    files[file.path] += bytes;
    return std::nullopt;
  }

  Status close(const TempFile& file) override {
    calls.push_back("close " + file.path);
    // The handle is gone even when closing reports an error.
    if (!openHandles.erase(file.handle)) return Failure{"close of a closed file"};
    if (failures.count(Step::close)) return Failure{failures[Step::close]};
    return std::nullopt;
  }

  // Moves the content and drops the source, replacing any file at the target as the real rename
  // does. A missing source fails, so a rename after a remove or before createTemp would show.
  Status rename(const std::string& from, const std::string& to) override {
    calls.push_back("rename " + from + " -> " + to);
    if (failures.count(Step::rename)) return Failure{failures[Step::rename]};
    const auto found = files.find(from);
    if (found == files.end()) return Failure{"no file " + from};
    files[to] = found->second;
    files.erase(from);
    return std::nullopt;
  }

  // Recorded even when nothing is there, since launch's cleanup removes the temporary name on
  // every return.
  void remove(const std::string& path) override {
    calls.push_back("remove " + path);
    files.erase(path);
  }

  // A folder counts as existing too, so the folder-at-candidate rows reach start and see it fail.
  bool exists(const std::string& path) override {
    existsQueries.push_back(path);
    return files.count(path) || folders.count(path);
  }

  // Only installed programs start; broken files and folders exist but return false here.
  bool start(const std::string& program, const Strings& arguments) override {
    calls.push_back("start " + program);
    startArguments.push_back(arguments);
    return programs.count(program) > 0;
  }

  bool shellOpen(const std::string& path) override {
    calls.push_back("shellOpen " + path);
    return shellOpens;
  }

  void showError(const std::string& message) override { shown.push_back(message); }

  char separator() const override { return convention_.separator; }
  char listSeparator() const override { return convention_.listSeparator; }
  // With driveUrl set, "C:\\Users" becomes "/C:/Users", as WindowsPlatform::urlPath gives;
  // otherwise the POSIX path is returned as it stands.
  std::string urlPath(const std::string& path) const override {
    if (!convention_.driveUrl) return path;
    std::string out = "/";
    for (char c : path) out += c == '\\' ? '/' : c;
    return out;
  }
  std::vector<Candidate> candidates() const override { return convention_.candidates; }
  std::string noBrowserMessage() const override { return convention_.noBrowserMessage; }
  int failureExitStatus() const override { return convention_.failureExitStatus; }

  // The calls whose text starts with prefix.
  Strings callsTo(const std::string& prefix) const {
    // rfind from position 0 matches only at the start, so "start " never picks up a call whose
    // path merely contains that word.
    Strings out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

 private:
  Convention convention_;
  // Incremented before each use, so handles and temporary names start at 1 and are never reused on
  // one platform.
  std::intptr_t lastHandle_ = 0;
};

// A NUL and bytes above 0x7F, so any text handling of the page shows.
const unsigned char pageBytes[] = {'<', 'h', 't', 'm', 'l', '>', 0x00, 0xC3, 0xAB, 0xFF,
                                   '\r', '\n', '<', '/', 'h', 't', 'm', 'l', '>'};
// Built with an explicit length so the embedded NUL does not end the string; file contents are
// compared against it.
const std::string pageText(reinterpret_cast<const char*>(pageBytes), sizeof pageBytes);
const Page page{pageBytes, sizeof pageBytes};

// The folder launch creates when cache keeps its default "/cache" under posixLike.
const std::string posixApp = "/cache/Ovalune Studio";
const std::string posixPage = posixApp + "/studio.html";

// --- The successful launch ----------------------------------------------------

TEST(Launch, InstallsThePageInOneRenameAndStartsTheBrowser) {
  FakePlatform p(posixLike);
  // Only /usr/bin holds a browser, and only the third name, so earlier names are queried under
  // both folders but never started.
  p.env["PATH"] = "/usr/local/bin:/usr/bin";
  p.install("/usr/bin/chromium");
  // The folder already exists; createFolders is still expected in the steps, because launch does
  // not check first.
  p.folders.insert(posixApp);
  p.files[posixPage] = "old page";

  EXPECT_EQ(runLauncher(p, page), 0);

  EXPECT_TRUE(p.shown.empty());
  // The old page is replaced, and only through the rename: the page file is never written in place.
  EXPECT_EQ(p.files, (std::map<std::string, std::string>{{posixPage, pageText}, {"/usr/bin/chromium", "program"}}));
  // The first handle of the run, hence app-1.tmp.
  const std::string temp = posixApp + "/app-1.tmp";
  const Strings steps = {
      "createFolders " + posixApp,
      "createTemp " + posixApp,
      "write " + temp,
      "close " + temp,
      "rename " + temp + " -> " + posixPage,
      "start /usr/bin/chromium",
  };
  // The cleanup's remove comes when launch returns, after start, and finds nothing once the rename
  // is done; it is filtered out so the sequence holds only the steps that change files.
  Strings seen;
  for (const std::string& c : p.calls)
    if (c.rfind("remove ", 0) != 0) seen.push_back(c);
  EXPECT_EQ(seen, steps);
  EXPECT_TRUE(p.openHandles.empty());
  // The profile folder is the browser's to create.
  EXPECT_FALSE(p.folders.count(posixApp + "/Profile"));
}

// One row per cache folder: the page file expected there and the two browser arguments that carry
// paths, compared exactly.
struct PathCase {
  const char* name;
  Convention convention;
  std::string cache;
  std::string pageFile;
  std::string appArgument;
  std::string profileArgument;
};

void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

class LaunchPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(LaunchPaths, WritesThePageAndPassesItsUrlAndTheProfileFolder) {
  const PathCase& c = GetParam();
  FakePlatform p(c.convention);
  p.cache = c.cache;
  // Each convention gets a root and one installed browser, so whichever convention the row uses
  // starts exactly one program: the third name on PATH, or the first program under ProgramFiles.
  p.env["PATH"] = "/usr/bin";
  p.env["ProgramFiles"] = "C:\\Program Files";
  p.install("/usr/bin/chromium");
  p.install("C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe");

  // The launch must succeed before the files and arguments are inspected.
  ASSERT_EQ(launch(p, page), std::nullopt);

  EXPECT_EQ(p.files[c.pageFile], pageText);
  ASSERT_EQ(p.startArguments.size(), 1u);
  // The order is fixed: the app URL, then the profile folder, then the first-run switch.
  EXPECT_EQ(p.startArguments[0], (Strings{c.appArgument, c.profileArgument, "--no-first-run"}));
}

// The trailing-backslash row shows joinPath adds no second separator. The sign rows show the --app
// URL percent-encoded while --user-data-dir carries the raw path, spaces and signs included.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchPaths,
    ::testing::Values(
        PathCase{"WindowsProfile", windowsLike, "C:\\Users\\me\\AppData\\Local",
                 "C:\\Users\\me\\AppData\\Local\\Ovalune Studio\\studio.html",
                 "--app=file:///C:/Users/me/AppData/Local/Ovalune%20Studio/studio.html",
                 "--user-data-dir=C:\\Users\\me\\AppData\\Local\\Ovalune Studio\\Profile"},
        PathCase{"WindowsNonAsciiAndSigns", windowsLike, "C:\\Users\\Zo\xC3\xAB O'Brien (work)\\AppData\\Local",
                 "C:\\Users\\Zo\xC3\xAB O'Brien (work)\\AppData\\Local\\Ovalune Studio\\studio.html",
                 "--app=file:///C:/Users/Zo%C3%AB%20O%27Brien%20%28work%29/AppData/Local/Ovalune%20Studio/"
                 "studio.html",
                 "--user-data-dir=C:\\Users\\Zo\xC3\xAB O'Brien (work)\\AppData\\Local\\Ovalune Studio\\Profile"},
        PathCase{"WindowsTrailingBackslash", windowsLike, "D:\\Cache\\", "D:\\Cache\\Ovalune Studio\\studio.html",
                 "--app=file:///D:/Cache/Ovalune%20Studio/studio.html",
                 "--user-data-dir=D:\\Cache\\Ovalune Studio\\Profile"},
        PathCase{"PosixHome", posixLike, "/home/anna/.cache", "/home/anna/.cache/Ovalune Studio/studio.html",
                 "--app=file:///home/anna/.cache/Ovalune%20Studio/studio.html",
                 "--user-data-dir=/home/anna/.cache/Ovalune Studio/Profile"},
        PathCase{"PosixUrlSigns", posixLike, "/tmp/c #1?%", "/tmp/c #1?%/Ovalune Studio/studio.html",
                 "--app=file:///tmp/c%20%231%3F%25/Ovalune%20Studio/studio.html",
                 "--user-data-dir=/tmp/c #1?%/Ovalune Studio/Profile"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The candidate walk ---------------------------------------------------------

const std::string x86 = "C:\\Program Files (x86)";
const std::string pf = "C:\\Program Files";
const std::string local = "C:\\Users\\me\\AppData\\Local";
// Begins with a backslash because joinPath supplies the separator, so pf + edge equals joinPath of
// pf and that candidate's relative path.
const std::string edge = "\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string chrome = "\\Google\\Chrome\\Application\\chrome.exe";

struct WalkCase {
  const char* name;
  Convention convention;
  std::map<std::string, std::string> env;
  Strings installed;   // start when asked
  Strings broken;      // files that fail to start
  Strings folderAt;    // a folder stands at this path
  Strings queried;     // the existence queries, in order
  Strings attempted;   // the programs asked to start, in order
  bool shell;          // the walk ended in the shell's open
};

void PrintTo(const WalkCase& row, std::ostream* out) { *out << row.name; }

class CandidateWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CandidateWalk, TriesCandidatesInOrderAndSkipsWhatIsMissing) {
  const WalkCase& c = GetParam();
  FakePlatform p(c.convention);
  p.env = c.env;
  // The shell always opens, so every row succeeds and the rows differ only in what was queried and
  // started.
  p.shellOpens = true;
  for (const auto& path : c.installed) p.install(path);
  for (const auto& path : c.broken) p.files[path] = "not a program";
  for (const auto& path : c.folderAt) p.folders.insert(path);

  EXPECT_EQ(launch(p, page), std::nullopt);

  EXPECT_EQ(p.existsQueries, c.queried);
  Strings attempted;
  // substr(6) strips the "start " prefix, leaving the program path.
  for (const std::string& s : p.callsTo("start ")) attempted.push_back(s.substr(6));
  EXPECT_EQ(attempted, c.attempted);
  // Every attempt, successful or not, gets the same three arguments.
  for (const Strings& arguments : p.startArguments) EXPECT_EQ(arguments.size(), 3u);
  EXPECT_EQ(p.callsTo("shellOpen ").size(), c.shell ? 1u : 0u);
}

// With every root set, PerUserChromeAfterFiveSkipped queries all six paths and starts only the
// last. EveryFoundBrowserFailsThenTheShell finds three paths that exist, so it attempts them in
// candidate order, all fail, and the walk ends in the shell. EdgeBeforeChrome stops at the first
// program under the second root, never querying the later one that was also installed.
INSTANTIATE_TEST_SUITE_P(
    Windows, CandidateWalk,
    ::testing::Values(
        WalkCase{"PerUserChromeAfterFiveSkipped",
                 windowsLike,
                 {{"ProgramFiles(x86)", x86}, {"ProgramFiles", pf}, {"LOCALAPPDATA", local}},
                 {local + chrome},
                 {},
                 {},
                 {x86 + edge, pf + edge, local + edge, x86 + chrome, pf + chrome, local + chrome},
                 {local + chrome},
                 false},
        WalkCase{"UnsetProgramFilesX86Skipped",
                 windowsLike,
                 {{"ProgramFiles", pf}, {"LOCALAPPDATA", local}},
                 {},
                 {},
                 {},
                 {pf + edge, local + edge, pf + chrome, local + chrome},
                 {},
                 true},
        WalkCase{"EmptyVariablesSkipped",
                 windowsLike,
                 {{"ProgramFiles(x86)", ""}, {"ProgramFiles", pf}, {"LOCALAPPDATA", ""}},
                 {pf + chrome},
                 {},
                 {},
                 {pf + edge, pf + chrome},
                 {pf + chrome},
                 false},
        WalkCase{"EdgeBeforeChrome",
                 windowsLike,
                 {{"ProgramFiles(x86)", x86}, {"ProgramFiles", pf}},
                 {x86 + chrome, pf + edge},
                 {},
                 {},
                 {x86 + edge, pf + edge},
                 {pf + edge},
                 false},
        WalkCase{"FolderAtCandidatePathFailsToStartAndTheWalkGoesOn",
                 windowsLike,
                 {{"ProgramFiles(x86)", x86}, {"ProgramFiles", pf}},
                 {pf + edge},
                 {},
                 {x86 + edge},
                 {x86 + edge, pf + edge},
                 {x86 + edge, pf + edge},
                 false},
        WalkCase{"EveryFoundBrowserFailsThenTheShell",
                 windowsLike,
                 {{"ProgramFiles(x86)", x86}, {"ProgramFiles", pf}, {"LOCALAPPDATA", local}},
                 {},
                 {pf + edge, local + chrome},
                 {x86 + chrome},
                 {x86 + edge, pf + edge, local + edge, x86 + chrome, pf + chrome, local + chrome},
                 {pf + edge, x86 + chrome, local + chrome},
                 true},
        WalkCase{"NoVariablesAtAll", windowsLike, {}, {}, {}, {}, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// In CandidateOrderBeforePathOrder, /opt/a/chromium exists, yet /opt/b/google-chrome wins because
// every PATH entry is tried for a name before the next name. In EmptyPathEntriesSkipped,
// "::/opt/a::/opt/b/:" splits into four empty entries and two folders. "/opt/b/" joins to
// "/opt/b/chromium-browser" with no doubled slash.
INSTANTIATE_TEST_SUITE_P(
    Posix, CandidateWalk,
    ::testing::Values(
        WalkCase{"CandidateOrderBeforePathOrder",
                 posixLike,
                 {{"PATH", "/opt/a:/opt/b"}},
                 {"/opt/a/chromium", "/opt/b/google-chrome"},
                 {},
                 {},
                 {"/opt/a/microsoft-edge", "/opt/b/microsoft-edge", "/opt/a/google-chrome", "/opt/b/google-chrome"},
                 {"/opt/b/google-chrome"},
                 false},
        WalkCase{"PathOrderWithinACandidate",
                 posixLike,
                 {{"PATH", "/opt/a:/opt/b"}},
                 {"/opt/a/chromium", "/opt/b/chromium"},
                 {},
                 {},
                 {"/opt/a/microsoft-edge", "/opt/b/microsoft-edge", "/opt/a/google-chrome", "/opt/b/google-chrome",
                  "/opt/a/chromium"},
                 {"/opt/a/chromium"},
                 false},
        // Empty entries would mean the working folder to a shell; the launcher ignores them.
        WalkCase{"EmptyPathEntriesSkipped",
                 posixLike,
                 {{"PATH", "::/opt/a::/opt/b/:"}},
                 {"/opt/b/chromium-browser"},
                 {},
                 {},
                 {"/opt/a/microsoft-edge", "/opt/b/microsoft-edge", "/opt/a/google-chrome", "/opt/b/google-chrome",
                  "/opt/a/chromium", "/opt/b/chromium", "/opt/a/chromium-browser", "/opt/b/chromium-browser"},
                 {"/opt/b/chromium-browser"},
                 false},
        WalkCase{"FolderAtCandidatePathFailsToStartAndTheWalkGoesOn",
                 posixLike,
                 {{"PATH", "/opt/a"}},
                 {"/opt/a/google-chrome"},
                 {},
                 {"/opt/a/microsoft-edge"},
                 {"/opt/a/microsoft-edge", "/opt/a/google-chrome"},
                 {"/opt/a/microsoft-edge", "/opt/a/google-chrome"},
                 false},
        WalkCase{"UnsetPathGoesToTheShell", posixLike, {}, {}, {}, {}, {}, {}, true},
        WalkCase{"EmptyPathGoesToTheShell", posixLike, {{"PATH", ""}}, {}, {}, {}, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The shell fallback and the exit status -----------------------------------------

struct FallbackCase {
  const char* name;
  Convention convention;
  std::string cache;
  // The plain file path handed to shellOpen, not the file URL.
  std::string pageFile;
  bool shellOpens;
  // runLauncher's result: 0 on success, otherwise the convention's failure status.
  int status;
  Strings shown;
};

void PrintTo(const FallbackCase& row, std::ostream* out) { *out << row.name; }

class ShellFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(ShellFallback, OpensThePlainPageFileOrReportsNoBrowser) {
  const FallbackCase& c = GetParam();
  FakePlatform p(c.convention);
  // No variables are set and no program is installed, so the candidate walk finds nothing and
  // every row reaches shellOpen.
  p.cache = c.cache;
  p.shellOpens = c.shellOpens;

  EXPECT_EQ(runLauncher(p, page), c.status);

  EXPECT_EQ(p.callsTo("shellOpen "), Strings{"shellOpen " + c.pageFile});
  EXPECT_EQ(p.shown, c.shown);
  // Whatever the shell did, the page stays installed.
  EXPECT_EQ(p.files, (std::map<std::string, std::string>{{c.pageFile, pageText}}));
}

// The Windows failure row exits with 0 while still showing the message; the POSIX one exits with
// 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ShellFallback,
    ::testing::Values(
        FallbackCase{"WindowsOpens", windowsLike, local, local + "\\Ovalune Studio\\studio.html", true, 0, {}},
        FallbackCase{"WindowsFailsWithStatusZero", windowsLike, local, local + "\\Ovalune Studio\\studio.html", false, 0,
                     {windowsNoBrowser}},
        FallbackCase{"PosixOpens", posixLike, "/cache", posixPage, true, 0, {}},
        FallbackCase{"PosixFailsWithStatusOne", posixLike, "/cache", posixPage, false, 1, {posixNoBrowser}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- File-system failures ----------------------------------------------------------

struct FailureCase {
  const char* name;
  // Usually one step; WriteWinsOverClose sets two to check which message is shown.
  std::map<Step, std::string> failures;
  std::string shown;  // trimmed
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class FileSystemFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FileSystemFailure, ReportsTheTrimmedErrorAndLeavesNoTemporaryFile) {
  const FailureCase& c = GetParam();
  FakePlatform p(posixLike);
  p.env["PATH"] = "/usr/bin";
  p.install("/usr/bin/chromium");
  p.shellOpens = true;
  p.folders.insert(posixApp);
  // The old page must survive each failure unchanged.
  p.files[posixPage] = "old page";
  p.failures = c.failures;

  // Every row fails, so runLauncher returns posixLike's failure status.
  EXPECT_EQ(runLauncher(p, page), 1);

  EXPECT_EQ(p.shown, Strings{c.shown});
  // The previous page stands whole and nothing else was left behind.
  EXPECT_EQ(p.files, (std::map<std::string, std::string>{{posixPage, "old page"}, {"/usr/bin/chromium", "program"}}));
  EXPECT_TRUE(p.openHandles.empty());
  EXPECT_TRUE(p.callsTo("start ").empty());
  EXPECT_TRUE(p.callsTo("shellOpen ").empty());
  // cacheFolder is not recorded, and its failure stops launch before any recorded call.
  if (c.failures.count(Step::cacheFolder)) {
    EXPECT_TRUE(p.calls.empty());
  }
  // Once the temporary file exists it is closed exactly once, whatever the write did.
  const bool tempCreated = !c.failures.count(Step::cacheFolder) && !c.failures.count(Step::createFolders) &&
                           !c.failures.count(Step::createTemp);
  // Rows failing at write, close or rename all reach the close exactly once.
  EXPECT_EQ(p.callsTo("close ").size(), tempCreated ? 1u : 0u);
}

// The messages carry leading and trailing blanks, tabs and line ends that runLauncher must trim.
// The write row leaves half the page in the temporary file, and the expected files map shows the
// cleanup removed it.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSystemFailure,
    ::testing::Values(
        FailureCase{"CacheFolder", {{Step::cacheFolder, "$HOME is not defined"}}, "$HOME is not defined"},
        FailureCase{"FolderCreation",
                    {{Step::createFolders, "Could not create the folder /cache/Ovalune Studio: Read-only file system.\n"}},
                    "Could not create the folder /cache/Ovalune Studio: Read-only file system."},
        FailureCase{"TemporaryFile",
                    {{Step::createTemp, " Could not create a file in /cache/Ovalune Studio: Permission denied. "}},
                    "Could not create a file in /cache/Ovalune Studio: Permission denied."},
        FailureCase{"Write",
                    {{Step::write, "\tCould not write app-1.tmp: No space left on device.\r\n"}},
                    "Could not write app-1.tmp: No space left on device."},
        FailureCase{"Close",
                    {{Step::close, "Could not close app-1.tmp: Input/output error.\r\n"}},
                    "Could not close app-1.tmp: Input/output error."},
        FailureCase{"WriteWinsOverClose",
                    {{Step::write, "Could not write app-1.tmp: No space left on device."},
                     {Step::close, "Could not close app-1.tmp: Input/output error."}},
                    "Could not write app-1.tmp: No space left on device."},
        FailureCase{"Rename",
                    {{Step::rename, "\n\nCould not replace /cache/Ovalune Studio/studio.html: Is a directory.\n"}},
                    "Could not replace /cache/Ovalune Studio/studio.html: Is a directory."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Launch, ClosesTheTemporaryFileAfterAFailedWriteBeforeRemovingIt) {
  FakePlatform p(posixLike);
  // No folders are preset; the test platform's createFolders adds posixApp, so createTemp succeeds
  // and the write fails.
  p.failures[Step::write] = "Could not write: No space left on device.";

  ASSERT_NE(launch(p, page), std::nullopt);

  const std::string temp = posixApp + "/app-1.tmp";
  Strings seen;
  for (const std::string& c : p.calls)
    if (c.find(temp) != std::string::npos) seen.push_back(c);
  // The write fails, close still runs, and the cleanup removes the name as launch returns, in that
  // order.
  EXPECT_EQ(seen, (Strings{"write " + temp, "close " + temp, "remove " + temp}));
}

TEST(Trim, RemovesOnlySurroundingWhiteSpace) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b \t\r\n", "a b"}, {"\f\vx", "x"}, {"no  change", "no  change"}, {"", ""}, {" \r\n\t ", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(trim(text), expected) << '"' << text << '"';
}

// --- Page URL encoding and paths ----------------------------------------------------

const std::string keptSet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~$&+,/:;=@";

TEST(EncodeUrlPath, Table) {
  // '%' is escaped too, so an already encoded "%20" becomes "%2520" instead of passing through.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/a b/studio.html", "/home/a%20b/studio.html"},
      {"/Zo\xC3\xAB", "/Zo%C3%AB"},
      {"/\xE6\x97\xA5\xE6\x9C\xAC", "/%E6%97%A5%E6%9C%AC"},
      {keptSet, keptSet},
      {"/C:/Users", "/C:/Users"},
      {"100%", "100%25"},
      {"%20", "%2520"},
      {"#", "%23"},
      {"?", "%3F"},
      {"(x)", "%28x%29"},
      {"!", "%21"},
      {"\\", "%5C"},
      {"'\"*", "%27%22%2A"},
      {"[]{}|^`<>", "%5B%5D%7B%7D%7C%5E%60%3C%3E"},
      {"\n\x7F\xFF", "%0A%7F%FF"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(encodeUrlPath(path), expected) << '"' << path << '"';
}

TEST(EncodeUrlPath, EveryByteOutsideTheKeptSetBecomesUpperCaseHex) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    char escaped[4];
    // "%%%02X" gives '%' and two upper-case hex digits: byte 10 gives "%0A", which with its
    // terminator fills the four-character buffer.
    std::snprintf(escaped, sizeof escaped, "%%%02X", b);
    // std::string::find also locates a NUL, so byte 0 is checked against the set like any other
    // byte.
    const bool kept = keptSet.find(static_cast<char>(b)) != std::string::npos;
    EXPECT_EQ(encodeUrlPath(one), kept ? one : std::string(escaped)) << "byte " << b;
  }
}

TEST(JoinPath, Table) {
  struct Case {
    Convention convention;
    std::string folder, relative, expected;
  };
  // The "C:/Cache/" row shows a folder ending in '/' taken as is, while the relative path's '/'
  // still becomes a backslash.
  const Case cases[] = {
      {windowsLike, "C:\\Program Files", "Microsoft/Edge/Application/msedge.exe",
       "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe"},
      {windowsLike, "C:\\Cache\\", "Ovalune Studio", "C:\\Cache\\Ovalune Studio"},
      {windowsLike, "C:/Cache/", "a/b", "C:/Cache/a\\b"},
      {posixLike, "/usr/bin", "chromium", "/usr/bin/chromium"},
      {posixLike, "/usr/bin/", "chromium", "/usr/bin/chromium"},
      {posixLike, "/", "Ovalune Studio", "/Ovalune Studio"},
  };
  for (const Case& c : cases) {
    FakePlatform p(c.convention);
    EXPECT_EQ(joinPath(p, c.folder, c.relative), c.expected) << c.folder << " + " << c.relative;
  }
}

// --- Windows command lines ------------------------------------------------------------

// How the C runtime splits a command line into arguments (the program name
// first, which takes no backslash escapes).
Strings parseCommandLine(const std::string& line) {
  Strings out;
  std::size_t i = 0;
  std::string program;
  bool quoted = false;
  // Quotes only toggle whether blanks end the program name; they are not kept, and backslashes are
  // copied as they are.
  for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else program += line[i];
  }
  out.push_back(program);
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Trailing blanks end the parse without adding an empty argument.
    if (i == line.size()) break;
    std::string argument;
    quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      // A run of backslashes matters only before a quote: 2n backslashes give n and a toggle, and
      // 2n+1 give n and a literal quote.
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          argument += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // Inside quotes, a doubled quote gives one literal quote and keeps the quoting on.
          argument += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        // Backslashes not followed by a quote are copied unchanged, including a run at the very
        // end of the line.
        argument.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) argument += line[i++];
      }
    }
    out.push_back(argument);
  }
  return out;
}

TEST(QuoteArgument, Table) {
  // An empty argument becomes "\"\"" so it is not lost. "C:\\dir\\" has no blank and is returned
  // as is. "C:\\Program Files\\" needs quotes, so its final backslash is doubled before the
  // closing quote.
  const std::pair<std::string, std::string> cases[] = {
      {"--no-first-run", "--no-first-run"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"C:\\a b\\\\", "\"C:\\a b\\\\\\\\\""},
      {"C:\\dir\\file", "C:\\dir\\file"},
      {"C:\\dir\\", "C:\\dir\\"},
      {"--user-data-dir=C:\\Users\\me\\Ovalune Studio\\Profile",
       "\"--user-data-dir=C:\\Users\\me\\Ovalune Studio\\Profile\""},
  };
  for (const auto& [argument, expected] : cases) {
    EXPECT_EQ(quoteArgument(argument), expected) << argument;
    // Whatever the quoting, the runtime must give the argument back unchanged.
    EXPECT_EQ(parseCommandLine("p " + quoteArgument(argument)), (Strings{"p", argument})) << argument;
  }
}

TEST(CommandLine, QuotesTheProgramAndEachArgumentSeparately) {
  const std::string program = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
  // The list includes an empty argument and one ending in a backslash, the two cases a plain join
  // would lose or merge.
  const Strings arguments = {"--app=file:///C:/Users/Zo%C3%AB/Ovalune%20Studio/studio.html",
                             "--user-data-dir=C:\\Users\\Zo\xC3\xAB\\Ovalune Studio\\Profile", "--no-first-run", "",
                             "ends with\\"};
  const std::string line = commandLine(program, arguments);
  EXPECT_EQ(line,
            "\"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe\" "
            "--app=file:///C:/Users/Zo%C3%AB/Ovalune%20Studio/studio.html "
            "\"--user-data-dir=C:\\Users\\Zo\xC3\xAB\\Ovalune Studio\\Profile\" --no-first-run \"\" "
            "\"ends with\\\\\"");
  Strings expected = {program};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  // Parsing the line back gives the program path followed by each argument unchanged.
  EXPECT_EQ(parseCommandLine(line), expected);
}

TEST(ShellOpenSucceeded, ValuesAbove32Succeed) {
  const std::pair<std::intptr_t, bool> cases[] = {
      {0, false}, {2, false}, {31, false}, {32, false}, {33, true}, {42, true}, {0x7fff0000, true},
  };
  for (const auto& [result, succeeded] : cases) EXPECT_EQ(shellOpenSucceeded(result), succeeded) << result;
}

}  // namespace
}  // namespace ovalune
