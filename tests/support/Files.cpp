/*
 * Test helpers that read, write and list files, plus two holders tied to a test's lifetime. One is
 * a temporary folder that its destructor removes with rm -rf. The other is a tmpfs mount that is
 * detached on destruction and can be remounted read-only or filled until no space is left.
 */
#include "tests/support/Files.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/mount.h>

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& contents, mode_t mode) {
    // The temporary stream is flushed and closed at the end of this statement, before the chmod
    // runs.
    std::ofstream(path, std::ios::binary) << contents;
    g_chmod(path.c_str(), mode);
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const char* name = g_dir_read_name(dir))
            names.insert(name);
        g_dir_close(dir);
    }
    return names;
}

TempFolder::TempFolder() {
    char* made = g_dir_make_tmp("velmo-test-XXXXXX", nullptr);
    path_ = made;
    g_free(made);
}

TempFolder::~TempFolder() {
    if (std::system(("rm -rf '" + path_ + "'").c_str()) != 0)
        ADD_FAILURE() << "could not remove " << path_;
}

SmallDisk::SmallDisk(const std::string& where) : path_(where) {
    g_mkdir(path_.c_str(), 0700);
    // mounted_ is true only when mount returns 0, and the destructor unmounts only then.
    mounted_ = mount("velmo-test", path_.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_)
        umount2(path_.c_str(), MNT_DETACH);
}

bool SmallDisk::MakeReadOnly() {
    return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool SmallDisk::Fill() {
    FILE* filler = fopen((path_ + "/filler").c_str(), "wb");
    if (!filler)
        return false;
    std::string block(4096, 'f');
    // Flushing each block makes a full disk fail inside the loop rather than at fclose. The loop
    // ends at the first short write or failed flush.
    while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0)
        ;
    // errno is read before fclose, which could change it.
    bool full = errno == ENOSPC;
    fclose(filler);
    return full;
}
