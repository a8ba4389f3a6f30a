/*
 * Each direction asks the system twice: a first call without a buffer returns the length needed,
 * and a second fills a string of that size.
 */
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// vistrel-render keeps its text in UTF-8; Windows takes and gives names in UTF-16.

inline std::wstring WideFromUtf8(std::string_view text) {
  const int size = static_cast<int>(text.size());
  // The size is passed explicitly, so no terminator is counted: the six bytes of "é.png" give 5.
  // Empty text gives 0 and so an empty string.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

inline std::string Utf8FromWide(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  // The last two arguments must stay null, since the call fails for CP_UTF8 otherwise.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}
