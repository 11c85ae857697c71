// The project's layout in small: scripts/check-format.sh passes this file as it is.
#include <vector>

namespace
{
int sumOfPositives (const std::vector<int>& values)
{
    int sum = 0;
    for (const int value : values)
        if (! (value < 0))
            sum += value;   // zero adds nothing either way
    return sum;
}

int kindOf (int status)
{
    switch (status & 0xF0)
    {
        case 0x80: return 0;
        case 0x90:
        {
            const int kind = 1;
            return kind;
        }
        default:
            return -1;
    }
}
}

struct Pair
{
    int left = 0;
    int right = 0;

    int total() const { return left + right; }
    bool isBalanced() const
    {
        return left == right
               && left >= 0;
    }
};

int countIf (const std::vector<int>& values, int limit)
{
    int count = 0;
    auto below = [limit] (int value) { return value < limit; };
    for (const int value : values)
        if (below (value))
            ++count;
    return count;
}
