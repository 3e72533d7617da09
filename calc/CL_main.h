// How every LISP call of the calculation module ends: warnings collected for a
// successful result, or one failure result handed to the host.
#pragma once

#include <string>
#include <string_view>

// Source units named by the internal error text.
inline constexpr std::string_view kUnitMain = "CL_main";
inline constexpr std::string_view kUnitNew = "CL_new";
inline constexpr std::string_view kUnitTables = "CL_tables";

// Appends a warning (ending with two line breaks) unless a failure was handed already.
void AddWarning(const std::string& text);
// Makes text the whole call message, then ReturnFailure.
void FailCall(const std::string& text);
// Makes the call message the internal error text for the unit and location, then
// ReturnFailure.
void FailInternal(std::string_view unit, int location);
// Hands (nil "" message) once and releases what the job holds.
void ReturnFailure();
