// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIo.h"
#include "platform/SystemError-win32.h"
#include "platform/WideText-win32.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace pulmetra {
namespace {

// Checks that Windows error codes turn into error values with the wording and the std::errc
// conditions known from Linux, and that the file layer passes such errors on. A table covers the
// codes with a fixed wording, and a separate test covers a code that keeps the system's own text.
// The last test goes through real files: it converts wide names to UTF-8, opens them with
// InputFile and reads with ReadSome, so the name conversion, the opening and the error mapping are
// tried together.
struct ErrorCase {
    const char* name;
    unsigned long windowsError;
    std::string message; // as the GNU C library words it
};

class SystemErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(SystemErrorTest, ReadsAsOnLinux) {
    EXPECT_EQ(SystemErrorFromWindows(GetParam().windowsError).message(), GetParam().message);
}

// Several codes may share one message: a missing file, a missing folder on the way and an invalid
// name all read "No such file or directory".
INSTANTIATE_TEST_SUITE_P(
    Table, SystemErrorTest,
    testing::Values(ErrorCase{"file_not_found", ERROR_FILE_NOT_FOUND, "No such file or directory"},
                    ErrorCase{"path_not_found", ERROR_PATH_NOT_FOUND, "No such file or directory"},
                    ErrorCase{"invalid_name", ERROR_INVALID_NAME, "No such file or directory"},
                    ErrorCase{"access_denied", ERROR_ACCESS_DENIED, "Permission denied"},
                    ErrorCase{"name_too_long", ERROR_FILENAME_EXCED_RANGE, "File name too long"},
                    ErrorCase{"disk_full", ERROR_DISK_FULL, "No space left on device"},
                    ErrorCase{"pipe_closed", ERROR_NO_DATA, "Broken pipe"},
                    ErrorCase{"bad_handle", ERROR_INVALID_HANDLE, "Bad file descriptor"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemErrorTest, OthersKeepWindowsOwnTextWithoutItsLineEnd) {
    const std::string message = SystemErrorFromWindows(ERROR_NOT_READY).message();
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    // The system's text normally ends in a full stop and a line end. Both have to go, because the
    // message is used inside longer lines.
    EXPECT_NE(message.back(), '.') << message;
}

TEST(SystemErrorTest, ErrorsCompareAsTheirPosixConditions) {
    // Comparing with std::errc asks the error's category for an equivalent condition, so the test
    // does not depend on the number stored in the error.
    EXPECT_EQ(SystemErrorFromWindows(ERROR_FILE_NOT_FOUND), std::errc::no_such_file_or_directory);
    EXPECT_EQ(SystemErrorFromWindows(ERROR_ACCESS_DENIED), std::errc::permission_denied);
}

// The file layer on Windows: a UTF-8 name reaches the file system as the
// same characters, a folder opens and fails on reading as on Linux, and a
// missing file says so in Linux's words.
TEST(SystemErrorTest, FilesOpenByUtf8NamesAndFailInLinuxWords) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / L"pulmetra-file-io";
    fs::create_directories(folder);
    const fs::path named = folder / L"caf\u00e9 \u266a.txt";
    // Binary mode keeps each "\n" a single byte; text mode would write "\r\n" on Windows and the
    // comparison below would fail.
    std::ofstream(named, std::ios::binary) << "0\n600\n";

    // ReadSome fills existing characters and does not make the string longer, so it gets its 64
    // bytes here, more than the six in the file.
    std::string buffer(64, '\0');
    {
        const InputFile file(Utf8FromWide(named.wstring()));
        EXPECT_FALSE(file.OpenError()) << file.OpenError().message();
        const IoResult read = ReadSome(file.Get(), buffer);
        EXPECT_EQ(buffer.substr(0, read.bytes), "0\n600\n");

        const InputFile missing(Utf8FromWide((folder / L"absent.txt").wstring()));
        EXPECT_EQ(missing.OpenError().message(), "No such file or directory");
        // Too long a name is named as such, not as missing.
        const InputFile overlong(Utf8FromWide(folder.wstring()) + "\\" + std::string(256, 'n'));
        EXPECT_EQ(overlong.OpenError().message(), "File name too long");
        // One character less than the name above. 255 is the longest a single name may be, so this
        // one is looked up and is just missing.
        const InputFile longest(Utf8FromWide(folder.wstring()) + "\\" + std::string(255, 'n'));
        EXPECT_EQ(longest.OpenError().message(), "No such file or directory");

        const InputFile asFolder(Utf8FromWide(folder.wstring()));
        EXPECT_FALSE(asFolder.OpenError()) << asFolder.OpenError().message();
        // The folder opened without an error, so its kind shows up on the first read.
        EXPECT_EQ(ReadSome(asFolder.Get(), buffer).error.message(), "Is a directory");
    }
    // Once the files are closed.
    fs::remove_all(folder);
}

} // namespace
} // namespace pulmetra
