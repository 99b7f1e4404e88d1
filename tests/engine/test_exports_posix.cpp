// The built library exports exactly its entry points and nothing else, the
// ten of the first version and ConvertEx:
// the defined symbols of its dynamic symbol table, read from the ELF file.
#include <elf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace {

// A view of the file's bytes that never reads outside them.
class Bytes {
 public:
  explicit Bytes(std::string data) : data_(std::move(data)) {}
  template <typename T>
  std::optional<T> At(uint64_t offset) const {
    if (offset > data_.size() || data_.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, data_.data() + offset, sizeof(T));
    return value;
  }
  std::optional<std::string> CString(uint64_t offset, uint64_t limit) const {
    if (offset >= limit || limit > data_.size()) return std::nullopt;
    size_t end = data_.find('\0', offset);
    if (end == std::string::npos || end >= limit) return std::nullopt;
    return data_.substr(offset, end - offset);
  }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// Names of the defined symbols in .dynsym; nothing when the file does not read as ELF.
template <typename Ehdr, typename Shdr, typename Sym>
std::optional<std::set<std::string>> DefinedDynamicSymbols(const Bytes& file) {
  auto header = file.At<Ehdr>(0);
  if (!header || header->e_shentsize != sizeof(Shdr)) return std::nullopt;
  for (uint16_t i = 0; i < header->e_shnum; ++i) {
    auto section = file.At<Shdr>(header->e_shoff + uint64_t{i} * sizeof(Shdr));
    if (!section) return std::nullopt;
    if (section->sh_type != SHT_DYNSYM) continue;
    auto strings = file.At<Shdr>(header->e_shoff + uint64_t{section->sh_link} * sizeof(Shdr));
    if (!strings || section->sh_entsize != sizeof(Sym)) return std::nullopt;
    std::set<std::string> names;
    for (uint64_t at = sizeof(Sym); at < section->sh_size; at += sizeof(Sym)) {  // entry 0 is the null symbol
      auto sym = file.At<Sym>(section->sh_offset + at);
      if (!sym) return std::nullopt;
      if (sym->st_shndx == SHN_UNDEF) continue;
      auto name = file.CString(strings->sh_offset + sym->st_name, strings->sh_offset + strings->sh_size);
      if (!name) return std::nullopt;
      names.insert(*name);
    }
    return names;
  }
  return std::set<std::string>{};
}

}  // namespace

TEST(Exports, ExactlyTheTenEntryPointsAndConvertEx) {
  std::ifstream in(ZEB_BIN_DIR "/libzebconv.so", std::ios::binary);
  ASSERT_TRUE(in) << "libzebconv.so not built";
  Bytes file{std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  auto ident = file.At<std::array<unsigned char, EI_NIDENT>>(0);
  ASSERT_TRUE(ident && std::memcmp(ident->data(), ELFMAG, SELFMAG) == 0) << "not an ELF file";
  auto names = (*ident)[EI_CLASS] == ELFCLASS64 ? DefinedDynamicSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file)
                                                : DefinedDynamicSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file);
  ASSERT_TRUE(names) << "unreadable dynamic symbol table";
  const std::set<std::string> expected = {
      "Convert",       "ConvertEx",              "GenerateTORVAFiles",     "GetFilterScriptName",     "GetKnownTypes", "GetMessageDetails",
      "GetNextIndex",  "GetOverrideMessageText", "GetPrecedingMessageText", "OutputToScreen", "SaveFormat",
  };
  EXPECT_EQ(*names, expected);
}
