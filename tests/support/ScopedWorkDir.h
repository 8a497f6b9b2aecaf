// Makes a fresh, empty temporary directory the current working directory for the lifetime of the
// object, then restores the previous working directory and removes the temporary one with all it
// holds. For tests of members that write below the current working directory.
#ifndef ORVANTA_TESTS_SCOPEDWORKDIR_H
#define ORVANTA_TESTS_SCOPEDWORKDIR_H

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

class ScopedWorkDir {
public:
    ScopedWorkDir() : previous_(std::filesystem::current_path()), path_(MakeFreshDirectory()) {
        std::filesystem::current_path(path_);
    }
    ~ScopedWorkDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    static std::filesystem::path MakeFreshDirectory() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = base / ("orvanta-test-" + std::to_string(random()));
            // create_directory answers false when the name is taken: the directory is ours alone.
            if (std::filesystem::create_directory(candidate)) return candidate;
        }
        throw std::runtime_error("no fresh temporary directory");
    }

    std::filesystem::path previous_;
    std::filesystem::path path_;
};

#endif
