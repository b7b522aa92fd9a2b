// The framework's folders form a stack: a file may include headers of its own
// folder and of folders below it, never of one above or beside it. A lower
// folder that must reach a higher one calls a function the higher one
// registered at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// Bottom to top; folders of one rank may not include each other.
const std::map<std::string, int> kRank = {
    {"core", 0},  {"diag", 1},     {"file", 2},  {"image", 2}, {"imagefile", 3}, {"window", 4},
    {"sound", 5}, {"graphics", 5}, {"input", 5}, {"text", 6},  {"lifecycle", 7},
};

struct Include {
    std::string from, header;
};

std::vector<Include> FrameworkIncludes() {
    std::vector<Include> out;
    const fs::path root = fs::path(ZAVIK_SOURCE_DIR) / "framework";
    const std::regex line("^\\s*#\\s*include\\s*\"framework/([a-z_]+/[a-z_0-9]+\\.h)\"");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string text;
        while (std::getline(in, text)) {
            std::smatch match;
            if (std::regex_search(text, match, line)) {
                out.push_back({fs::relative(entry.path(), root).generic_string(), match[1]});
            }
        }
    }
    return out;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

TEST(LayerOrder, EveryFolderIsInTheStack) {
    const fs::path root = fs::path(ZAVIK_SOURCE_DIR) / "framework";
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_directory()) {
            EXPECT_TRUE(kRank.count(entry.path().filename().string())) << entry.path().filename();
        }
    }
}

TEST(LayerOrder, NoFileIncludesAHeaderOfAFolderAboveOrBesideItsOwn) {
    std::vector<Include> includes = FrameworkIncludes();
    ASSERT_GT(includes.size(), 100u);
    for (const Include& include : includes) {
        std::string from = FolderOf(include.from), to = FolderOf(include.header);
        if (from == to) continue;
        ASSERT_TRUE(kRank.count(from) && kRank.count(to)) << include.from << " -> " << include.header;
        EXPECT_LT(kRank.at(to), kRank.at(from)) << "goes up the stack: " << include.from << " -> " << include.header;
    }
}

}  // namespace
