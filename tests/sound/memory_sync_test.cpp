// Virtual memory (reserve, commit, decommit, release) and critical sections,
// the two Win32 services the sound engine's hooks and the wrapper's lock use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win32/win_api.h"

namespace {

const size_t kPage = (size_t)sysconf(_SC_PAGESIZE);

}  // namespace

TEST(VirtualMemory, ReserveCommitDecommitRelease) {
    const size_t size = 16 * kPage;
    uint8_t* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ((uintptr_t)base % (64 * 1024), 0u);  // reservations start on the allocation granularity

    // Committing part of a page commits the whole page and returns its start; new pages read as zero.
    uint8_t* page =
        static_cast<uint8_t*>(VirtualAlloc(base + 2 * kPage + 10, 20, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_EQ(page, base + 2 * kPage);
    for (size_t i = 0; i < kPage; ++i) ASSERT_EQ(page[i], 0) << i;
    std::memset(page, 0xAB, kPage);

    // Committing again keeps what is there.
    ASSERT_EQ(VirtualAlloc(page, kPage, MEM_COMMIT, PAGE_READWRITE), page);
    EXPECT_EQ(page[kPage - 1], 0xAB);

    // Decommitted pages come back zeroed.
    EXPECT_TRUE(VirtualFree(page, kPage, MEM_DECOMMIT));
    ASSERT_EQ(VirtualAlloc(page, kPage, MEM_COMMIT, PAGE_READWRITE), page);
    EXPECT_EQ(page[0], 0);
    EXPECT_EQ(page[kPage - 1], 0);

    // Release takes the base and size 0 only.
    EXPECT_FALSE(VirtualFree(base, size, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(base + kPage, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));  // already gone
}

TEST(VirtualMemory, ReserveAndCommitAtOnceGivesWritableZeroedMemory) {
    const size_t size = 3 * kPage + 1;
    uint8_t* p = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[size - 1], 0);
    p[0] = 1;
    p[size - 1] = 2;  // the last partial page is whole
    // MEM_COMMIT with no address reserves as well.
    uint8_t* q = static_cast<uint8_t*>(VirtualAlloc(nullptr, kPage, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(q, nullptr);
    q[0] = 3;
    // Decommit of the whole reservation by its base and size 0.
    EXPECT_TRUE(VirtualFree(p, 0, MEM_DECOMMIT));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(q, 0, MEM_RELEASE));
}

TEST(VirtualMemory, ReserveAtAnAddressThatIsFree) {
    // Find a free spot, give it back, and ask for it by address.
    void* probe = VirtualAlloc(nullptr, 64 * 1024, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(VirtualFree(probe, 0, MEM_RELEASE));
    void* p = VirtualAlloc(probe, 64 * 1024, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    EXPECT_EQ(p, probe);
    // The same range again is taken.
    EXPECT_EQ(VirtualAlloc(probe, 64 * 1024, MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(VirtualMemory, RefusesWhatWindowsRefuses) {
    int local = 0;
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_READWRITE), nullptr);  // no size
    EXPECT_EQ(VirtualAlloc(nullptr, kPage, 0, PAGE_READWRITE), nullptr);        // no type
    EXPECT_EQ(VirtualAlloc(nullptr, kPage, MEM_RESERVE, 0x80), nullptr);        // unknown protection
    EXPECT_EQ(VirtualAlloc(nullptr, kPage, MEM_RESERVE | MEM_RELEASE, PAGE_READWRITE),
              nullptr);                                                                     // a free type
    EXPECT_EQ(VirtualAlloc(&local, 4, MEM_COMMIT, PAGE_READWRITE), nullptr);                // not reserved
    EXPECT_EQ(VirtualAlloc(nullptr, SIZE_MAX - 10, MEM_RESERVE, PAGE_READWRITE), nullptr);  // too large
    EXPECT_FALSE(VirtualFree(nullptr, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(&local, 4, MEM_DECOMMIT));
    void* p = VirtualAlloc(nullptr, kPage, MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(p, nullptr);
    // Committing past the end of the reservation fails; so does an unknown free type.
    EXPECT_EQ(VirtualAlloc(p, 2 * kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE | MEM_DECOMMIT));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner may enter again

    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&cs);
        entered = true;
        LeaveCriticalSection(&cs);
    });
    LeaveCriticalSection(&cs);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);  // still held once
    LeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(entered);

    DeleteCriticalSection(&cs);
    EXPECT_EQ(cs.impl, nullptr);
    EnterCriticalSection(&cs);  // a deleted section is reported, not a crash
    LeaveCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesAnUnguardedCounter) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                counter = counter + 1;
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}
