// SPDX-License-Identifier: GPL-3.0-or-later
// --onsets through the real program, which loads the audio module.
#include "tests/support/ProgramRun.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace pulmetra {

namespace {

namespace fs = std::filesystem;

// Runs the built program with --onsets on sound files the tests make, and checks its exit status,
// output and error text. Wav, Clicks and InChannel build the files in memory from chosen click
// times, so the expected stamps are known beforehand. The fixture writes them to a folder of its
// own, starts the program and removes the folder afterwards. One test goes through good and bad
// files; the other compares the reports with those of --replay.
constexpr int kRate = 48'000;

// Appends the lowest byte first, as RIFF stores its numbers: 16 in four bytes becomes 10 00 00 00
// in hex. The size may be at most 4, since a shift by 32 is undefined for a 32-bit value.
void PutLe(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A PCM WAV file's bytes: 8-bit (unsigned) or 16-bit, the channels'
// samples interleaved.
std::string Wav(int channels, int bits, const std::vector<float>& interleaved) {
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * (bits / 8));
    std::string bytes = "RIFF";
    // The size field counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's header make 36. With the 8 bytes up to here the whole header is 44 bytes, which
    // the cut-short case relies on.
    PutLe(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2); // PCM
    PutLe(bytes, static_cast<std::uint32_t>(channels), 2);
    PutLe(bytes, kRate, 4);
    // Bytes per second, then bytes per frame: mono at 16 bits gives 96,000 and 2.
    PutLe(bytes, static_cast<std::uint32_t>(kRate * channels * bits / 8), 4);
    PutLe(bytes, static_cast<std::uint32_t>(channels * bits / 8), 2);
    PutLe(bytes, static_cast<std::uint32_t>(bits), 2);
    bytes += "data";
    PutLe(bytes, dataBytes, 4);
    for (const float sample : interleaved) {
        if (bits == 8) {
            // Unsigned samples have their zero at 128, so 0.5 becomes 128 + 64 = 192. Samples must
            // stay within -1 to 1 to fit, here and in 16 bits.
            bytes.push_back(static_cast<char>(128 + std::lround(sample * 127)));
        } else {
            // The cast keeps the two's complement bits of a negative sample: -0.5 rounds to -16384
            // and is stored as C000 in hex.
            PutLe(bytes, static_cast<std::uint16_t>(std::lround(sample * 32767)), 2);
        }
    }
    return bytes;
}

// Mono samples with a click starting at each of the times, in ms.
std::vector<float> Clicks(double seconds, const std::vector<int>& clickMs) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    for (const int ms : clickMs) {
        // Multiplying before dividing keeps the position exact: 2010 ms is sample 96,480.
        const auto at = static_cast<std::size_t>(ms) * kRate / 1000;
        for (std::size_t i = 0; i < 960 && at + i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            samples[at + i] += static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * 3000 * t) *
                                                  std::exp(-t / 0.003));
        }
    }
    return samples;
}

// The mono samples in one channel of several, the others silent.
std::vector<float> InChannel(const std::vector<float>& mono, int channel, int channels) {
    std::vector<float> interleaved(mono.size() * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // With channel 2 of 4, mono sample 1 lands at index 1 * 4 + 2 = 6. The channel counts from
        // 0 and must be below channels.
        interleaved[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] =
            mono[i];
    }
    return interleaved;
}

class OnsetsCommandTest : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::path path = FDir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The program's path goes in front as its own first argument. The C locale keeps the system's
    // error messages in the English wording that the cases compare.
    static ProgramOutcome Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), PULMETRA_BINARY);
        return RunProgram({.arguments = std::move(arguments), .environment = {"LC_ALL=C"}});
    }

    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        FDir = fs::temp_directory_path() /
               ("pulmetra-onsets-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    fs::path FDir;
};

struct FileCase {
    const char* name;
    const char* file;                 // in the test's folder; empty: the folder itself
    // An empty string is not the same as none: it makes a file of zero length.
    std::optional<std::string> bytes; // none: not made
    int status;
    std::string out; // with --format=stamps
    std::string err; // after "pulmetra: PATH: "; empty for none
};

