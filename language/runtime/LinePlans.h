// Decoded statement lines. A line of the plain form
//     variable := expression
// whose expression holds only variables without indexes, constants,
// operators and parentheses, is decoded once into a list of steps with its
// variables resolved to their records (ResolvedVariables.h), and run from
// that list: no token is read again, no variable is looked up by name while
// its set is unchanged. The decoded form is kept in a table by the line's
// block and checked against the line's token bytes on every use, so a line
// that changed is decoded again and a block that went away costs nothing.
//
// The run computes exactly what the evaluator and the assignment compute,
// with the same operator routine, left to right. It gives up before it
// changes anything when it meets what the plain form does not cover: a
// variable that does not exist or holds an array, a pointer, a picture, a
// BLOB or nothing; an operator that answers an error; a fixed-type target
// that would refuse the value; little stack. The caller then runs the line
// the ordinary way, which does and reports what it always did. Reading
// variables and operating on values change nothing, so running the line a
// second time after a give-up is the same as running it once.
//
// One thread; nothing here yields.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct EvalContext;

// Runs the statement of the context's code block, from its start, when the
// block holds a plain assignment; false, with nothing changed, when the
// caller must run it itself.
bool RunPlannedStatement(EvalContext* context);

// How many plain statements ran from their decoded form, and how many
// lines were decoded, since the program started (for the tests).
int64_t PlannedStatementRuns();
int64_t PlannedStatementDecodes();
