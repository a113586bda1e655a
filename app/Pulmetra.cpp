// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: reads the options and runs the replay, the terminal
// or the window. It maps no toolkit: the window comes from a module loaded
// only when a window is to open.
#include "app/CommandLine.h"
#include "app/OpenTapSources.h"
#include "app/OpenTempoOutputs.h"
#include "app/TapSourceList.h"
#include "app/TempoOutputList.h"
#include "audio/OnsetsEntry.h"
#include "capture/ExitStatus.h"
#include "outputs/TempoOutputSet.h"
#include "platform/EnvironmentLocale.h"
#include "platform/LoadableModule.h"
#include "platform/StandardStreams.h"
#include "replay/OnsetsCommand.h"
#include "replay/ReplayCommand.h"
#include "sources/TapSourceSet.h"
#include "ui/WindowEntry.h"
#ifdef _WIN32
#include "app/WindowsLimits.h"
#include "platform/WideText-win32.h"
#include "terminal/win32/TerminalFrontEnd.h"
#include "win32/RunWindow.h"
#else
#include "terminal/posix/TerminalFrontEnd.h"
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {
namespace {

// A lost write is a failure, not a quiet success.
ExitStatus PrintOut(const std::string& text, const char* what) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pulmetra: cannot write the %s: %s\n", what, std::strerror(errno));
        return ExitStatus::Failure;
    }
    return ExitStatus::Success;
}

#ifndef _WIN32
// The window, where one can open; why not, otherwise.
WindowRun TryWindow(int& argc, char* argv[], TapSourceSet& sources, TempoOutputSet& outputs,
                    std::function<void(TapSourceSet&)> openLater) {
    WindowRun run;
    run.argc = &argc;
    run.argv = argv;
    run.sources = &sources;
    run.outputs = &outputs;
    run.openLaterSources = std::move(openLater);
#if PULMETRA_WITH_QT
    const LoadableModule module(kWindowModuleName);
    if (const auto runWindow = module.FunctionNamed<RunWindowFunction>(kRunWindowSymbol)) {
        runWindow(&run);
    } else {
        run.noDisplay = "the window's module " +
                        (module.Loaded() ? std::string("has no entry") : module.Error());
    }
#else
    run.noDisplay = "this build has no window";
#endif
    return run;
}

// The sources whose option was not given: they cannot end the program, so
// the window opens them only once it shows.
void OpenNotGivenSources(const CommandLine& command, TapSourceSet& sources) {
    OpenTapSources(TapSourceKinds(), command.sourceValues, SourcesAsked::NotGiven, sources);
}

// Without a display, a terminal stands in for the window where there is one.
int RunWindowOrTerminal(int& argc, char* argv[], const CommandLine& command, TapSourceSet& sources,
                        TempoOutputSet& outputs) {
    const WindowRun window =
        TryWindow(argc, argv, sources, outputs,
                  [&command](TapSourceSet& later) { OpenNotGivenSources(command, later); });
    if (!window.noDisplay) {
        return window.status;
    }
    if (TerminalsAvailable()) {
        std::fprintf(stderr, "pulmetra: %s; tapping in this terminal instead\n",
                     window.noDisplay->c_str());
        OpenNotGivenSources(command, sources);
        return RunTerminalFrontEnd(&sources, &outputs);
    }
    std::fprintf(stderr, "pulmetra: %s\n", NoDisplayMessage(*window.noDisplay).c_str());
    return ExitCode(ExitStatus::BadUsage);
}
#endif

