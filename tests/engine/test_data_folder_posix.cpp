// Where the engine keeps its files, for an engine in a folder that can or
// can't be written: holdings.dat and hdm.bat beside it, or in the user's
// own folder, made on first use; holdout.cfg the user's, else the one beside
// the engine, else the one shipped with the system; the scripts beside the
// engine, else in the user's folder.
//
// The folder is settled when the library is loaded, so each case loads a
// copy in a process of its own; there the programs' way of naming the folder
// (the engine's file found by the address of one of its entries, and the
// engine's rule for its folder) is asked too, and must name the folder the
// engine wrote to. Root may write any folder: run as root, the
// process takes the uid of nobody before it loads the library.
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine_folder.h"
#include "file_bytes.h"
#include "library_loader.h"
#include "scratch_folder.h"
#include "zebconv.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// A Perl whose every step succeeds: it makes the files named after -o and -m.
constexpr const char* kPerl =
    "#!/bin/sh\n"
    "while [ $# -gt 0 ]; do case \"$1\" in -o|-m) : >\"$2\"; shift;; esac; shift; done\n";

// What the loaded engine said and did.
struct Outcome {
  std::string dataFolder;  // as zebrinet and ZEB name it
  std::string preceding;   // key I of the holdout.cfg it read
  int saved = -1;          // SaveFormat
  int generated = -1;      // GenerateTORVAFiles
  std::string messages;    // through the callback
};

int32_t Collect(const char* text, intptr_t into) {
  if (text) *reinterpret_cast<std::string*>(into) += text;
  return 1;
}

// In a child process, as nobody when run as root, with that environment:
// loads the library, saves a format and generates a load. The child writes
// its findings to a pipe, one field after another, each ended by a NUL.
Outcome LoadSaveAndGenerate(const std::string& library, const std::map<std::string, std::optional<std::string>>& env,
                            const std::string& input, const std::string& outputFolder) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    // What hdm.bat shows is not this test's business.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0) _exit(2);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
    for (const auto& [name, value] : env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    void* handle = dlopen(library.c_str(), RTLD_NOW);
    if (!handle) _exit(4);
    auto get = [&](const char* name) { return dlsym(handle, name); };
    const void* convertEx = get("ConvertEx");
    auto preceding = reinterpret_cast<decltype(&::GetPrecedingMessageText)>(get("GetPrecedingMessageText"));
    auto knownTypes = reinterpret_cast<decltype(&::GetKnownTypes)>(get("GetKnownTypes"));
    auto details = reinterpret_cast<decltype(&::GetMessageDetails)>(get("GetMessageDetails"));
    auto save = reinterpret_cast<decltype(&::SaveFormat)>(get("SaveFormat"));
    auto output = reinterpret_cast<decltype(&::OutputToScreen)>(get("OutputToScreen"));
    auto generate = reinterpret_cast<decltype(&::GenerateTORVAFiles)>(get("GenerateTORVAFiles"));
    if (!convertEx || !preceding || !knownTypes || !details || !save || !output || !generate) _exit(5);
    std::string messages;
    output(reinterpret_cast<intptr_t>(&messages), &Collect);
    FormatEntry rows[ZEB_MAX_FORMATS]{};
    MessageFieldSpec specs[ZEB_MAX_FORMATS * ZEB_SPEC_SLOTS]{};
    const int32_t count = knownTypes(rows);
    details(specs);
    FormatEntry entry = rows[1];
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, "Bestände é", std::strlen("Bestände é"));
    const int32_t saved = save(count, &entry, &specs[ZEB_SPEC_SLOTS]);
    const int32_t generated =
        generate(input.c_str(), outputFolder.c_str(), "", "", "", "", nullptr);
    std::string report;
    for (const std::string& field : {zeb::DataFolderOfEngineAt(convertEx), std::string(preceding() ? preceding() : ""),
                                     std::to_string(saved), std::to_string(generated), messages})
      report += field + '\0';
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = write(channel[1], report.data() + done, report.size() - done);
      if (n <= 0) _exit(6);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the engine's process failed: " << status;
  std::vector<std::string> fields;
  for (size_t start = 0, end; (end = report.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(report.substr(start, end - start));
  if (fields.size() != 5) return {};
  return {fields[0], fields[1], std::stoi(fields[2]), std::stoi(fields[3]), fields[4]};
}

// Every file and folder under root, by path relative to it, with the bytes of each file.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    tree[name] = entry.is_regular_file() ? ReadBytes(entry.path()) : std::string("<folder>");
  }
  return tree;
}

