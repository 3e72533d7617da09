// A session with its output captured, in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arxhost/session.h"

namespace arxhost::test {

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the session (tests that need options set them first).
    Session& start();
    // What the session printed since the last call.
    std::string takeOutput();
    // The lines the test module wrote so far.
    std::vector<std::string> moduleLog() const;
    // A copy of the example drawing in the test folder.
    std::string copyExample(const std::string& name) const;
    // The printed value of an expression evaluated in the current document.
    std::string eval(const std::string& expression);

    std::filesystem::path dir;
    SessionOptions options;
    std::string output;
    std::unique_ptr<Session> session;
    std::vector<std::string> answers;  // lines the "user" types, in order
};

}  // namespace arxhost::test
