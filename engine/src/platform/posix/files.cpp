#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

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

bool ReplaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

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

std::optional<uint64_t> NativeFileSize(NativeFile* file) {
  struct stat info {};
  if (!file || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

}  // namespace zeb::platform
