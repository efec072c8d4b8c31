# cmake -DOUT=file.cpp -DREGULAR=a.ttf -DBOLD=b.ttf -P embed_fonts.cmake
# Writes the two font files as string literals of \x escapes (fast to compile, unlike long brace lists).
function(embed var file out_text)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" n)
  math(EXPR bytes "${n} / 2")
  # 32 bytes a line: each line one literal.
  string(REPEAT "[0-9a-f]" 64 line_re)
  string(REGEX REPLACE "(${line_re})" "\\1\"\n    \"" lines "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" body "${lines}")
  set(body "    \"${body}\"\n")
  set(${out_text} "extern const unsigned char ${var}[];\nextern const size_t ${var}Size;\nalignas(4) const unsigned char ${var}[${bytes} + 1] =\n${body};\nconst size_t ${var}Size = ${bytes};\n\n" PARENT_SCOPE)
endfunction()

embed(kDejaVuSans "${REGULAR}" regular)
embed(kDejaVuSansBold "${BOLD}" bold)
file(WRITE "${OUT}.tmp" "// Generated from the DejaVu font files at build time; do not edit.\n#include <cstddef>\n\nnamespace vollary::fonts {\n\n${regular}${bold}}  // namespace vollary::fonts\n")
file(RENAME "${OUT}.tmp" "${OUT}")
