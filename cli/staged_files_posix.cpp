#include "staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
std::string Reason(int error) { return std::strerror(error); }

// The directory of path as a prefix ("dir/", or empty for the working directory).
std::string DirectoryPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new empty file beside path, hidden and named after it: "dir/.name.tag-XXXXXX".
int MakeFileBeside(const std::string& path, const char* tag, std::string& name) {
  const std::string prefix = DirectoryPrefix(path);
  name = prefix + "." + path.substr(prefix.size()) + "." + tag + "-XXXXXX";
  return mkostemp(name.data(), O_CLOEXEC);
}

// Why a file found under a name cannot be replaced, if it cannot.
std::optional<std::string> NotReplaceable(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "it is a directory";
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  return std::nullopt;
}

// All of content to an open descriptor; errno tells why not.
bool WriteAll(int descriptor, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = write(descriptor, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}
}  // namespace

StagedFiles::~StagedFiles() {
  for (Entry& entry : entries_) {
    if (entry.descriptor >= 0) close(entry.descriptor);
    if (!entry.committed && !entry.temporary.empty()) unlink(entry.temporary.c_str());
  }
}

std::optional<FileError> StagedFiles::Stage(const std::string& path) {
  const auto failure = [&path](std::string reason) { return FileError{path, std::move(reason)}; };
  Entry entry;
  entry.path = entry.target = path;
  // A link is followed: the file it points to is replaced, the link stays.
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    entry.target = resolved;
    std::free(resolved);
  }
  mode_t mode = NewFileMode();
  struct stat info {};
  if (stat(entry.target.c_str(), &info) == 0) {
    if (std::optional<std::string> reason = NotReplaceable(info)) return failure(*reason);
    // Renaming over a read-only file would get past its protection; root writes anyway, as with
    // any other program.
    if (access(entry.target.c_str(), W_OK) != 0) return failure(Reason(errno));
    mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return failure(Reason(errno));
  }

  entry.descriptor = MakeFileBeside(entry.target, "new", entry.temporary);
  if (entry.descriptor < 0) {
    const int error = errno;
    // /proc and /sys answer "no such file" for a new name in a directory that is there.
    std::string directory = DirectoryPrefix(entry.target);
    if (directory.empty()) directory = ".";
    if (directory.size() > 1) directory.pop_back();
    struct stat directory_info {};
    if (error == ENOENT && stat(directory.c_str(), &directory_info) == 0 &&
        S_ISDIR(directory_info.st_mode)) {
      return failure("no new file can be made in '" + directory + "'");
    }
    return failure(Reason(error));
  }
  entries_.push_back(entry);
  if (fchmod(entry.descriptor, mode) != 0) return failure(Reason(errno));
  return std::nullopt;
}

std::optional<FileError> StagedFiles::Write(std::size_t index, std::string_view content) {
  Entry& entry = entries_.at(index);
  const auto failure = [&entry] { return FileError{entry.path, Reason(errno)}; };
  if (!WriteAll(entry.descriptor, content)) return failure();
  // Some file systems report a full disk only here.
  if (fsync(entry.descriptor) != 0) return failure();
  if (close(std::exchange(entry.descriptor, -1)) != 0) return failure();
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
    struct stat info {};
    const bool exists = lstat(entry.target.c_str(), &info) == 0;
    if (exists) {
      if (std::optional<std::string> reason = NotReplaceable(info)) return fail(*reason);
    }
    // The last file needs no way back: once it is in place, all are.
    if (exists && i + 1 < entries_.size()) {
      const int placeholder = MakeFileBeside(entry.target, "old", entry.backup);
      // A second link keeps the old file under its name meanwhile; where the file system has no
      // links (FAT), it is moved aside instead.
      const bool kept = placeholder >= 0 && close(placeholder) == 0 &&
                        unlink(entry.backup.c_str()) == 0 &&
                        (link(entry.target.c_str(), entry.backup.c_str()) == 0 ||
                         rename(entry.target.c_str(), entry.backup.c_str()) == 0);
      if (!kept) {
        const int error = errno;
        if (placeholder >= 0) unlink(entry.backup.c_str());
        entry.backup.clear();
        return fail(Reason(error));
      }
    }
    if (rename(entry.temporary.c_str(), entry.target.c_str()) != 0) return fail(Reason(errno));
    entry.committed = true;
  }
  for (Entry& entry : entries_) {
    if (!entry.backup.empty()) unlink(entry.backup.c_str());
  }
  return std::nullopt;
}

void StagedFiles::RollBack() {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (!entry->backup.empty()) {
      // Over the new file, or onto the old file's own second link, which leaves the backup name.
      rename(entry->backup.c_str(), entry->target.c_str());
      unlink(entry->backup.c_str());
      entry->backup.clear();
    } else if (entry->committed) {
      unlink(entry->target.c_str());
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
  descriptor_ = fileno(stream);
}

InPlaceFile::~InPlaceFile() {
  if (owned_ && descriptor_ >= 0) close(descriptor_);
}

bool InPlaceFile::IsDeviceOrPipe(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::optional<std::string> InPlaceFile::Open(const std::string& path) {
  descriptor_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor_ < 0) return Reason(errno);
  owned_ = true;
  return std::nullopt;
}

std::optional<std::string> InPlaceFile::Write(std::string_view content) {
  if (!WriteAll(descriptor_, content)) return Reason(errno);
  return std::nullopt;
}

std::optional<std::string> InPlaceFile::Close() {
  if (!owned_) return std::nullopt;
  owned_ = false;
  if (close(std::exchange(descriptor_, -1)) != 0) return Reason(errno);
  return std::nullopt;
}

bool InPlaceFile::IsTerminal() const { return isatty(descriptor_) != 0; }

std::optional<std::string> MakeDirectories(const std::string& directory,
                                           std::vector<std::string>& made) {
  for (std::size_t end = 0; end != std::string::npos;) {
    end = directory.find('/', end + 1);
    const std::string path = directory.substr(0, end);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      // What mkdir itself would say.
      if (!S_ISDIR(info.st_mode)) return Reason(end == std::string::npos ? EEXIST : ENOTDIR);
      continue;
    }
    if (mkdir(path.c_str(), 0777) != 0) return Reason(errno);
    made.push_back(path);
  }
  return std::nullopt;
}

void RemoveDirectories(const std::vector<std::string>& made) {
  for (auto directory = made.rbegin(); directory != made.rend(); ++directory) {
    rmdir(directory->c_str());
  }
}
