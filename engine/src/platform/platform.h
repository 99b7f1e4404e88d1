// What the engine needs of the platform. One implementation per platform
// lives in platform/<name>/; nothing else in the engine calls the system for
// these services.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zeb::platform {

// Full file name of the engine library itself (the module holding this code).
std::string ModuleFileName();

// Forces a closed file's contents to the disk, so that renaming it over
// another file cannot leave an empty or partial file after a crash. True when done.
bool SyncFile(const std::string& path);

// Busy indication around long work; nothing where the platform has none.
void ShowWaitCursor();
void RestoreCursor();

// The machine-wide registry: a key opened under the local machine hive, and
// its values enumerated by index.
class RegistryKey;
std::optional<RegistryKey*> OpenMachineKey(const std::string& keyName);
void CloseKey(RegistryKey* key);
enum class EnumStatus { Ok, NoMoreItems, MoreData };
// nameCapacity and dataCapacity are buffer sizes including a terminator.
EnumStatus EnumValue(RegistryKey* key, uint32_t index, size_t nameCapacity, size_t dataCapacity,
                     std::string& name, std::string& data);

// Runs the batch file through the command interpreter and waits for it.
void RunBatchFile(const std::string& batchPath);

}  // namespace zeb::platform
