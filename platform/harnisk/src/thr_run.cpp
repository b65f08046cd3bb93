#include "thr.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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

    // The child's input is a pipe whose writing end is closed once it runs: it reads an end of
    // file at once, and nothing is opened by name for it.
    int in_pipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || posix_spawn_file_actions_init(&actions) != 0)
    {
        for (int* fd : {&in_pipe[0], &in_pipe[1], &out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1]})
            close_fd(*fd);
        return -1;
    }
    bool ok = posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO) == 0;
    if (output != nullptr)
    {
        ok = ok && posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO) == 0;
        ok = ok && posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO) == 0;
    }
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

    pid_t pid = -1;
    if (ok && posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);

    close_fd(in_pipe[0]);
    close_fd(in_pipe[1]);
    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);
    if (pid < 0)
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
