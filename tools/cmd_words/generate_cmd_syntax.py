#!/usr/bin/env python3
"""Writes the batch-file scanner and grammar from their templates and the one
list of command words: the words' tokens, their scanner rules, and the
alternatives of plain-command, argument-command and command-word.

usage: generate_cmd_syntax.py WORDS LEXER_IN GRAMMAR_IN LEXER_OUT GRAMMAR_OUT
"""
import re
import sys


def read_words(path):
    words = []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) not in (3, 4) or line[0] not in ("plain", "argument") \
                    or line[1] not in ("counted", "uncounted") \
                    or (len(line) == 4 and line[3] != "builtin"):
                sys.exit(f"{path}:{number}: expected: table count spellings [builtin]")
            spellings = line[2].split("/")
            for s in spellings:
                if not re.fullmatch(r"[A-Z0-9]+=?", s):
                    sys.exit(f"{path}:{number}: bad spelling {s!r}")
            token = "K_" + spellings[0].replace("=", "_EQ")
            words.append({"table": line[0], "counted": line[1] == "counted",
                          "spellings": spellings, "token": token,
                          "builtin": len(line) == 4})
    tokens = [w["token"] for w in words]
    if len(set(tokens)) != len(tokens):
        sys.exit(f"{path}: a word is listed twice")
    return words


def alternatives(words, table):
    alts = []
    for w in words:
        if w["table"] == table:
            action = "  { HIT(mediumHits); }" if w["counted"] else ""
            alts.append(w["token"] + action)
    return "\n  | ".join(alts)


def main(words_path, lexer_in, grammar_in, lexer_out, grammar_out):
    words = read_words(words_path)
    external = [w for w in words if not w["builtin"]]
    rules = "\n".join(
        "|".join('"%s"' % s for s in w["spellings"]) + "  return " + w["token"] + ";"
        for w in external)
    fills = {
        "@EXTERNAL_TOKENS@": "\n".join("%token " + w["token"] for w in external),
        "@EXTERNAL_RULES@": rules,
        "@PLAIN_COMMANDS@": alternatives(words, "plain"),
        "@ARGUMENT_COMMANDS@": alternatives(words, "argument"),
        "@EXTERNAL_COMMAND_WORDS@": "\n  | ".join(w["token"] for w in external),
    }
    for source, target in ((lexer_in, lexer_out), (grammar_in, grammar_out)):
        with open(source, encoding="ascii") as f:
            text = f.read()
        for key, value in fills.items():
            text = text.replace(key, value)
        left = re.findall(r"@[A-Z_]+@", text)
        if left:
            sys.exit(f"{source}: unknown fields {left}")
        with open(target, "w", encoding="ascii") as f:
            f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
