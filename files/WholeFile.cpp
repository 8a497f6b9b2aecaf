/*
 * Opens an output target as a raw descriptor, pushes bytes through it and reports the outcome as a
 * std::error_code. ClassifyName and the stat helpers decide how a target is opened: through a copy
 * of a descriptor, in place as a device, or as an ordinary file. WholeFile gives an ordinary
 * target a temporary name that Commit renames, while GrowingFile writes it under its own name.
 * Both go through WriteAll, stop at their first error and keep it. The platform differences sit
 * mainly in two sets of small helpers with the same signatures, one for Windows and one for POSIX.
 */
#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace orvanta_files {
namespace {

namespace fs = std::filesystem;

// Names tried before giving up: another file takes a random name only by a planted collision.
constexpr int kNameAttempts = 16;

// Callers set errno to 0 before the system call, so a failure that leaves it unset becomes EIO
// rather than an empty error or a stale one.
std::error_code LastError() {
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

#ifdef _WIN32
int ModeFlag(FileMode mode) { return mode == FileMode::Text ? _O_TEXT : _O_BINARY; }
// Fails with EEXIST when the name is taken; the WholeFile constructor relies on that code to try
// another name.
int OpenExclusive(const std::string& path, FileMode mode) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_NOINHERIT | ModeFlag(mode),
                 _S_IREAD | _S_IWRITE);
}
int OpenExisting(const std::string& path, FileMode mode) {
    return _open(path.c_str(), _O_WRONLY | _O_NOINHERIT | ModeFlag(mode));
}
int OpenTruncating(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_NOINHERIT | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
}
int OpenAppending(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_NOINHERIT | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
}
// Cuts the file down to size bytes, never makes it longer.
int CutTo(int descriptor, std::uintmax_t size) {
    const long long length = _filelengthi64(descriptor);
    if (length < 0) return -1;
    // Both resizing calls can also lengthen a file, filling it with zeros, so a file already short
    // enough is left alone: size 100 on a 60-byte file keeps it at 60.
    if (static_cast<std::uintmax_t>(length) <= size) return 0;
    return _chsize_s(descriptor, static_cast<long long>(size)) == 0 ? 0 : -1;
}
long WriteSome(int descriptor, const char* data, std::size_t size) {
    // _write takes an unsigned count, so one call is capped at 1 GiB; WriteAll loops over the
    // rest, and 3 GiB takes at least three calls.
    return _write(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int CloseDescriptor(int descriptor) { return _close(descriptor); }
void RemoveFile(const std::string& path) { _unlink(path.c_str()); }
// A file that exists and is neither a regular file nor a folder.
bool IsSpecialFile(const std::string& path) {
    struct _stat64 status;
    if (_stat64(path.c_str(), &status) != 0) return false;
    return (status.st_mode & _S_IFREG) == 0 && (status.st_mode & _S_IFDIR) == 0;
}
// With -1 the constructors go on to open the target by its name.
int StandardStreamCopy(const std::string&) { return -1; }
int CopyOfDescriptor(int) { return -1; }
#else
// The mode has no effect here, since POSIX descriptors do not translate line ends.
int OpenExclusive(const std::string& path, FileMode) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
int OpenExisting(const std::string& path, FileMode) {
    // Neither O_CREAT nor O_TRUNC: the device or FIFO is taken as it stands, and a missing name is
    // an error instead of a new file.
    return open(path.c_str(), O_WRONLY | O_CLOEXEC);
}
int OpenTruncating(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
int OpenAppending(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}
int CutTo(int descriptor, std::uintmax_t size) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return -1;
    if (static_cast<std::uintmax_t>(status.st_size) <= size) return 0;
    return ftruncate(descriptor, static_cast<off_t>(size));
}
long WriteSome(int descriptor, const char* data, std::size_t size) {
    return static_cast<long>(write(descriptor, data, std::min<std::size_t>(size, 1u << 30)));
}
int CloseDescriptor(int descriptor) { return close(descriptor); }
void RemoveFile(const std::string& path) { unlink(path.c_str()); }
bool IsSpecialFile(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}
// The regular file that a standard stream was sent to, by its own name: a copy of that stream's
// descriptor, so that the text lands where the stream's does (a second opening of the file at
// offset 0 would write over it).
int StandardStreamCopy(const std::string& path) {
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) return -1;
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        // Device and inode identify the file, so another spelling of its path or a hard link
        // matches too. The duplicate shares the stream's offset, and closing it leaves the stream
        // open.
        if (fstat(stream, &open) == 0 && open.st_dev == target.st_dev &&
            open.st_ino == target.st_ino)
            return fcntl(stream, F_DUPFD_CLOEXEC, 0);
    }
    return -1;
}

