// Where the store file is found, and the modes its folders and files are made with.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "support.h"

namespace settings_test {
namespace {

// Sets (or with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
  public:
    // The old value is kept only if the variable was set, so the destructor either restores it or
    // removes the variable again.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// umask returns the previous mask, which the destructor puts back.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }

  private:
    mode_t old_;
};

// Keeps the permission, setuid, setgid and sticky bits. Yields 0 when stat fails, so a missing
// file fails every mode expectation.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class Location : public TempStore {
  protected:
    void SetUp() override {
        TempStore::SetUp();
        arxhostSetRegistryPath(nullptr);  // these tests exercise the default lookup
    }
};

// Lookup order is chosen path, then ARXHOST_REGISTRY, then XDG_CONFIG_HOME plus
// /arxhost/registry.sqlite3, then HOME plus /.config/arxhost/registry.sqlite3. An empty variable
// or a relative XDG folder is skipped, and with none of them set the path is "". For example, with
// nothing chosen, no variable and XDG at /x/xdg, the result is /x/xdg/arxhost/registry.sqlite3.
TEST_F(Location, ChosenPathThenVariableThenXdgThenHome) {
    const std::string home = dir_ / "home";
    const struct {
        const char* label;
        const char* chosen;
        std::optional<std::string> registryVar, xdg, homeVar;
        std::string expected;
    } cases[] = {
        {"chosen path wins", "/x/chosen.db", "/x/env.db", "/x/xdg", home, "/x/chosen.db"},
        {"variable next", nullptr, "/x/env.db", "/x/xdg", home, "/x/env.db"},
        {"empty variable ignored", nullptr, "", "/x/xdg", home, "/x/xdg/arxhost/registry.sqlite3"},
        {"xdg next", nullptr, std::nullopt, "/x/xdg", home, "/x/xdg/arxhost/registry.sqlite3"},
        {"relative xdg ignored", nullptr, std::nullopt, "rel/xdg", home,
         home + "/.config/arxhost/registry.sqlite3"},
        {"home last", nullptr, std::nullopt, std::nullopt, home,
         home + "/.config/arxhost/registry.sqlite3"},
        {"nowhere", nullptr, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedEnv registryVar("ARXHOST_REGISTRY", c.registryVar);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv homeVar("HOME", c.homeVar);
        arxhostSetRegistryPath(c.chosen);
        EXPECT_EQ(arxhostRegistryPath(), c.expected);
        // Clears the chosen path so the next case starts from the default lookup again.
        arxhostSetRegistryPath(nullptr);
    }
    ScopedEnv registryVar("ARXHOST_REGISTRY", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv homeVar("HOME", std::nullopt);
    // With neither variable nor HOME, the check fails with ERROR_PATH_NOT_FOUND, and the last
    // error names HOME as the cause.
    EXPECT_EQ(arxhostRegistryCheck(), ERROR_PATH_NOT_FOUND);
    EXPECT_NE(arxhostRegistryLastError().find("HOME is not set"), std::string::npos);
}

// The folders the store creates, .config and arxhost, must be 0700, and the store with its -wal
// and -shm files 0600. The home folder, made by the test under umask 0, stays 0777.
TEST_F(Location, FoldersArePrivateAndFilesReadableByTheUserOnly) {
    ScopedUmask permissive(0);  // the modes must not depend on the caller's umask
    ScopedEnv registryVar("ARXHOST_REGISTRY", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv homeVar("HOME", (dir_ / "home").string());
    std::filesystem::create_directory(dir_ / "home");

    Key key;
    ASSERT_EQ(createKey("Software\\Zentu", key), ERROR_SUCCESS);
    // Writes after creating the key, so the store and its -wal and -shm files are expected to
    // exist when their modes are checked.
    ASSERT_EQ(setDword(key.get(), "Written", 1), ERROR_SUCCESS);

    const std::filesystem::path folder = dir_ / "home" / ".config" / "arxhost";
    EXPECT_EQ(modeOf(dir_ / "home" / ".config"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "registry.sqlite3"), 0600u);
    EXPECT_EQ(modeOf(folder / "registry.sqlite3-wal"), 0600u);
    EXPECT_EQ(modeOf(folder / "registry.sqlite3-shm"), 0600u);
    EXPECT_EQ(modeOf(dir_ / "home"), 0777u) << "an existing folder keeps its mode";
}

// A handle opened while the first file was chosen keeps writing to that file after the path
// switches. The second file never gets Software, and switching back finds "Where" in the first.
TEST_F(Location, OpenKeysStayInTheirFileWhenThePathChanges) {
    const std::string first = dir_ / "first.sqlite3";
    const std::string second = dir_ / "second.sqlite3";
    arxhostSetRegistryPath(first.c_str());
    Key inFirst;
    ASSERT_EQ(createKey("Software", inFirst), ERROR_SUCCESS);

    arxhostSetRegistryPath(second.c_str());
    ASSERT_EQ(setDword(inFirst.get(), "Where", 1), ERROR_SUCCESS);
    Key inSecond;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, inSecond.out()),
              ERROR_FILE_NOT_FOUND);

    arxhostSetRegistryPath(first.c_str());
    Key again;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, again.out()), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(queryDword(again.get(), "Where", value), ERROR_SUCCESS);
}

// The current folder while a test changes it; the old one comes back at the end.
class ScopedCurrentFolder {
  public:
    explicit ScopedCurrentFolder(const std::filesystem::path& folder)
        : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // Uses the error_code overload, so a folder that cannot be restored does not throw from the
    // destructor.
    ~ScopedCurrentFolder() {
        std::error_code error;
        std::filesystem::current_path(old_, error);
    }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

  private:
    std::filesystem::path old_;
};

// A relative path is resolved against the current folder when arxhostSetRegistryPath is called.
// Changing folders later does not move the store.
TEST_F(Location, RelativePathMeansTheFolderCurrentWhenItIsChosen) {
    std::filesystem::create_directory(dir_ / "started");
    std::filesystem::create_directory(dir_ / "elsewhere");
    {
        ScopedCurrentFolder started(dir_ / "started");
        // The inner block restores the first folder before the folder changes again.
        arxhostSetRegistryPath("store.sqlite3");
    }
    ScopedCurrentFolder elsewhere(dir_ / "elsewhere");
    const std::string expected = (dir_ / "started" / "store.sqlite3").string();
    EXPECT_EQ(arxhostRegistryPath(), expected);
    Key key;
    ASSERT_EQ(createKey("Software", key), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(expected));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere" / "store.sqlite3"));
}

}  // namespace
}  // namespace settings_test
