// Installs the studio page in the user's cache folder and opens it in a
// browser application window, over any Platform.
#pragma once

#include <string>
#include <string_view>

#include "platform.hpp"

namespace ovalune {

struct Page {
  const unsigned char* data;
  std::size_t size;
};

// Percent-encodes a URL path: letters, digits and -_.~$&+,/:;=@ stay, every
// other byte becomes %XX with upper-case digits.
std::string encodeUrlPath(std::string_view path);

// Joins a folder and a relative path written with forward slashes.
std::string joinPath(const Platform& platform, const std::string& folder, const std::string& relative);

// Removes leading and trailing white space.
std::string trim(std::string_view text);

// The launch steps. Success, or the failure to show.
Status launch(Platform& platform, Page page);

// The program: launch, report a failure, give the exit status.
int runLauncher(Platform& platform, Page page);

}  // namespace ovalune
