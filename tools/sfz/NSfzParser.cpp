#include "NSfzParser.h"

#include "platform/NFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace sfz
{
namespace
{
namespace fs = std::filesystem;

bool isNameChar (char c)
{
    return std::isalnum (static_cast<unsigned char> (c)) || c == '_' || c == '$';
}

bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

std::string trimmed (const std::string& text)
{
    const auto first = std::find_if_not (text.begin(), text.end(), [] (char c) { return isBlank (c); });
    const auto last = std::find_if_not (text.rbegin(), text.rend(), [] (char c) { return isBlank (c); }).base();
    return first < last ? std::string (first, last) : std::string();
}

// Where the headers stand: opcodes of a level hold for every region below it until a
// header of the same or a higher level replaces them.
enum Level { control, global, master, group, region, none, unknown };

class Parser
{
public:
    Parser (const fs::path& rootFolder, const FileReader& fileReader) : root (rootFolder), reader (fileReader) {}

    Document run (const std::string& text, const std::string& name)
    {
        if (takeText (text.size()))
            parse (text, name, 0);
        else
            document.error = name + ":1:1: " + textCapMessage;
        closeRegion();
        if (skippedOpcodes > 0)
            document.warnings.push_back (std::to_string (skippedOpcodes) + " opcode" + (skippedOpcodes == 1 ? "" : "s")
                                         + " before the first header ignored");
        if (! document.error.empty())
            document.regions.clear();
        return std::move (document);
    }

private:
    // One file's text; position, line and column for the messages.
    struct Source
    {
        const std::string& text;
        const std::string& name;
        size_t at = 0;
        int line = 1;
        size_t lineStart = 0;
        // The main file is the user's own choice; an included one is only quoted in messages
        // once it shows itself as SFZ (a header or directive of SFZ, and no NUL byte), so an
        // include of some other file cannot print that file's text.
        bool readsAsSfz = false;
        bool binary = false;

        void showsSfz() { readsAsSfz = readsAsSfz || ! binary; }
        bool atEnd() const { return at >= text.size(); }
        char peek (size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
        bool startsWith (const char* prefix) const { return text.compare (at, std::char_traits<char>::length (prefix), prefix) == 0; }
        int column() const { return static_cast<int> (at - lineStart) + 1; }
        void advance()
        {
            if (text[at++] == '\n')
            {
                ++line;
                lineStart = at;
            }
        }
        void skipTo (size_t position)
        {
            while (at < position && ! atEnd())
                advance();
        }
        Origin origin() const { return { name, line }; }
    };

    bool failed() const { return ! document.error.empty(); }

    void fail (const Source& source, int line, int column, const std::string& what)
    {
        if (! failed())
            document.error = source.name + ":" + std::to_string (line) + ":" + std::to_string (column) + ": " + what;
    }

    void syntaxError (const Source& source, int line, int column, const std::string& what)
    {
        fail (source, line, column, source.readsAsSfz ? "syntax error: " + what : "syntax error in a file that does not read as SFZ, its text not shown");
    }

    void warn (const Origin& origin, const std::string& what)
    {
        document.warnings.push_back (origin.file + ":" + std::to_string (origin.line) + ": " + what);
    }

    void parse (const std::string& text, const std::string& name, int depth)
    {
        Source s { text, name };
        s.binary = text.find ('\0') != std::string::npos;
        s.readsAsSfz = depth == 0;
        // Editors on Windows start UTF-8 text with a byte order mark.
        if (s.startsWith ("\xEF\xBB\xBF"))
            s.skipTo (3);
        while (! s.atEnd() && ! failed())
        {
            const char c = s.peek();
            if (isBlank (c) || c == '\n')
                s.advance();
            else if (s.startsWith ("//"))
                s.skipTo (std::min (text.find ('\n', s.at), text.size()));
            else if (s.startsWith ("/*"))
            {
                const size_t end = text.find ("*/", s.at + 2);
                if (end == std::string::npos)
                    return syntaxError (s, s.line, s.column(), "comment not closed");
                s.skipTo (end + 2);
            }
            else if (c == '<')
                header (s);
            else if (c == '#')
                directive (s, depth);
            else if (isNameChar (c))
                opcode (s);
            else
                return syntaxError (s, s.line, s.column(), std::string ("unexpected '") + c + "'");
        }
    }

    void header (Source& s)
    {
        const size_t end = s.text.find_first_of (">\n", s.at);
        if (end == std::string::npos || s.text[end] != '>')
            return syntaxError (s, s.line, s.column(), "header not closed with '>'");
        const std::string name = lowerCase (s.text.substr (s.at + 1, end - s.at - 1));
        const Origin origin = s.origin();
        s.skipTo (end + 1);
        closeRegion();
        static const std::map<std::string, Level> known { { "control", control }, { "global", global }, { "master", master },
                                                          { "group", group }, { "region", region } };
        static const std::set<std::string> otherSfzHeaders { "curve", "effect", "midi", "sample" };
        const auto found = known.find (name);
        if (found != known.end() || otherSfzHeaders.contains (name))
            s.showsSfz();
        if (found == known.end())
        {
            warn (origin, s.readsAsSfz ? "unknown header <" + name + ">, skipped with its opcodes" : "a header that is not SFZ, skipped with its opcodes");
            level = unknown;
            return;
        }
        level = found->second;
        if (level == region)
        {
            if (document.regions.size() >= maxRegions)
                return fail (s, origin.line, 1, "more than " + std::to_string (maxRegions) + " regions");
            openRegion = Region { origin, Opcodes ({ levels[group], levels[master], levels[global], levels[control] }) };
            return;
        }
        // Fresh sets, as the regions above keep the old ones: a header's set is thus only
        // written to before any region takes it.
        for (size_t l = static_cast<size_t> (level); l < levels.size(); ++l)
            levels[l] = std::make_shared<OpcodeSet>();
    }

    void directive (Source& s, int depth)
    {
        const int column = s.column();
        const size_t lineEnd = std::min (s.text.find ('\n', s.at), s.text.size());
        const std::string line = s.text.substr (s.at, lineEnd - s.at);
        const Origin origin = s.origin();
        s.skipTo (lineEnd);
        if (line.starts_with ("#define"))
        {
            std::istringstream words (line.substr (7));
            std::string name;
            words >> name;
            if (name.size() < 2 || name[0] != '$' || ! std::all_of (name.begin(), name.end(), isNameChar))
                return syntaxError (s, origin.line, column, "#define wants $NAME and a value");
            s.showsSfz();
            std::string value;
            std::getline (words, value);
            // Expanded once, here: a define can only name earlier values, so none can loop.
            if (auto expanded = expand (trimmed (value), s, origin.line, column, "#define " + name))
                defines[name] = std::move (*expanded);
        }
        else if (line.starts_with ("#include"))
        {
            const size_t open = line.find ('"');
            const size_t close = open == std::string::npos ? open : line.find ('"', open + 1);
            if (close == std::string::npos)
                return syntaxError (s, origin.line, column, "#include wants a \"file\"");
            s.showsSfz();
            if (auto path = expand (line.substr (open + 1, close - open - 1), s, origin.line, column, "#include path"))
                include (s, std::move (*path), origin, depth);
        }
        else
            syntaxError (s, origin.line, column, "unknown directive " + line.substr (0, line.find_first_of (" \t")));
    }

    void include (const Source& s, std::string path, const Origin& origin, int depth)
    {
        std::replace (path.begin(), path.end(), '\\', '/');
        if (depth + 1 >= maxIncludeDepth)
            return warn (origin, "#include \"" + path + "\" nested more than " + std::to_string (maxIncludeDepth) + " deep, skipped");
        const fs::path full = (root / path).lexically_normal();
        if (std::find (includeStack.begin(), includeStack.end(), full) != includeStack.end())
            return warn (origin, "#include \"" + path + "\" includes itself, skipped");
        // Followed all the same, as libraries share files in a folder beside them; the
        // warning tells what else the library reads. Links are followed to where they lead.
        if (leavesRoot (resolved (full), resolved (root)))
            warn (origin, "#include \"" + path + "\" lies outside the library's folder");
        if (++includes > maxIncludes)
            return fail (s, origin.line, 1, "more than " + std::to_string (maxIncludes) + " #include directives followed");
        const auto text = reader (full);
        if (! text)
            return fail (s, origin.line, 1, "cannot read the included file " + path);
        if (! takeText (text->size()))
            return fail (s, origin.line, 1, textCapMessage);
        includeStack.push_back (full);
        parse (*text, path, depth + 1);
        includeStack.pop_back();
    }

    void opcode (Source& s)
    {
        const Origin origin = s.origin();
        const int column = s.column();
        size_t end = s.at;
        while (end < s.text.size() && isNameChar (s.text[end]))
            ++end;
        const std::string name = s.text.substr (s.at, end - s.at);
        while (end < s.text.size() && isBlank (s.text[end]))
            ++end;
        if (end >= s.text.size() || s.text[end] != '=')
            return syntaxError (s, origin.line, column, "'" + name + "' is not followed by '='");
        const size_t valueStart = end + 1;
        const size_t valueEnd = endOfValue (s.text, valueStart);
        const std::string value = trimmed (s.text.substr (valueStart, valueEnd - valueStart));
        s.skipTo (valueEnd);
        auto expandedName = expand (name, s, origin.line, column, "an opcode's name");
        auto expandedValue = expandedName ? expand (value, s, origin.line, column, "an opcode's value") : std::nullopt;
        if (expandedValue)
            store (lowerCase (std::move (*expandedName)), std::move (*expandedValue), origin);
    }

    // A value runs to the end of its line, a comment, a header or the next opcode: blanks
    // followed by name= end it, so sample paths may hold spaces.
    static size_t endOfValue (const std::string& text, size_t at)
    {
        for (size_t i = at; i < text.size(); ++i)
        {
            const char c = text[i];
            if (c == '\n' || c == '<' || text.compare (i, 2, "//") == 0 || text.compare (i, 2, "/*") == 0)
                return i;
            if (isBlank (c))
            {
                size_t next = i;
                while (next < text.size() && isBlank (text[next]))
                    ++next;
                size_t nameEnd = next;
                while (nameEnd < text.size() && isNameChar (text[nameEnd]))
                    ++nameEnd;
                if (nameEnd > next && nameEnd < text.size() && text[nameEnd] == '=')
                    return i;
                i = next - 1;
            }
        }
        return text.size();
    }

    void store (const std::string& name, const std::string& value, const Origin& origin)
    {
        if (level == none)
            ++skippedOpcodes;
        else if (level == region)
            openRegion->opcodes.set (name, { value, origin });
        else if (level != unknown)
            (*levels[static_cast<size_t> (level)])[name] = { value, origin };
    }

    void closeRegion()
    {
        if (openRegion)
            document.regions.push_back (std::move (*openRegion));
        openRegion.reset();
    }

    // Every $NAME replaced by its value, the longest defined name first; one pass, so a value
    // holding a name is not expanded again. None, and the text refused, when the result grows
    // past maxExpandedBytes or the whole text past maxTextBytes; what names the expanded text
    // in that message.
    std::optional<std::string> expand (const std::string& text, const Source& s, int line, int column, const std::string& what)
    {
        if (defines.empty() || text.find ('$') == std::string::npos)
            return text;
        std::string out;
        for (size_t i = 0; i < text.size();)
        {
            size_t longest = 0;
            const std::string* value = nullptr;
            if (text[i] == '$')
                for (const auto& [name, replacement] : defines)
                    if (name.size() > longest && text.compare (i, name.size(), name) == 0)
                    {
                        longest = name.size();
                        value = &replacement;
                    }
            if (value != nullptr)
            {
                out += *value;
                i += longest;
            }
            else
                out += text[i++];
            if (out.size() > maxExpandedBytes)
            {
                fail (s, line, column, what + " grows longer than " + std::to_string (maxExpandedBytes) + " characters");
                return std::nullopt;
            }
        }
        if (out.size() > text.size() && ! takeText (out.size() - text.size()))
        {
            fail (s, line, column, textCapMessage);
            return std::nullopt;
        }
        return out;
    }

    // Counts bytes into the whole text; false once it is over maxTextBytes.
    bool takeText (size_t bytes)
    {
        textBytes += bytes;
        return textBytes <= maxTextBytes;
    }

    static inline const std::string textCapMessage = "the text, with its includes and $NAMEs replaced, grows longer than "
                                                     + std::to_string (maxTextBytes / (1024 * 1024)) + " MiB";

    // Where a path leads, links followed as far as they exist.
    static fs::path resolved (const fs::path& path)
    {
        std::error_code error;
        const fs::path real = fs::weakly_canonical (path, error);
        return error ? path.lexically_normal() : real;
    }

    const fs::path root;
    const FileReader& reader;
    Document document;
    std::map<std::string, std::string> defines;
    // control, global, master, group; shared with the regions below them
    std::array<std::shared_ptr<OpcodeSet>, 4> levels { std::make_shared<OpcodeSet>(), std::make_shared<OpcodeSet>(),
                                                       std::make_shared<OpcodeSet>(), std::make_shared<OpcodeSet>() };
    std::optional<Region> openRegion;
    Level level = none;
    std::vector<fs::path> includeStack;
    int includes = 0;
    int skippedOpcodes = 0;
    size_t textBytes = 0;
};

// Why it could not be read goes to failure; a file over maxFileBytes has no reason there.
std::optional<std::string> readWholeFile (const fs::path& path, NOpenFailure& failure)
{
    const NFile file = openFileUtf8 (path.string(), failure);
    if (file == nullptr)
        return std::nullopt;
    const uint64_t size = fileLength (file.get());
    if (size > maxFileBytes)
        return std::nullopt;
    std::string text (static_cast<size_t> (size), '\0');
    if (std::fread (text.data(), 1, text.size(), file.get()) != text.size())
        return std::nullopt;
    return text;
}

std::optional<std::string> readIncludedFile (const fs::path& path)
{
    NOpenFailure unused;
    return readWholeFile (path, unused);
}
} // namespace

Document parseSfz (const std::string& text, const std::string& name, const fs::path& root, const FileReader& reader)
{
    return Parser (root, reader).run (text, name);
}

Document parseSfzFile (const fs::path& path)
{
    NOpenFailure failure;
    const auto text = readWholeFile (path, failure);
    if (! text)
    {
        Document document;
        const std::string reason = failure.reason();
        document.error = "cannot read " + path.string() + (reason.empty() ? "" : ": " + reason);
        return document;
    }
    std::error_code error;
    const fs::path root = fs::absolute (path, error).parent_path();
    return parseSfz (*text, path.filename().string(), root, readIncludedFile);
}

std::optional<int> parseKey (const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    int key = 0;
    size_t at = 0;
    static constexpr std::array<int, 7> pitchClasses { 9, 11, 0, 2, 4, 5, 7 };   // a to g
    const char letter = static_cast<char> (std::tolower (static_cast<unsigned char> (text[0])));
    if (letter >= 'a' && letter <= 'g')
    {
        key = pitchClasses[static_cast<size_t> (letter - 'a')];
        at = 1;
        if (at < text.size() && (text[at] == '#' || text[at] == 'b'))
            key += text[at++] == '#' ? 1 : -1;
        const bool negative = at < text.size() && text[at] == '-';
        at += negative ? 1 : 0;
        if (at + 1 != text.size() || ! std::isdigit (static_cast<unsigned char> (text[at])))
            return std::nullopt;
        const int octave = (negative ? -1 : 1) * (text[at] - '0');
        key += (octave + 1) * 12;
    }
    else
    {
        if (text.size() > 3 || text.find_first_not_of ("0123456789") != std::string::npos)
            return std::nullopt;
        key = std::stoi (text);
    }
    return key >= 0 && key <= 127 ? std::optional (key) : std::nullopt;
}

bool leavesRoot (const fs::path& path, const fs::path& root)
{
    const fs::path relative = (root / path).lexically_normal().lexically_relative (root.lexically_normal());
    return relative.empty() || *relative.begin() == "..";
}
} // namespace sfz
