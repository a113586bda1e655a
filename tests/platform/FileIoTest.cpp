// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIo.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace pulmetra {

namespace {

// Everything the file holds from where it stands, read as the replay reads:
// in small pieces, until no bytes come.
std::string ReadToEnd(SystemFile file, std::error_code& error) {
    std::string text;
    // At three bytes a read, the six bytes of "0\n600\n" take at least two reads with data and one
    // more that returns none.
    std::array<char, 3> buffer{};
    for (;;) {
        const IoResult read = ReadSome(file, buffer);
        error = read.error;
        if (error || read.bytes == 0) {
            return text;
        }
        // The buffer has no terminating null and may hold older bytes behind the new ones, so the
        // count decides.
        text.append(buffer.data(), read.bytes);
    }
}

TEST(FileIoTest, OpensANameByteForByteAndReadsItToTheEnd) {
    // A line end, a byte that is no UTF-8 and a blank: none may be changed.
    const std::string path = testing::TempDir() + "file-io \n\xff name";
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // it is opened below.
    std::ofstream(path, std::ios::binary) << "0\n600\n";
    std::error_code error;
    {
        const InputFile file(path);
        ASSERT_FALSE(file.OpenError()) << file.OpenError().message();
        EXPECT_EQ(ReadToEnd(file.Get(), error), "0\n600\n");
        EXPECT_FALSE(error);
    }
    std::remove(path.c_str());
    const InputFile gone(path);
    EXPECT_EQ(gone.OpenError(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(gone.OpenError().message(), "No such file or directory");
}

TEST(FileIoTest, AFileThatOpensButCannotBeReadSaysWhy) {
    // Linux lets a folder be opened for reading; the error comes with the first read.
    const InputFile folder(testing::TempDir());
    ASSERT_FALSE(folder.OpenError());
    std::error_code error;
    EXPECT_EQ(ReadToEnd(folder.Get(), error), "");
    EXPECT_EQ(error, std::errc::is_a_directory);
}

TEST(FileIoTest, WritesReportHowMuchWentOrWhyNothingDid) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const std::string text = "Tick count: 5\n";
    const IoResult written = WriteSome(ends[1], text);
    EXPECT_FALSE(written.error);
    EXPECT_EQ(written.bytes, text.size());
    std::error_code error;
    // With the writing end still open, the read after the last byte would wait for more instead of
    // reporting the end.
    close(ends[1]);
    EXPECT_EQ(ReadToEnd(ends[0], error), text);
    close(ends[0]);

    // This device can be opened for writing, but each write to it fails as on a full disk.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const IoResult failed = WriteSome(full, text);
    EXPECT_EQ(failed.bytes, 0U);
    EXPECT_EQ(failed.error, std::errc::no_space_on_device);
    EXPECT_EQ(failed.error.message(), "No space left on device");
    close(full);
}

} // namespace

} // namespace pulmetra
