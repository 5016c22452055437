/*
 * Implements the Platform interface with UTF-16 Windows calls, widening each UTF-8 path at the
 * call and narrowing text on the way back. The cache folder is LOCALAPPDATA, and folders are
 * created level by level after the drive or network share. The page is written through an
 * exclusively created handle and moved over studio.html. Browsers are looked for under fixed roots
 * named by environment variables. Failures carry FormatMessageW's text for the GetLastError code,
 * trimmed of its line end.
 */
#include "win32_platform.hpp"

#include <windows.h>
#include <shellapi.h>

#include <random>

#include "../launch.hpp"
#include "command_line.hpp"

namespace ovalune {

namespace {

// The first call measures the UTF-16 length and the second converts into a buffer of exactly that
// size. Empty text returns before either call.
std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call allocate the text, which LocalFree releases. trim
// drops the trailing line end. A code with no system text gives "error " plus the number.
std::string systemReason(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string reason = n ? trim(narrow(std::wstring(buffer, n))) : "error " + std::to_string(error);
  if (buffer) LocalFree(buffer);
  return reason;
}

// The reason is joined without a final period, unlike the POSIX message.
Failure systemFailure(const std::string& operation, const std::string& path, DWORD error) {
  return Failure{"Could not " + operation + " " + path + ": " + systemReason(error)};
}

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Result<std::string> WindowsPlatform::cacheFolder() {
  const std::string folder = environment("LOCALAPPDATA");
  if (folder.empty()) return {std::nullopt, Failure{"%LocalAppData% is not defined"}};
  return {folder, {}};
}

std::string WindowsPlatform::environment(const std::string& name) {
  const std::wstring key = wide(name);
  // With no buffer, the call returns the size needed including the terminating zero; 0 is treated
  // as unset.
  const DWORD size = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(key.c_str(), value.data(), size);
  // The second call returns the count without the terminator, so resize drops the trailing zero.
  value.resize(n);
  return narrow(value);
}

Status WindowsPlatform::createFolders(const std::string& path) {
  // Create each missing level after the root: the drive ("C:") or, for a
  // network path, the share (\\server\share), which cannot be created.
  const std::wstring full = wide(path);
  std::size_t first = 0;
  // For "\\\\srv\\sh\\a", server finds the backslash after "srv" and first the one after "sh".
  // Creation then starts at "\\\\srv\\sh\\a", never touching the share. A share path with nothing
  // after it skips the loop.
  if (full.rfind(L"\\\\", 0) == 0) {
    const std::size_t server = full.find(L'\\', 2);
    first = server == std::wstring::npos ? full.size() : full.find(L'\\', server + 1);
    if (first == std::wstring::npos) first = full.size();
  }
  for (std::size_t i = first + 1; i <= full.size(); ++i) {
    if (i != full.size() && full[i] != L'\\' && full[i] != L'/') continue;
    const std::wstring level = full.substr(0, i);
    // A level ending in ':' is a bare drive such as "C:", and existing folders are passed over
    // without a create call.
    if (level.back() == L':' || isFolder(level)) continue;
    if (CreateDirectoryW(level.c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    // A failed create is forgiven if the folder exists now, for example when it appeared between
    // the checks. Otherwise the message names the level that failed.
    if (!isFolder(level)) return systemFailure("create the folder", narrow(level), error);
  }
  // This catches a file standing at the last level, reported with ERROR_DIRECTORY.
  if (!isFolder(full)) return systemFailure("create the folder", path, ERROR_DIRECTORY);
  return std::nullopt;
}

Result<TempFile> WindowsPlatform::createTemp(const std::string& folder) {
  std::random_device source;
  std::uniform_int_distribution<unsigned long> pick(0, 4294967295UL);
  DWORD error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = joinPath(*this, folder, "app-" + std::to_string(pick(source)) + ".tmp");
    // CREATE_NEW fails when the name exists, and share mode 0 lets no other open succeed while the
    // handle is held.
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return {TempFile{path, reinterpret_cast<std::intptr_t>(file)}, {}};
    error = GetLastError();
    // Both "exists" codes lead to a fresh random name; anything else ends the attempt.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      return {std::nullopt, systemFailure("create a file in", folder, error)};
  }
  return {std::nullopt, systemFailure("create a file in", folder, error)};
}

Status WindowsPlatform::write(const TempFile& file, const unsigned char* data, std::size_t size) {
  HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
  while (size > 0) {
    // Each call writes at most 0x10000000 bytes so the count fits a DWORD: 600 MiB goes out as
    // 256, 256 and 88 MiB.
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr)) return systemFailure("write", file.path, GetLastError());
    data += written;
    size -= written;
  }
  return std::nullopt;
}

Status WindowsPlatform::close(const TempFile& file) {
  if (!CloseHandle(reinterpret_cast<HANDLE>(file.handle))) return systemFailure("close", file.path, GetLastError());
  return std::nullopt;
}

Status WindowsPlatform::rename(const std::string& from, const std::string& to) {
  // MOVEFILE_REPLACE_EXISTING puts the new page over the old one. MOVEFILE_WRITE_THROUGH makes the
  // call return only after the move reaches the disk.
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return systemFailure("replace", to, GetLastError());
  return std::nullopt;
}

void WindowsPlatform::remove(const std::string& path) { DeleteFileW(wide(path).c_str()); }

bool WindowsPlatform::exists(const std::string& path) {
  // Any readable attributes count, so a folder at a candidate path exists and then fails in start.
  return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WindowsPlatform::start(const std::string& program, const std::vector<std::string>& arguments) {
  const std::wstring application = wide(program);
  // The command line is kept in a writable buffer because CreateProcessW may modify it. The
  // explicit application name means no search takes place.
  std::wstring line = wide(commandLine(program, arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process))
    return false;
  // Both handles are closed at once, since the launcher never waits for the browser.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool WindowsPlatform::shellOpen(const std::string& path) {
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return shellOpenSucceeded(reinterpret_cast<std::intptr_t>(result));
}

void WindowsPlatform::showError(const std::string& message) {
  MessageBoxW(nullptr, wide(message).c_str(), L"Ovalune Studio", MB_OK | MB_ICONERROR);
}

std::string WindowsPlatform::urlPath(const std::string& path) const {
  std::string out = "/";
  for (char c : path) out += (c == '\\') ? '/' : c;
  return out;
}

// None sets searchList, so each variable names one root taken whole. The first program is tried
// under all three roots before the second one.
std::vector<Candidate> WindowsPlatform::candidates() const {
  return {
      {"ProgramFiles(x86)", "Microsoft/Edge/Application/msedge.exe"},
      {"ProgramFiles", "Microsoft/Edge/Application/msedge.exe"},
      {"LOCALAPPDATA", "Microsoft/Edge/Application/msedge.exe"},
      {"ProgramFiles(x86)", "Google/Chrome/Application/chrome.exe"},
      {"ProgramFiles", "Google/Chrome/Application/chrome.exe"},
      {"LOCALAPPDATA", "Google/Chrome/Application/chrome.exe"},
  };
}

std::string WindowsPlatform::noBrowserMessage() const {
  return "Windows could not open the editor. Install Microsoft Edge or set a default web browser.";
}

}  // namespace ovalune
