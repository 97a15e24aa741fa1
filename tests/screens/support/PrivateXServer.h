/*
 * Runs Xvfb as a child process for the lifetime of one object: the constructor starts it and
 * blocks until its socket appears, the destructor ends and reaps it.
 */
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// An X server of this test's own (Xvfb) with one screen of the given size;
// ready() is false when Xvfb is not installed or did not start.
class PrivateXServer {
public:
    explicit PrivateXServer(const char* screen = "640x800x24", int base = 70) {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        // With base 70 and process id 1234 this gives ":304", so test processes running side by
        // side mostly get different displays.
        display_ = ":" + std::to_string(base + getpid() % 500);
        pid_ = fork();
        if (pid_ == 0) {
            [[maybe_unused]] FILE* f = freopen("/dev/null", "w", stderr);
            execl("/usr/bin/Xvfb", "Xvfb", display_.c_str(), "-screen", "0", screen, "-nolisten",
                  "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        // Waits at most about five seconds, 500 tries of 10 ms.
        for (int i = 0; i < 500; ++i) {
            struct stat st;
            if (stat(socket.c_str(), &st) == 0) {
                ready_ = true;
                break;
            }
            usleep(10000);
        }
    }
    ~PrivateXServer() {
        // pid_ stays -1 when nothing was started, and kill(-1) would signal every process it may.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};
