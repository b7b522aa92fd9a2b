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
#include <vector>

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

// Where the compiler finds an included file: a quoted name beside the
// including file first, then, like a bracketed one, in the include
// directories of the build (the source root and include/). Empty for a file
// outside the project, such as a system header.
fs::path ResolveInclude(const fs::path& from, char form, const std::string& name) {
    const fs::path source(ZAVIK_SOURCE_DIR);
    std::vector<fs::path> places = {source, source / "include"};
    if (form == '"') places.insert(places.begin(), from.parent_path());
    for (const fs::path& place : places) {
        fs::path candidate = (place / name).lexically_normal();
        if (fs::exists(candidate)) return candidate;
    }
    return {};
}

// Every include of a framework file that names a framework header, in any
// spelling: "framework/x/y.h", <framework/x/y.h>, "../x/y.h" or "y.h".
std::vector<Include> FrameworkIncludes() {
    std::vector<Include> out;
    const fs::path root = (fs::path(ZAVIK_SOURCE_DIR) / "framework").lexically_normal();
    const std::regex line(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string text;
        while (std::getline(in, text)) {
            std::smatch match;
            if (!std::regex_search(text, match, line)) continue;
            fs::path header = ResolveInclude(entry.path(), match.str(1)[0], match.str(2));
            fs::path inside = header.lexically_relative(root);
            if (header.empty() || inside.empty() || *inside.begin() == "..") continue;
            out.push_back({fs::relative(entry.path(), root).generic_string(), inside.generic_string()});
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

// Each spelling of an include names the file the compiler would take.
TEST(LayerOrder, IncludesResolveAsTheCompilerFindsThem) {
    const fs::path source = fs::path(ZAVIK_SOURCE_DIR).lexically_normal();
    const fs::path from = source / "framework/window/window_mode.cpp";
    struct Case {
        char form;
        const char* name;
        const char* file;  // from the source root; "" for none of the project's
    } cases[] = {
        {'"', "framework/graphics/screen_mode.h", "framework/graphics/screen_mode.h"},
        {'<', "framework/graphics/screen_mode.h", "framework/graphics/screen_mode.h"},
        {'"', "../graphics/screen_mode.h", "framework/graphics/screen_mode.h"},
        {'"', "message_pump.h", "framework/window/message_pump.h"},
        {'<', "message_pump.h", ""},
        {'"', "zavik/zavik.h", "include/zavik/zavik.h"},
        {'<', "cstdint", ""},
    };
    for (const Case& c : cases) {
        fs::path want = *c.file ? source / c.file : fs::path();
        EXPECT_EQ(ResolveInclude(from, c.form, c.name), want) << c.form << c.name;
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
