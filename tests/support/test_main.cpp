// Test entry: refuses to run unless Windows' ANSI code page is Shift_JIS,
// because every text the program handles is Shift_JIS bytes. A test that
// reaches a file or folder chooser without answering it fails: the shell's
// dialogs fill in Wine's own time, so only their own tests show them. A
// dialog that waits for an answer no one gives fails the test and is closed
// (dialog_watch.h).
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/process_end.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_watch.h"
#include "tests/support/fixtures.h"

namespace {

// GoogleTest's own printer also hands every failure and skip message to
// OutputDebugStringA, which Wine implements by raising an exception; where
// Wine's 32-bit half runs under qemu-i386 that kills the test program. This
// printer writes the same lines to stdout only and leaves the rest of the
// output to GoogleTest's printer.
class ResultPrinter : public testing::TestEventListener {
public:
    explicit ResultPrinter(testing::TestEventListener* printer) : printer_(printer) {}
    ~ResultPrinter() override { delete printer_; }

    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.type() == testing::TestPartResult::kSuccess) return;
        std::printf("%s:%d: %s%s\n", result.file_name() ? result.file_name() : "unknown file",
                    result.line_number(), result.skipped() ? "Skipped\n" : "Failure\n", result.message());
        std::fflush(stdout);
    }

    void OnTestProgramStart(const testing::UnitTest& u) override { printer_->OnTestProgramStart(u); }
    void OnTestIterationStart(const testing::UnitTest& u, int i) override {
        printer_->OnTestIterationStart(u, i);
        printPart(u);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override { printer_->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override { printer_->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const testing::TestSuite& s) override { printer_->OnTestSuiteStart(s); }
    void OnTestCaseStart(const testing::TestCase& s) override { printer_->OnTestCaseStart(s); }
    void OnTestStart(const testing::TestInfo& t) override { printer_->OnTestStart(t); }
    void OnTestDisabled(const testing::TestInfo& t) override { printer_->OnTestDisabled(t); }
    void OnTestEnd(const testing::TestInfo& t) override { printer_->OnTestEnd(t); }
    void OnTestSuiteEnd(const testing::TestSuite& s) override { printer_->OnTestSuiteEnd(s); }
    void OnTestCaseEnd(const testing::TestCase& s) override { printer_->OnTestCaseEnd(s); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override { printer_->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override { printer_->OnEnvironmentsTearDownEnd(u); }
    void OnTestIterationEnd(const testing::UnitTest& u, int i) override { printer_->OnTestIterationEnd(u, i); }
    void OnTestProgramEnd(const testing::UnitTest& u) override { printer_->OnTestProgramEnd(u); }

private:
    // The run's part of the program and the names of its tests on one line,
    // "[ PART     ] 2/4 A.one:B.two" (1/1 where the tests are not shared out
    // among several runs, GTEST_TOTAL_SHARDS): the summary checks that the
    // parts together ran every test and names those a run never reached
    // (tests/support/test-summary.py), and a run again after the emulator
    // died (tests/support/wine-run.sh) asks for the rest of the same share by
    // name, since sharding a narrowed filter again would share it out anew.
    static void printPart(const testing::UnitTest& u) {
        const char* shards = std::getenv("GTEST_TOTAL_SHARDS");
        const char* index = std::getenv("GTEST_SHARD_INDEX");
        int total = shards ? std::atoi(shards) : 1;
        int part = total > 1 && index ? std::atoi(index) + 1 : 1;
        if (total < 1) total = 1;
        std::string names;
        for (int s = 0; s < u.total_test_suite_count(); ++s) {
            const testing::TestSuite* suite = u.GetTestSuite(s);
            for (int t = 0; t < suite->total_test_count(); ++t) {
                const testing::TestInfo* test = suite->GetTestInfo(t);
                if (!test->should_run()) continue;
                if (!names.empty()) names += ':';
                names += std::string(suite->name()) + "." + test->name();
            }
        }
        std::printf("[ PART     ] %d/%d %s\n", part, total, names.c_str());
        std::fflush(stdout);
    }

    testing::TestEventListener* printer_;
};

// The tests run on a thread of their own, which ends before the process
// does: GoogleTest keeps a thread for every thread that reported a result
// (its per-thread storage), waiting for that thread's end, so the main
// thread's would never end.
DWORD WINAPI runTests(void* result) {
    *static_cast<int*>(result) = RUN_ALL_TESTS();
    return 0;
}

// How long the other threads may take to be gone at the end; an emulated
// processor has EMULATED_FACTOR times as long.
const DWORD THREADS_END_LIMIT = 5000;
const DWORD EMULATED_FACTOR = 5;

}  // namespace

int main(int argc, char** argv) {
    noteProcessStart();
    testing::InitGoogleTest(&argc, argv);
    UINT acp = GetACP();
    if (acp != 932) {
        std::fprintf(stderr,
            "FATAL: the ANSI code page is %u, not 932 (Shift_JIS).\n"
            "Run the tests with LANG=ja_JP.UTF-8 and the ja_JP.UTF-8 locale generated.\n",
            acp);
        return 3;
    }
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    if (testing::TestEventListener* printer = listeners.default_result_printer())
        listeners.Append(new ResultPrinter(listeners.Release(printer)));
    lmtest::startInTheScratchFolder();
    setChooserStandIn(ChooserStandIn{lmtest::refuseShellChooser, nullptr});
    lmtest::startDialogWatch();
    int result = 1;
    HANDLE tests = CreateThread(nullptr, 0, runTests, &result, 0, nullptr);
    if (tests) {
        WaitForSingleObject(tests, INFINITE);
        CloseHandle(tests);
    } else {
        result = RUN_ALL_TESTS();
    }
    lmtest::stopDialogWatch();
    // No thread but this one is left when the process ends: the emulated
    // 32-bit half dies of one, and Wine itself now and then.
    std::string alive;
    const DWORD limit = THREADS_END_LIMIT * (lmtest::onEmulatedProcessor() ? EMULATED_FACTOR : 1);
    if (!endProcessThreads(limit, &alive)) {
        std::printf("[ THREADS  ] still alive at the program's end: %s\n", alive.c_str());
        std::fflush(stdout);
        if (result == 0) result = 1;
    }
    return result;
}
