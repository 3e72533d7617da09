// Shape files: the text source (.shp) a shape file is written in, its compiled form
// (.shx), and the strokes a shape's vector codes draw.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace arxhost::shapes {

// One shape: its number, its name and its definition bytes (vector and special codes,
// ending with the 0 that ends the shape).
struct Shape {
    std::uint16_t number = 0;
    std::string name;
    std::vector<std::uint8_t> bytes;

    bool operator==(const Shape&) const = default;
};

// The shapes of one file, in ascending number order.
struct ShapeFile {
    std::vector<Shape> shapes;

    const Shape* byNumber(std::uint16_t number) const;
    // Names match without regard to case.
    const Shape* byName(std::string_view name) const;
};

// Reads the text source: "*number,bytes,NAME" lines each followed by the shape's bytes,
// separated by commas (a leading 0 makes a number hexadecimal, "(" and ")" only group,
// ";" starts a comment). On a fault answers false with "file:line: what is wrong".
bool parseShapeSource(std::string_view text, std::string_view fileName, ShapeFile& out,
                      std::string& error);

// The compiled form: the 24-byte header, the lowest and highest shape number and the
// shape count, an index of (number, length) pairs, then each shape's name (ended by a
// NUL) and bytes, and "EOF". Numbers are 16-bit little-endian.
std::vector<std::uint8_t> compileShapeFile(const ShapeFile& file);

// Reads the compiled form back; on a fault answers false with "file: what is wrong".
bool readCompiledShapeFile(std::span<const std::uint8_t> data, std::string_view fileName,
                           ShapeFile& out, std::string& error);
// Reads a compiled shape file from disk.
bool loadShapeFile(const std::string& path, ShapeFile& out, std::string& error);

struct StrokePoint {
    double x = 0, y = 0;
    bool operator==(const StrokePoint&) const = default;
};
using Stroke = std::vector<StrokePoint>;

// The lines a shape draws, in shape units (one unit is one vector-length unit at the
// start of the shape); arcs come as short chords. Sub-shapes are taken from `file`.
// Bytes that end early or loop through sub-shapes end the drawing there.
std::vector<Stroke> shapeStrokes(const ShapeFile& file, const Shape& shape);

}  // namespace arxhost::shapes
