# Writes a header holding a text file as a C++ string: cmake -DINPUT=... -DOUTPUT=...
# -DNAME=... -P embed_text.cmake. The raw string's delimiter must not occur in the file.
file(READ "${INPUT}" content)
string(FIND "${content}" ")kstv\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the delimiter )kstv\"")
endif()
file(WRITE "${OUTPUT}.tmp" "inline constexpr const char ${NAME}[] = R\"kstv(${content})kstv\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