TEST_F(OnsetsCommandTest, EachKindOfFile) {
    const std::string clickAt1s = Wav(1, 16, Clicks(2, {1000}));
    const std::string notSound = "not a sound file that can be read (Format not recognised)";
    // The header case stops at byte 30, inside the fmt chunk. The samples case keeps the 44 header
    // bytes and 2 * 48,000 * 6 / 5 = 115,200 bytes of sound, which is 1.2 s, so the click at 1 s
    // is still there.
    const std::vector<FileCase> cases = {
        {"missing", "missing.wav", std::nullopt, 2, "", "cannot open: No such file or directory"},
        {"directory", "", std::nullopt, 2, "", "cannot read: Is a directory"},
        {"text_file", "notes.wav", "0\n500\n", 2, "", notSound},
        {"zero_length", "empty.wav", "", 2, "", "not a sound file: it is empty"},
        {"header_cut_short", "cut.wav", clickAt1s.substr(0, 30), 2, "",
         "not a sound file that can be read (Error in WAV file. No 'data' chunk marker)"},
        // What there is of the samples is read.
        {"samples_cut_short", "short.wav", clickAt1s.substr(0, 44 + 2 * kRate * 6 / 5), 0, "1000\n",
         ""},
        {"pcm_16", "16.wav", clickAt1s, 0, "1000\n", ""},
        {"pcm_8", "8.wav", Wav(1, 8, Clicks(2, {250, 1500})), 0, "250\n1500\n", ""},
        {"four_channels_mixed", "4.wav", Wav(4, 16, InChannel(Clicks(2, {500}), 2, 4)), 0, "500\n",
         ""},
        {"silence", "quiet.wav", Wav(2, 16, std::vector<float>(kRate)), 0, "", "no onset found"},
    };
    for (const FileCase& c : cases) {
        const fs::path path = *c.file == '\0' ? FDir : FDir / c.file;
        if (c.bytes) {
            Write(c.file, *c.bytes);
        }
        const ProgramOutcome outcome = Run({"--onsets", path.string(), "--format=stamps"});
        EXPECT_EQ(outcome.exitStatus, c.status) << c.name;
        EXPECT_EQ(outcome.out, c.out) << c.name;
        // Checked apart from the status, because silence exits with 0 and still writes a message.
        EXPECT_EQ(outcome.err,
                  c.err.empty() ? "" : "pulmetra: " + path.string() + ": " + c.err + "\n")
            << c.name;
    }
}

// The onsets go through the replay: the same reports, in every format, as
// the replay of the onsets the stamps give.
TEST_F(OnsetsCommandTest, ReportsAreThoseOfTheReplayOfTheOnsets) {
    const fs::path sound =
        Write("take.wav", Wav(1, 16, Clicks(10, {1000, 1500, 2010, 2500, 3000, 6000, 6490, 7000})));
    const ProgramOutcome stamps = Run({"--onsets", sound.string(), "--format=stamps"});
    ASSERT_EQ(stamps.exitStatus, 0);
    EXPECT_EQ(stamps.out, "1000\n1500\n2010\n2500\n3000\n6000\n6490\n7000\n");
    // The stamps are written out unchanged, so this also checks that --replay can read them as
    // they are.
    const fs::path taps = Write("taps.txt", stamps.out);
    for (const char* format : {"text", "csv", "json"}) {
        const ProgramOutcome onsets =
            Run({"--onsets", sound.string(), std::string("--format=") + format});
        const ProgramOutcome replay =
            Run({"--replay", taps.string(), std::string("--format=") + format});
        EXPECT_EQ(onsets.exitStatus, 0) << format;
        EXPECT_EQ(onsets.err, "") << format;
        EXPECT_EQ(onsets.out, replay.out) << format;
    }
    // Without --format the report is text. The count of 5 matches the onsets from 1000 to 3000,
    // before the gap of three seconds.
    EXPECT_NE(Run({"--onsets", sound.string()}).out.find("Tick count: 5\n"), std::string::npos);
}

} // namespace

} // namespace pulmetra
