/*
 * Runs the embedded page's launch over the POSIX platform.
 */
#include "../launch.hpp"
#include "../page_data.hpp"
#include "posix_platform.hpp"

int main() {
  ovalune::PosixPlatform platform;
  return ovalune::runLauncher(platform, ovalune::embeddedPage());
}
