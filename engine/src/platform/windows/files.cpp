#include <new>

#include "platform/platform.h"
#include "platform/windows/win.h"

namespace zeb::platform {

class NativeFile {
 public:
  explicit NativeFile(HANDLE h) : handle(h) {}
  HANDLE handle;
};

namespace {

// One ReadFile or WriteFile call moves at most this much.
constexpr size_t kChunk = 1u << 30;

// Others may read and write the file while the engine has it open.
HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

NativeFile* OpenNativeFile(const std::string& path, bool write) {
  HANDLE h = write ? OpenShared(path, GENERIC_WRITE, CREATE_ALWAYS) : OpenShared(path, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // Refused for folders already; this keeps it so for any kind of volume.
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return nullptr;
  }
  NativeFile* file = new (std::nothrow) NativeFile(h);
  if (!file) CloseHandle(h);
  return file;
}

int64_t ReadNative(NativeFile* file, char* buffer, size_t capacity) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(capacity < kChunk ? capacity : kChunk);
  if (ReadFile(file->handle, buffer, want, &got, nullptr)) return got;
  // The writing end of a pipe has closed: that is the end of the input.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool WriteNative(NativeFile* file, const char* data, size_t count) {
  for (size_t off = 0; off < count;) {
    const size_t left = count - off;
    DWORD put = 0;
    if (!WriteFile(file->handle, data + off, static_cast<DWORD>(left < kChunk ? left : kChunk), &put, nullptr) ||
        put == 0)
      return false;
    off += put;
  }
  return true;
}

bool CloseNative(NativeFile* file) {
  const bool ok = CloseHandle(file->handle) != 0;
  delete file;
  return ok;
}

bool SyncFile(const std::string& path) {
  // Flushing needs a handle with write access.
  HANDLE h = OpenShared(path, GENERIC_WRITE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(h) != 0;
  return CloseHandle(h) != 0 && flushed;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  // No access asked for: the identity is had even of a file that others
  // hold open (a folder needs the backup flag to be opened at all).
  HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) != 0 &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(h);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace zeb::platform
