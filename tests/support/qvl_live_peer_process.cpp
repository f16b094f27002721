/*
 * Spawns the peer program and, for a peer that is kept running, talks to it in lines over two
 * pipes. publish() and step() format a request, and ask() writes it to the peer's standard input
 * and reads one line from its standard output. Nothing ties an answer to its request but the
 * order, so each request waits for its answer. run() shares the spawning but uses no pipes and
 * only collects the exit status.
 */
#include "tests/support/qvl_live_peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char** environ;

namespace {

constexpr auto peer_answer_wait = std::chrono::seconds(20);
const std::string published = "published";

pid_t spawn_peer(const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions)
{
    std::vector<std::string> all{QVL_LIVE_PEER};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of "all", which must stay unchanged until the spawn
    // returns; the list ends with a null, as argv requires.
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

int wait_for(pid_t child)
{
    int status = 0;
    // A negative child is turned away first because waitpid(-1) would wait for any child of the
    // test.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int qvl_live_peer_process::run(const std::vector<std::string>& arguments)
{
    return wait_for(spawn_peer(arguments, nullptr));
}

qvl_live_peer_process::qvl_live_peer_process(const std::string& application, const std::string& server)
{
    start({"share", application, server});
}

qvl_live_peer_process::qvl_live_peer_process(int jitter_channel)
{
    start({"jitter-steps", std::to_string(jitter_channel)});
}

void qvl_live_peer_process::start(const std::vector<std::string>& arguments)
{
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // The close-on-exec flag keeps the pipes' own descriptors out of the peer; only the copies
    // made by dup2 stay open there. A peer that inherited the write end of its own input would
    // never see that input end.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    child_ = spawn_peer(arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // With the peer's ends closed here, a read from its output reports the end once the peer is
    // gone.
    close(input[0]);
    close(output[1]);
    to_child_ = input[1];
    from_child_ = output[0];
}

qvl_live_peer_process::~qvl_live_peer_process()
{
    // The input is closed before the wait, since a peer that reads until its input ends would
    // otherwise never finish.
    if (to_child_ >= 0)
        close(to_child_);
    wait_for(child_);
    if (from_child_ >= 0)
        close(from_child_);
}

bool qvl_live_peer_process::publish(int width, int height, int red, int green, int blue)
{
    return ask(std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(red) + " " +
               std::to_string(green) + " " + std::to_string(blue)) == published;
}

std::string qvl_live_peer_process::step(int width, int height, int row_stride, int red, int green, int blue)
{
    return ask(std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(row_stride) + " " +
               std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue));
}

std::string qvl_live_peer_process::ask(const std::string& line)
{
    const std::string sent = line + "\n";
    if (child_ < 0 || write(to_child_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
        return std::string();
    std::string answer;
    // The deadline covers the whole line, not each byte: once 15 s have passed, the next poll
    // waits 5000 ms at most.
    const auto until = std::chrono::steady_clock::now() + peer_answer_wait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        pollfd ready{from_child_, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
            return std::string();
        char c = 0;
        // Reading single bytes takes nothing beyond the line's end. If the peer closes its output
        // midway, the partial answer is dropped.
        if (read(from_child_, &c, 1) != 1)
            return std::string();
        if (c == '\n')
            return answer;
        answer += c;
    }
}
