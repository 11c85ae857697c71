#include "platform/NRandom.h"

#include <cstdlib>
#include <ctime>

namespace nsp
{
int libraryRandom()
{
    return std::rand();
}

void seedLibraryRandomFromCalendar()
{
    std::srand (static_cast<unsigned> (std::time (nullptr)));
}
}
