// Included by the generated parsers (their prologue): the stacks start with
// 200 entries in the parser's frame and double on the heap up to 10000; a
// syntax error is recovered or ends the parse, never reported in text.
#pragma once

#include "format_recognizer/script_syntax/syntax_parser.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0
