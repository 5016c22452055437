// Windows command-line rules, kept free of Windows headers so they can be
// tested on any system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovalune {

// Quotes one argument so that the C runtime's parser gives it back unchanged:
// quotes around text with spaces, tabs or quotes; backslashes doubled only
// where a quote follows them.
std::string quoteArgument(const std::string& argument);

// The program and its arguments as one command line.
std::string commandLine(const std::string& program, const std::vector<std::string>& arguments);

// The shell's "open" returns a value above 32 on success.
inline bool shellOpenSucceeded(std::intptr_t result) { return result > 32; }

}  // namespace ovalune
