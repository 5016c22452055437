/*
 * Installs the embedded page as studio.html in an "Ovalune Studio" folder under the cache folder.
 * It then opens the page in the first browser candidate that starts, or through the system's own
 * open if none does. launch writes a temporary file, closes it and renames it over the page, and
 * TempCleanup removes the temporary name on every return. Every system request goes through the
 * Platform passed in. runLauncher turns launch's first failure into a trimmed message and the
 * platform's failure exit status.
 */
#include "launch.hpp"

#include <cstdio>

namespace ovalune {

namespace {

// Space, '#', '?' and '%' are outside this set, so a cache path such as "/tmp/c #1?%" can neither
// end the URL early nor be read as an escape.
bool keptInUrl(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '_': case '.': case '~': case '$': case '&': case '+':
    case ',': case '/': case ':': case ';': case '=': case '@':
      return true;
    default:
      return false;
  }
}

// Removes the temporary file on every way out of launch. After a successful
// rename nothing bears the name any more, so the removal is then a no-op.
class TempCleanup {
 public:
  TempCleanup(Platform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}
  // Copying is deleted so that exactly one object owns the removal.
  TempCleanup(const TempCleanup&) = delete;
  TempCleanup& operator=(const TempCleanup&) = delete;
  ~TempCleanup() { platform_.remove(path_); }

 private:
  Platform& platform_;
  std::string path_;
};

// Empty parts are kept: "::a" gives "", "" and "a", and an empty value gives one empty part, which
// startBrowser then skips.
std::vector<std::string> splitList(const std::string& value, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : value) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// The walk goes candidate by candidate, and within a search list folder by folder: PATH
// "/opt/a:/opt/b" checks the first name under /opt/a and then /opt/b before moving to the second
// name. It returns at the first program that starts, and false leaves launch to the shell.
bool startBrowser(Platform& platform, const std::vector<std::string>& arguments) {
  for (const Candidate& candidate : platform.candidates()) {
    const std::string value = platform.environment(candidate.variable);
    if (value.empty()) continue;
    const std::vector<std::string> folders =
        candidate.searchList ? splitList(value, platform.listSeparator()) : std::vector<std::string>{value};
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      const std::string program = joinPath(platform, folder, candidate.relative);
      // A missing path is skipped without any start; a path that exists but fails to start, such
      // as a folder, lets the walk go on.
      if (!platform.exists(program)) continue;
      if (platform.start(program, arguments)) return true;
    }
  }
  return false;
}

}  // namespace

std::string encodeUrlPath(std::string_view path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (keptInUrl(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble comes first, then the low one: byte 0xC3 becomes "%C3" and a space (0x20)
      // becomes "%20".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string joinPath(const Platform& platform, const std::string& folder, const std::string& relative) {
  const char sep = platform.separator();
  std::string out = folder;
  // A folder already ending in '/' or the separator gets no second one: "D:\\Cache\\" plus
  // "Ovalune Studio" gives "D:\\Cache\\Ovalune Studio".
  if (!out.empty() && out.back() != sep && out.back() != '/') out += sep;
  for (char c : relative) out += (c == '/') ? sep : c;
  return out;
}

std::string trim(std::string_view text) {
  const char* space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

Status launch(Platform& platform, Page page) {
  const Result<std::string> cache = platform.cacheFolder();
  if (!cache.ok()) return cache.failure;

  const std::string appFolder = joinPath(platform, *cache.value, "Ovalune Studio");
  if (Status failed = platform.createFolders(appFolder)) return failed;

  const std::string pageFile = joinPath(platform, appFolder, "studio.html");

  // The temporary file sits in the page's own folder, so the rename never leaves that folder.
  const Result<TempFile> temp = platform.createTemp(appFolder);
  if (!temp.ok()) return temp.failure;
  TempCleanup cleanup(platform, temp.value->path);

  // Close whatever happened to the write; the write's failure says more.
  const Status written = platform.write(*temp.value, page.data, page.size);
  // Close runs before either result is checked, so the handle is closed even when the write
  // failed.
  const Status closed = platform.close(*temp.value);
  if (written) return written;
  if (closed) return closed;

  // The page file is always a complete copy: the old one or the new one.
  if (Status failed = platform.rename(temp.value->path, pageFile)) return failed;

  const std::string url = "file://" + encodeUrlPath(platform.urlPath(pageFile));
  const std::vector<std::string> arguments = {
      "--app=" + url,
      "--user-data-dir=" + joinPath(platform, appFolder, "Profile"),
      "--no-first-run",
  };
  if (startBrowser(platform, arguments)) return std::nullopt;
  if (platform.shellOpen(pageFile)) return std::nullopt;
  // This is reached only when no candidate started and the shell's open also failed.
  return Failure{platform.noBrowserMessage()};
}

int runLauncher(Platform& platform, Page page) {
  const Status failed = launch(platform, page);
  if (!failed) return 0;
  platform.showError(trim(failed->message));
  return platform.failureExitStatus();
}

}  // namespace ovalune
