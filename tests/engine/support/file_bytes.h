// Files as raw bytes, for tests and the tools that write test inputs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Raw bytes of any file; empty when it does not exist.
std::string ReadBytes(const std::filesystem::path& file);
// Writes bytes unchanged, making the file's folders; throws when it cannot.
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

// The items of a file of NUL-terminated texts, as the stand-ins for Perl and
// the command interpreter record what they were given.
std::vector<std::string> ReadRecord(const std::filesystem::path& file);
