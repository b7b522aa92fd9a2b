// Running the zvpack command from a test, in the test's temporary directory.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace archivetest {

// The exit code; output (when asked) holds standard output and error together.
inline int Zvpack(const std::string& arguments, std::string* output = nullptr) {
    std::string command = zt::BuildDir() + "/tools/zvpack/zvpack " + arguments + " > out.txt 2>&1";
    int status = std::system(command.c_str());
    if (output != nullptr) *output = zt::ReadFileBytes("out.txt");
    return WEXITSTATUS(status);
}

// The same with standard output and standard error apart.
inline int ZvpackApart(const std::string& arguments, std::string* out, std::string* err) {
    std::string command = zt::BuildDir() + "/tools/zvpack/zvpack " + arguments + " > out.txt 2> err.txt";
    int status = std::system(command.c_str());
    *out = zt::ReadFileBytes("out.txt");
    *err = zt::ReadFileBytes("err.txt");
    return WEXITSTATUS(status);
}

}  // namespace archivetest
