#pragma once

#include <windows.h>

#include <string>

// <program's directory>\Help\Index.htm, the directory as the system reports it.
std::wstring HelpPagePath();

std::wstring HelpFailureMessage(const std::wstring& page_path);

// Hands the page to the document opener (no command line is built, so the path can inject
// nothing); when it cannot, the box that names the page, owned by the window. False then.
bool StartHelp(HWND owner);
