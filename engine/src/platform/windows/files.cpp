/*
 * Wraps Win32 file handles for the engine. Each opener returns a heap NativeFile that owns its
 * handle, which CloseNative closes and frees, and the read and write calls move data in chunks of
 * at most kChunk bytes. Files are opened shared for reading and writing, and folders are refused.
 * Part files carry the temporary attribute as their mark, and ReplaceFile clears it before putting
 * one in its target's place. The path queries classify a path by its attributes and by opening it.
 */
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "platform/windows/win.h"

namespace zeb::platform {

// Holds the handle only: nothing here closes it, so closing is CloseNative's work, or the caller's
// for a wrapper on the stack.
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
  // Writing creates the file or truncates an existing one; reading needs the file to exist.
  HANDLE h = write ? OpenShared(path, GENERIC_WRITE, CREATE_ALWAYS) : OpenShared(path, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // Refused for folders already; this keeps it so for any kind of volume.
  BY_HANDLE_FILE_INFORMATION info{};
  // Only disk files are checked for being a folder; pipes and consoles are kept.
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return nullptr;
  }
  // When allocation fails the handle is closed and the caller sees null, as for a failed open.
  NativeFile* file = new (std::nothrow) NativeFile(h);
  if (!file) CloseHandle(h);
  return file;
}

// Opens for writing without truncating; created tells whether this call made the file.
NativeFile* OpenNativeFileKept(const std::string& path, bool& created) {
  created = false;
  HANDLE h = OpenShared(path, GENERIC_WRITE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // Must be read straight after CreateFileW, which with OPEN_ALWAYS sets ERROR_ALREADY_EXISTS when
  // the file was there.
  created = GetLastError() != ERROR_ALREADY_EXISTS;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool folder = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  NativeFile* file = folder ? nullptr : new (std::nothrow) NativeFile(h);
  // On failure a file this call made is deleted again, and created reads false.
  if (!file) {
    CloseHandle(h);
    if (created) DeleteFileW(Wide(path).c_str());
    created = false;
  }
  return file;
}

bool EmptyNativeFile(NativeFile* file) {
  // A pipe or console has nothing to truncate, which counts as success.
  if (GetFileType(file->handle) != FILE_TYPE_DISK) return true;
  LARGE_INTEGER start{};
  // Moves the pointer to the start and cuts the file there, so later writes begin at offset 0.
  return SetFilePointerEx(file->handle, start, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file->handle) != 0;
}

int64_t ReadNative(NativeFile* file, char* buffer, size_t capacity) {
  DWORD got = 0;
  // Keeps the DWORD cast from wrapping: a 5 GiB request asks for 1 GiB, and the caller gets fewer
  // bytes than asked.
  const DWORD want = static_cast<DWORD>(capacity < kChunk ? capacity : kChunk);
  if (ReadFile(file->handle, buffer, want, &got, nullptr)) return got;
  // The writing end of a pipe has closed: that is the end of the input.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool WriteNative(NativeFile* file, const char* data, size_t count) {
  // Loops until every byte is written; a call that writes nothing counts as failure, so the loop
  // cannot spin.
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

bool ReadNativeAt(NativeFile* file, uint64_t offset, char* buffer, size_t count) {
  for (size_t done = 0; done < count;) {
    const size_t left = count - done;
    // Each chunk names its own position: an offset of 0x100000010 gives Offset 0x10 and OffsetHigh
    // 1. A zero-byte read means the file ended first.
    const uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(file->handle, buffer + done, static_cast<DWORD>(left < kChunk ? left : kChunk), &got, &where) ||
        got == 0)
      return false;
    done += got;
  }
  return true;
}

NativeFile* OpenScratchFile() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // A folder name too long for the buffer makes GetTempPathW answer a length above MAX_PATH.
  if (length == 0 || length > MAX_PATH) return nullptr;
  wchar_t name[MAX_PATH];
  // With number 0 the system makes an empty file of a new name, which CREATE_ALWAYS then opens
  // without sharing.
  if (GetTempFileNameW(folder, L"zeb", 0, name) == 0) return nullptr;
  // Removed by the system when the handle closes, whatever ends the process.
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Removes the empty file GetTempFileNameW made.
    DeleteFileW(name);
    return nullptr;
  }
  NativeFile* file = new (std::nothrow) NativeFile(h);
  if (!file) CloseHandle(h);
  return file;
}

