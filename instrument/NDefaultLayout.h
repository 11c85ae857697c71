#pragma once

#include <string_view>

// The player layout a new engine holds, and every engine after resetSettings.
extern const std::string_view defaultLayoutXml;
