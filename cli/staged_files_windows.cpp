#include "staged_files.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "wide_text_windows.h"

namespace {
HANDLE AsHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
NativeFile AsNative(HANDLE handle) { return reinterpret_cast<NativeFile>(handle); }
constexpr NativeFile kNoFile = -1;
static_assert(kNoFile == static_cast<NativeFile>(-1) && sizeof(HANDLE) == sizeof(NativeFile));

// The system's own words, without the line break it ends them with.
std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return "system error " + std::to_string(error);
  std::wstring_view message(text, length);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ')) {
    message.remove_suffix(1);
  }
  std::string reason = Utf8FromWide(message);
  LocalFree(text);
  return reason;
}

std::string LastReason() { return Reason(GetLastError()); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The directory of path as a prefix ("dir\", "C:", or empty for the working directory).
std::string DirectoryPrefix(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) return path.substr(0, slash + 1);
  // "C:name" is name in drive C's working directory.
  return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

// What of path is there before its first directory of its own: "C:\", "\\server\share\",
// "\\?\C:\", "\", or nothing for a relative path.
std::size_t RootLength(const std::string& path) {
  const auto separator_at = [&path](std::size_t i) { return i < path.size() && IsSeparator(path[i]); };
  if (separator_at(0) && separator_at(1)) {
    std::size_t position = 2;
    int parts = 2;  // server and share
    if (path.size() > 3 && (path[2] == '?' || path[2] == '.') && separator_at(3)) {
      position = 4;
      const bool unc = path.size() > 7 && std::toupper(path[4]) == 'U' &&
                       std::toupper(path[5]) == 'N' && std::toupper(path[6]) == 'C' &&
                       separator_at(7);
      parts = unc ? 3 : 1;
    }
    for (; parts > 0; --parts) {
      const std::size_t separator = path.find_first_of("/\\", position);
      if (separator == std::string::npos) return path.size();
      position = separator + 1;
    }
    return position;
  }
  if (path.size() >= 2 && path[1] == ':') return separator_at(2) ? 3 : 2;
  return separator_at(0) ? 1 : 0;
}

HANDLE CreateNew(const std::string& name, DWORD attributes) {
  return CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     attributes, nullptr);
}

// A new empty file beside path, named after it: "dir\.name.tag-XXXXXX".
HANDLE MakeFileBeside(const std::string& path, const char* tag, std::string& name,
                      DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long seed = GetTickCount64() ^ (GetCurrentProcessId() * 0x9E3779B97F4A7C15ULL);
  const std::string prefix = DirectoryPrefix(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + "." + path.substr(prefix.size()) + "." + tag + "-";
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
    }
    const HANDLE file = CreateNew(name, attributes);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(WideFromUtf8(path).c_str()); }

bool Exists(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES; }

// Why a file found under a name cannot be replaced, if it cannot.
std::optional<std::string> NotReplaceable(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a directory";
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
    return "it is not a regular file";
  }
  return std::nullopt;
}

// The file a link leads to, as "\\?\C:\...", or path itself when it is no link or leads nowhere.
std::string FollowLink(const std::string& path) {
  const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, final_path.data(),
                                           static_cast<DWORD>(final_path.size()), 0);
  if (length >= final_path.size()) {
    final_path.resize(length);
    length = GetFinalPathNameByHandleW(file, final_path.data(),
                                       static_cast<DWORD>(final_path.size()), 0);
  }
  CloseHandle(file);
  if (length == 0 || length >= final_path.size()) return path;
  final_path.resize(length);
  return Utf8FromWide(final_path);
}

// All of content to an open file; GetLastError tells why not.
bool WriteAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return false;
    content.remove_prefix(written);
  }
  return true;
}

bool Move(const std::string& from, const std::string& to) {
  return MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool Remove(const std::string& path) { return DeleteFileW(WideFromUtf8(path).c_str()) != 0; }
}  // namespace

StagedFiles::~StagedFiles() {
  for (Entry& entry : entries_) {
    if (entry.descriptor != kNoFile) CloseHandle(AsHandle(entry.descriptor));
    if (!entry.committed && !entry.temporary.empty()) Remove(entry.temporary);
  }
}

