// File names as the Win32 file system reads them: '\' separates, letter case
// does not matter, an exact match wins; and data files that are not regular
// files are refused without waiting.
#include "platform/win32/file_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/file_fixtures.h"

namespace {

using filefixture::WorkIn;

class FileNames : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("sub/Grass.JPG", "grass");
        m_dir.Write("both/a.png", "lower");
        m_dir.Write("both/A.png", "upper");
        m_dir.Write("deep/Inner/Leaf.txt", "leaf");
        m_dir.Write("テクスチャ/Stone.png", "stone");
        m_dir.Write("\xC3\x84pfel/\xC3\x96l.png", "oil");  // "Äpfel/Öl.png"
    }
    WorkIn m_dir;
};

TEST_F(FileNames, WindowsNamesFindTheFileOnDisk) {
    struct Case {
        const char* name;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"sub\\Grass.JPG", "sub/Grass.JPG"},
        {"SUB/grass.jpg", "sub/Grass.JPG"},
        {"sub\\\\GRASS.jpg", "sub/Grass.JPG"},  // repeated separators are one
        {"Deep\\INNER\\leaf.TXT", "deep/Inner/Leaf.txt"},
        {".\\SUB\\..\\sub\\grass.jpg", "./sub/../sub/Grass.JPG"},
        // Both spellings exist: each name opens its own file, also below a folded folder.
        {"both\\a.png", "both/a.png"},
        {"both\\A.png", "both/A.png"},
        {"BOTH\\a.png", "both/a.png"},
        // Neither matches exactly: the same one every time, whatever the listing order.
        {"both\\a.PNG", "both/A.png"},
        // UTF-8 names: folders without case pass untouched, letters beyond ASCII fold too.
        {"テクスチャ\\stone.PNG", "テクスチャ/Stone.png"},
        {"\xC3\xA4PFEL\\\xC3\xB6L.png", "\xC3\x84pfel/\xC3\x96l.png"},
        // Nothing to find: what was found, then the rest as given, so an open fails as usual and a
        // new file goes into the folder that was found.
        {"missing\\Grass.JPG", "missing/Grass.JPG"},
        {"SUB\\Missing.jpg", "sub/Missing.jpg"},
        {"Sub\\grass.jpg\\x", "sub/Grass.JPG/x"},
        {"Deep\\none\\LEAF.txt", "deep/none/LEAF.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(win32files::ResolveFileName(c.name), c.path) << c.name;
    EXPECT_EQ(win32files::ResolveFileName((m_dir.Path() + "\\SUB\\grass.jpg").c_str()),
              m_dir.Path() + "/sub/Grass.JPG");
}

TEST_F(FileNames, DataFilesOpenOnlyWhenRegularAndNeverWait) {
    m_dir.MakeFifo("sub/Pipe.png");
    std::string reason;
    int fd = win32files::OpenDataFile("SUB\\grass.jpg", reason);
    ASSERT_GE(fd, 0) << reason;
    char bytes[8] = {};
    EXPECT_EQ(read(fd, bytes, sizeof bytes), 5);
    EXPECT_STREQ(bytes, "grass");
    close(fd);

    struct Refused {
        const char* name;
        const char* reason;
    };
    for (const Refused& r :
         {Refused{"sub\\pipe.png", "not a regular file"}, Refused{"SUB", "not a regular file"},
          Refused{"nowhere\\grass.jpg", "cannot open: No such file or directory"},
          Refused{"", "no file name"}}) {
        ASSERT_TRUE(filefixture::ReturnsWithoutAWriter(m_dir.Path() + "/sub/Pipe.png", [&] {
            fd = win32files::OpenDataFile(r.name, reason);
        })) << r.name;
        EXPECT_EQ(fd, -1) << r.name;
        EXPECT_EQ(reason, r.reason) << r.name;
    }
}

TEST_F(FileNames, TheRuntimesFopenReadsWindowsNames) {
    m_dir.MakeFifo("Pipe.txt");
    std::FILE* file = win32files::CrtOpen("Sub\\GRASS.jpg", "r");
    ASSERT_NE(file, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 5u);
    std::fclose(file);

    std::FILE* pipe = reinterpret_cast<std::FILE*>(1);
    int error = 0;
    testing::internal::CaptureStderr();
    const bool returned = filefixture::ReturnsWithoutAWriter(m_dir.Path() + "/Pipe.txt", [&] {
        pipe = win32files::CrtOpen("pipe.TXT", "rb");
        error = errno;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen: pipe.TXT: not a regular file\n");
    EXPECT_TRUE(returned) << "waited for a writer";
    EXPECT_EQ(pipe, nullptr);
    EXPECT_EQ(error, EACCES);
    errno = 0;
    EXPECT_EQ(win32files::CrtOpen("sub\\none.txt", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    // Writing goes to the folder the name finds.
    file = win32files::CrtOpen("SUB\\New.txt", "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(access("sub/New.txt", F_OK), 0);
}

// A name that finds nothing, asked again and again (every material of a model
// naming one missing texture), reads its folder once while the folder stays
// as it was; a change to the folder is seen at the next look-up.
TEST_F(FileNames, AFolderIsReadOnceWhileItStaysTheSame) {
    // The folder was just made: judged at a clock an hour on, it has settled.
    const auto settled = [] {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return ((int64_t)now.tv_sec + 3600) * 1000000000;
    };
    filenamestest::SetClock(settled);
    const uint64_t before = filenamestest::FolderReads();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(win32files::ResolveFileName("SUB\\none.png"), "sub/none.png");
    EXPECT_EQ(win32files::ResolveFileName("SUB\\GRASS.jpg"), "sub/Grass.JPG");
    EXPECT_EQ(filenamestest::FolderReads() - before, 2u);  // the top folder for "SUB", then "sub"

    // A file added, the folder's times moving on: read again, the new file found.
    m_dir.Write("sub/None.PNG", "now here");
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "sub", times, 0), 0);
    EXPECT_EQ(win32files::ResolveFileName("SUB\\none.png"), "sub/None.PNG");
    EXPECT_EQ(filenamestest::FolderReads() - before, 3u);
    filenamestest::SetClock(nullptr);
}

// A folder changed a moment before it is read may change again within the
// same tick of the file system's clock without its times moving: such a
// listing is not kept.
TEST_F(FileNames, AFolderChangedAMomentAgoIsReadEveryTime) {
    struct stat info;
    ASSERT_EQ(stat("sub", &info), 0);
    const int64_t changed = (int64_t)info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
    filenamestest::SetClock([changed] { return changed + 1000000000; });
    const uint64_t before = filenamestest::FolderReads();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(win32files::ResolveFileName("sub\\NONE.png"), "sub/NONE.png");
    EXPECT_EQ(filenamestest::FolderReads() - before, 3u);
    filenamestest::SetClock(nullptr);
}

}  // namespace