// A copy of a descriptor that is open for writing; -1 (errno set) for one closed or read-only.
int CopyOfDescriptor(int descriptor) {
    // Duplicating a read-only descriptor would succeed and the fault would show only at the first
    // write. Checking here makes the open fail at once, for instance on a slot that
    // ReserveStandardDescriptors filled.
    if (!IsWritableDescriptor(descriptor)) {
        errno = EBADF;
        return -1;
    }
    return fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}
#endif

#ifndef _WIN32
// The descriptor of "/dev/stdout", "/dev/fd/3", "/proc/self/fd/3", "/proc/PID/fd/3" (PID this
// process's), for an absolute name without "." or ".."; -1 for any other name.
int DescriptorOfName(const std::string& name) {
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    // The form with the process number is needed because resolving /proc/self turns it into that
    // number, as happens when ClassifyName canonicalizes a folder.
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                    "/proc/" + std::to_string(getpid()) + "/fd/"};
    for (const std::string& prefix : prefixes) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // At most 9 digits keeps std::stoi inside an int (999999999 fits). "/dev/fd/12" gives 12,
        // while "/dev/fd/" and "/dev/fd/3/x" give -1.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(digits);
    }
    return -1;
}

bool UnderSystemFolder(const std::string& name) {
    for (const char* folder : {"/dev", "/proc"}) {
        const std::size_t size = std::char_traits<char>::length(folder);
        // The prefix must end at a path separator: "/dev" and "/dev/null" match, "/devices/x" does
        // not.
        if (name.compare(0, size, folder) == 0 && (name.size() == size || name[size] == '/'))
            return true;
    }
    return false;
}
#endif

// A name that no other writer picks: random bits, the clock and the object's address.
std::string UniqueSuffix(const void* owner) {
    std::uint64_t bits =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owner)) * 0x9E3779B97F4A7C15u;
    try {
        std::random_device device;
        bits ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No source of randomness: the clock and the address still differ between writers.
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Sixteen digits of 4 bits use up all 64 bits, lowest first: 0x2A would give "a2" followed by
    // fourteen zeros.
    for (char& digit : text) {
        digit = kDigits[bits & 0xF];
        bits >>= 4;
    }
    return text;
}

