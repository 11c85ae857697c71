#include "platform/ModulePath.h"
#include "platform/ProcessLimits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

namespace
{
rlimit openFileLimits()
{
    rlimit limits {};
    getrlimit (RLIMIT_NOFILE, &limits);
    return limits;
}

class OpenFileLimit : public ::testing::Test
{
protected:
    void SetUp() override { original = openFileLimits(); }
    void TearDown() override { setrlimit (RLIMIT_NOFILE, &original); }

    void setSoftLimit (rlim_t soft)
    {
        rlimit limits = original;
        limits.rlim_cur = soft;
        ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &limits), 0);
    }

    rlimit original {};
};

// Runs in a child process: exits with 0 when the raise stopped at a hard limit of 1000.
[[noreturn]] void raiseUnderALowHardLimit()
{
    rlimit limits {};
    limits.rlim_cur = 300;
    limits.rlim_max = 1000;
    if (setrlimit (RLIMIT_NOFILE, &limits) != 0)
        std::exit (2);
    const bool atHardLimit = nsp::raiseOpenFileLimit (2048) == 1000 && openFileLimits().rlim_cur == 1000;
    std::exit (atHardLimit ? 0 : 1);
}
}

TEST_F (OpenFileLimit, RaisesALowSoftLimitAndNeverLowersIt)
{
    if (original.rlim_max != RLIM_INFINITY && original.rlim_max < 2048)
        GTEST_SKIP() << "hard limit below 2048";
    setSoftLimit (256);

    EXPECT_EQ (nsp::raiseOpenFileLimit (2048), 2048);
    EXPECT_EQ (openFileLimits().rlim_cur, 2048u);

    EXPECT_EQ (nsp::raiseOpenFileLimit (100), 2048);
    EXPECT_EQ (openFileLimits().rlim_cur, 2048u);
}

TEST_F (OpenFileLimit, StopsAtTheHardLimit)
{
    // Lowering the hard limit cannot be undone, so it happens in a child process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (raiseUnderALowHardLimit(), ::testing::ExitedWithCode (0), "");
}

TEST (ModulePath, NamesTheFileThatHoldsTheEngine)
{
    const std::string path = nsp::modulePath();
    ASSERT_FALSE (path.empty());
    EXPECT_EQ (std::filesystem::canonical (path), std::filesystem::canonical ("/proc/self/exe"));
}
