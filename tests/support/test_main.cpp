// The main of every test program: GoogleTest, with every test starting from
// fresh report bursts whatever earlier tests of the same program reported, and
// the lines printed kept for the tests to read.
#include <gtest/gtest.h>

#include "platform/win32/report_lines.h"
#include "support/alloc_counter.h"

namespace {

class FreshReports : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { reportstest::Reset(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshReports);
    reportstest::KeepPrinted(true);
    // Links the counting operator new into every test program, also where a
    // sanitizer's runtime, linked first, defines one of its own.
    alloccount::ResetPeak();
    return RUN_ALL_TESTS();
}
