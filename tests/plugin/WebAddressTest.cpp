// Web addresses from an instrument's layout: only plain http(s) addresses are opened, and
// the launcher gets the address as one argument, never through a shell.
#include "editor/CWebAddress.h"

#include "StandInLauncher.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

namespace
{
struct AddressCase
{
    const char* address;
    bool safe;
};

const AddressCase addressCases[] {
    { "https://qarsten.example", true },
    { "http://qarsten.example/path/page.html?a=1&b=2#top", true },
    { "HTTPS://qarsten.example/Upper", true },
    { "https://qarsten.example/;|&()<>*?~", true },   // harmless without a shell
    { "https://bücher.example/ü", true },
    { "", false },
    { "https://", false },
    { "ftp://qarsten.example", false },
    { "file:///etc/passwd", false },
    { "javascript:alert(1)", false },
    { "qarsten.example", false },
    { " https://qarsten.example", false },
    { "-https://qarsten.example", false },
    { "https://qarsten.example/a b", false },
    { "https://qarsten.example/a\tb", false },
    { "https://qarsten.example/a\nb", false },
    { "https://qarsten.example/\x7f", false },
    { "https://qarsten.example/\"", false },
    { "https://qarsten.example/'", false },
    { "https://qarsten.example/`id`", false },
    { "https://qarsten.example/$(id)", false },
    { "https://qarsten.example/${HOME}", false },
    { "https://qarsten.example/\\", false },
};

TEST (WebAddress, AcceptsOnlyPlainHttpAndHttpsAddresses)
{
    for (const auto& c : addressCases)
        EXPECT_EQ (nsp::isSafeWebAddress (juce::String::fromUTF8 (c.address)), c.safe) << '"' << c.address << '"';

    for (const juce::juce_wchar c : { 0x85, 0xa0, 0x2003, 0x2028, 0x3000 })
        EXPECT_FALSE (nsp::isSafeWebAddress (juce::String ("https://qarsten.example/") + juce::String::charToString (c)))
            << "U+" << juce::String::toHexString ((int) c);
}

TEST (WebAddressLaunch, PassesAnAddressWithShellSyntaxAsOneArgumentAndRunsNothingElse)
{
    StandInLauncher launcher;
    const std::string marker = launcher.file ("ran");
    // A shell would end the command at ';' and create the marker file by redirection.
    const std::string address = "https://qarsten.example/x;>" + marker + "&>" + marker + "2|touch>" + marker + "3";
    ASSERT_TRUE (nsp::isSafeWebAddress (address));

    ASSERT_TRUE (nsp::openWebAddress (address));
    EXPECT_EQ (launcher.arguments(), address + "\n");
    juce::Thread::sleep (100);
    for (const auto* suffix : { "", "2", "3" })
        EXPECT_FALSE (std::filesystem::exists (marker + suffix)) << marker << suffix;
}

TEST (WebAddressLaunch, RefusedAddressesStartNothing)
{
    StandInLauncher launcher;
    const std::string marker = launcher.file ("ran");
    for (const std::string& address : { "https://qarsten.example/$(touch " + marker + ")",
                                       "https://qarsten.example/`touch " + marker + "`",
                                       "https://qarsten.example/\";touch${IFS}" + marker + ";\"",
                                       "file://" + marker })
    {
        SCOPED_TRACE (address);
        EXPECT_FALSE (nsp::openWebAddress (juce::String (address)));
    }
    EXPECT_EQ (launcher.arguments (300), "");
    EXPECT_FALSE (std::filesystem::exists (marker));
}

TEST (WebAddressLaunch, ReturnsAtOnceAndLeavesNoChildBehind)
{
    StandInLauncher launcher (1);   // outlives the call, as one that waits for the browser does
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (nsp::openWebAddress ("https://qarsten.example"));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 500u) << "not waited for";

    EXPECT_EQ (launcher.arguments(), "https://qarsten.example\n");
    int status = 0;
    EXPECT_EQ (waitpid (-1, &status, WNOHANG), -1) << "no child of this process, running or finished";
    EXPECT_EQ (errno, ECHILD);
}

TEST (WebAddressLaunch, ReportsFailureWithoutALauncher)
{
    StandInLauncher launcher;
    setenv ("PATH", launcher.file ("nothing-here").c_str(), 1);
    EXPECT_FALSE (nsp::openWebAddress ("https://qarsten.example"));
}
}
