// A temporary binary file for the load tests of the string classes: little-endian fields and
// UTF-16LE text are written, then read back from the start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "KyBinaryIO.h"

class TempBinaryFile : public ::testing::Test {
protected:
    void SetUp() override { file = std::tmpfile(); ASSERT_NE(file, nullptr); }
    void TearDown() override { std::fclose(file); }

    void put32(uint32_t v) { KyStuff::writeUInt32LE(file, v); }
    void putWide(const std::u16string& t)
    {
        for (char16_t c : t) {
            const unsigned char b[2] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8)};
            std::fwrite(b, 1, 2, file);
        }
    }
    void rewind() { std::fflush(file); std::rewind(file); }

    FILE* file = nullptr;
};