std::optional<FileError> StagedFiles::Stage(const std::string& path) {
  const auto failure = [&path](std::string reason) { return FileError{path, std::move(reason)}; };
  Entry entry;
  entry.path = entry.target = path;
  DWORD attributes = Attributes(path);
  // A link is followed: the file it points to is replaced, the link stays.
  if (Exists(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    entry.target = FollowLink(path);
    attributes = Attributes(entry.target);
  }
  // The replaced file's own attributes go to its successor; a read-only one is refused below.
  DWORD kept = FILE_ATTRIBUTE_NORMAL;
  if (Exists(attributes)) {
    if (std::optional<std::string> reason = NotReplaceable(attributes)) return failure(*reason);
    // Opened for writing as a check: a read-only file, one the user may not change and one
    // another program holds all say so here.
    const HANDLE check = CreateFileW(WideFromUtf8(entry.target).c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (check == INVALID_HANDLE_VALUE) return failure(LastReason());
    CloseHandle(check);
    kept = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept == 0) kept = FILE_ATTRIBUTE_NORMAL;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    return failure(LastReason());
  }

  const HANDLE file = MakeFileBeside(entry.target, "new", entry.temporary, kept);
  if (file == INVALID_HANDLE_VALUE) return failure(LastReason());
  entry.descriptor = AsNative(file);
  entries_.push_back(entry);
  return std::nullopt;
}

std::optional<FileError> StagedFiles::Write(std::size_t index, std::string_view content) {
  Entry& entry = entries_.at(index);
  const auto failure = [&entry] { return FileError{entry.path, LastReason()}; };
  const HANDLE file = AsHandle(entry.descriptor);
  if (!WriteAll(file, content)) return failure();
  // Some file systems report a full disk only here.
  if (!FlushFileBuffers(file)) return failure();
  entry.descriptor = kNoFile;
  if (!CloseHandle(file)) return failure();
  return std::nullopt;
}

std::optional<FileError> StagedFiles::CommitAll() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    const auto fail = [this, &entry](std::string reason) {
      RollBack();
      return FileError{entry.path, std::move(reason)};
    };
    // Looked at again: something may have taken the name since it was staged.
    const DWORD attributes = Attributes(entry.target);
    const bool exists = Exists(attributes);
    if (exists) {
      if (std::optional<std::string> reason = NotReplaceable(attributes)) return fail(*reason);
    }
    // The last file needs no way back: once it is in place, all are.
    if (exists && i + 1 < entries_.size()) {
      const HANDLE placeholder = MakeFileBeside(entry.target, "old", entry.backup);
      // A second link keeps the old file under its name meanwhile; where the file system has no
      // links (FAT), it is moved aside instead.
      const bool kept =
          placeholder != INVALID_HANDLE_VALUE && CloseHandle(placeholder) &&
          Remove(entry.backup) &&
          (CreateHardLinkW(WideFromUtf8(entry.backup).c_str(), WideFromUtf8(entry.target).c_str(),
                           nullptr) ||
           MoveFileExW(WideFromUtf8(entry.target).c_str(), WideFromUtf8(entry.backup).c_str(), 0));
      if (!kept) {
        const DWORD error = GetLastError();
        if (placeholder != INVALID_HANDLE_VALUE) Remove(entry.backup);
        entry.backup.clear();
        return fail(Reason(error));
      }
    }
    if (!Move(entry.temporary, entry.target)) return fail(LastReason());
    entry.committed = true;
  }
  for (Entry& entry : entries_) {
    if (!entry.backup.empty()) Remove(entry.backup);
  }
  return std::nullopt;
}

void StagedFiles::RollBack() {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (!entry->backup.empty()) {
      // Over the new file, or onto the old file's own second link, which leaves the backup name.
      Move(entry->backup, entry->target);
      Remove(entry->backup);
      entry->backup.clear();
    } else if (entry->committed) {
      Remove(entry->target);
    }
    // Renamed away if committed; either way nothing of it is to be removed any more.
    if (entry->committed) {
      entry->committed = false;
      entry->temporary.clear();
    }
  }
}

InPlaceFile::InPlaceFile(std::FILE* stream) {
  std::fflush(stream);
  // Written through the handle, past the C library's text mode, which would spoil the PNG.
  descriptor_ = _get_osfhandle(_fileno(stream));
}

InPlaceFile::~InPlaceFile() {
  if (owned_ && descriptor_ != kNoFile) CloseHandle(AsHandle(descriptor_));
}

bool InPlaceFile::IsDeviceOrPipe(const std::string& path) {
  // "\\.\pipe\name", "\\.\COM1": opening a pipe to look at it would take the server's instance.
  if (path.size() > 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.' &&
      IsSeparator(path[3])) {
    return true;
  }
  // "NUL", "CON" and the like, which are there in every folder.
  const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

std::optional<std::string> InPlaceFile::Open(const std::string& path) {
  const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastReason();
  descriptor_ = AsNative(file);
  owned_ = true;
  return std::nullopt;
}

std::optional<std::string> InPlaceFile::Write(std::string_view content) {
  if (!WriteAll(AsHandle(descriptor_), content)) return LastReason();
  return std::nullopt;
}

std::optional<std::string> InPlaceFile::Close() {
  if (!owned_) return std::nullopt;
  owned_ = false;
  if (!CloseHandle(AsHandle(std::exchange(descriptor_, kNoFile)))) return LastReason();
  return std::nullopt;
}

// A console only: NUL is a character device too, and takes a PNG like any file.
bool InPlaceFile::IsTerminal() const {
  DWORD mode = 0;
  return GetConsoleMode(AsHandle(descriptor_), &mode) != 0;
}

std::optional<std::string> MakeDirectories(const std::string& directory,
                                           std::vector<std::string>& made) {
  for (std::size_t start = RootLength(directory); start < directory.size();) {
    std::size_t end = directory.find_first_of("/\\", start);
    if (end == start) {  // doubled separators
      ++start;
      continue;
    }
    const bool last = directory.find_first_not_of("/\\", end) == std::string::npos;
    if (end == std::string::npos) end = directory.size();
    const std::string path = directory.substr(0, end);
    start = end + 1;
    const DWORD attributes = Attributes(path);
    if (Exists(attributes)) {
      // What CreateDirectoryW itself would say.
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Reason(last ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
      }
      continue;
    }
    if (!CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr)) return LastReason();
    made.push_back(path);
  }
  return std::nullopt;
}

void RemoveDirectories(const std::vector<std::string>& made) {
  for (auto directory = made.rbegin(); directory != made.rend(); ++directory) {
    RemoveDirectoryW(WideFromUtf8(*directory).c_str());
  }
}
