// The launcher's platform for Windows: UTF-16 system calls.
#pragma once

#include "../platform.hpp"

namespace ovalune {

// Each override converts UTF-8 to UTF-16 at the system call, so the shared launch steps see only
// UTF-8.
class WindowsPlatform final : public Platform {
 public:
  Result<std::string> cacheFolder() override;
  std::string environment(const std::string& name) override;
  Status createFolders(const std::string& path) override;
  Result<TempFile> createTemp(const std::string& folder) override;
  Status write(const TempFile& file, const unsigned char* data, std::size_t size) override;
  Status close(const TempFile& file) override;
  Status rename(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) override;
  bool exists(const std::string& path) override;
  bool start(const std::string& program, const std::vector<std::string>& arguments) override;
  bool shellOpen(const std::string& path) override;
  void showError(const std::string& message) override;

  // joinPath turns the '/' in candidates' relative paths into this backslash.
  char separator() const override { return '\\'; }
  // Splits a variable only for candidates whose searchList is true.
  char listSeparator() const override { return ';'; }
  std::string urlPath(const std::string& path) const override;
  std::vector<Candidate> candidates() const override;
  std::string noBrowserMessage() const override;
  // runLauncher returns this after showing a failure, so the process exits with 0 whether or not
  // the launch worked.
  int failureExitStatus() const override { return 0; }
};

}  // namespace ovalune
