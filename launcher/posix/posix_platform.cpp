/*
 * Implements the Platform interface with POSIX calls. The cache folder comes from XDG_CACHE_HOME
 * or HOME. Folders are made level by level with owner-only mode, and the page goes into an
 * exclusively created temporary file that is then renamed over studio.html. Browsers start through
 * posix_spawn, detached from the launcher, and failures become one sentence naming the operation,
 * the path and strerror's reason. shellOpen finds the system opener on PATH as the browser walk
 * does, but it waits for the opener and goes by its exit status.
 */
#include "posix_platform.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "../launch.hpp"

// Passed to posix_spawn so that the started program gets the launcher's environment.
extern char** environ;

namespace ovalune {

namespace {

// Example: ("write", "/c/app-1.tmp", ENOSPC) gives "Could not write /c/app-1.tmp: " followed by
// strerror's text and a final period.
Failure systemFailure(const std::string& operation, const std::string& path, int error) {
  return Failure{"Could not " + operation + " " + path + ": " + std::strerror(error) + "."};
}

// Runs a program with its standard streams on /dev/null, in its own session
// so it outlives the launcher and its terminal. Gives the pid, or -1.
pid_t spawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // argv[0] is the program path itself. The pointers borrow from program and arguments, which
  // outlive the call, and the trailing nullptr ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Descriptor 0 reopens read-only and 1 and 2 write-only, all on /dev/null, so the browser never
  // reads from or writes to the launcher's terminal.
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
#ifdef POSIX_SPAWN_SETSID
  // Where this flag is not defined, the child stays in the launcher's session.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
#endif
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns an error number rather than setting errno, so only a zero result yields
  // the pid.
  return error == 0 ? pid : -1;
}

}  // namespace

Result<std::string> PosixPlatform::cacheFolder() {
  // Only an absolute XDG_CACHE_HOME counts; a relative one is ignored.
  const std::string xdg = environment("XDG_CACHE_HOME");
  if (!xdg.empty() && xdg.front() == '/') return {xdg, {}};
  const std::string home = environment("HOME");
  if (home.empty()) return {std::nullopt, Failure{"$HOME is not defined"}};
  return {joinPath(*this, home, ".cache"), {}};
}

std::string PosixPlatform::environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

Status PosixPlatform::createFolders(const std::string& path) {
  // Create each missing level in turn, like mkdir -p, owner-only.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string level = path.substr(0, i);
    if (::mkdir(level.c_str(), 0700) == 0) continue;
    const int error = errno;
    // A file in the way fails at the next level, whose message names the folder wanted.
    if (error == EEXIST) continue;
    // Some systems report EROFS or EACCES for a folder that already exists.
    struct stat info {};
    if (::stat(level.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return systemFailure("create the folder", level, error);
  }
  // mkdir reports EEXIST for a file at the last level as well as a folder, so only this stat tells
  // them apart and returns ENOTDIR.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return systemFailure("create the folder", path, errno);
  if (!S_ISDIR(info.st_mode)) return systemFailure("create the folder", path, ENOTDIR);
  return std::nullopt;
}

// Each name carries a random number from 0 to 4294967295, with up to 100 tries. O_EXCL refuses an
// existing name, O_CLOEXEC keeps the descriptor out of spawned browsers, and 0600 keeps the file
// owner-only.
Result<TempFile> PosixPlatform::createTemp(const std::string& folder) {
  std::random_device source;
  std::uniform_int_distribution<unsigned long> pick(0, 4294967295UL);
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = joinPath(*this, folder, "app-" + std::to_string(pick(source)) + ".tmp");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return {TempFile{path, fd}, {}};
    error = errno;
    // Only a name collision retries; any other error, such as a missing folder, fails at once.
    if (error != EEXIST) return {std::nullopt, systemFailure("create a file in", folder, error)};
  }
  // Reached only after 100 collisions, so error holds EEXIST here.
  return {std::nullopt, systemFailure("create a file in", folder, error)};
}

Status PosixPlatform::write(const TempFile& file, const unsigned char* data, std::size_t size) {
  // The loop resumes after a short write from where it stopped, and retries a write interrupted by
  // a signal.
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(file.handle), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemFailure("write", file.path, errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

Status PosixPlatform::close(const TempFile& file) {
  if (::close(static_cast<int>(file.handle)) != 0) return systemFailure("close", file.path, errno);
  return std::nullopt;
}

Status PosixPlatform::rename(const std::string& from, const std::string& to) {
  // POSIX rename replaces an existing target in one step, so readers see the old page or the new
  // one.
  if (::rename(from.c_str(), to.c_str()) != 0) return systemFailure("replace", to, errno);
  return std::nullopt;
}

void PosixPlatform::remove(const std::string& path) { ::unlink(path.c_str()); }

// stat follows symbolic links, so a link to a missing file reads as absent; a folder reads as
// present.
bool PosixPlatform::exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool PosixPlatform::start(const std::string& program, const std::vector<std::string>& arguments) {
  // The browser is not waited for; any positive pid counts as started.
  return spawnDetached(program, arguments) > 0;
}

bool PosixPlatform::shellOpen(const std::string& path) {
#ifdef __APPLE__
  const std::string opener = "open";
#else
  const std::string opener = "xdg-open";
#endif
  // Looked up on PATH like the browsers, so an empty PATH finds nothing.
  std::string program;
  std::string entry;
  // The appended ':' lets the last entry go through the same branch. Empty entries are skipped,
  // and once program is set, later entries are not checked.
  const std::string list = environment("PATH") + ":";
  for (char c : list) {
    if (c != ':') {
      entry += c;
      continue;
    }
    if (!entry.empty() && program.empty()) {
      const std::string full = joinPath(*this, entry, opener);
      if (::access(full.c_str(), X_OK) == 0) program = full;
    }
    entry.clear();
  }
  if (program.empty()) return false;
  // The page path is the opener's only argument.
  const pid_t pid = spawnDetached(program, {path});
  if (pid <= 0) return false;
  int status = 0;
  // An interrupted wait is retried; any other waitpid error counts as a failed open.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // Only a normal exit with status 0 succeeds; an opener killed by a signal fails.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PosixPlatform::showError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
}

// Each name is looked up across all of PATH before the next name is tried.
std::vector<Candidate> PosixPlatform::candidates() const {
  return {
      {"PATH", "microsoft-edge", true},
      {"PATH", "google-chrome", true},
      {"PATH", "chromium", true},
      {"PATH", "chromium-browser", true},
  };
}

std::string PosixPlatform::noBrowserMessage() const {
  return "Could not open the studio. Install Microsoft Edge, Google Chrome or Chromium, or set a "
         "default web browser.";
}

}  // namespace ovalune
