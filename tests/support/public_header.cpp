/*
 * Lists the function names that the public headers declare, read from their text rather than
 * compiled. Each .h file in include/zavik is reduced to its code lines, and every line is matched
 * against one declaration pattern. The names come out in sorted file order, then line order.
 */
#include "public_header.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace zt {

std::vector<std::string> CodeLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find("//")));
    return lines;
}

std::string DeclaredFunction(const std::string& line) {
    static const std::regex declaration(
        R"(^\s*(?!typedef\b|using\b|return\b|#)(?:[A-Za-z_]\w*\s*[\s*&]\s*)+([A-Za-z_]\w*)\s*\()");
    std::smatch match;
    return std::regex_search(line, match, declaration) ? match.str(1) : std::string();
}

std::vector<std::string> PublicHeaderEntries() {
    std::vector<std::filesystem::path> headers;
    for (const auto& file : std::filesystem::directory_iterator(ZAVIK_SOURCE_DIR "/include/zavik")) {
        if (file.path().extension() == ".h") headers.push_back(file.path());
    }
    // directory_iterator gives no fixed order, so sorting makes the order of the list repeatable.
    std::sort(headers.begin(), headers.end());
    std::vector<std::string> names;
    for (const std::filesystem::path& header : headers) {
        for (const std::string& line : CodeLines(header)) {
            std::string name = DeclaredFunction(line);
            if (!name.empty()) names.push_back(name);
        }
    }
    return names;
}

}  // namespace zt
