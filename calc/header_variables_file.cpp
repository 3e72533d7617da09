#include "header_variables_file.h"

namespace {
bool isWhiteSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// The bytes that continue a UTF-8 character belong to the character before them.
bool continuesCharacter(int c) { return (c & 0xC0) == 0x80; }
}  // namespace

bool VarFileReader::NextWord(std::string& word) {
    word.clear();
    int c = std::fgetc(file_);
    while (c != EOF && isWhiteSpace(c)) c = std::fgetc(file_);
    int characters = 0;
    while (c != EOF && !isWhiteSpace(c)) {
        if (!continuesCharacter(c)) {
            if (characters == kVarFileWordChars) {
                std::ungetc(c, file_);  // the next word starts here
                break;
            }
            ++characters;
        }
        word += static_cast<char>(c);
        c = std::fgetc(file_);
    }
    // The blank or line break after the word stays unread, so that skipping the rest of
    // a comment's line does not swallow the line after it.
    if (c != EOF && isWhiteSpace(c)) std::ungetc(c, file_);
    return !word.empty();
}

void VarFileReader::SkipLine() {
    int c = std::fgetc(file_);
    while (c != EOF && c != '\n') c = std::fgetc(file_);
}
