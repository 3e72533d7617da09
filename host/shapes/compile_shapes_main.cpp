// compile_shapes: compiles the text source of a shape file into its compiled form.
//   compile_shapes IN.shp OUT.shx
// Exit status 0 when the file was written, 1 when the source is faulty or a file cannot be
// read or written (the message names the file and the fault), 2 for wrong arguments.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "shapes/shape_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compile_shapes IN.shp OUT.shx\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    std::ifstream source(in, std::ios::binary);
    if (!source) {
        std::fprintf(stderr, "compile_shapes: %s: cannot be read\n", in.c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    arxhost::shapes::ShapeFile file;
    std::string error;
    if (!arxhost::shapes::parseShapeSource(text, in, file, error)) {
        std::fprintf(stderr, "compile_shapes: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes = arxhost::shapes::compileShapeFile(file);
    // Written whole to a neighbour first, so a failed run never leaves half a file.
    const std::string partial = out + ".part";
    {
        std::ofstream target(partial, std::ios::binary | std::ios::trunc);
        target.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        if (!target.flush()) {
            std::fprintf(stderr, "compile_shapes: %s: cannot be written\n", out.c_str());
            std::remove(partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "compile_shapes: %s: cannot be written\n", out.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
