#!/usr/bin/env bash
# Usage: check-thread-tags.sh FOLDER...
# Checks the thread tags of README.md ("Threads") in the headers (*.h) below the folders.
# Prints "file:line: fault" for each fault and exits 1 when there is one (2 for a usage
# error). The faults:
#   - a public function with no tag;
#   - a tag outside the set: "[thread]" or "[thread; markers]", thread one of audio,
#     message, loader, streaming, any, markers from "allocates, locks, reads disk", each
#     at most once and in that order. Every comment that starts with "[" and a letter is
#     read as a tag;
#   - a comment that still says the thread in words: the first line of a comment block, or
#     a comment after code, that starts with "Any thread", "Audio thread:", "Loader or
#     message thread,", "The consuming thread only", "Same threads.", "On the audio thread"
#     and the like, followed by punctuation, the end of the comment, or but/or/and/only/
#     while/when/...;
#   - braces the reading below loses track of (so that a misread file never passes).
#
# A line-based reading, not a C++ parser. Strings and comments are set aside, then
# statements are collected up to their ";" or "{":
#   - scopes: namespaces (and extern "C") hold free functions; class, struct and union
#     bodies hold members, public in a struct or union until a label says otherwise,
#     private in a class. A class nested in a private or protected section has no public
#     members. Enum bodies, function bodies and brace initializers are skipped.
#   - a statement is a function when a "(" comes before any "=", "{" or ";" once template
#     arguments <...>, alignas(...), explicit(...), decltype(...) and [[attributes]] are
#     set aside; a statement naming "operator" is one too. Constructors, destructors,
#     operators and pure virtual functions count.
#   - not counted: functions declared "= delete" or "= default"; data members, among them
#     a function pointer "(*name)" and an object built from literals "name (1)"; using,
#     typedef, static_assert, concept, template instantiations, friend class/struct;
#     members defined outside their class ("X::f", tagged where they are declared);
#     members of private and protected sections; preprocessor lines; macro calls, a name in
#     capitals opening a statement (MOCK_METHOD (...);) or alone on a line without ";"
#     (JUCE_DECLARE_NON_COPYABLE (X)).
# Where a function's tag may be, first match wins:
#   - a comment starting with the tag on a line of the declaration, up to its ";" or "{";
#   - the comment block directly above: its first line starts with the tag;
#   - no comment and no blank line above: the tag of the declaration that ends on the line
#     above, so one tag line covers a run of declarations, inline bodies included. A blank
#     line, a comment without a tag, an access label or the brace of a class or namespace
#     ends the run.
# A tag outside the set still counts as the function's tag; it is reported once, as such.
# Tags and words are checked in every comment, private sections and data members included.
# Blind spots: a macro call in lower case is read as a function, and one in capitals that
# spans lines without a ";" joins the next statement; a class named in capitals has its
# constructors taken for macro calls; a variable built with parentheses from names
# ("Foo foo (bar);") is read as a function; a tag in a "/* */" comment whose first line
# is empty is not seen; raw strings are not understood; a thread named in words in the
# middle of a comment is not seen.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 FOLDER..." >&2
  exit 2
fi

headers=()
for folder in "$@"; do
  folder=${folder%/}
  if [ ! -d "$folder" ]; then
    echo "$0: no folder $folder" >&2
    exit 2
  fi
  while IFS= read -r -d '' header; do
    headers+=("$header")
  done < <(find "$folder" -type f -name '*.h' -print0 | sort -z)
