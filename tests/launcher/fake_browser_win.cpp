// A stand-in browser for the Wine test. It writes the arguments it was given
// (as the C runtime parsed them from its command line), one per line in
// UTF-8, to "args.txt" in the folder that holds this program, then exits.
// Copy it to where the launcher looks for msedge.exe and read args.txt there.
#include <windows.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[32768];
  const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
  if (length == 0 || length >= 32768) return 2;
  std::wstring record(self, length);
  record.erase(record.find_last_of(L"\\/") + 1);
  record += L"args.txt";

  std::string text;
  for (int i = 1; i < argc; ++i) text += utf8(argv[i]) + "\n";

  HANDLE file = CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size() ? 0 : 4;
}
