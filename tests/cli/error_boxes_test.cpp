// The front end finds the modules' error boxes in the dialog transcript: a marked-up
// drawing whose building failed shows one, and the run must end as an error.
#include "error_boxes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(FrontEndErrorBoxes, AreReadBackWithTheirTextsUnquoted) {
    const std::string path =
        ::testing::TempDir() + "kestrovale-transcript-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path)
        << "dialog 140 \"Kestrovale - Open results from detailed compare\" shown\n"
           "message \"Kestrovale error\" error owner main window: \"Kestrovale encountered an "
           "internal error.\\n\\nFile   \\t: UI_open\\nLine   \\t: 207\"\n"
           "message \"Kestrovale\" owner main window: \"Command canceled.\"\n"
           "message \"Kestrovale error\" error owner dialog 140: \"Invalid directory "
           "\\\"C:\\\\x\\\"\"\n"
           "dialog 140 ended OK\n";
    EXPECT_EQ(kstv::cli::errorBoxesIn(path),
              (std::vector<std::string>{
                  "Kestrovale encountered an internal error.\n\nFile   \t: UI_open\nLine   \t: 207",
                  "Invalid directory \"C:\\x\""}));
    std::remove(path.c_str());
    EXPECT_TRUE(kstv::cli::errorBoxesIn(path).empty()) << "a missing transcript holds no box";
}

}  // namespace
