#pragma once
// One of each fault the thread-tag check reports; faulty.expected lists them. Not compiled.

namespace faulty
{
int untaggedFreeFunction (int value);

// [any]
int tagged();

int blankLineEndsTheRun();
// A comment without a tag ends the run too.
int commentEndsTheRun();

struct Defaults
{
    void publicByDefault();
};

class Outer
{
public:
    Outer();
    ~Outer();
    bool operator== (const Outer&) const;
    void spansLines (int first,
                     int second) const;
    template <class T>
    T templated() const { return T(); }

    struct Nested
    {
        void nestedInPublic();
    };

    // [gui] No such thread.
    void unknownThread();
    // [audio; waits] No such marker.
    void unknownMarker();
    // [any; locks, allocates] Markers out of order.
    void markersOutOfOrder();
    // [Any] Tags are lower case.
    void capitalTag();
    // [any; locks, locks]
    void markerTwice();

    // Any thread: says it in words.
    void anyThreadInWords();
    // Loader or message thread, audio stopped.
    void twoThreadsInWords();
    // The consuming thread only (one at a time).
    void consumingThreadInWords();
    void trailingWords();   // audio thread
    /* Message thread. In a block comment. */
    void blockCommentWords();

    // The audio thread feeds it: prose, not a tag, so this one is only untagged.
    void prose();
};
}
