// A disk that fills up while the new company is copied: on a small real file system when the
// machine lets the test mount one, and everywhere on a file system whose free space the
// engine's own file layer counts down (it answers a write past the space as the engine does
// on a full disk).
#include "newcompany/NewCompany.h"
#include "newcompany/NewCompanyWindow.h"

#include "tests/newcompany/NewCompanyFixture.h"
#include "tests/support/ScriptedMessages.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;
using newcompany::CreateError;
using newcompany::CreateRequest;
using newcompany::Stage;

// --- A file layer with little free space under one folder -----------------------------------

struct SmallDisk {
    // Null while nothing is installed, and then remove() has nothing to undo.
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};
    // Ends in a slash, so that the prefix test in open() does not take a file of a sibling such as
    // "/tmp/app2" for one under "/tmp/app".
    static inline std::string folder;
    // Bytes by which the counted files together may still grow. Truncating or deleting a file
    // gives nothing back: this limits the growth since install(), not the space in use at one
    // moment.
    static inline std::atomic<int64_t> free{0};

    // SQLite allocates szOsFile bytes for an open file: this header first, then room for the real
    // layer's own file object. `base` has to stay the first member, because SQLite hands back a
    // sqlite3_file pointer that the methods cast to File.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool counted;
    };
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* file = reinterpret_cast<File*>(f);
        // SQLite calls xClose even after a failed open if pMethods is set. So it stays null here
        // and is set only once the real layer has set its own.
        file->base.pMethods = nullptr;
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->counted = name && std::string_view(name).rfind(folder, 0) == 0;
        const int rc = real->xOpen(real, name, file->real, flags, outFlags);
        if (file->real->pMethods)
            file->base.pMethods = &methods;
        return rc;
    }
    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
    {
        if (reinterpret_cast<File*>(f)->counted) {
            sqlite3_int64 size = 0;
            if (const int rc = inner(f)->pMethods->xFileSize(inner(f), &size); rc != SQLITE_OK)
                return rc;
            // Only bytes past the present end cost space. With a file of 8192 bytes, 4096 bytes
            // written at offset 8192 are a growth of 4096, while the same write at offset 4096
            // gives 0 and goes through even when nothing is left.
            const int64_t growth = offset + amount - size;
            // fetch_sub returns the value from before the subtraction, so one atomic step both
            // takes the space and tells whether it was there. From 24576 bytes, six growths of
            // 4096 pass; the seventh finds 0, gives its bytes back and is refused with nothing
            // written.
            if (growth > 0 && free.fetch_sub(growth) < growth) {
                free += growth;
                return SQLITE_FULL; // what the engine answers when the disk says ENOSPC
            }
        }
        return inner(f)->pMethods->xWrite(inner(f), data, amount, offset);
    }
    static int close(sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); }
    static int read(sqlite3_file* f, void* d, int n, sqlite3_int64 o)
    {
        return inner(f)->pMethods->xRead(inner(f), d, n, o);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 s) { return inner(f)->pMethods->xTruncate(inner(f), s); }
    static int sync(sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* s) { return inner(f)->pMethods->xFileSize(inner(f), s); }
    static int lock(sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
    static int unlock(sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
    static int reserved(sqlite3_file* f, int* r) { return inner(f)->pMethods->xCheckReservedLock(inner(f), r); }
    static int control(sqlite3_file* f, int op, void* arg)
    {
        return inner(f)->pMethods->xFileControl(inner(f), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
    static int device(sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }
    static int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p)
    {
        return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, p);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags)
    {
        return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
    static int shmUnmap(sqlite3_file* f, int remove) { return inner(f)->pMethods->xShmUnmap(inner(f), remove); }
    static int fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
    {
        return inner(f)->pMethods->xFetch(inner(f), o, n, p);
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
    {
        return inner(f)->pMethods->xUnfetch(inner(f), o, p);
    }

    // Every connection opened from now on writes through the small disk.
    static void install(const fs::path& under, int64_t bytes)
    {
        real = sqlite3_vfs_find(nullptr);
        ASSERT_TRUE(real);
        ASSERT_GE(real->iVersion, 1);
        folder = under.string() + "/";
        free = bytes;
        methods = {};
        // Version 3 tells SQLite that the shared-memory and fetch entries are there. They pass
        // each call straight on, so the real layer's file methods have to offer them as well.
        methods.iVersion = 3;
        methods.xClose = close;
        methods.xRead = read;
        methods.xWrite = write;
        methods.xTruncate = truncate;
        methods.xSync = sync;
        methods.xFileSize = fileSize;
        methods.xLock = lock;
        methods.xUnlock = unlock;
        methods.xCheckReservedLock = reserved;
        methods.xFileControl = control;
        methods.xSectorSize = sectorSize;
        methods.xDeviceCharacteristics = device;
        methods.xShmMap = shmMap;
        methods.xShmLock = shmLock;
        methods.xShmBarrier = shmBarrier;
        methods.xShmUnmap = shmUnmap;
        methods.xFetch = fetch;
        methods.xUnfetch = unfetch;
        // The copy keeps the real layer's other entries, such as those that delete files or
        // resolve paths; the lines below replace only what has to differ.
        vfs = *real;
        vfs.zName = "kiostra-small-disk";
        vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
        vfs.xOpen = open;
        vfs.pNext = nullptr;
        ASSERT_EQ(sqlite3_vfs_register(&vfs, 1), SQLITE_OK);
    }
    // Makes the real layer the default again. Connections made through the small disk must be
    // closed by then: open() goes through `real`, which is null afterwards.
    static void remove()
    {
        if (!real)
            return;
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
        real = nullptr;
    }
};

class DiskFullTest : public NewCompanyTest {
protected:
    // Runs also when a test stopped at a failed ASSERT, so the small disk does not reach the next
    // test in the process.
    void TearDown() override { SmallDisk::remove(); }
    // 24 KB left: the schema alone takes several times that.
    static constexpr int64_t kFreeBytes = 24 * 1024;
};

TEST_F(DiskFullTest, ACopyThatFillsTheDiskSaysSoAndLeavesNothingBehind)
{
    const fs::path source = makeStore("0001", "Πρώτο");
    fillStore(source);
    const Snapshot before = withoutReaderFiles(snapshot());
    // Installed after the store is made and filled, so that its own bytes take nothing from the 24
    // KB and only the copy can run out.
    SmallDisk::install(folder(), kFreeBytes);
    try {
        newcompany::createCompany(CreateRequest{source, folder(), "0002", "Νέα", false});
        ADD_FAILURE() << "the copy fitted";
    } catch (const CreateError& e) {
        EXPECT_EQ(e.stage(), Stage::Copy);
        EXPECT_TRUE(e.diskFull()) << e.what();
        EXPECT_EQ(std::string(e.what()), "Δεν υπάρχει αρκετός χώρος στο δίσκο για το αρχείο 0001.mdb.");
    }
    EXPECT_EQ(withoutReaderFiles(snapshot()), before);
}

TEST_F(DiskFullTest, TheWindowGivesTheDiskMessageAndKeepsTheBoxes)
{
    makeStore("0001", "Πρώτο");
    ScriptedMessages messages;
    newcompany::NewCompanyWindow w(messages, folder());
    w.show();
    w.findChild<QListWidget*>("List1_0")->setCurrentRow(0);
    w.findChild<QLineEdit*>("Text1_0")->setText("0002");
    w.findChild<QLineEdit*>("Text1_1")->setText("Νέα");
    SmallDisk::install(folder(), kFreeBytes);
    messages.answers = {MsgResult::Ok};
    w.findChild<QPushButton*>("Command1_0")->click();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.last().text, "Δεν υπάρχει αρκετός χώρος στο δίσκο για την νέα εταιρεία");
    EXPECT_EQ(messages.last().title, "Προσοχή στη χωρητικότητα του δίσκου");
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(w.findChild<QLineEdit*>("Text1_0")->text(), "0002");
    EXPECT_FALSE(fs::exists(folder() / "0002.mdb"));
}

// On a real file system of 32 KB, mounted in a process of its own (its own mount table, so
// nothing outlives it). Needs the right to mount: skipped where the machine refuses it.
TEST_F(DiskFullTest, OnARealFullFileSystem)
{
    // The mount will cover the folder and hide whatever it holds, so the source has to stand
    // outside it. The folder is then empty at the start, and finding it empty afterwards shows
    // that nothing was left.
    const fs::path elsewhere = install.root() / "source";
    fs::create_directories(elsewhere);
    const fs::path source = makeStore("0001", "Πρώτο");
    fillStore(source);
    fs::rename(source, elsewhere / "0001.mdb");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Sends the reply and ends the child at once. _exit runs no destructors and keeps the
        // child from going on with the parent's tests.
        auto answer = [&](const std::string& text) {
            (void)!::write(pipeEnds[1], text.data(), text.size());
            ::_exit(0);
        };
        // Making the mounts private first keeps the tmpfs from spreading to the parent's mount
        // table where mounts are shared. The chain stops at the first call that fails, and errno
        // tells why.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder().c_str(), "tmpfs", 0, "size=32k") != 0)
            answer(std::string("skip: no right to mount a file system here (") + std::strerror(errno) + ")");
        try {
            newcompany::createCompany(CreateRequest{elsewhere / "0001.mdb", folder(), "0002", "Νέα", false});
            answer("made");
        } catch (const CreateError& e) {
            // Stage number, full or other, message and state of the folder, parted by bars, so
            // that the parent checks all four with one comparison.
            answer(std::to_string(int(e.stage())) + "|" + (e.diskFull() ? "full" : "other") + "|" + e.what() + "|" +
                   (fs::is_empty(folder()) ? "empty" : "left"));
        } catch (const std::exception& e) {
            answer(std::string("unexpected: ") + e.what());
        }
    }
    ::close(pipeEnds[1]);
    std::string reply;
    char buffer[512];
    // Ends when the last write end of the pipe is closed, which is why the parent closed its own
    // before reading.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (reply.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << reply.substr(6);
    EXPECT_EQ(reply,
              std::to_string(int(Stage::Copy)) +
                  "|full|Δεν υπάρχει αρκετός χώρος στο δίσκο για το αρχείο 0001.mdb.|empty");
}

} // namespace
} // namespace kiostra::test
