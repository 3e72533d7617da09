// The host's table of header variables (header_vars.def) at run time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace arxhost::db {

enum class HeaderKind {
    Int16, Int32, Int64, Bool, Real, Angle, Point2d, Point3d, Text, Handle, Date, Duration,
    Color, Char, LayerName, LinetypeName, TextStyleName, DimStyleName, UcsName, BlockName,
    MlStyleName
};

struct HeaderVarInfo {
    const char* accessor;  // "" when plug-ins reach it by name only
    const char* name;      // "$LTSCALE"
    int code;
    HeaderKind kind;
    const char* dflt;
};

const std::vector<HeaderVarInfo>& headerVarTable();
const HeaderVarInfo* headerVarInfo(std::string_view name);  // by $NAME, ignoring case
std::vector<std::string> splitDefault(const char* dflt);    // "x,y,z" -> parts

}  // namespace arxhost::db
