// Captures what the process writes to its standard output and standard error at the level of the
// file descriptors 1 and 2, so output through C stdio, iostreams or a library's own printing is all
// seen. Not for use from several threads at once.
#ifndef ORVANTA_TESTS_CAPTUREOUTPUT_H
#define ORVANTA_TESTS_CAPTUREOUTPUT_H

#ifdef _WIN32
// dup, dup2, close and fileno come from io.h there (MSVC has no unistd.h).
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <filesystem>
#ifndef STDOUT_FILENO
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#endif
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

class CaptureOutput {
public:
    CaptureOutput() : out_(Redirect(STDOUT_FILENO, stdout)), err_(Redirect(STDERR_FILENO, stderr)) {}
    ~CaptureOutput() { Finish(); }
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;

    // Stops capturing (once) and keeps what was written.
    void Finish() {
        if (done_) return;
        done_ = true;
        stdoutText_ = Restore(out_, STDOUT_FILENO, stdout);
        stderrText_ = Restore(err_, STDERR_FILENO, stderr);
    }
    const std::string& Stdout() { Finish(); return stdoutText_; }
    const std::string& Stderr() { Finish(); return stderrText_; }

private:
    struct Saved {
        int savedFd;
        std::FILE* file;
    };

    static void FlushAll(std::FILE* stream) {
        std::cout.flush();
        std::cerr.flush();
        std::clog.flush();
        std::fflush(stream);
    }

    static Saved Redirect(int fd, std::FILE* stream) {
        FlushAll(stream);
        Saved saved{dup(fd), TempFile()};
        if (saved.savedFd < 0 || saved.file == nullptr) throw std::runtime_error("capture failed");
        dup2(fileno(saved.file), fd);
        return saved;
    }

#ifdef _WIN32
    // The C runtime's tmpfile() puts its files into the root folder of the current drive (often
    // not writable), under names that other processes pick too; parallel tests then collide.
    static std::FILE* TempFile() {
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        const std::string stem = "orvanta-capture-" + std::to_string(_getpid()) + "-";
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = (folder / (stem + std::to_string(attempt))).string();
            const int flags = _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY;
            const int file = _open(name.c_str(), flags, _S_IREAD | _S_IWRITE);
            if (file >= 0) return _fdopen(file, "w+b");
        }
        return nullptr;
    }
#else
    static std::FILE* TempFile() { return std::tmpfile(); }
#endif

    static std::string Restore(Saved& saved, int fd, std::FILE* stream) {
        FlushAll(stream);
        dup2(saved.savedFd, fd);
        close(saved.savedFd);
        std::string text;
        std::rewind(saved.file);
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, saved.file)) > 0) text.append(buffer, got);
        std::fclose(saved.file);
        return text;
    }

    Saved out_;
    Saved err_;
    bool done_ = false;
    std::string stdoutText_;
    std::string stderrText_;
};

#endif
