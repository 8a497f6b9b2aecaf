// Output files that are either written whole or not at all.
//
// WholeFile writes under a unique temporary name in the target's folder (created exclusively, so
// never through a link planted there) and renames it over the target only once every write and
// the close have succeeded; on failure the temporary file is removed and an older file of the
// target's name stays as it was. A target that exists and is a special file (a terminal, a FIFO,
// /dev/null) is written directly, never renamed over. A name of the system's (under /dev or /proc,
// itself or through links) is never renamed over and gets no temporary file beside it: a name of a
// descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through that descriptor, any
// other is opened as the device it is.
//
// GrowingFile is the other kind: a file that grows block by block while a run goes on (the CSV of
// a batch), each block handed to the system in one write, so that a killed run keeps every block
// that was written. It starts empty, or, to go on with an earlier run's file, after the part of it
// that is kept.
#ifndef ORVANTA_FILES_WHOLEFILE_H
#define ORVANTA_FILES_WHOLEFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace orvanta_files {

// Text: the platform's line ends ("\r\n" on Windows); Binary: the bytes as given.
enum class FileMode { Binary, Text };

// What a name designates once its links are followed.
struct SystemName {
    // Under /dev or /proc: written in place, never replaced.
    bool system = false;
    // The descriptor that a name such as /dev/stdout or /proc/self/fd/3 stands for; -1: none.
    int descriptor = -1;
};
SystemName ClassifyName(const std::string& path);

// Whether the descriptor is open for writing.
bool IsWritableDescriptor(int descriptor);

// Keeps the standard descriptors that the program was started without (0, 1, 2 closed) from being
// taken by the files it opens: each is opened on the null device, read-only, so that a write to
// it fails instead of landing in another file.
void ReserveStandardDescriptors();

// An advisory lock held on a regular file for the object's lifetime, so that two runs never write
// one file at once. Special files, system names and the empty name are not locked.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when another process holds the lock (or the file could not be opened: Error says why).
    bool Held() const { return held_; }
    bool Busy() const { return busy_; }
    std::error_code Error() const { return error_; }

private:
    int descriptor_ = -1;
    bool held_ = false;
    bool busy_ = false;
    std::error_code error_;
};

class WholeFile {
public:
    explicit WholeFile(std::string target, FileMode mode = FileMode::Binary);
    // Removes the temporary file unless Commit renamed it.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // False when neither the temporary file nor the special file could be opened (Error says why).
    bool IsOpen() const { return descriptor_ >= 0 || committed_; }
    // Appends the bytes; false once any write has failed (later calls write nothing).
    bool Write(const char* data, std::size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Closes the file and puts it in place; the first error of the whole write, or none.
    std::error_code Commit();
    std::error_code Error() const { return error_; }
    const std::string& Target() const { return target_; }

private:
    void Keep(std::error_code error);

    std::string target_;
    std::string temporary_;  // empty when the target is written directly
    int descriptor_ = -1;
    bool committed_ = false;
    std::error_code error_;
};

class GrowingFile {
public:
    // Creates the target or empties it.
    explicit GrowingFile(const std::string& target);
    // Appends to the target after its first keep bytes, cutting off what follows them (a block
    // that a killed run left unfinished); creates the target when it is missing.
    GrowingFile(const std::string& target, std::uintmax_t keep);
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }
    // One block in one write; false once any write has failed.
    bool Write(const std::string& block);
    // Closes the file; the first error of all writes and the close, or none.
    std::error_code Close();
    std::error_code Error() const { return error_; }

private:
    int descriptor_ = -1;
    std::error_code error_;
};

}  // namespace orvanta_files

#endif
