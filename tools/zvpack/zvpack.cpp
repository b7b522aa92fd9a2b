// zvpack: packs a directory tree into a .ZVA archive, and lists, extracts and
// verifies archives through the framework's own reader.
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "archive_walk.h"
#include "commands.h"
#include "interrupt.h"
#include "platform/os/arguments.h"

namespace {

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: zvpack create [-v VERSION] [-s|-1] [-j THREADS] DIR OUT.ZVA\n"
                 "                                                     pack a tree (-v: format version 0 to 3,\n"
                 "                                                     3 by default; -s: store, no compression;\n"
                 "                                                     -1: fast level; -j: threads, 1 to 256,\n"
                 "                                                     all cores by default); writes the\n"
                 "                                                     checksum list OUT.ZVA.sums beside it\n"
                 "       zvpack list ARCHIVE                           list members\n"
                 "       zvpack extract ARCHIVE DIR                    unpack into DIR\n"
                 "       zvpack verify ARCHIVE [DIR]                   check the archive and read every member;\n"
                 "                                                     compare with ARCHIVE.sums when it is\n"
                 "                                                     there, and with DIR\n"
                 "       zvpack --help                                 show this text\n");
}

}  // namespace

// Wrong arguments: the usage on standard error, exit code 2.
int Usage(void) {
    PrintUsage(stderr);
    return 2;
}

// The members sorted by path, each checked against the file before its size
// is shown; nothing of their data is read.
int ListCommand(int argc, char** argv) {
    if (argc != 1) return Usage();
    std::map<std::string, std::pair<int, uint32_t>> members;
    int result = WalkArchive(argv[0], [&](Archive*, const WalkedMember& member) {
        members[member.path] = {member.directory, member.size};
        return 0;
    });
    for (const auto& [path, member] : members) {
        if (member.first) std::printf("%12s  %s/\n", "<dir>", Printable(path).c_str());
        else std::printf("%12u  %s\n", unsigned(member.second), Printable(path).c_str());
    }
    return result == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    // Paths and names are UTF-8 throughout, as they are in the archive.
    argv = OsUtf8Arguments(argc, argv);
    WatchInterrupts();
    std::string command = argv[1];
    // "zvpack list --help" asks for the usage as "zvpack --help" does.
    const std::string option = argc == 3 ? argv[2] : "";
    if (command == "--help" || command == "-h" || command == "help" || option == "--help" || option == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "create") return CreateCommand(argc - 2, argv + 2);
    if (command == "list") return ListCommand(argc - 2, argv + 2);
    if (command == "extract") return ExtractCommand(argc - 2, argv + 2);
    if (command == "verify") return VerifyCommand(argc - 2, argv + 2);
    std::fprintf(stderr, "zvpack: unknown command \"%s\"\n", Printable(argv[1]).c_str());
    return Usage();
}