// A folder the engine's process may write: owned by nobody when it runs as nobody.
void Writable(const fs::path& folder) {
  fs::create_directories(folder);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  }
}

}  // namespace

TEST(DataFolder, BesideTheEngineWhereItsFolderCanBeWrittenElseTheUsersOwn) {
  if (fs::exists("/etc/zebrinet/holdout.cfg")) GTEST_SKIP() << "/etc/zebrinet/holdout.cfg would be read first";

  // Names relative to the scratch folder; "~" stands for HOME, the scratch's home/.
  struct Case {
    const char* what;
    bool engineWritable;
    const char* xdgDataHome;           // null: unset; relative: under the scratch folder, unless it starts with "="
    std::vector<const char*> present;  // files made before loading (holdout.cfg holding "I:<its folder>")
    const char* folder;                // where holdings.dat and hdm.bat go, as the programs name it
    const char* preceding;             // which holdout.cfg was read
    const char* hdmScript;             // where hdm.bat takes hdm.pl from
  } cases[] = {
      {"writable engine folder", true, "xdg", {"engine/holdout.cfg", "shared/zebrinet/holdout.cfg"},
       "engine/", "engine", "engine/"},
      {"read-only engine folder, XDG_DATA_HOME set", false, "xdg", {"shared/zebrinet/holdout.cfg"},
       "xdg/zebrinet/", "shared", "engine/"},
      {"read-only engine folder, XDG_DATA_HOME unset", false, nullptr, {"shared/zebrinet/holdout.cfg"},
       "home/.local/share/zebrinet/", "shared", "engine/"},
      {"read-only engine folder, XDG_DATA_HOME relative (ignored)", false, "=relative/data",
       {}, "home/.local/share/zebrinet/", "", "engine/"},
      {"the engine's holdout.cfg before the shipped one", false, "xdg",
       {"engine/holdout.cfg", "shared/zebrinet/holdout.cfg"}, "xdg/zebrinet/", "engine", "engine/"},
      {"the user's holdout.cfg and scripts in the user's folder", false, "xdg",
       {"engine/holdout.cfg", "shared/zebrinet/holdout.cfg", "xdg/zebrinet/holdout.cfg", "xdg/zebrinet/hdm.pl"},
       "xdg/zebrinet/", "xdg", "xdg/zebrinet/"},
      {"scripts beside the engine before the user's", false, "xdg",
       {"engine/hdm.pl", "xdg/zebrinet/hdm.pl"}, "xdg/zebrinet/", "", "engine/"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const fs::path root = scratch.path();
    fs::permissions(root, fs::perms(0755));
    const std::string engine = (root / "engine").string() + "/";
    fs::create_directories(engine);
    fs::copy_file(fs::path(ZEB_BIN_DIR) / zebtest::kEngineFileName, engine + zebtest::kEngineFileName);
    fs::copy_file(fs::path(ZEB_BIN_DIR) / "batchrun", engine + "batchrun");
    Writable(root / "home");
    Writable(root / "out");
    // The Perl, named by the registry file.
    scratch.Write("perl/bin/perl", kPerl);
    fs::permissions(root / "perl/bin/perl", fs::perms(0755));
    scratch.Write("hklm.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX INFORMATION\\PERL5003]\n\"Path\"=\"" +
                                  (root / "perl").string() + "\"\n");
    scratch.Write("input.txt", "0028-0836\tNature\t1990-\n\n");
    for (const char* file : c.present) {
      const fs::path path(file);
      Writable(root / path.parent_path());
      scratch.Write(file, path.filename() == "holdout.cfg" ? "I:" + path.begin()->string() + "\n" : "# script\n");
    }
    if (c.xdgDataHome && std::string(c.xdgDataHome) == "xdg") Writable(root / "xdg");
    if (!c.engineWritable) {
      fs::permissions(engine, fs::perms(0555));
    } else if (geteuid() == 0) {
      ASSERT_EQ(chown(engine.c_str(), kNobody, kNobody), 0);
    }

    std::optional<std::string> xdg;
    if (c.xdgDataHome) xdg = c.xdgDataHome[0] == '=' ? std::string(c.xdgDataHome + 1) : (root / c.xdgDataHome).string();
    const auto before = Tree(root);
    const Outcome outcome = LoadSaveAndGenerate(engine + zebtest::kEngineFileName,
                                                {{"HOME", (root / "home").string()},
                                                 {"XDG_DATA_HOME", xdg},
                                                 {"XDG_DATA_DIRS", (root / "shared").string()},
                                                 {"ZEBRINET_REGISTRY", (root / "hklm.reg").string()},
                                                 {"ZEBRINET_NO_WAIT", "1"},
                                                 {"COMSPEC", std::nullopt}},
                                                (root / "input.txt").string(), (root / "out").string());
    const std::string folder = (root / c.folder).string();
    EXPECT_EQ(outcome.dataFolder, folder);
    EXPECT_EQ(outcome.preceding, c.preceding);
    EXPECT_EQ(outcome.saved, 1) << outcome.messages;
    EXPECT_EQ(outcome.generated, 0) << outcome.messages;
    // holdings.dat holds the saved row, hdm.bat names the scripts' folder.
    EXPECT_NE(scratch.Read(std::string(c.folder) + "holdings.dat").find("Bestände é,"), std::string::npos);
    EXPECT_NE(scratch.Read(std::string(c.folder) + "hdm.bat").find((root / c.hdmScript).string() + "hdm.pl"),
              std::string::npos);
    // Nothing new but in the data folder and the output folder.
    for (const auto& [name, bytes] : Tree(root)) {
      if (before.count(name) && before.at(name) == bytes) continue;
      const bool inFolder = (root / name).string().starts_with(folder) || folder.starts_with((root / name).string());
      EXPECT_TRUE(inFolder || name.starts_with("out")) << name << " was written outside " << folder;
    }
    fs::permissions(engine, fs::perms(0755));
  }
}

// A user folder that can't be made (a file stands where a folder would): a
// message naming it, nothing saved or generated, and nothing written anywhere.
TEST(DataFolder, AUserFolderThatCannotBeMadeIsNamedAndNothingIsWritten) {
  ScratchFolder scratch;
  const fs::path root = scratch.path();
  fs::permissions(root, fs::perms(0755));
  const std::string engine = (root / "engine").string() + "/";
  fs::create_directories(engine);
  fs::copy_file(fs::path(ZEB_BIN_DIR) / zebtest::kEngineFileName, engine + zebtest::kEngineFileName);
  fs::copy_file(fs::path(ZEB_BIN_DIR) / "batchrun", engine + "batchrun");
  fs::permissions(engine, fs::perms(0555));
  Writable(root / "home");
  Writable(root / "out");
  scratch.Write("perl/bin/perl", kPerl);
  fs::permissions(root / "perl/bin/perl", fs::perms(0755));
  scratch.Write("hklm.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX INFORMATION\\PERL5003]\n\"Path\"=\"" +
                                (root / "perl").string() + "\"\n");
  scratch.Write("input.txt", "0028-0836\tNature\t1990-\n\n");
  scratch.Write("a file", "not a folder\n");

  const auto before = Tree(root);
  const Outcome outcome = LoadSaveAndGenerate(engine + zebtest::kEngineFileName,
                                              {{"HOME", (root / "home").string()},
                                               {"XDG_DATA_HOME", (root / "a file" / "data").string()},
                                               {"ZEBRINET_REGISTRY", (root / "hklm.reg").string()},
                                               {"ZEBRINET_NO_WAIT", "1"},
                                               {"COMSPEC", std::nullopt}},
                                              (root / "input.txt").string(), (root / "out").string());
  const std::string folder = (root / "a file" / "data" / "zebrinet").string() + "/";
  EXPECT_EQ(outcome.dataFolder, folder);
  EXPECT_EQ(outcome.saved, 0);
  EXPECT_EQ(outcome.generated, 119);
  // Told once for each call that would have written there.
  const std::string told = "Your folder " + folder + ", which keeps your formats and hdm.bat, could not be made";
  const size_t first = outcome.messages.find(told);
  EXPECT_NE(first, std::string::npos) << outcome.messages;
  EXPECT_NE(outcome.messages.find(told, first + 1), std::string::npos) << outcome.messages;
  EXPECT_EQ(Tree(root), before);
  fs::permissions(engine, fs::perms(0755));
}
