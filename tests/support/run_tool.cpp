// Starts a process with files for its three streams, and judges how it ended.
#include "support/run_tool.h"

#include "support/temp_folder.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {
namespace {

constexpr unsigned kTimeLimitSeconds = 120;
constexpr int kCannotStart = 127;

bool Redirect(int stream, const std::string& path, int flags)
{
    const int file = open(path.c_str(), flags | O_CLOEXEC, 0600);
    return file >= 0 && dup2(file, stream) == stream;
}

void SetOrClear(const char* name, const std::string& value)
{
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

[[noreturn]] void BecomeProgram(std::vector<std::string> command, const RunOptions& options,
                                const TempFolder& streams, const std::string& folder)
{
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    SetOrClear("KOVRA_BOARD", options.board);
    SetOrClear("KOVRA_DRIVE", options.drive);
    // The alarm outlives the exec, and ends a program that hangs.
    alarm(kTimeLimitSeconds);
    if (Redirect(STDIN_FILENO, streams.Path("in"), O_RDONLY) &&
        Redirect(STDOUT_FILENO, streams.Path("out"), O_WRONLY | O_CREAT) &&
        Redirect(STDERR_FILENO, streams.Path("err"), O_WRONLY | O_CREAT) &&
        chdir(folder.c_str()) == 0)
        execvp(argv[0], argv.data());
    std::fprintf(stderr, "cannot start \"%s\": %s\n", argv[0], std::strerror(errno));
    _exit(kCannotStart);
}

void JudgeEnd(const RunResult& run, int waitStatus, bool traced)
{
    const auto reports = [&](const char* text) { return run.err.find(text) != std::string::npos; };
    if (WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGALRM)
        ADD_FAILURE() << "the program did not end in time\n" << run;
    else if (WIFSIGNALED(waitStatus))
        ADD_FAILURE() << "the program died: " << strsignal(WTERMSIG(waitStatus)) << '\n' << run;
    else if (reports("Sanitizer") || reports("runtime error:") || reports("cannot start"))
        ADD_FAILURE() << run;
    else if (traced && run.trace.how.empty())
        ADD_FAILURE() << "the trace has no last line\n" << run;
    else if (run.trace.leaked != 0)
        ADD_FAILURE() << "the program leaked conventional memory\n" << run;
}

} // namespace

std::string ToolPath()
{
    return K4R_TOOL_PATH;
}

RunResult RunTool(const std::vector<std::string>& arguments, const RunOptions& options)
{
    const TempFolder streams;
    const TempFolder emptyFolder;
    streams.WriteText("in", options.input);
    std::vector<std::string> command = options.launcher;
    command.push_back(options.program.empty() ? ToolPath() : options.program);
    command.insert(command.end(), arguments.begin(), arguments.end());

    const pid_t child = fork();
    if (child == 0)
        BecomeProgram(command, options, streams,
                      options.folder.empty() ? emptyFolder.Path() : options.folder);
    int waitStatus = 0;
    if (child < 0 || waitpid(child, &waitStatus, 0) != child)
        throw std::runtime_error("cannot run a process");

    RunResult run{WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1, streams.ReadText("out"),
                  streams.ReadText("err")};
    const bool traced = std::filesystem::is_directory(options.board);
    if (const std::string log = options.board + "/trace.log";
        traced && std::filesystem::exists(log)) {
        const Bytes text = ReadHostFile(log);
        run.trace = ParseSmiTrace({text.begin(), text.end()});
    }
    JudgeEnd(run, waitStatus, traced);
    return run;
}

std::ostream& operator<<(std::ostream& stream, const RunResult& run)
{
    constexpr size_t kCallsShown = 20;
    const std::vector<TracedCall>& calls = run.trace.calls;
    stream << "exit status " << run.status << "\n--- output\n"
           << run.out << "\n--- errors\n"
           << run.err << "--- last of " << calls.size() << " calls\n";
    for (size_t i = calls.size() - std::min(calls.size(), kCallsShown); i < calls.size(); ++i)
        stream << calls[i] << '\n';
    return stream << "how=" << run.trace.how << " leaked=" << run.trace.leaked << '\n';
}

} // namespace support
