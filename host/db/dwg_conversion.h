// DWG drawings: recognised by their first bytes and converted into a private temporary
// DXF file by a separate converter program (node running tools/dwg/dwg2dxf.mjs), which
// the host then reads as its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace arxhost::dwg {

enum class DwgKind {
    NotDwg,    // some other file
    Readable,  // R13 to 2018: the converter reads it
    TooOld,    // before R13
    Unknown,   // starts as a DWG file does, with a release this host does not know
};

struct DwgSignature {
    DwgKind kind = DwgKind::NotDwg;
    std::string version;  // "AC1018"
    std::string release;  // "2004"; empty when unknown
};

// What the first bytes of a file say about it as a DWG drawing.
DwgSignature dwgSignature(std::string_view firstBytes);

// Why a DWG drawing of that signature is not read; empty for a readable one.
std::string refusal(const DwgSignature& signature);

// A private temporary folder, removed with what is in it when this goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }  // empty when it could not be made
    int error() const { return error_; }

  private:
    std::string path_;
    int error_ = 0;
};

// A child process, ended by its process id if it still runs when this goes.
class Child {
  public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    void started(pid_t pid) { pid_ = pid; }
    bool running() const { return pid_ > 0; }
    // Waits until the deadline; true with the wait status when the child ended, false
    // when it was still running then and was killed.
    bool waitUntil(std::chrono::steady_clock::time_point deadline, int& status);

  private:
    void kill();
    pid_t pid_ = -1;
};

// One conversion: the converter runs from construction on, so that several run side by
// side; wait() collects its result. Whatever it leaves (the DXF file, its messages, a
// converter still running) goes with this object.
class DwgConversion {
  public:
    DwgConversion(const std::string& dwgPath, std::uintmax_t size);
    DwgConversion(const DwgConversion&) = delete;
    DwgConversion& operator=(const DwgConversion&) = delete;
    // True with the converted file's path; false with the reason, which names the DWG.
    bool wait(std::string& dxfPath, std::string& error);

  private:
    std::string fail(const std::string& why) const;
    std::string converterMessage() const;

    std::string dwgPath_;
    std::string startError_;
    int seconds_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    TempFolder folder_;  // declared before the child: the child is ended first
    Child child_;
};

// The converter script: $ARXHOST_DWG_CONVERTER, else share/arxhost/dwg/dwg2dxf.mjs
// beside the host library. Node is $ARXHOST_NODE, else "node" on the PATH.
std::string converterScript();

}  // namespace arxhost::dwg
