#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file system as vistrel-render needs it, in plain types: the system calls themselves are
// all in staged_files_posix.cpp, and Windows' in staged_files_windows.cpp, where paths are UTF-8.

// An open file as the system hands it out: a descriptor, or a Windows HANDLE; -1 for none.
using NativeFile = std::intptr_t;

// Why a file could not be written: the path as given and the reason, as the system words it.
struct FileError {
  std::string path;
  std::string reason;
};

// Files that take their final names all together or not at all. Each is written into a
// temporary beside its final name; CommitAll renames them over their names, and puts back what
// was there if one of the renames fails. Whatever is not committed is removed on destruction.
// A replaced file keeps its permissions; a new one gets 0666 less the umask. On Windows a replaced
// file keeps its attributes (hidden, archive) and takes the access rights of its folder.
class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  ~StagedFiles();

  // Checks that path is a place for a new file or a regular file that may be replaced, and makes
  // its temporary. The files are numbered from 0 in the order they are staged.
  std::optional<FileError> Stage(const std::string& path);

  // The whole content of file number index, flushed to the disk.
  std::optional<FileError> Write(std::size_t index, std::string_view content);

  std::optional<FileError> CommitAll();

 private:
  struct Entry {
    std::string path;    // as given, for messages
    std::string target;  // the file itself, a link followed
    std::string temporary;
    NativeFile descriptor = -1;
    // The replaced file, kept under a temporary name until every file is in place.
    std::string backup;
    bool committed = false;
  };

  void RollBack();

  std::vector<Entry> entries_;
};

// A device, a pipe or standard output: written where it is, since none of them can be replaced
// by a renamed file (that would turn /dev/null into a regular file).
class InPlaceFile {
 public:
  // The stream is not owned; what it buffers is flushed first.
  explicit InPlaceFile(std::FILE* stream);
  InPlaceFile() = default;
  InPlaceFile(const InPlaceFile&) = delete;
  InPlaceFile& operator=(const InPlaceFile&) = delete;
  ~InPlaceFile();

  // Whether something is there under path that is neither a regular file nor a directory.
  static bool IsDeviceOrPipe(const std::string& path);

  // Each returns the reason, as the system words it, when it fails.
  std::optional<std::string> Open(const std::string& path);
  std::optional<std::string> Write(std::string_view content);
  std::optional<std::string> Close();

  bool IsTerminal() const;

 private:
  NativeFile descriptor_ = -1;
  bool owned_ = false;
};

// Makes directory and the missing ones above it; made lists those it made, outermost first.
// Returns the reason when one cannot be made.
std::optional<std::string> MakeDirectories(const std::string& directory,
                                           std::vector<std::string>& made);
// Removes the directories, innermost first, as far as they are empty.
void RemoveDirectories(const std::vector<std::string>& made);