done
if [ ${#headers[@]} -eq 0 ]; then
  echo "$0: no headers in $*" >&2
  exit 2
fi

# POSIX awk: Debian's default awk is mawk.
program=$(cat <<'AWK'
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }

function report(line, message) { printf "%s:%d: %s\n", FILENAME, line, message; faults++ }

# The comment's text without its markers: "// x", "/// x", "/* x", " * x" give "x".
function commentText(s) { sub(/^[\/!<* \t]*/, "", s); sub(/[ \t]*\*\/.*$/, "", s); return trim(s) }

# Splits a line into code (string and character literals emptied, comments removed) and
# the text of its first comment; keeps the state of a "/* */" comment across lines.
function lex(line,    i, j, n, c, end) {
    code = ""; comment = ""; hasComment = 0
    n = length(line); i = 1
    if (inBlockComment) {
        end = index(line, "*/")
        hasComment = 1
        comment = end ? substr(line, 1, end - 1) : line
        if (end == 0) return
        inBlockComment = 0; i = end + 2
    }
    while (i <= n) {
        c = substr(line, i, 1)
        if (substr(line, i, 2) == "//") {
            if (! hasComment) { hasComment = 1; comment = substr(line, i + 2) }
            return
        }
        if (substr(line, i, 2) == "/*") {
            end = index(substr(line, i + 2), "*/")
            if (! hasComment) { hasComment = 1; comment = end ? substr(line, i + 2, end - 1) : substr(line, i + 2) }
            if (end == 0) { inBlockComment = 1; return }
            code = code " "; i += end + 3; continue
        }
        if (c == "\"") {
            for (j = i + 1; j <= n; j++) {
                if (substr(line, j, 1) == "\\") { j++; continue }
                if (substr(line, j, 1) == "\"") break
            }
            code = code "\"\""; i = j + 1; continue
        }
        if (c == "'" && substr(line, i + 1, 1) == "\\") {
            for (j = i + 2; j <= n && substr(line, j, 1) != "'"; j++) {}
            code = code "' '"; i = j + 1; continue
        }
        if (c == "'" && substr(line, i + 2, 1) == "'") { code = code "' '"; i += 3; continue }
        code = code c; i++   # a lone ' is a digit separator
    }
}

function isTagAttempt(t) { return t ~ /^\[[A-Za-z]/ }

function checkTag(t, line,    inner, thread, markers, parts, count, k, rank, last, ok) {
    ok = index(t, "]") > 0
    if (ok) {
        inner = substr(t, 2, index(t, "]") - 2)
        thread = inner; markers = ""
        if (index(inner, ";")) {
            thread = substr(inner, 1, index(inner, ";") - 1)
            markers = substr(inner, index(inner, ";") + 1)
            ok = markers ~ /^ [a-z]/
            count = split(substr(markers, 2), parts, ", ")
            last = 0
            for (k = 1; k <= count && ok; k++) {
                rank = parts[k] == "allocates" ? 1 : parts[k] == "locks" ? 2 : parts[k] == "reads disk" ? 3 : 0
                ok = rank > last; last = rank
            }
        }
        ok = ok && thread ~ /^(audio|message|loader|streaming|any)$/
    }
    if (! ok) {
        if (index(t, "]")) t = substr(t, 1, index(t, "]"))
        report(line, "unknown thread tag " t "; tags: [audio|message|loader|streaming|any], markers after \"; \": allocates, locks, reads disk, in this order")
    }
}

function isOldPhrasing(t,    kinds, pattern) {
    kinds = "(any|audio|message|host|loader|streaming|worker|consuming|calling|render|rendering|ui|gui|editor|main|background|other|owning|producer|consumer|same)"
    pattern = "^((the|on|on the|from|from the|only on the|only from the|called on the|called from the) )?" kinds \
              "( (or|and) (the )?" kinds ")? threads?( only)?([ ]*([.,:;(]|$)| (but|or|and|while|when|after|before|from|with|during|that)( |$))"
    return tolower(t) ~ pattern
}

# Drops the "template <...>" heads of a statement.
function stripTemplate(t,    i, n, depth, c) {
    while (t ~ /^template[ \t]*</) {
        n = length(t); depth = 0
        for (i = index(t, "<"); i <= n; i++) {
            c = substr(t, i, 1)
            if (c == "<") depth++
            else if (c == ">" && --depth == 0) break
        }
        t = trim(substr(t, i + 1))
    }
    return t
}

# Whether statement t declares a function; sets functionName, and qualifiedName when the
# name is X::name (a member defined outside its class).
function isFunction(t,    u, i, n, c, depth, before, after) {
    qualifiedName = 0; functionName = ""
    if (t ~ /^(using|typedef|static_assert|concept|template|extern[ \t]+template|friend[ \t]+(class|struct)|namespace)([^A-Za-z0-9_]|$)/)
        return 0
    if (t ~ /(^|[^A-Za-z0-9_])operator([^A-Za-z0-9_]|$)/) {
        qualifiedName = t ~ /::[ \t]*operator([^A-Za-z0-9_]|$)/
        u = t; sub(/^.*operator[ \t]*/, "", u)
        if (substr(u, 1, 2) == "()") functionName = "operator()"
        else { sub(/[ \t]*\(.*$/, "", u); functionName = "operator" (u ~ /^[A-Za-z_]/ ? " " : "") u }
        return 1
    }
    u = t
    gsub(/(^|[^A-Za-z0-9_])(alignas|explicit|decltype)[ \t]*\([^()]*\)/, " ", u)
    gsub(/\[\[[^]]*\]\]/, " ", u)
    n = length(u); depth = 0; before = ""
    for (i = 1; i <= n; i++) {
        c = substr(u, i, 1)
        if (c == "<") { depth++; continue }
        if (c == ">") { if (depth > 0) depth--; continue }
        if (depth > 0) continue
        if (c == "=" || c == "{" || c == ";") return 0
        if (c == "(") {
            after = substr(u, i + 1)
            if (after ~ /^[ \t]*[*&^]/) return 0                 # a pointer to a function
            if (after ~ /^[ \t]*("|'|[0-9.]|-[0-9])/) return 0   # an object built from literals
            qualifiedName = before ~ /::[ \t]*~?[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*$/
            sub(/[ \t]+$/, "", before)
            if (before ~ /^[A-Z][A-Z0-9_]*$/) return 0             # a macro call
            if (! match(before, /~?[ \t]*[A-Za-z_][A-Za-z0-9_]*$/)) return 0
            functionName = substr(before, RSTART, RLENGTH)
            gsub(/[ \t]/, "", functionName)
            return 1
        }
        before = before c
    }
    return 0
}

function visibleHere() {
    if (kind[depth] == "namespace") return 1
    return kind[depth] == "class" && visible[depth] && access[depth] == "public"
}

# Whether the declaration from line first to line headEnd carries a tag (see the top).
function isTagged(first, headEnd,    l, b) {
    for (l = first; l <= headEnd; l++)
        if (hasCommentAt[l] && isTagAttempt(commentAt[l])) return 1
    if (commentOnly[first - 1]) {
        for (b = first - 1; b > 1 && commentOnly[b - 1]; b--) {}
        return isTagAttempt(commentAt[b])
    }
    return runEnd > 0 && runEnd >= first - 1 && runTagged
}

function declare(first, headEnd, last, t,    tagged) {
    tagged = isTagged(first, headEnd)
    if (isFunction(t) && ! qualifiedName && t !~ /=[ \t]*(delete|default)[ \t]*$/ && visibleHere() && ! tagged)
        report(first, "public function without a thread tag: " functionName)
    runEnd = last; runTagged = tagged
}

function append(c) {
    if (statement == "") {
        if (c == " " || c == "\t") return
        statementStart = FNR
    }
    statement = statement c
}

function endStatement() {
    if (statement != "") declare(statementStart, FNR, FNR, stripTemplate(trim(statement)))
    statement = ""; parens = 0; inInitializers = 0
}

function push(scopeKind, role) { depth++; kind[depth] = scopeKind; skipRole[depth] = role }

function openBrace(    t, v) {
    if (inInitializers && statement ~ /[A-Za-z0-9_>][ \t]*$/) { push("skip", "continue"); return }
    t = stripTemplate(trim(statement))
    if (t ~ /^(inline[ \t]+)?namespace([^A-Za-z0-9_]|$)/ || t ~ /^extern[ \t]*""/) {
        push("namespace", ""); statement = ""; runEnd = -1; return
    }
    if (t ~ /^(class|struct|union)([^A-Za-z0-9_]|$)/ && ! isFunction(t)) {
        v = visibleHere()
        push("class", ""); visible[depth] = v
        access[depth] = t ~ /^class/ ? "private" : "public"
        statement = ""; runEnd = -1; return
    }
    if (t !~ /^enum([^A-Za-z0-9_]|$)/ && isFunction(t)) {
        push("skip", "body"); bodyStart = statementStart; bodyHeadEnd = FNR; bodyText = t
        return
    }
    push("skip", "continue")   # enum body or brace initializer: the statement goes on to its ";"
}

function closeSkip(    role) {
    role = skipRole[depth]; depth--
    if (role == "body") {
        declare(bodyStart, bodyHeadEnd, FNR, bodyText)
        statement = ""; parens = 0; inInitializers = 0
    } else if (role == "continue")
        statement = statement "{}"
}

function closeScope() {
    if (depth == 0) { report(FNR, "a \"}\" that closes nothing the checker opened; it cannot read this file"); return }
    depth--; statement = ""; parens = 0; inInitializers = 0; runEnd = -1
}

function readCode(s,    i, n, c, label) {
    if (statement == "" && s ~ /^[ \t]*[A-Z][A-Z0-9_]*[ \t]*(\(.*\))?[ \t]*$/) return   # a macro call
    n = length(s)
    for (i = 1; i <= n; i++) {
        c = substr(s, i, 1)
        if (kind[depth] == "skip") {
            if (c == "{") push("skip", "")
            else if (c == "}") closeSkip()
            continue
        }
        if (c == "(") { parens++; append(c); continue }
        if (c == ")") { if (parens > 0) parens--; append(c); continue }
        if (parens > 0) { append(c); continue }
        if (c == ";") { endStatement(); continue }
        if (c == "{") { openBrace(); continue }
        if (c == "}") { closeScope(); continue }
        if (c == ":" && substr(s, i + 1, 1) != ":" && substr(s, i - 1, 1) != ":") {
            label = trim(statement)
            if (kind[depth] == "class" && label ~ /^(public|private|protected)$/) {
                access[depth] = label; statement = ""; runEnd = -1; continue
            }
            if (statement ~ /\)/ && stripTemplate(trim(statement)) !~ /^(class|struct|union|enum)([^A-Za-z0-9_]|$)/)
                inInitializers = 1   # a constructor's member initializers follow
        }
        append(c)
    }
}

function endFile() {
    if (fileName == "") return
    if (depth != 0 || inBlockComment)
        printf "%s:%d: unbalanced braces or comment at the end; the checker cannot read this file\n", fileName, lastLine
    if (depth != 0 || inBlockComment) faults++
}

FNR == 1 {
    endFile()
    fileName = FILENAME
    depth = 0; kind[0] = "namespace"; statement = ""; parens = 0; inInitializers = 0
    runEnd = -1; runTagged = 0; inBlockComment = 0; preprocessorGoesOn = 0
    split("", commentOnly); split("", commentAt); split("", hasCommentAt)
}

{
    lastLine = FNR
    lex($0)
    preprocessor = preprocessorGoesOn || code ~ /^[ \t]*#/
    preprocessorGoesOn = preprocessor && code ~ /\\[ \t]*$/
    if (preprocessor) code = ""

    if (hasComment) {
        text = commentText(comment)
        hasCommentAt[FNR] = 1; commentAt[FNR] = text
        commentOnly[FNR] = ! preprocessor && code ~ /^[ \t]*$/
        if (isTagAttempt(text)) checkTag(text, FNR)
        if ((! commentOnly[FNR] || ! commentOnly[FNR - 1]) && isOldPhrasing(text))
            report(FNR, "thread named in words; write it as a tag: " text)
    }

    if (code !~ /^[ \t]*$/) readCode(code)
    if (statement != "") statement = statement " "
}

END {
    endFile()
    exit faults > 0 ? 1 : 0
}
AWK
)

awk "$program" "${headers[@]}"
