// The revision clouds of the combined drawing, drawn from the job's change list.
#pragma once

class AcDbDatabase;

// The block and the layer the clouds are drawn in; the visibility command shows and
// hides the clouds through the block, as it does a category.
inline constexpr const char* kCloudBlock = "KSTV_CLOUDS";
inline constexpr const char* kCloudLayer = "KSTV_CLOUDS";

// Draws a numbered cloud round each group of nearby changes of the job's change list
// into the database (locked for writing by the caller): the arcs and numbers go into
// one block on a layer of their own, referenced once from model space. A job without a
// change list, or without changes, gets nothing. False after an internal error
// (reported); a change list that cannot be read is shown in an error box.
bool AddRevisionClouds(AcDbDatabase* database);
