// SPDX-License-Identifier: GPL-3.0-or-later
// console-modes PROGRAM [ARGUMENT...]: prints the console's input and output
// modes and code page, runs the program on the same console, waits for it,
// and prints them again with its exit status; so a test can see what a
// program leaves the console in, including after Ctrl+C, which this one
// outlives.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

void PrintModes(const char* when) {
    DWORD input = 0;
    DWORD output = 0;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &input);
    GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &output);
    std::printf("%s: input %lx output %lx code page %u\n", when, input, output,
                GetConsoleOutputCP());
    std::fflush(stdout);
}

// Ctrl+C is the program's; this one only waits. A handler, unlike ignoring
// the event, is not inherited.
BOOL WINAPI KeepRunning(DWORD) {
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc < 2) {
        std::fputs("usage: console-modes PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    std::wstring command;
    for (int i = 1; i < argc; ++i) {
        command += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    }
    SetConsoleCtrlHandler(&KeepRunning, TRUE);
    PrintModes("before");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
        std::fprintf(stderr, "console-modes: cannot start the program (error %lu)\n",
                     GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    PrintModes("after");
    std::printf("status %lu\n", status);
    return 0;
}
