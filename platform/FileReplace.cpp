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

// Fills the temporary file. An existing file is replaced only by one that is on the disk, so
// that a crash right after the move cannot leave an empty file where the old one was.
bool Fill(int fd, const void* data, size_t size, const struct stat* existing) {
    if (!WriteAll(fd, static_cast<const char*>(data), size))
        return false;
    if (!existing)
        return true;
    return fchmod(fd, existing->st_mode & 0777) == 0 && fsync(fd) == 0;
}

} // namespace

bool ReplaceFileContents(const std::string& fileName, const void* data, size_t size,
                         std::string& reason) {
    std::string target = Resolve(fileName);
    struct stat existing;
    bool exists = g_stat(target.c_str(), &existing) == 0;
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        reason = g_strerror(errno);
        return false;
    }

    char* folder = g_path_get_dirname(target.c_str());
    std::string temp = std::string(folder) + G_DIR_SEPARATOR_S ".velmo-XXXXXX";
    g_free(folder);
    int fd = g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = g_strerror(errno);
        return false;
    }
    int error = 0;
    if (!Fill(fd, data, size, exists ? &existing : nullptr))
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
