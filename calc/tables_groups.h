// The DXF group list of an open record, for the properties the host's record classes
// do not hand out through an accessor of their own.
#pragma once

#include <string>

#include "arxhost/db.h"

class RecordGroups {
  public:
    // The groups of the object; with an application name its extended data follows.
    explicit RecordGroups(const AcDbObject* object, const char* xdataApp = nullptr);
    RecordGroups(const RecordGroups&) = delete;
    RecordGroups& operator=(const RecordGroups&) = delete;
    ~RecordGroups();

    // False when the host handed out no group list.
    bool valid() const { return head_ != nullptr; }
    // The first group after the subclass marker (the whole list when null); when the
    // record has no such marker, the first group after its name, type and handle.
    const resbuf* first(const char* marker) const;
    // The first group with the code from `from` on (not past the extended data).
    static const resbuf* find(const resbuf* from, int code);
    // The extended data of the application given at construction.
    const resbuf* xdata() const;

    // Values of a group of any numeric kind.
    static long intValue(const resbuf* group);
    static double realValue(const resbuf* group);
    static std::string textValue(const resbuf* group);
    static AcDbObjectId idValue(const resbuf* group);

  private:
    resbuf* head_ = nullptr;
};
