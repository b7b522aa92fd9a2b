// The entries the public headers declare, read from the headers' text, for
// the tests that must cover each of them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zt {

// A file's lines without their // comments.
std::vector<std::string> CodeLines(const std::filesystem::path& path);

// The name a line declares as a function: the line starts with a result
// type, whatever it is (int, bool, const char*, a struct pointer ...), and
// the name follows. Empty when the line declares none.
std::string DeclaredFunction(const std::string& line);

// The names of every function declared in include/zavik/, in header order.
std::vector<std::string> PublicHeaderEntries();

}  // namespace zt
