/*
 * Checks ReplaceFileContents against a fresh temporary folder for each test. New files take the
 * process's umask, replaced files keep their mode, and writing through a symbolic link changes its
 * target and leaves the link in place. Failures return false, set the reason to the system's error
 * text and leave the old contents alone. Each test ends by listing the folder, so any leftover
 * extra file fails the check.
 */
#include "platform/FileReplace.h"
#include "tests/support/Files.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace {

// A fresh folder per test; every check ends with a look at what the folder holds.
class FileReplace : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }

    void Write(const std::string& name, const std::string& contents, mode_t mode) {
        WriteFile(Path(name), contents, mode);
    }

    mode_t Mode(const std::string& name) const {
        GStatBuf status{};
        g_stat(Path(name).c_str(), &status);
        // Only the permission bits are compared; g_stat follows links, so a link reports its
        // target's mode.
        return status.st_mode & 0777;
    }

    bool Replace(const std::string& name, const std::string& contents) {
        // Cleared first, so a check of the reason sees only this call's message.
        reason.clear();
        return ReplaceFileContents(Path(name), contents.data(), contents.size(), reason);
    }

    TempFolder folder;
    std::string reason;
};

TEST_F(FileReplace, NewFileIsMadeWithTheUsualPermissions) {
    // With a mask of 022 a new file is expected to come out as 0644; the previous mask is put back
    // straight after.
    mode_t mask = umask(022);
    ASSERT_TRUE(Replace("new.png", "picture")) << reason;
    umask(mask);
    EXPECT_EQ(Contents(Path("new.png")), "picture");
    EXPECT_EQ(Mode("new.png"), 0644u);
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"new.png"});
}

TEST_F(FileReplace, ExistingFileIsReplacedWholeAndKeepsItsPermissions) {
    // The old contents are far longer than the new, so any tail left over from the old file would
    // show up in the contents.
    Write("old.png", std::string(100000, 'o'), 0600);
    ASSERT_TRUE(Replace("old.png", "short")) << reason;
    EXPECT_EQ(Contents(Path("old.png")), "short");
    EXPECT_EQ(Mode("old.png"), 0600u);
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"old.png"});
}

TEST_F(FileReplace, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    Write("real.png", "old", 0644);
    ASSERT_EQ(symlink("real.png", Path("link.png").c_str()), 0);
    ASSERT_TRUE(Replace("link.png", "new")) << reason;
    // The link itself must still be a link, not a regular file put in its place.
    EXPECT_TRUE(g_file_test(Path("link.png").c_str(), G_FILE_TEST_IS_SYMLINK));
    EXPECT_EQ(Contents(Path("real.png")), "new");
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"link.png", "real.png"}));
}

TEST_F(FileReplace, MissingFolderFailsWithTheReason) {
    EXPECT_FALSE(Replace("gone/shot.png", "picture"));
    EXPECT_EQ(reason, g_strerror(ENOENT));
    EXPECT_TRUE(Entries(folder.Path()).empty());
}

// Root may write anything, so the check runs as an ordinary user in a folder that user owns:
// only the file's own permissions stand in the way.
TEST_F(FileReplace, FileTheUserMayNotWriteIsLeftAlone) {
    Write("locked.png", "keep me", 0444);
    uid_t user = geteuid();
    if (user == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        user = nobody->pw_uid;
        // A group of gid_t(-1) leaves the group as it is.
        ASSERT_EQ(chown(folder.Path().c_str(), user, gid_t(-1)), 0);
        ASSERT_EQ(chown(Path("locked.png").c_str(), user, gid_t(-1)), 0);
        // Only the effective user changes, so the real user stays root and can switch back.
        ASSERT_EQ(seteuid(user), 0);
    }
    bool replaced = Replace("locked.png", "new");
    // The test switches back to root before checking, so a failed check cannot leave later tests
    // running as the other user.
    if (getuid() == 0)
        ASSERT_EQ(seteuid(0), 0);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(reason, g_strerror(EACCES));
    EXPECT_EQ(Contents(Path("locked.png")), "keep me");
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"locked.png"});
}

} // namespace
