#pragma once

#include <sys/types.h>

#include <set>
#include <string>

// Files as a test sees them: whole contents, and the names a folder holds.
std::string Contents(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents, mode_t mode = 0644);
std::set<std::string> Entries(const std::string& folder);

// A fresh folder for one test, removed with everything in it when the test ends.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// A small disk of its own (a 256 KiB tmpfs), mounted for one test and gone after it; mounting
// needs root, which the tests have.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& where);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    bool MakeReadOnly();
    // Writes a file until the disk has no room left.
    bool Fill();

  private:
    std::string path_;
    bool mounted_ = false;
};
