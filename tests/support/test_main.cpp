// Test entry: refuses to run unless Windows' ANSI code page is Shift_JIS,
// because every text the program handles is Shift_JIS bytes.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    UINT acp = GetACP();
    if (acp != 932) {
        std::fprintf(stderr,
            "FATAL: the ANSI code page is %u, not 932 (Shift_JIS).\n"
            "Run the tests with LANG=ja_JP.UTF-8 and the ja_JP.UTF-8 locale generated.\n",
            acp);
        return 3;
    }
    return RUN_ALL_TESTS();
}
