// Message boxes and the pickers, answered by the front end in use.
#include <cstdlib>
#include <cstring>
#include <string>

#include "arxhost/adscodes.h"
#include "arxhost/dialog_frontend.h"
#include "arxhost/dialogs.h"
#include "arxhost/lisp.h"
#include "arxhost/resbuf.h"
#include "ui_state.h"

using arxhost::frontEnd;

// Null texts become empty and a null owner becomes the main window. The front end's answer is
// returned as it is unless it is 0, which means nobody answered the box.
int arxhostMessageBox(HWND owner, const char* text, const char* caption, unsigned type) {
    arxhost::ui::DispatchGuard guard;
    arxhost::MessageBoxRequest request;
    request.owner = owner ? owner : adsw_acadMainWnd();
    request.caption = caption ? caption : "";
    request.text = text ? text : "";
    request.type = type;
    const int answer = frontEnd().messageBox(request);
    if (answer != 0) return answer;
    arxhost::ui::unanswered("message box \"" + request.caption + "\" (" + request.text +
                            ") was not answered; it is cancelled");
    // The low four bits of type pick the button set, and an unanswered box gets the answer that
    // closing it would give. MB_OK gives IDOK, MB_YESNO gives IDNO, and any other set, such as
    // MB_OKCANCEL or MB_YESNOCANCEL, gives IDCANCEL.
    const unsigned buttons = type & 0x0F;
    if (buttons == MB_OK) return IDOK;
    return buttons == MB_YESNO ? IDNO : IDCANCEL;
}

// An RTNONE status from the front end is reported and then treated as RTCAN. The path is written
// to result only on RTNORM, and only RTNORM puts an RTSTR into result.
int acedGetFileD(const char* title, const char* defaultName, const char* ext, int flags,
                 resbuf* result) {
    if (!result) return RTERROR;
    arxhost::ui::DispatchGuard guard;
    arxhost::FileRequest request;
    request.title = title ? title : "";
    request.defaultName = defaultName ? defaultName : "";
    request.extension = ext ? ext : "";
    request.flags = flags;
    std::string path;
    int status = frontEnd().pickFile(request, path);
    if (status == RTNONE) {
        arxhost::ui::unanswered("file dialog \"" + request.title +
                                "\" was not answered; it is cancelled");
        status = RTCAN;
    }
    if (status != RTNORM) return status;
    // The copy is made with malloc and includes the terminating null, so it takes size + 1 bytes.
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (!copy) return RTERROR;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    result->restype = RTSTR;
    result->resval.rstring = copy;
    return RTNORM;
}

// folder is written only on RTNORM.
int arxhostChooseFolder(HWND owner, const char* title, std::string& folder) {
    arxhost::ui::DispatchGuard guard;
    const std::string t = title ? title : "";
    std::string chosen;
    int status = frontEnd().pickFolder(t, chosen);
    if (status == RTNONE) {
        arxhost::ui::unanswered("folder chooser \"" + t + "\" was not answered; it is cancelled");
        status = RTCAN;
    }
    if (status != RTNORM) return status;
    while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    folder = chosen;
    return RTNORM;
}

// With by-layer and by-block allowed, an answer must lie from 0 to 256; otherwise it must lie from
// 1 to 255. An answer outside that range, such as 256 when allowByLayerBlock is false, counts as a
// cancel.
int arxhostColorDialog(int initialIndex, bool allowByLayerBlock, int* chosen) {
    if (!chosen) return RTERROR;
    arxhost::ui::DispatchGuard guard;
    int index = 0;
    int status = frontEnd().pickColor(initialIndex, allowByLayerBlock, index);
    if (status == RTNONE) {
        arxhost::ui::unanswered("colour dialog was not answered; it is cancelled");
        status = RTCAN;
    }
    if (status != RTNORM) return status;
    const int lowest = allowByLayerBlock ? 0 : 1;
    const int highest = allowByLayerBlock ? 256 : 255;
    if (index < lowest || index > highest) return RTCAN;
    *chosen = index;
    return RTNORM;
}

void arxhostDefineDialogLispFunctions(arxhost::LispFunctionRegistry& registry) {
    // (acad_colordlg index [flag]): the chosen index, nil when cancelled. A nil flag
    // leaves out the by-layer and by-block choices.
    registry.define("acad_colordlg", [](const resbuf* args) {
        // reply.value is set only when the dialog returns RTNORM, so a cancel or an out-of-range
        // answer gives nil.
        arxhost::ExternalReply reply;
        if (!args || (args->restype != RTSHORT && args->restype != RTLONG)) {
            reply.status = RTERROR;
            reply.error = "acad_colordlg: bad argument type";
            return reply;
        }
        // An RTLONG initial index is narrowed to int.
        const int initial = args->restype == RTSHORT ? args->resval.rint : args->resval.rlong;
        const resbuf* flag = args->rbnext;
        // A missing flag counts as allowing by-layer and by-block. Only an explicit nil turns them
        // off.
        const bool allowByLayerBlock = !flag || flag->restype != RTNIL;
        int chosen = 0;
        if (arxhostColorDialog(initial, allowByLayerBlock, &chosen) == RTNORM) {
            reply.value.reset(acutNewRb(RTSHORT));
            // The narrowing to short cannot lose anything, because arxhostColorDialog only lets
            // through indexes from 0 to 256.
            reply.value->resval.rint = static_cast<short>(chosen);
        }
        return reply;
    });
}
