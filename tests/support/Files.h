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
