#include "platform/ModulePath.h"

#include <dlfcn.h>

namespace nsp
{
std::string modulePath()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<const void*> (&modulePath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}
}