bool CloseNative(NativeFile* file) {
  const bool ok = CloseHandle(file->handle) != 0;
  // Freed whether or not the close succeeds; the pointer is dead after this call either way.
  delete file;
  return ok;
}

bool SyncFile(const std::string& path) {
  // Flushing needs a handle with write access.
  HANDLE h = OpenShared(path, GENERIC_WRITE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(h) != 0;
  // The handle is closed even after a failed flush; both steps must succeed.
  return CloseHandle(h) != 0 && flushed;
}

// The full form of a path: ReplaceFileW, as wine has it, fails on relative
// ones (with ERROR_DIRECTORY).
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // On failure the path goes on as it was given.
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // A length at or above needed means the answer changed between calls; the given path is used
  // then.
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  return full;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  const std::wstring source = FullPath(from);
  const std::wstring target = FullPath(to);
  // The part file's mark goes; the target's attributes come with ReplaceFileW.
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_TEMPORARY) != 0) {
    const DWORD plain = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_TEMPORARY);
    // FILE_ATTRIBUTE_NORMAL stands for no attributes when clearing the mark leaves none.
    SetFileAttributesW(source.c_str(), plain != 0 ? plain : FILE_ATTRIBUTE_NORMAL);
  }
  const DWORD targetAttributes = GetFileAttributesW(target.c_str());
  // A folder of the target's name is no file to replace (wine's ReplaceFileW
  // would put the file in its place).
  if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  // An existing target is replaced; a missing one gets the source moved into its place.
  if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
    if (ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
      return true;
    // Only a target that went meanwhile is placed anew.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  }
  // WRITE_THROUGH makes the call return only after the move has reached the disk.
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

PathKind KindOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Only not-found errors mean missing, so a path that cannot be read, such as one refused for
    // access, is kOther.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing : PathKind::kOther;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return PathKind::kOther;
  // NUL, CON and the like answer with attributes of a plain file.
  HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return PathKind::kOther;
  // Device names open but are not disk files.
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk ? PathKind::kPlainFile : PathKind::kOther;
}

std::optional<FileIdentity> IdentifyPath(const std::string& path) {
  if (KindOfPath(path) != PathKind::kPlainFile) return std::nullopt;
  HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  // A borrowed wrapper: the handle is closed here, not through CloseNative.
  NativeFile file(h);
  const std::optional<FileIdentity> identity = IdentifyNativeFile(&file);
  CloseHandle(h);
  return identity;
}

NativeFile* CreatePartFile(const std::string& path) {
  // CREATE_NEW fails when the path exists, so an existing file is never taken over; the temporary
  // attribute is the part-file mark IsMarkedPartFile checks.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  NativeFile* file = new (std::nothrow) NativeFile(h);
  if (!file) {
    CloseHandle(h);
    DeleteFileW(Wide(path).c_str());
  }
  return file;
}

bool MayWrite(const std::string& path) {
  // Tests write permission by opening the existing file for writing, then closes it at once.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool IsMarkedPartFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
         (attributes & FILE_ATTRIBUTE_TEMPORARY) != 0;
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

// Its 128-bit id where the volume gives one (ReFS reuses 64-bit indexes),
// its 64-bit index otherwise. None for a folder or anything that is not a
// file on a disk.
std::optional<FileIdentity> IdentifyNativeFile(NativeFile* file) {
  if (!file) return std::nullopt;
  const HANDLE h = file->handle;
  BY_HANDLE_FILE_INFORMATION info{};
  // A null file, a handle that is not a disk file, or a folder gives no identity.
  if (GetFileType(h) != FILE_TYPE_DISK || GetFileInformationByHandle(h, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id) != 0) {
    FileIdentity identity{id.VolumeSerialNumber, 0, 0};
    static_assert(sizeof id.FileId.Identifier == 2 * sizeof(uint64_t));
    // The 16-byte id is split by memcpy: its first 8 bytes go to index, the last 8 to indexHigh.
    std::memcpy(&identity.index, id.FileId.Identifier, sizeof identity.index);
    std::memcpy(&identity.indexHigh, id.FileId.Identifier + sizeof identity.index, sizeof identity.indexHigh);
    return identity;
  }
  // Joins the 32-bit halves: high 1 and low 2 give index 0x100000002, with indexHigh 0.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
}

}  // namespace zeb::platform
