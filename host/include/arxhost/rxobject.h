// Run-time classes: every database object knows its class, and a class knows its parent,
// so a plug-in can ask "is this a kind of AcDbCurve?" and cast safely.
#pragma once

#include <cstdint>

class AcRxObject;

class AcRxClass {
public:
    using Factory = AcRxObject* (*)();
    AcRxClass(const char* name, const AcRxClass* parent, const char* dxfName, Factory create);
    AcRxClass(const AcRxClass&) = delete;
    AcRxClass& operator=(const AcRxClass&) = delete;

    const char* name() const { return name_; }
    // The record type written after group 0 in DXF files ("LINE"); empty when none.
    const char* dxfName() const { return dxfName_; }
    const AcRxClass* myParent() const { return parent_; }
    bool isDerivedFrom(const AcRxClass* other) const;
    AcRxObject* create() const { return create_ ? create_() : nullptr; }

    // Finds a class by its C++ name ("AcDbLine"); null when unknown.
    static const AcRxClass* byName(const char* name);
    // The host's number of the class, from 1 in the order classes are made: a database
    // object keeps its class as this number.
    std::uint16_t number() const { return number_; }

private:
    const char* name_;
    const AcRxClass* parent_;
    const char* dxfName_;
    Factory create_;
    std::uint16_t number_ = 0;
};

class AcRxObject {
public:
    virtual ~AcRxObject() = default;
    static const AcRxClass* desc();
    virtual const AcRxClass* isA() const { return desc(); }
    bool isKindOf(const AcRxClass* c) const { return isA()->isDerivedFrom(c); }
};

// Declares desc(), isA() and the checked cast of a class derived from AcRxObject.
#define ACRX_DECLARE_MEMBERS(Class)                                              \
    static const AcRxClass* desc();                                              \
    const AcRxClass* isA() const override { return desc(); }                     \
    static Class* cast(AcRxObject* p) {                                          \
        return p && p->isKindOf(desc()) ? static_cast<Class*>(p) : nullptr;     \
    }                                                                            \
    static const Class* cast(const AcRxObject* p) {                              \
        return p && p->isKindOf(desc()) ? static_cast<const Class*>(p) : nullptr; \
    }
