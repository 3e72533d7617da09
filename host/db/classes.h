// Which class a DXF record becomes.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class AcRxClass;

namespace arxhost::db {

// What the reader notes of a record while it reads it, to pick the class.
struct RecordTraits {
    int flags70 = 0;             // first group 70
    int columns = 1, rows = 1;   // INSERT groups 70 and 71
    std::string_view lastMarker; // last subclass marker (100) before the extended data
};

const AcRxClass* classForRecord(std::string_view type, const RecordTraits& t, bool inObjects);
// The class of every record of this type, or null for the types whose traits decide it
// (POLYLINE, VERTEX, DIMENSION, INSERT): what a reader may work out once per type.
const AcRxClass* classForType(std::string_view type, bool inObjects);
std::map<std::string, const AcRxClass*>& classRegistry();
// Guards the registry, which grows as classes are first used.
std::mutex& classRegistryMutex();
// The classes by their numbers (AcRxClass::number); 0 stands for none.
inline constexpr std::size_t kMaxClasses = 1024;
extern const AcRxClass* classesByNumber[kMaxClasses];

}  // namespace arxhost::db
