// Writes the seeds of script_agents_fuzzer: scripts of the three languages,
// mark-up, mail and UTF-16 text, each once per mode byte that reaches it.
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // The UTF-16 sample states its length because a plain literal would end at its first NUL: two
  // bytes of byte order mark and six characters of two bytes make 14. The last sample nests 6000
  // parentheses to drive recursion deep.
  const std::vector<std::string> texts = {
      "Option Explicit\r\nDim x, y\r\nx = 1\r\nIf x = 1 Then\r\n  MsgBox \"Hello\"\r\nEnd If\r\n"
      "Sub Foo(ByVal a)\r\n  WScript.Echo a\r\nEnd Sub\r\nFoo 2\r\n",
      "If x Then : y = 1\r\nz = 2\r\nEnd If\r\nFor Each k In arr: x = k: Next\r\n",
      "var a = 1;\nfunction f(x) { if (x === 1) { return x; } return 0; }\nvar r = /ab+c/g;\n",
      "var o = {a: 1, b: 'x',};\n/* a\r\nb */\n",
      "@echo off\r\nsetlocal enabledelayedexpansion\r\nif errorlevel 1 goto err\r\n"
      "copy \"%src%\" b\r\nfor %%f in (*.txt) do echo %%f\r\n:err\r\n",
      "<!DOCTYPE html><html><head><title>t</title></head><body><a href=\"x\">x</a></body></html>\n",
      "From: someone\r\nSubject: hello\r\n\r\nbody\r\n",
      std::string("\xff\xfe<\0h\0t\0m\0l\0>\0", 14),
      "x = " + std::string(6000, '(') + "1" + std::string(6000, ')') + ";\n",
  };
  // Runs on across both loops, so names never repeat: text 2 in mode 3 becomes seed_25, and nine
  // texts in eleven modes give seed_0 to seed_98.
  int n = 0;
  for (const std::string& text : texts)
    for (int mode = 0; mode < 11; ++mode) {
      std::ofstream out(std::string(argv[1]) + "/seed_" + std::to_string(n++), std::ios::binary);
      out << static_cast<char>(mode) << text;
    }
  return 0;
}
