#pragma once

#include <string>
#include <string_view>

// The core's texts are UTF-8; Windows' wide calls take UTF-16. Invalid input becomes U+FFFD.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);
