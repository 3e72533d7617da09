// The colour and job-directory variables of a marked-up drawing kept in the drawing
// itself, so that the drawing, saved and opened again later, still knows its colours
// (the visibility command needs them) and its job.
#pragma once

#include <initializer_list>

class AcApDocument;
class AcDbDatabase;

// The entry of the named-object dictionary that holds the variables.
inline constexpr const char* kMarkupRecordKey = "KSTV_MARKUP";

// Writes the named LISP variables of the current document that hold a text into the
// database (locked for writing by the caller). False after an internal error (reported).
bool RecordMarkupVariables(AcDbDatabase* database, std::initializer_list<const char*> names);

// Sets the LISP variables that a marked-up drawing recorded in the document just opened
// (the current one). A drawing without the record, or with a damaged one, gets nothing.
void RestoreMarkupVariables(AcApDocument* document);
