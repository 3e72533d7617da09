// Reads the variable selection file word by word: white space (blanks and line breaks)
// separates words, and a run of more than 30 characters is taken as several words.
#pragma once

#include <cstdio>
#include <string>

// The word the file must start with, compared ignoring case.
inline constexpr const char* kVarFileHeader = "ZentuKestrovaleVarfile2.0";
// The most characters (not bytes) a word holds.
inline constexpr int kVarFileWordChars = 30;

class VarFileReader {
  public:
    // Reads from an open file; the caller keeps it.
    explicit VarFileReader(std::FILE* file) : file_(file) {}
    // Skips white space and reads up to 30 characters up to the next white space;
    // false at the end of the file.
    bool NextWord(std::string& word);
    // Skips the rest of the current line, its line break included.
    void SkipLine();

  private:
    std::FILE* file_;
};
