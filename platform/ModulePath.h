#pragma once

#include <string>

namespace nsp
{
// Any thread. The path of the executable or shared object that contains this code (the
// plug-in module when the engine is linked into one); empty when it cannot be found.
std::string modulePath();
}
