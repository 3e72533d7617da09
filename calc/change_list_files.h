// The two files of the change list: the CSV (one row per change, RFC 4180) and the JSON
// (the whole list), both UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "change_list.h"

// The columns of the CSV, its first row.
inline constexpr const char* kChangeListCsvHeader =
    "number,category,class,old_handle,new_handle,layer,group,property,old,new,sub";

// A field as RFC 4180 writes it: in double quotes, its quotes doubled, when it holds a
// comma, a quote or a line break (or starts or ends with a space); as it is otherwise.
std::string CsvField(std::string_view text);

// The CSV: the header, then per entity one row per change (an erased or added entity, or
// a changed one whose groups are not known, one row), then the table entries with the
// table in "class" and the entry in "sub", then the variables with their name in
// "property". Lines end with CR LF.
std::string ChangeListCsv(const ChangeList& list);

// The JSON document:
// {"old", "new", "precision", "counts", "entities", "tables", "variables"}.
std::string ChangeListJson(const ChangeList& list);
