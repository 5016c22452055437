// The operating-system seam of the launcher. Everything the launch steps ask
// of the system goes through this interface, so the steps are written once
// and tests can inject every failure. Text is UTF-8; a platform converts at
// its own edge (UTF-16 on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovalune {

// A failed system call: the operation, the path concerned and the system's
// reason, already joined into one sentence for the user.
struct Failure {
  std::string message;
};

// Success, or one failure.
using Status = std::optional<Failure>;

template <typename T>
struct Result {
  std::optional<T> value;
  Failure failure;
  bool ok() const { return value.has_value(); }
};

// A browser to try: the folder named by an environment variable joined with
// a relative path written with forward slashes. When `searchList` is true the
// variable holds a list of folders (PATH) and each entry is tried in order.
struct Candidate {
  std::string variable;
  std::string relative;
  bool searchList = false;
};

struct TempFile {
  std::string path;
  std::intptr_t handle = -1;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The per-user cache folder, or the failure to find it.
  virtual Result<std::string> cacheFolder() = 0;
  // An environment variable; empty when unset.
  virtual std::string environment(const std::string& name) = 0;
  // Folder creation with all missing parents; an existing folder is fine.
  virtual Status createFolders(const std::string& path) = 0;
  // A new file named "app-<random>.tmp" in folder, created exclusively.
  virtual Result<TempFile> createTemp(const std::string& folder) = 0;
  virtual Status write(const TempFile& file, const unsigned char* data, std::size_t size) = 0;
  virtual Status close(const TempFile& file) = 0;
  // Replaces `to` when it exists.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Best effort; the result is never reported.
  virtual void remove(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  // Starts a program without waiting for it; true when it started.
  virtual bool start(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // The system's own "open" of a file; true when it succeeded.
  virtual bool shellOpen(const std::string& path) = 0;
  // Shows a failure to the user.
  virtual void showError(const std::string& message) = 0;

  // Platform conventions.
  virtual char separator() const = 0;
  virtual char listSeparator() const = 0;
  // The path part of a file URL for an absolute path, before encoding.
  virtual std::string urlPath(const std::string& path) const = 0;
  virtual std::vector<Candidate> candidates() const = 0;
  virtual std::string noBrowserMessage() const = 0;
  virtual int failureExitStatus() const = 0;
};

}  // namespace ovalune
