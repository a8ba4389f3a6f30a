/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures the output, the second
 * fills a string of that size.
 */
#include "text_encoding.h"

#include <windows.h>

std::wstring Wide(std::string_view utf8) {
  // The system call rejects a zero length, so empty text returns early.
  if (utf8.empty()) return {};
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  return wide;
}

std::string Utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  // With an explicit length no terminator is counted: a surrogate pair, two units, gives bytes =
  // 4.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  return utf8;
}
