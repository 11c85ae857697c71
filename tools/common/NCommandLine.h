#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// What every command-line program prints when asked for help or given an option it does
// not know, so that none of them takes either for a file name.
struct NProgramHelp
{
    std::string_view name;      // "nsp-render"
    std::string_view usage;     // printed with help and after an unknown option
    std::string_view details;   // printed after the usage with help only
};

// The options a program (or one of its commands) knows: those that stand alone and those
// whose value is the next argument, which may itself start with "-".
struct NKnownOptions
{
    std::vector<std::string_view> flags;
    std::vector<std::string_view> valued;
};

// Any thread; allocates. Answers arguments that ask for help (--help or -h anywhere: the
// usage and details on out, status 0) or hold an option not in known (any other argument
// starting with "-" that is not a known option's value: "NAME: unknown option X" and the
// usage on err, status 2). The status to end with, or none when the program should go on.
std::optional<int> answerHelpOrUnknownOption (const NProgramHelp& program, const NKnownOptions& known,
                                              const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
