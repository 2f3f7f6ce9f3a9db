#include "platform/FileReplace.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Written out rather than left to g_file_set_contents, which replaces a symbolic link itself,
// loses the permission bits to the umask and words its errors around the temporary name.
namespace {

// The file a name stands for, symbolic links followed; the name itself for a new file.
std::string Resolve(const std::string& fileName) {
    char* real = realpath(fileName.c_str(), nullptr);
    if (!real)
        return fileName;
    std::string resolved(real);
    free(real);
    return resolved;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// A file the user may not write is refused before anything is made beside it.
bool MayReplace(const std::string& target, struct stat& existing, bool& exists,
                std::string& reason) {
    exists = g_stat(target.c_str(), &existing) == 0;
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        reason = g_strerror(errno);
        return false;
    }
    return true;
}

// Makes the temporary file beside the target; -1 with the reason on failure.
int CreateBeside(const std::string& target, std::string& temp, std::string& reason) {
    char* folder = g_path_get_dirname(target.c_str());
    temp = std::string(folder) + G_DIR_SEPARATOR_S ".velmo-XXXXXX";
    g_free(folder);
    int fd = g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        reason = g_strerror(errno);
    return fd;
}

// An existing file is replaced only by one that is on the disk, with its permission bits, so
// that a crash right after the move cannot leave an empty file where the old one was.
bool Settle(int fd, const struct stat* existing) {
    if (!existing)
        return true;
    return fchmod(fd, existing->st_mode & 0777) == 0 && fsync(fd) == 0;
}

// Settles and closes the filled temporary file and moves it over the target; on any failure
// the temporary file is removed and the target left as it was.
bool Commit(int fd, int error, const std::string& temp, const std::string& target,
            const struct stat* existing, std::string& reason) {
    if (!error && !Settle(fd, existing))
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && g_rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        g_unlink(temp.c_str());
        reason = g_strerror(error);
        return false;
    }
    return true;
}

} // namespace

bool ReplaceFileContents(const std::string& fileName, const void* data, size_t size,
                         std::string& reason) {
    std::string target = Resolve(fileName), temp;
    struct stat existing;
    bool exists = false;
    if (!MayReplace(target, existing, exists, reason))
        return false;
    int fd = CreateBeside(target, temp, reason);
    if (fd < 0)
        return false;
    int error = WriteAll(fd, static_cast<const char*>(data), size) ? 0 : errno;
    return Commit(fd, error, temp, target, exists ? &existing : nullptr, reason);
}

std::string TemporaryFileBeside(const std::string& fileName, std::string& reason) {
    std::string target = Resolve(fileName), temp;
    struct stat existing;
    bool exists = false;
    if (!MayReplace(target, existing, exists, reason))
        return {};
    int fd = CreateBeside(target, temp, reason);
    if (fd < 0)
        return {};
    close(fd);
    return temp;
}

bool MoveIntoPlace(const std::string& temporary, const std::string& fileName, std::string& reason) {
    std::string target = Resolve(fileName);
    struct stat existing;
    bool exists = false;
    int fd = -1;
    if (!MayReplace(target, existing, exists, reason) ||
        (fd = open(temporary.c_str(), O_WRONLY | O_CLOEXEC)) < 0) {
        if (fd < 0 && reason.empty())
            reason = g_strerror(errno);
        g_unlink(temporary.c_str());
        return false;
    }
    return Commit(fd, 0, temporary, target, exists ? &existing : nullptr, reason);
}
