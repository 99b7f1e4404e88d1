// The folder the engine lives in, and the folder it keeps its files in:
// the one rule for that choice, used by the engine when it loads and by the
// programs that name the folder (zebrinet's --help, ZEB's help window). It
// is a small library of its own, linked into the engine and the programs,
// so that the engine exports nothing but its entry points.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

// Drive and directory of a module's full file name, ending with the separator
// ("\" or "/") that ended the directory; the drive is the first two
// characters when the second is ":". Without a separator, the drive alone.
// Never truncated. File names are UTF-8, whose multibyte characters hold no
// byte below 0x80, so no byte of a character is taken for a separator.
std::string SplitEngineDirectory(std::string_view moduleFileName);

// Where holdings.dat and hdm.bat go for an engine in that folder: the
// engine's own folder where it can be written, else the user's own folder
// (made when first written); the engine's where the platform has no such
// folder. Both end with their separator.
struct DataFolderChoice {
  std::string folder;
  bool userFolder = false;
};
DataFolderChoice ChooseDataFolder(const std::string& engineDirectory);

// The data folder of the engine library that holds that address (one of its
// exports, as the calling program sees it): the choice above for the
// library's own folder. Empty when no loaded module holds the address.
std::string DataFolderOfEngineAt(const void* addressInEngine);

}  // namespace zeb