// Writes all the bytes, in as many calls as the system needs.
bool WriteAll(int descriptor, const char* data, std::size_t size, std::error_code& error) {
    while (size > 0) {
        errno = 0;
        const long written = WriteSome(descriptor, data, size);
        // Interrupted before a byte went out: data and size are unchanged, so the same call is
        // repeated.
        if (written < 0 && errno == EINTR) continue;
        // A result of 0 with bytes still to write counts as an I/O error, otherwise the loop could
        // spin forever.
        if (written <= 0) {
            error = written < 0 ? LastError() : std::make_error_code(std::errc::io_error);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

SystemName ClassifyName(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return {};
#else
    std::error_code error;
    fs::path name = fs::absolute(path, error).lexically_normal();
    if (error) return {};
    // Each step follows one link, of the name itself or of a folder on its way.
    for (int step = 0; step < 40; ++step) {
        const std::string text = name.string();
        // Tested before any link is followed: /dev/stdout is commonly a link itself, and following
        // it would end at the terminal or file behind it and lose the descriptor number.
        const int descriptor = DescriptorOfName(text);
        if (descriptor >= 0) return {true, descriptor};
        if (UnderSystemFolder(text)) return {true, -1};
        const fs::path folder = fs::canonical(name.parent_path(), error);
        // The folder is resolved first, then the new name starts the tests again. With /tmp/d
        // linked to /dev/fd, "/tmp/d/3" thus becomes a descriptor name. A folder that cannot be
        // resolved falls through to lstat.
        if (!error && folder != name.parent_path()) {
            name = (folder / name.filename()).lexically_normal();
            continue;
        }
        struct stat status {};
        // A missing name or one that is no link ends the search: it is an ordinary target.
        if (lstat(text.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return {};
        const fs::path target = fs::read_symlink(name, error);
        if (error) return {};
        // A relative link target counts from the folder that holds the link, not from the working
        // directory.
        name = (target.is_absolute() ? target : name.parent_path() / target).lexically_normal();
    }
    // After 40 steps, as with links that point at each other, the name is treated as ordinary.
    return {};
#endif
}

bool IsWritableDescriptor(int descriptor) {
#ifdef _WIN32
    (void)descriptor;
    return false;
#else
    const int flags = fcntl(descriptor, F_GETFL);
    // The access mode is a field, not a set of flags, so it is masked and compared. A closed
    // descriptor gives negative flags and so false.
    return flags >= 0 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
#endif
}

void ReserveStandardDescriptors() {
#ifndef _WIN32
    // Ascending order matters, because open must find each gap as the lowest free number. Call
    // this before the program opens files of its own, or one of them may already sit in a gap.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
        // open takes the lowest free descriptor: this one, the lower ones being open.
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != descriptor) close(null);
    }
#endif
}

FileLock::FileLock(const std::string& path) {
#ifdef _WIN32
    // No advisory locks there: two runs on one CSV are not told apart.
    (void)path;
    held_ = true;
#else
    if (path.empty() || ClassifyName(path).system) {
        // Nothing to lock counts as held, without a descriptor, so callers need only test Held.
        held_ = true;
        return;
    }
    struct stat named {};
    // Looked at before opening, so that a device or FIFO is not opened merely to be locked. A
    // missing file passes and is created empty below.
    if (stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        held_ = true;
        return;
    }
    errno = 0;
    // O_NONBLOCK keeps the open from waiting for a writer if the name has become a FIFO since the
    // stat; the fstat below then checks what was really opened.
    descriptor_ = open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        error_ = LastError();
        return;
    }
    struct stat status {};
    if (fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        held_ = true;
        return;
    }
    errno = 0;
    // LOCK_NB returns at once instead of waiting. The lock belongs to this opening of the file, so
    // a second FileLock on the same file in this process finds it busy too.
    while (flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // A lock held elsewhere sets both busy_ and error_; any other failure sets error_ alone.
        busy_ = errno == EWOULDBLOCK;
        error_ = LastError();
        return;
    }
    held_ = true;
#endif
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    if (descriptor_ >= 0) CloseDescriptor(descriptor_);
}

WholeFile::WholeFile(std::string target, FileMode mode) : target_(std::move(target)) {
    const SystemName name = ClassifyName(target_);
    if (name.descriptor >= 0) {
        errno = 0;
        descriptor_ = CopyOfDescriptor(name.descriptor);
        if (descriptor_ < 0) Keep(LastError());
        return;
    }
    // Comes before the special-file test and the temporary name: renaming over a file that stdout
    // is redirected to would leave the stream writing to the replaced file.
    descriptor_ = StandardStreamCopy(target_);
    if (descriptor_ >= 0) return;
    if (name.system || IsSpecialFile(target_)) {
        errno = 0;
        descriptor_ = OpenExisting(target_, mode);
        if (descriptor_ < 0) Keep(LastError());
        return;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Placed beside the target because a rename works only within one file system.
        std::string name = target_ + "." + UniqueSuffix(this) + ".tmp";
        errno = 0;
        descriptor_ = OpenExclusive(name, mode);
        if (descriptor_ >= 0) {
            temporary_ = std::move(name);
            return;
        }
        // Only a taken name is worth another try; a missing folder or a refused permission would
        // fail the same way each time.
        if (errno != EEXIST) break;
    }
    Keep(LastError());
}

WholeFile::~WholeFile() {
    // Closed before the removal, since Windows does not delete a file that is open this way. A
    // target written directly has no temporary name and is never removed.
    if (descriptor_ >= 0) CloseDescriptor(descriptor_);
    if (!temporary_.empty() && !committed_) RemoveFile(temporary_);
}

void WholeFile::Keep(std::error_code error) {
    // The first error is the cause and later ones mostly follow from it, so it is never
    // overwritten.
    if (!error_) error_ = error;
}

bool WholeFile::Write(const char* data, std::size_t size) {
    if (error_ || descriptor_ < 0) return false;
    std::error_code error;
    if (WriteAll(descriptor_, data, size, error)) return true;
    Keep(error);
    return false;
}

std::error_code WholeFile::Commit() {
    if (descriptor_ < 0) {
        // A second Commit returns the result of the first; after a success this test keeps it from
        // turning into an error.
        if (!committed_) Keep(std::make_error_code(std::errc::bad_file_descriptor));
        return error_;
    }
    errno = 0;
    // The descriptor is given up before the result is known, so the destructor cannot close the
    // same number twice. The result counts because some file systems report a failed write only at
    // close.
    if (CloseDescriptor(std::exchange(descriptor_, -1)) != 0) Keep(LastError());
    // Any earlier error skips the rename; committed_ then stays false and the destructor removes
    // the temporary file.
    if (!error_ && !temporary_.empty()) {
        std::error_code error;
        std::filesystem::rename(temporary_, target_, error);
        Keep(error);
    }
    committed_ = !error_;
    return error_;
}

GrowingFile::GrowingFile(const std::string& target) {
    const SystemName name = ClassifyName(target);
    errno = 0;
    if (name.descriptor >= 0) {
        descriptor_ = CopyOfDescriptor(name.descriptor);
        if (descriptor_ < 0) error_ = LastError();
        return;
    }
    descriptor_ = StandardStreamCopy(target);
    if (descriptor_ >= 0) return;
    // Cleared again because the stat calls above may have left a code behind.
    errno = 0;
    descriptor_ = name.system || IsSpecialFile(target) ? OpenExisting(target, FileMode::Binary)
                                                       : OpenTruncating(target);
    if (descriptor_ < 0) error_ = LastError();
}

GrowingFile::GrowingFile(const std::string& target, std::uintmax_t keep) {
    errno = 0;
    // Append mode puts each block at the current end, which after the cut is keep: with 500 kept
    // of 560 bytes, the next block starts at 500. A file of only 480 bytes is not padded and goes
    // on at 480.
    descriptor_ = OpenAppending(target);
    if (descriptor_ < 0) {
        error_ = LastError();
        return;
    }
    errno = 0;
    if (CutTo(descriptor_, keep) != 0) {
        error_ = LastError();
        // Closing here makes IsOpen false and Write refuse, so no block can land behind a tail
        // that was not cut off.
        CloseDescriptor(std::exchange(descriptor_, -1));
    }
}

GrowingFile::~GrowingFile() {
    if (descriptor_ >= 0) CloseDescriptor(descriptor_);
}

bool GrowingFile::Write(const std::string& block) {
    // After a failure nothing more is written, so a block that went out in part stays the last
    // thing in the file.
    if (error_ || descriptor_ < 0) return false;
    std::error_code error;
    if (WriteAll(descriptor_, block.data(), block.size(), error)) return true;
    error_ = error;
    return false;
}

std::error_code GrowingFile::Close() {
    if (descriptor_ < 0) return error_;
    errno = 0;
    if (CloseDescriptor(std::exchange(descriptor_, -1)) != 0 && !error_) error_ = LastError();
    return error_;
}

}  // namespace orvanta_files
