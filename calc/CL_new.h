// The compare job: the body of KSTV_CALC_NEW.
#pragma once

// Answers 1 after the success list was handed to LISP, 0 after a failure result.
int RunCompareJob();
