// A throw-away settings database per test, the internal errors the store reported,
// and raw access to the stored values to see exactly what was written.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "arxhost/registry.h"

namespace shared_test {

using Bytes = std::vector<unsigned char>;
using Report = std::pair<std::string, int>;

inline constexpr const char* kModuleFolder = "/opt/kstv/modules/";

class SettingsStore : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Whether the settings key exists, without creating it.
    bool keyExists() const;
    // Stores a value of any type under the settings key (created when missing).
    void putRaw(const std::string& name, DWORD type, const Bytes& data);
    void putDword(const std::string& name, DWORD value);
    void putText(const std::string& name, const std::string& text);
    // The stored type and bytes; false when the value (or the key) is missing.
    bool getRaw(const std::string& name, DWORD& type, Bytes& data) const;
    // Replaces the database with a file that is not one.
    void breakStore();

    std::vector<Report> reports_;
    std::filesystem::path dir_;
    std::filesystem::path file_;
};

Bytes dwordBytes(DWORD value);
Bytes regSz(const std::string& text);

}  // namespace shared_test
