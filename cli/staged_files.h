#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why a file could not be written: the path as given and the reason, as the system words it.
struct FileError {
  std::string path;
  std::string reason;
};

// Files that take their final names all together or not at all. Each is written into a
// temporary beside its final name; CommitAll renames them over their names, and puts back what
// was there if one of the renames fails. Whatever is not committed is removed on destruction.
// A replaced file keeps its permissions; a new one gets 0666 less the umask.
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
    int descriptor = -1;
    // The replaced file, kept under a temporary name until every file is in place.
    std::string backup;
    bool committed = false;
  };

  void RollBack();

  std::vector<Entry> entries_;
};
