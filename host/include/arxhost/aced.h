// The host services a module calls on behalf of the current document: its LISP bridge,
// system variables, the command line and the user.
//
// Status values are RTNORM on success; RTERROR, RTCAN, RTREJ otherwise (adscodes.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "arxhost/acadstatus.h"
#include "arxhost/dialogs.h"
#include "arxhost/resbuf.h"
#include "arxhost/resources.h"
#include "arxhost/xref.h"

class AcDbViewTableRecord;
class AcDbViewport;

// --- LISP bridge ------------------------------------------------------------------------
// Defines a LISP function in the current document; the module gets kInvkSubrMsg with
// acedGetFunCode() == code when it is called. A name "C:NAME" also makes the command NAME.
int acedDefun(const char* name, int code);
int acedUndef(const char* name, int code);
// Only inside kInvkSubrMsg: the function's code, and its arguments (owned by the host).
int acedGetFunCode();
resbuf* acedGetArgs();
// The value a function answers; the last call made during the message counts. Without
// one the function answers nil.
int acedRetList(const resbuf* rb);
int acedRetVal(const resbuf* rb);
int acedRetStr(const char* s);
int acedRetInt(int value);
int acedRetReal(ads_real value);
int acedRetPoint(const ads_point p);
int acedRetName(const ads_name name, int type);
int acedRetT();
int acedRetNil();
int acedRetVoid();
// A global LISP variable of the current document; nil comes back as one RTNIL element.
// The caller releases *value with acutRelRb.
int acedGetSym(const char* name, resbuf** value);
int acedPutSym(const char* name, resbuf* value);
// Calls a LISP function (first element: its name as RTSTR) in the current document.
int acedInvoke(const resbuf* args, resbuf** result);

// --- system variables -------------------------------------------------------------------
// result->restype tells the value's type; a text (RTSTR) is allocated and belongs to the
// caller (free it with free(), or release the element with acutRelRb). RTERROR for an
// unknown name; RTREJ for a set that is refused (read-only, wrong type, out of range).
int acedGetVar(const char* name, resbuf* result);
int acedSetVar(const char* name, const resbuf* value);

// --- command line and user --------------------------------------------------------------
int acutPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int acedPrompt(const char* text);
int acedAlert(const char* text);
// True once after the user pressed Ctrl+C (the console's interrupt).
int acedUsrBrk();
// Asks a line of text; RTCAN when nobody answers (batch mode, end of input).
int acedGetString(int allowSpaces, const char* prompt, char* result, std::size_t size);
// A file by name: as given when absolute; else in the current folder, the current
// drawing's folder and the support path (setting "SupportPath" of the host's key, then
// $ARXHOST_SUPPORT, folders separated by ':' or ';').
int acedFindFile(const char* name, char* result, std::size_t size);
// 0x00BBGGRR of a standard colour index (0..255); 0 for other numbers.
std::uint32_t acedGetRGB(int colorIndex);
void acedUpdateDisplay();
// adsw_acadMainWnd and acedGetFileD come with the dialog toolkit (arxhost/dialogs.h).

// Transforms a point (disp 0) or a displacement (disp 1) between coordinate systems:
// RTSHORT 0 world, 1 user, 2 display of the current viewport, 3 paper-space display;
// RTENAME an entity's own system; RT3DPOINT the system of that extrusion direction.
int acedTrans(const ads_point point, const resbuf* from, const resbuf* to, int disp,
              ads_point result);
// Makes the view the current document's current view, kept in the active viewport record
// so that it is saved with the drawing. pVp must be null and the view no paper-space view
// (model space only): eInvalidInput otherwise.
Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* view, AcDbViewport* pVp);
