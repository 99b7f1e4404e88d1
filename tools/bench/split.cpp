// Splits an exchange file (ISO 2709) into its bibliographic records and its
// holdings records (those with a 004), each file in the input's order: the
// two files that a run with a holdings file of its own reads.
//
//   zeb_bench_split INPUT BIBLIOGRAPHIC HOLDINGS
//
// Prints "biblio N" and "holdings N" lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Whether the record's directory has a 004 entry.
bool HasLink(std::string_view record) {
  if (record.size() < 24) return false;
  const size_t base = std::strtoul(std::string(record.substr(12, 5)).c_str(), nullptr, 10);
  for (size_t at = 24; at + 12 < base && at + 12 <= record.size(); at += 12)
    if (record.substr(at, 3) == "004") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zeb_bench_split INPUT BIBLIOGRAPHIC HOLDINGS\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* bibs = std::fopen(argv[2], "wb");
  std::FILE* holdings = std::fopen(argv[3], "wb");
  if (!in || !bibs || !holdings) {
    std::fprintf(stderr, "zeb_bench_split: cannot open the files\n");
    return 1;
  }
  unsigned long long counts[2] = {0, 0};
  std::string record;
  char length[6] = {};
  while (std::fread(length, 1, 5, in) == 5) {
    const size_t size = std::strtoul(length, nullptr, 10);
    if (size <= 5) break;
    record.assign(length, 5);
    record.resize(size);
    if (std::fread(record.data() + 5, 1, size - 5, in) != size - 5) {
      std::fprintf(stderr, "zeb_bench_split: the input ends inside a record\n");
      return 1;
    }
    const bool link = HasLink(record);
    ++counts[link ? 1 : 0];
    if (std::fwrite(record.data(), 1, size, link ? holdings : bibs) != size) return 1;
  }
  const bool closed = std::fclose(bibs) == 0 && std::fclose(holdings) == 0;
  std::fclose(in);
  std::printf("biblio %llu\nholdings %llu\n", counts[0], counts[1]);
  return closed ? 0 : 1;
}
