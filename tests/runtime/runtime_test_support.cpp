/*
 * Gives each test its own empty temporary folder, named from the process id and the test's name,
 * and points the test module's log (TESTMOD_LOG) and the registry store into it. Session output is
 * collected into `output` through the options' output callback. `start` builds the session from
 * `options`, so tests change options or queue `answers` before calling it. `eval` and `takeOutput`
 * read the collected output. `TearDown` destroys the session before it clears the registry path
 * and deletes the folder.
 */
#include "runtime_test_support.h"

#include <cstdlib>
#include <fstream>

#include "arxhost/registry.h"

namespace arxhost::test {

void SessionTest::SetUp() {
    dir = std::filesystem::temp_directory_path() /
          ("arxhost-rt-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run with the same process id and test name left behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("TESTMOD_LOG", (dir / "testmod.log").c_str(), 1);
    ::unsetenv("TESTMOD_LOCKED");
    // Never the user's own settings store.
    arxhostSetRegistryPath((dir / "registry.sqlite3").c_str());
    options.batch = true;
    options.output = [this](std::string_view text) { output += text; };
}

void SessionTest::TearDown() {
    // The session goes first, so that anything it does while ending still finds the log variable,
    // the registry path and the folder.
    session.reset();
    arxhostSetRegistryPath(nullptr);
    ::unsetenv("TESTMOD_LOG");
    std::filesystem::remove_all(dir);
}

Session& SessionTest::start() {
    // Queued answers switch the session to interactive mode and are handed out front first; once
    // they run out the callback returns nullopt, which a prompt sees as end of input.
    if (!answers.empty()) {
        options.batch = false;
        options.input = [this](std::string_view) -> std::optional<std::string> {
            if (answers.empty()) return std::nullopt;
            std::string a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }
    session = std::make_unique<Session>(options);
    return *session;
}

// Returns the text gathered so far and leaves `output` empty for the next step.
std::string SessionTest::takeOutput() { return std::exchange(output, {}); }

std::vector<std::string> SessionTest::moduleLog() const {
    std::vector<std::string> lines;
    std::ifstream in(dir / "testmod.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string SessionTest::copyExample(const std::string& name) const {
    std::filesystem::path to = dir / name;
    std::filesystem::copy_file(EXAMPLE_DRAWING, to);
    return to.string();
}

std::string SessionTest::eval(const std::string& expression) {
    // Discards earlier output so the result holds only this expression's printing; trailing
    // newlines are then stripped, e.g. "6\n" becomes "6".
    takeOutput();
    session->evalLisp(expression);
    std::string out = takeOutput();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace arxhost::test
