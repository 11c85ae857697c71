#include "tools/common/NCommandLine.h"

#include <algorithm>

namespace
{
bool isIn (const std::vector<std::string_view>& options, const std::string& argument)
{
    return std::ranges::find (options, argument) != options.end();
}
} // namespace

std::optional<int> answerHelpOrUnknownOption (const NProgramHelp& program, const NKnownOptions& known,
                                              const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Asked for anywhere, even after a command or among file names, help is all that is done.
    if (std::ranges::any_of (arguments, [] (const std::string& a) { return a == "--help" || a == "-h"; }))
    {
        out << program.usage << program.details;
        return 0;
    }
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (isIn (known.valued, argument))
            ++i;   // its value, whatever it looks like
        else if (argument.starts_with ("-") && ! isIn (known.flags, argument))
        {
            err << program.name << ": unknown option " << argument << "\n" << program.usage;
            return 2;
        }
    }
    return std::nullopt;
}
