// The REGEDIT4 file: what it accepts from a hand-edited or Windows-made file, what it writes,
// and that a file it cannot understand is reported and left alone.
#include "settings/file_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <regex>

#include "tests/settings/temp_folder.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;

constexpr char kUtf16Bom[] = "\xFF\xFE";

// ASCII text as regedit's Unicode exports hold it: UTF-16LE (after the byte-order mark).
std::string Utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) out += {c, '\0'};
  return out;
}

class SettingsFileStore : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  fs::path file_ = folder_.path() / "registry.reg";
};

TEST_F(SettingsFileStore, ReadsAHandEditedFileAndKeepsTheSpellingFirstWritten) {
  // Windows line ends, upper-case hex, a comment, odd spacing, a default value, a key given
  // twice and a key whose parent has no section of its own.
  test::WriteBytes(file_,
                   "REGEDIT4\r\n\r\n"
                   "; kept by hand\r\n"
                   "[hkey_current_user\\SOFTWARE\\Tessil]  \r\n"
                   "\"Release\"=\"Tessil v2.02\"\r\n"
                   "@=\"default\"\r\n"
                   "  \"Path\"=\"C:\\\\Program Files\\\\\\\"x\\\".hex\"\r\n"
                   "[HKEY_CURRENT_USER\\Other\\Deep]\r\n"
                   "\"n\"=DWORD:0000000A\r\n"
                   "[HKEY_CURRENT_USER\\software\\TESSIL]\r\n"
                   "\"release\"=\"second wins\"\r\n");
  FileStore store(file_);
  EXPECT_TRUE(store.KeyExists("\\Software\\Tessil"));
  EXPECT_TRUE(store.KeyExists("\\other\\deep"));
  EXPECT_FALSE(store.KeyExists("\\Other")) << "a key exists only through its own section";
  EXPECT_EQ(store.Read("\\software\\tessil", "RELEASE"), StoreValue(std::string("second wins")));
  EXPECT_EQ(store.Read("\\Software\\Tessil", ""), StoreValue(std::string("default")));
  EXPECT_EQ(store.Read("\\Software\\Tessil", "path"),
            StoreValue(std::string("C:\\Program Files\\\"x\".hex")));
  EXPECT_EQ(store.Read("\\Other\\Deep", "N"), StoreValue(std::uint32_t{10}));

  store.Write("\\software\\tessil", "release", std::string("Tessil v2.02"));
  store.Write("\\Other\\Deep", "Big", std::uint32_t{0xABCDEF01});
  store.CreateKey("\\Software\\Tessil\\DLL");
  EXPECT_EQ(test::ReadBytes(file_),
            "REGEDIT4\n"
            "\n[HKEY_CURRENT_USER\\SOFTWARE\\Tessil]\n"
            "\"Release\"=\"Tessil v2.02\"\n"
            "@=\"default\"\n"
            "\"Path\"=\"C:\\\\Program Files\\\\\\\"x\\\".hex\"\n"
            "\n[HKEY_CURRENT_USER\\Other\\Deep]\n"
            "\"n\"=dword:0000000a\n"
            "\"Big\"=dword:abcdef01\n"
            "\n[HKEY_CURRENT_USER\\Software]\n"
            "\n[HKEY_CURRENT_USER\\SOFTWARE\\Tessil\\DLL]\n");
}

struct Malformed {
  const char* what;
  std::string text;
  int line;
};

void PrintTo(const Malformed& m, std::ostream* os) {
  *os << m.what;
}

class SettingsMalformedFile : public SettingsFileStore,
                              public ::testing::WithParamInterface<Malformed> {};

