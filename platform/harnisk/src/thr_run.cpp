#include "thr.h"

#include "suite_code_open.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace
{

void close_fd(int& fd)
{
    if (fd >= 0)
    {
        close(fd);
        fd = -1;
    }
}

// Appends what `fd` delivers to `text`, keeping at most THR_RUN_MAX_OUTPUT
// bytes. False at end of file or on a read error.
bool drain(int fd, std::string& text, bool& truncated)
{
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return false;
    const std::size_t room = THR_RUN_MAX_OUTPUT - text.size();
    if (static_cast<std::size_t>(n) > room)
    {
        text.append(buffer, room);
        truncated = true;
    }
    else
    {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Reads both pipes until the child has closed them, so that neither fills up.
void collect(int out_fd, int err_fd, THR_RUN_OUTPUT& output)
{
    while (out_fd >= 0 || err_fd >= 0)
    {
        pollfd fds[2];
        nfds_t count = 0;
        if (out_fd >= 0)
            fds[count++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0)
            fds[count++] = {err_fd, POLLIN, 0};
        if (poll(fds, count, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i)
        {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0)
                continue;
            int& fd = (fds[i].fd == out_fd) ? out_fd : err_fd;
            std::string& text = (&fd == &out_fd) ? output.out : output.err;
            if (!drain(fd, text, output.truncated))
                close_fd(fd);
        }
    }
    close_fd(out_fd);
    close_fd(err_fd);
}

// The environment of a program run as the superuser: none of the caller's variables that steer
// how an interpreter, a loader or a shell finds and runs code (PATH, LD_*, BASH_ENV, ENV, IFS,
// PYTHON*, PERL*, TMPDIR and the like), only a fixed PATH of the system's own folders and the
// harmless variables of the user's place and language.  Any other user's run keeps the caller's.
constexpr const char* k_superuser_path = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool kept_for_superuser(std::string_view entry)
{
    for (std::string_view name : {"HOME=", "LANG=", "LANGUAGE=", "TZ=", "TERM=", "USER=", "LOGNAME="})
        if (entry.substr(0, name.size()) == name)
            return true;
    return entry.substr(0, 3) == "LC_" && entry.find('=') != std::string_view::npos;
}

std::vector<char*> superuser_environment()
{
    std::vector<char*> kept{const_cast<char*>(k_superuser_path)};
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (kept_for_superuser(*entry))
            kept.push_back(*entry);
    kept.push_back(nullptr);
    return kept;
}

}  // namespace

int thr_run(const std::string& program, const std::vector<std::string>& args, THR_RUN_OUTPUT* output)
{
    if (program.empty() || program[0] != '/' || program.find('\0') != std::string::npos)
        return -1;
    if (output != nullptr)
        *output = THR_RUN_OUTPUT();

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
    {
        // The child would see only the part before a NUL.
        if (arg.find('\0') != std::string::npos)
            return -1;
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if (output != nullptr)
    {
        if (pipe2(out_pipe, O_CLOEXEC) != 0)
            return -1;
        if (pipe2(err_pipe, O_CLOEXEC) != 0)
        {
            close_fd(out_pipe[0]);
            close_fd(out_pipe[1]);
            return -1;
        }
    }

    // The program is opened once through the walk (a run as the superuser only from places no
    // other user controls) and the child runs what was opened, not what its name holds later.
    std::string refused;
    int program_fd = suite_open_code(program, &refused);
    if (program_fd < 0)
    {
        const int error = errno;
        for (int* fd : {&out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1]})
            close_fd(*fd);
        if (output != nullptr)
            output->refused = refused.empty() ? std::string(std::strerror(error)) : refused;
        return -1;
    }

    // The child's input is a pipe whose writing end is closed once it runs: it reads an end of
    // file at once, and nothing is opened by name for it.
    int in_pipe[2] = {-1, -1};
    if (pipe2(in_pipe, O_CLOEXEC) != 0)
    {
        for (int* fd : {&program_fd, &out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1]})
            close_fd(*fd);
        return -1;
    }
    // What fails in the child before the program runs comes back on this pipe (its errno); the
    // exec closes it, so an end of file with nothing read says the program runs.
    int report_pipe[2] = {-1, -1};
    if (pipe2(report_pipe, O_CLOEXEC) != 0)
    {
        for (int* fd : {&program_fd, &in_pipe[0], &in_pipe[1], &out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1]})
            close_fd(*fd);
        return -1;
    }

    char* const* const child_argv = argv.data();
    std::vector<char*> reset;
    if (::geteuid() == 0)
        reset = superuser_environment();
    char* const* const child_env = reset.empty() ? environ : reset.data();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Only calls safe after a fork in a process with threads: fcntl, dup2, close_range, exec.
        // Each descriptor kept is first moved above the standard ones, so that none is overwritten
        // before it is used and each standard one is a fresh copy (without close-on-exec).
        const auto above = [](int fd) { return fd > STDERR_FILENO ? fd : fcntl(fd, F_DUPFD_CLOEXEC, 3); };
        const int program_in = above(program_fd);
        const int report = above(report_pipe[1]);
        const int in = above(in_pipe[0]);
        const int out = output != nullptr ? above(out_pipe[1]) : 3;
        const int err = output != nullptr ? above(err_pipe[1]) : 3;
        bool ready = program_in >= 0 && report >= 0 && in >= 0 && out >= 0 && err >= 0 &&
                     dup2(in, STDIN_FILENO) == STDIN_FILENO;
        if (ready && output != nullptr)
            ready = dup2(out, STDOUT_FILENO) == STDOUT_FILENO && dup2(err, STDERR_FILENO) == STDERR_FILENO;
        // Nothing else of the caller's reaches the program.
        ready = ready && close_range(3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0;
        if (ready)
        {
            execveat(program_in, "", child_argv, child_env, AT_EMPTY_PATH);
            // A script's interpreter reads it by its descriptor's name, which a close on exec
            // takes away: for a script (and only then) the descriptor stays open for it.
            if (errno == ENOENT && fcntl(program_in, F_SETFD, 0) == 0)
                execveat(program_in, "", child_argv, child_env, AT_EMPTY_PATH);
        }
        const int error = errno;
        [[maybe_unused]] const ssize_t sent = write(report, &error, sizeof error);
        _exit(127);
    }
    close_fd(program_fd);
    close_fd(report_pipe[1]);
    bool started = pid > 0;
    if (started)
    {
        int error = 0;
        ssize_t got = -1;
        do
            got = read(report_pipe[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        if (got != 0)
        {
            // The program could not be run: the child ends without having run anything.
            started = false;
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            if (output != nullptr && got == static_cast<ssize_t>(sizeof error))
                output->refused = std::strerror(error);
        }
    }
    close_fd(report_pipe[0]);

    close_fd(in_pipe[0]);
    close_fd(in_pipe[1]);
    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);
    if (!started)
    {
        close_fd(out_pipe[0]);
        close_fd(err_pipe[0]);
        return -1;
    }
    if (output != nullptr)
        collect(out_pipe[0], err_pipe[0], *output);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}
