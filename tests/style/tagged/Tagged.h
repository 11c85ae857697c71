#pragma once
// Every kind of declaration the thread-tag check reads, tagged where it must be: the check
// passes on this file. Not compiled.

#include <atomic>
#include <functional>

#define SQUARE(x) ((x) * (x))

namespace tagged
{
// [any] A tag line covers the run of declarations below it.
int add (int a, int b);
int subtract (int a,
              int b);
float scale (float value);

int multiply (int a, int b);   // [any; allocates]

// [loader; allocates, reads disk] A comment block names the tag on its first line;
// the lines after it explain.
template <class Visit>
void forEachFile (const char* folder,
                  Visit&& visit);

// The audio thread only reads what this holds. Data needs no tag.
inline const char* address = "http://example.org/{";
inline constexpr char open = '{';
inline constexpr int limit = 16'384;
inline const std::atomic<int> counter (0);

struct Point
{
    float x = 0.0f;
    float y { 0.0f };
    std::function<void (int)> changed;
    void (*callback) (int) = nullptr;

    // [any]
    float length() const { return x * x + y * y; }

    bool operator== (const Point&) const = default;
};

class Voice
{
    int privateByDefault();

public:
    // [message; allocates, locks]
    explicit Voice (int count) : level { count }, next (nullptr)
    {
        if (count > 0) { start(); }
    }

    ~Voice();   // [message]

    Voice (const Voice&) = delete;
    Voice& operator= (const Voice&) = delete;

    // [audio]
    void render (float* out, int frames) noexcept;
    bool operator< (const Voice& other) const { return level < other.level; }
    // [streaming; locks]
    void fill();

    enum class Mode { once, loop = SQUARE (1) };

    class Handle
    {
    public:
        // [any]
        int id() const;

        virtual ~Handle() = default;

    private:
        void reset();
    };

protected:
    void start();

private:
    struct Cell
    {
        int value();
    };

    alignas (64) std::atomic<int> level { 0 };
    Voice* next;
    JUCE_DECLARE_NON_COPYABLE (Voice)
};

inline int Voice::Handle::id() const { return 1; }
}
