// A fresh start directory with an open log, and files of known bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "test_support.h"

namespace filetest {

// Byte i of every pattern file.
inline unsigned char PatternByte(size_t i) { return static_cast<unsigned char>((i * 7 + i / 251) & 0xFF); }

inline std::string PatternBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(PatternByte(i));
    return bytes;
}

using FileFixture = zt::LoggedTest;

}  // namespace filetest
