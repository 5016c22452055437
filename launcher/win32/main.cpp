#include <windows.h>

#include "../launch.hpp"
#include "../page_data.hpp"
#include "win32_platform.hpp"

// A windowed program with a Unicode entry: no console opens, and the status
// is 0 whatever happened, since the message box has told the user.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ovalune::WindowsPlatform platform;
  return ovalune::runLauncher(platform, ovalune::embeddedPage());
}
