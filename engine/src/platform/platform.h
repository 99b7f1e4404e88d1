// What the engine needs of the platform. One implementation per platform
// lives in platform/<name>/; nothing else in the engine calls the system for
// these services.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::platform {

// Full file name of the engine library itself (the module holding this code).
std::string ModuleFileName();
// Full file name of the loaded module (library or program) that holds the
// address: how a program finds the engine it is bound to. Empty when none does.
std::string ModuleFileContaining(const void* address);

// Text number id of the library's own string table (UTF-8); empty for a
// number the table does not hold.
std::string LibraryString(int id);

// Files, as raw bytes: the engine's text-mode rules are its own, applied
// above this layer, so every platform reads and writes the same bytes. Paths
// are UTF-8. Others may read and write a file while the engine has it open.
class NativeFile;  // each platform's own
// Opens for reading, or creates or empties for writing; null when it can't.
// A folder is never opened: it has no bytes to read.
NativeFile* OpenNativeFile(const std::string& path, bool write);
// Opens for writing without emptying the file, creating it when there is
// none (`created` then says so): so that what the file is can be checked on
// the open file before anything in it is lost. Null when it can't.
NativeFile* OpenNativeFileKept(const std::string& path, bool& created);
// Empties a file opened for writing that holds data (a device such as
// /dev/null or NUL is left as it is). True when done.
bool EmptyNativeFile(NativeFile* file);
// Reads up to capacity bytes: how many were read, 0 at the end of the file,
// -1 on a failure.
int64_t ReadNative(NativeFile* file, char* buffer, size_t capacity);
// True when all count bytes were written.
bool WriteNative(NativeFile* file, const char* data, size_t count);
// Closes and releases the file; true when it closed cleanly.
bool CloseNative(NativeFile* file);
// Reads count bytes at a byte offset: true when all of them were read. Where
// ReadNative and WriteNative go on afterwards is not kept.
bool ReadNativeAt(NativeFile* file, uint64_t offset, char* buffer, size_t count);
// A new file for the engine's own use while it runs, open for reading and
// writing, in the system's folder for such files; it is removed when it is
// closed, or when the process ends. Null when none can be made.
NativeFile* OpenScratchFile();

// Forces a closed file's contents to the disk, so that renaming it over
// another file cannot leave an empty or partial file after a crash. True when done.
bool SyncFile(const std::string& path);
// Puts the file `from` in the place of `to` in one step, and has the change
// of the folder reach the disk: at every moment `to` is either the file it
// was or the whole of `from`. A file standing at `to` hands its permissions
// on (its mode; on Windows its attributes and security). True when done.
bool ReplaceFile(const std::string& from, const std::string& to);
// True when path names a plain file (not a folder or anything else).
bool IsRegularFile(const std::string& path);

// Removes a plain file; true when done.
bool RemoveFile(const std::string& path);

// What tells one file from every other, whatever name reaches it: on each
// platform the number of its volume (device) and its number on that volume
// (on Windows the 128-bit file id where the volume has one, as ReFS reuses
// 64-bit indexes; the 64-bit index otherwise). Two names of the same file
// (links, other spellings, relative and full paths) give equal identities.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t indexHigh = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of a file the engine has open: the file itself, whatever
// has become of the name it was opened by. None when it is no plain file (a
// device such as /dev/null or NUL holds no data a run could lose, so that
// output and log may both be sent there) or can't be looked at.
std::optional<FileIdentity> IdentifyNativeFile(NativeFile* file);

// What a name leads to, for a file the engine is to make: nothing yet, a
// plain file, or something else (a folder, a device such as /dev/stdout or
// NUL, a pipe, a terminal, or a symbolic link, which is written through as
// it stands).
enum class PathKind { kMissing, kPlainFile, kOther };
PathKind KindOfPath(const std::string& path);
// The identity of the plain file a name leads to; none for anything else.
std::optional<FileIdentity> IdentifyPath(const std::string& path);
// Makes a new file for writing, marked as a part file this program made (an
// extended attribute; on Windows the temporary attribute), and fails when
// the name is taken. ReplaceFile clears the mark.
NativeFile* CreatePartFile(const std::string& path);
// Whether path names a plain file that carries that mark.
bool IsMarkedPartFile(const std::string& path);
// Whether the plain file path names may be written by this process: one
// that may not is not replaced either.
bool MayWrite(const std::string& path);


// The folders of the engine's own files. Where its own folder can't be
// written (a system-wide install), each user's files go to a folder of
// their own; folders end with their separator.
//
// Whether files can be made in the folder by this process.
bool FolderWritable(const std::string& folder);
// The folder for the user's own files: $XDG_DATA_HOME/zebrinet/, else
// ~/.local/share/zebrinet/; empty where the platform keeps the engine's files
// beside it in any case, or there is no home to put it in.
std::string UserDataFolder();
// The folders where settings shipped with the system lie, in the order they
// are looked at (none where there are none).
std::vector<std::string> SharedSettingsFolders();
// Makes the folder, and those above it that are missing, for this user alone.
// Empty when it is there; else the folder that could not be made and why.
std::string MakeFolders(const std::string& folder);

// Busy indication around long work; nothing where the platform has none.
void ShowWaitCursor();
void RestoreCursor();

// The machine-wide registry: a key opened under the local machine hive, and
// its values enumerated by index in the key's own order.
enum class EnumStatus { Ok, NoMoreItems, MoreData };
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The value at index: its name and, for a text value, its data.
  // nameCapacity and dataCapacity are buffer sizes including a terminator;
  // a name or data that does not fit answers MoreData.
  virtual EnumStatus EnumValue(uint32_t index, size_t nameCapacity, size_t dataCapacity,
                               std::string& name, std::string& data) const = 0;
};
// Null when the key does not exist or can't be opened.
std::unique_ptr<RegistryKey> OpenMachineKey(const std::string& keyName);

// The engine's texts are UTF-8; a byte that is not part of a UTF-8
// character stands for the character it is in the system's ANSI code page
// (text from an older configuration file).
//
// The bytes of hdm.bat in the encoding the command interpreter reads it in;
// nothing when a character has no place there.
std::optional<std::string> InterpreterText(std::string_view text);
// Whether a text written into hdm.bat reaches the programs it starts
// unchanged: the interpreter reads it, and a program that takes its command
// line in the system's ANSI code page (Perl) receives it.
bool ReachesPrograms(std::string_view text);

// Where the machine registry is kept, for messages: the system's registry,
// or the file that stands in for it.
std::string MachineRegistryName();

// Whether a program of that Windows path (as hdm.bat names it) is there to
// be run.
bool ProgramExists(const std::string& path);

// Whether the run is unattended: the calling program asked, through the
// environment variable kNoWaitVariable, that hdm.bat end without waiting for
// a key.
bool UnattendedRun();

// How the start of hdm.bat went: the last program started (or tried) to run
// it, whether it started, and its exit status when it is known.
struct BatchLaunch {
  std::string program;
  bool started = false;
  std::optional<int64_t> exitStatus;
};

// Runs the batch file through the command interpreter and waits until it has
// ended, whatever its exit status. engineDirectory is the folder of the
// engine library, where helper programs installed beside it are found.
// noWait: the batch file is given kNoWaitArgument, and no window is opened
// for it where none is needed.
BatchLaunch RunBatchFile(const std::string& batchPath, const std::string& engineDirectory, bool noWait);

}  // namespace zeb::platform
