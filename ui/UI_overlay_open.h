// An opened database object that is closed on every way out of its scope, while the
// places that must look at the result of the close can still close it themselves.
#pragma once

#include <utility>

#include "arxhost/acadstatus.h"

template <class T>
class OpenedObject {
  public:
    OpenedObject() = default;
    explicit OpenedObject(T* object) : object_(object) {}
    ~OpenedObject() {
        if (object_) object_->close();
    }
    OpenedObject(const OpenedObject&) = delete;
    OpenedObject& operator=(const OpenedObject&) = delete;

    // The pointer an open call fills in.
    T*& slot() { return object_; }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    Acad::ErrorStatus close() {
        T* object = std::exchange(object_, nullptr);
        return object ? object->close() : Acad::eOk;
    }

  private:
    T* object_ = nullptr;
};