// The onsets come from the audio module, which alone maps aubio and
// libsndfile.
ExitStatus RunOnsets(const CommandLine& command) {
#if !PULMETRA_WITH_AUDIO
    std::fprintf(stderr, "pulmetra: --onsets: this build has no audio\n");
    return ExitStatus::BadUsage;
#endif
    const LoadableModule module(kAudioModuleName);
    const auto detect = module.FunctionNamed<DetectOnsetsFunction>(kDetectOnsetsSymbol);
    if (detect == nullptr) {
        std::fprintf(stderr, "pulmetra: --onsets: the audio module %s\n",
                     module.Loaded() ? "has no entry" : module.Error().c_str());
        return ExitStatus::Failure;
    }
    const OnsetReader read =
        [&](const std::function<bool(std::int64_t)>& onset) -> std::optional<std::string> {
        std::function<bool(std::int64_t)> handOn = onset;
        OnsetsRun run;
        run.path = command.onsetsPath.c_str();
        run.threshold = command.onsetThreshold.value_or(kDefaultOnsetThreshold);
        run.context = &handOn;
        run.onset = [](void* context, std::int64_t ms) {
            return (*static_cast<std::function<bool(std::int64_t)>*>(context))(ms);
        };
        detect(&run);
        if (run.failed) {
            return std::string(run.message);
        }
        return std::nullopt;
    };
    const std::optional<ReportFormat> format =
        command.stamps ? std::nullopt : std::optional<ReportFormat>(command.format);
    return RunOnsetsCommand(command.onsetsPath, format,
                            command.format == ReportFormat::Text
                                ? EnvironmentDecimalSeparator()
                                : EnvironmentDecimalSeparatorUtf8(),
                            StandardOutput(), std::cerr, read);
}

} // namespace

int Main(int argc, char* argv[]) {
    // Before anything opens a file that could land on a closed 0, 1 or 2.
    GuardStandardDescriptors();

    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
#ifdef _WIN32
    if (const std::optional<std::string> missing = OptionNotYetOnWindows(arguments)) {
        std::fprintf(stderr, "pulmetra: %s\n", missing->c_str());
        return ExitCode(ExitStatus::BadUsage);
    }
#endif
    const CommandLine command = ParseCommandLine(arguments, TapSourceKinds(), TempoOutputKinds());
    switch (command.mode) {
    case CommandLine::Mode::Help:
        return ExitCode(PrintOut(command.text, "help"));
    case CommandLine::Mode::Version:
        return ExitCode(PrintOut(command.text, "version"));
    case CommandLine::Mode::Error:
        std::fprintf(stderr, "pulmetra: %s\nTry 'pulmetra --help' for more information.\n",
                     command.text.c_str());
        return ExitCode(ExitStatus::BadUsage);
    case CommandLine::Mode::Replay:
        // Text in the locale's character set, for the terminal; the
        // records' lines in UTF-8, as CSV and JSON always are.
        return ExitCode(RunReplayCommand(command.replayPath, command.format,
                                         command.format == ReportFormat::Text
                                             ? EnvironmentDecimalSeparator()
                                             : EnvironmentDecimalSeparatorUtf8(),
                                         StandardOutput(), std::cerr, command.chartFolder));
    case CommandLine::Mode::Onsets:
        return ExitCode(RunOnsets(command));
    case CommandLine::Mode::Terminal:
    case CommandLine::Mode::Window:
        break;
    }
#ifdef _WIN32
    if (command.mode == CommandLine::Mode::Terminal) {
        return RunTerminalFrontEnd();
    }
    return RunMainWindow();
#else
    // Outputs before sources: the sources' threads then never outlive them.
    TempoOutputSet outputs;
    if (const auto error = OpenTempoOutputs(TempoOutputKinds(), command.outputValues,
                                            command.outputSettings, outputs)) {
        std::fprintf(stderr, "pulmetra: %s\n", error->c_str());
        return ExitCode(ExitStatus::BadUsage);
    }
    TapSourceSet sources;
    const SourcesAsked first =
        command.mode == CommandLine::Mode::Terminal ? SourcesAsked::All : SourcesAsked::Given;
    if (const auto error = OpenTapSources(TapSourceKinds(), command.sourceValues, first, sources)) {
        std::fprintf(stderr, "pulmetra: %s\n", error->c_str());
        return ExitCode(ExitStatus::BadUsage);
    }
    if (command.mode == CommandLine::Mode::Terminal) {
        return RunTerminalFrontEnd(&sources, &outputs);
    }
    return RunWindowOrTerminal(argc, argv, command, sources, outputs);
#endif
}

} // namespace pulmetra

#ifdef _WIN32
// The arguments as Windows has them, in UTF-16, so that any file name
// opens; the program takes them in UTF-8.
int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(pulmetra::Utf8FromWide(argv[i]));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return pulmetra::Main(argc, pointers.data());
}
#else
int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
#endif
