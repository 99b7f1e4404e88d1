#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zeb::platform {

class NativeFile {
 public:
  explicit NativeFile(int descriptor) : fd(descriptor) {}
  int fd;
};

NativeFile* OpenNativeFile(const std::string& path, bool write) {
  const int flags = write ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // A folder opens for reading here, and only its reads fail.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  NativeFile* file = new (std::nothrow) NativeFile(fd);
  if (!file) ::close(fd);
  return file;
}

NativeFile* OpenNativeFileKept(const std::string& path, bool& created) {
  created = false;
  for (;;) {
    // An existing file is opened as it is; a missing one is made, and only
    // then is it known to be the run's own. A file that appears or goes
    // between the two tries is tried again.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      created = fd >= 0;
    }
    if (fd < 0) return nullptr;
    NativeFile* file = new (std::nothrow) NativeFile(fd);
    if (!file) {
      ::close(fd);
      if (created) ::unlink(path.c_str());
      created = false;
    }
    return file;
  }
}

bool EmptyNativeFile(NativeFile* file) {
  struct stat info {};
  if (::fstat(file->fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;
  int result;
  do {
    result = ::ftruncate(file->fd, 0);
  } while (result != 0 && errno == EINTR);
  return result == 0 && ::lseek(file->fd, 0, SEEK_SET) == 0;
}

int64_t ReadNative(NativeFile* file, char* buffer, size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(file->fd, buffer, capacity);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool WriteNative(NativeFile* file, const char* data, size_t count) {
  for (size_t off = 0; off < count;) {
    const ssize_t put = ::write(file->fd, data + off, count - off);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    off += static_cast<size_t>(put);
  }
  return true;
}

bool CloseNative(NativeFile* file) {
  const bool ok = ::close(file->fd) == 0;
  delete file;
  return ok;
}

bool ReadNativeAt(NativeFile* file, uint64_t offset, char* buffer, size_t count) {
  for (size_t done = 0; done < count;) {
    const ssize_t got = ::pread(file->fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

NativeFile* OpenScratchFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string name = folder && *folder ? folder : "/tmp";
  name += "/zebconv-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Nameless from now on: the system frees it once the descriptor closes.
  ::unlink(name.c_str());
  NativeFile* file = new (std::nothrow) NativeFile(fd);
  if (!file) ::close(fd);
  return file;
}

bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  bool closed = ::close(fd) == 0;
  return result == 0 && closed;
}

namespace {

// The mark of a part file: an extended attribute of the user namespace. A
// file system without them keeps no mark, and such a part file left by a
// killed run is then refused rather than taken for the program's own.
constexpr char kPartMark[] = "user.zebrinet";
constexpr char kPartMarkValue[] = "part";

// The folder that holds path, for syncing the change of its entries.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool ReplaceFile(const std::string& from, const std::string& to) {
  struct stat target {};
  if (::stat(to.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
      ::chmod(from.c_str(), target.st_mode & 07777) != 0)
    return false;
  ::removexattr(from.c_str(), kPartMark);
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  // The new entry reaches the disk with the folder; a file system that
  // cannot sync a folder has done what it can.
  const int folder = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    while (::fsync(folder) != 0 && errno == EINTR) {
    }
    ::close(folder);
  }
  return true;
}

PathKind KindOfPath(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? PathKind::kMissing : PathKind::kOther;
  return S_ISREG(info.st_mode) ? PathKind::kPlainFile : PathKind::kOther;
}

std::optional<FileIdentity> IdentifyPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

NativeFile* CreatePartFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  ::fsetxattr(fd, kPartMark, kPartMarkValue, sizeof kPartMarkValue - 1, 0);
  NativeFile* file = new (std::nothrow) NativeFile(fd);
  if (!file) {
    ::close(fd);
    ::unlink(path.c_str());
  }
  return file;
}

bool MayWrite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool IsMarkedPartFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char value[sizeof kPartMarkValue] = {};
  const ssize_t got = ::getxattr(path.c_str(), kPartMark, value, sizeof value);
  return got == static_cast<ssize_t>(sizeof kPartMarkValue - 1) &&
         std::string_view(value, static_cast<size_t>(got)) == kPartMarkValue;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::optional<FileIdentity> IdentifyNativeFile(NativeFile* file) {
  struct stat info {};
  if (!file || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace zeb::platform
