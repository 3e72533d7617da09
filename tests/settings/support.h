// A temporary store per test, key handles that close themselves, and short forms of
// the calls the tests repeat.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "arxhost/registry.h"

namespace settings_test {

// Points the host at a fresh store file in a folder of its own.
class TempStore : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir_;
    std::filesystem::path file_;  // not created until first used
};

class Key {
  public:
    Key() = default;
    explicit Key(HKEY handle) : handle_(handle) {}
    ~Key() {
        if (handle_ != nullptr) RegCloseKey(handle_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY get() const { return handle_; }
    HKEY* out() { return &handle_; }

  private:
    HKEY handle_ = nullptr;
};

LONG createKey(const char* path, Key& key, REGSAM access = KEY_ALL_ACCESS,
               DWORD* disposition = nullptr);
LONG setDword(HKEY key, const char* name, DWORD value);
LONG queryDword(HKEY key, const char* name, DWORD& value);
LONG setText(HKEY key, const char* name, std::string_view text);
LONG queryText(HKEY key, const char* name, std::string& text);
std::vector<unsigned char> readFile(const std::filesystem::path& path);

}  // namespace settings_test