TEST_P(SettingsMalformedFile, IsReportedWithPathAndLineAndNeverWrittenOver) {
  test::WriteBytes(file_, GetParam().text);
  FileStore store(file_);
  const std::string where =
      "Settings file " + file_.string() + ", line " + std::to_string(GetParam().line) + ": ";
  try {
    store.Read("\\Software\\Tessil", "release");
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
  }
  EXPECT_THROW(store.CreateKey("\\Software\\Tessil"), SettingsError);
  EXPECT_THROW(store.Write("\\Software\\Tessil", "release", std::string("x")), SettingsError);
  EXPECT_EQ(test::ReadBytes(file_), GetParam().text);
  // Nothing beside the file and its lock: no temporary copy was made or left.
  for (const auto& entry : fs::directory_iterator(file_.parent_path()))
    EXPECT_TRUE(entry.path() == file_ || entry.path() == (fs::path(file_) += ".lock"))
        << entry.path();
}

const std::string kHead = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessil]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsMalformedFile,
    ::testing::Values(
        Malformed{"NoHeader", "[HKEY_CURRENT_USER\\Software\\Tessil]\n", 1},
        Malformed{"OtherHeader", "Windows Registry Editor Version 4.00\n", 1},
        Malformed{"Utf16HalfSurrogate",
                  kUtf16Bom + Utf16("REGEDIT4\r\n\r\n") + "\x3d\xd8" + Utf16("\r\n"), 3},
        Malformed{"Utf16OddLength", kUtf16Bom + Utf16("REGEDIT4\r\n") + "A", 2},
        Malformed{"ValueBeforeKey", "REGEDIT4\n\n\"release\"=\"x\"\n", 3},
        Malformed{"OpenKeyLine", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\n", 3},
        Malformed{"OtherHive", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n", 3},
        Malformed{"RootItself", "REGEDIT4\n\n[HKEY_CURRENT_USER]\n", 3},
        Malformed{"EmptyKeyPart", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\\\Tessil]\n", 3},
        Malformed{"UnclosedText", kHead + "\"a\"=\"b\n", 4},
        Malformed{"UnclosedName", kHead + "\"a=\"b\"\n", 4},
        Malformed{"UnknownEscape", kHead + "\"a\"=\"C:\\temp\"\n", 4},
        Malformed{"TextAfterValue", kHead + "\"a\"=\"b\"c\n", 4},
        Malformed{"NoEquals", kHead + "\"a\" \"b\"\n", 4},
        Malformed{"ShortDword", kHead + "\"a\"=dword:0000000\n", 4},
        Malformed{"LongDword", kHead + "\"a\"=dword:000000001\n", 4},
        Malformed{"NonHexDword", kHead + "\"a\"=dword:0000000g\n", 4},
        Malformed{"BinaryValue", kHead + "\"a\"=hex:01,02\n", 4},
        Malformed{"DeleteValue", kHead + "\"a\"=-\n", 4},
        Malformed{"NulInText", kHead + "\"a\"=\"b" + std::string(1, '\0') + "\"\n", 4},
        Malformed{"StrayText", kHead + "\n\nrelease=x\n", 6}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SettingsFileStore, MissingOrEmptyFileIsAnEmptyStoreAndTheFirstWriteMakesTheFolder) {
  const fs::path nested = folder_.path() / "a" / "b" / "registry.reg";
  FileStore store(nested);
  EXPECT_FALSE(store.KeyExists("\\Software"));
  EXPECT_EQ(store.Read("\\Software", "x"), std::nullopt);
  EXPECT_THROW(store.Write("\\Software", "x", std::string("y")), SettingsError);
  EXPECT_FALSE(fs::exists(nested));

  store.CreateKey("\\Software");
  EXPECT_TRUE(FileStore(nested).KeyExists("\\Software"));

  test::WriteBytes(file_, "");
  EXPECT_FALSE(FileStore(file_).KeyExists("\\Software"));
  FileStore(file_).CreateKey("\\Software");
  EXPECT_EQ(test::ReadBytes(file_), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n");
}

TEST_F(SettingsFileStore, UnreadableFileNamesItsPath) {
  fs::create_directory(file_);
  try {
    FileStore(file_).KeyExists("\\Software");
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << e.what();
  }
}

TEST_F(SettingsFileStore, WritingThroughALinkUpdatesItsTargetAndKeepsTheLink) {
  // An existing target by an absolute link; a target that is not there yet, nor its folder
  // (dotfiles not synced yet), at the end of two relative links.
  const fs::path dotfiles = folder_.path() / "dotfiles";
  fs::create_directory(dotfiles);
  const fs::path existing = dotfiles / "tessil.reg";
  test::WriteBytes(existing, "REGEDIT4\n");
  const fs::path later = dotfiles / "later" / "tessil.reg";
  fs::create_symlink("../dotfiles/later/tessil.reg", dotfiles / "hop");
  fs::create_directory(folder_.path() / "home");
  fs::create_symlink("../dotfiles/hop", folder_.path() / "home" / "registry.reg");
  struct Case {
    fs::path link;
    fs::path target;
  } const cases[] = {{file_, existing}, {folder_.path() / "home" / "registry.reg", later}};
  fs::create_symlink(existing, file_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    FileStore store(c.link);
    EXPECT_FALSE(store.KeyExists("\\Software"));
    store.CreateKey("\\Software");
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(test::ReadBytes(c.target), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n");
    EXPECT_TRUE(FileStore(c.link).KeyExists("\\Software"));
  }
  EXPECT_TRUE(fs::is_symlink(dotfiles / "hop"));
}

TEST_F(SettingsFileStore, ReadsRegeditExportsInEveryEncodingAndWritesRegedit4) {
  // What regedit exports for the plug-in's key, with a path that holds non-ASCII letters:
  // é (two UTF-8 bytes), € (three) and the musical G clef (four; a surrogate pair in UTF-16).
  const std::string body =
      "\r\n[HKEY_CURRENT_USER\\Software\\Tessil\\DLL]\r\n"
      "\"filename\"=\"C:\\\\Users\\\\Ren\xC3\xA9\\\\\xE2\x82\xAC\xF0\x9D\x84\x9E.dll\"\r\n"
      "\"LPT_port_@\"=dword:00000378\r\n";
  const std::string path = "C:\\Users\\Ren\xC3\xA9\\\xE2\x82\xAC\xF0\x9D\x84\x9E.dll";
  const std::string utf16_body =
      Utf16("\r\n[HKEY_CURRENT_USER\\Software\\Tessil\\DLL]\r\n\"filename\"=\"C:\\\\Users\\\\Ren") +
      std::string(
          "\xE9\x00"
          "\\\x00\\\x00"
          "\xAC\x20"
          "\x34\xD8\x1E\xDD",
          12) +
      Utf16(".dll\"\r\n\"LPT_port_@\"=dword:00000378\r\n");
  const std::string unicode = "Windows Registry Editor Version 5.00";
  struct Case {
    const char* what;
    std::string bytes;
  } const cases[] = {
      {"Utf16WithBom", kUtf16Bom + Utf16(unicode + "\r\n") + utf16_body},
      {"Utf8WithBom", "\xEF\xBB\xBF" + unicode + "\r\n" + body},
      {"Utf8Lf", unicode + "\n" + std::regex_replace(body, std::regex("\r"), "")},
      {"LowerCaseHeader", "windows registry editor version 5.00\r\n" + body},
      {"LowerCaseRegedit4", "regedit4\n" + body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteBytes(file_, c.bytes);
    FileStore store(file_);
    EXPECT_EQ(store.Read("\\Software\\Tessil\\DLL", "filename"), StoreValue(path));
    EXPECT_EQ(store.Read("\\Software\\Tessil\\DLL", "LPT_port_@"), StoreValue(std::uint32_t{888}));
    store.Write("\\Software\\Tessil\\DLL", "autorun", std::string("NO"));
    EXPECT_EQ(test::ReadBytes(file_),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessil\\DLL]\n"
              "\"filename\"=\"C:\\\\Users\\\\Ren\xC3\xA9\\\\\xE2\x82\xAC\xF0\x9D\x84\x9E.dll\"\n"
              "\"LPT_port_@\"=dword:00000378\n\"autorun\"=\"NO\"\n");
    EXPECT_EQ(FileStore(file_).Read("\\Software\\Tessil\\DLL", "filename"), StoreValue(path));
  }
}

TEST_F(SettingsFileStore, EveryErrorNamesTheFileAndShowsTheWholeText) {
  const std::string where = "Settings file " + file_.string() + ": ";
  test::WriteBytes(
      file_, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessil]\n\"release\"=dword:000000ca\n");
  FileStore store(file_);
  Settings settings(std::make_unique<FileStore>(file_));
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string message;
  } const cases[] = {
      {"NulInText",
       [&] { store.Write("\\Software\\Tessil", "author", std::string("Ker\0wen", 7)); },
       where + "Cannot store the text \"Ker\\0wen\": it holds a line break or NUL"},
      {"LineBreakInName", [&] { store.Write("\\Software\\Tessil", "a\r\nb", std::uint32_t{1}); },
       where + "Invalid value name \"a\\r\\nb\": it holds a line break or NUL"},
      {"BadKeyPath", [&] { store.CreateKey("Software"); },
       where + "Invalid key path \"Software\": it must start with a backslash"},
      {"MissingKey", [&] { store.Write("\\Software\\Other", "x", std::uint32_t{1}); },
       where + "Cannot write the value \"x\": the key \"\\Software\\Other\" does not exist"},
      {"NoKeyOpen", [&] { settings.WriteString("open", "x"); },
       where + "cannot write the value \"open\": no key is open"},
      {"ReleaseIsAnInteger", [&] { CheckReleaseAndSeed(settings); },
       where + "the value \"release\" under \\Software\\Tessil is an integer, not text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.act();
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST_F(SettingsFileStore, SeesAChangeByAnotherWriterAndAnInPlaceRewriteWithinOneTick) {
  FileStore ours(file_);
  FileStore theirs(file_);
  theirs.CreateKey("\\Software");
  theirs.Write("\\Software", "n", std::string("one"));
  EXPECT_EQ(ours.Read("\\Software", "n"), StoreValue(std::string("one")));
  theirs.Write("\\Software", "n", std::string("two"));
  EXPECT_EQ(ours.Read("\\Software", "n"), StoreValue(std::string("two")));
  // The same size, the same inode, at once: the time stamps may not have moved.
  for (const char* text : {"six", "ten", "new"}) {
    std::fstream(file_, std::ios::in | std::ios::out | std::ios::binary)
            .seekp(std::string_view(test::ReadBytes(file_)).rfind("\"") - 3)
        << text;
    EXPECT_EQ(ours.Read("\\Software", "n"), StoreValue(std::string(text)));
  }
  // Our own write lands on their last change.
  ours.Write("\\Software", "m", std::uint32_t{1});
  EXPECT_EQ(theirs.Read("\\Software", "n"), StoreValue(std::string("new")));
  EXPECT_EQ(theirs.Read("\\Software", "m"), StoreValue(std::uint32_t{1}));
}

TEST_F(SettingsFileStore, RefusedTextLeavesNoTrace) {
  FileStore store(file_);
  EXPECT_THROW(store.CreateKey("Software"), SettingsError);
  EXPECT_FALSE(fs::exists(file_));
  store.CreateKey("\\Software");
  const std::string before = test::ReadBytes(file_);
  EXPECT_THROW(store.Write("\\Software", "a", std::string("line\nbreak")), SettingsError);
  EXPECT_THROW(store.Write("\\Software", "a\nb", std::uint32_t{1}), SettingsError);
  EXPECT_EQ(test::ReadBytes(file_), before);
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsDefaultStorePath, FollowsXdgConfigHomeElseHomeConfig) {
  struct Case {
    const char* config;
    const char* expected;
  } const cases[] = {
      {"/xdg", "/xdg/tessil/registry.reg"},
      {nullptr, "/home/u/.config/tessil/registry.reg"},
      {"", "/home/u/.config/tessil/registry.reg"},
      {"relative/config", "/home/u/.config/tessil/registry.reg"},
  };
  ScopedEnv home("HOME", "/home/u");
  for (const Case& c : cases) {
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(DefaultStorePath(), fs::path(c.expected)) << (c.config ? c.config : "(unset)");
  }
}

}  // namespace
}  // namespace tessil
