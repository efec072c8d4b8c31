# cmake -DOUT=file.cpp "-DLEVELS=a.level|b.level" -P embed_levels.cmake
# Writes every level file as a raw string literal under its file name (without .level).
set(entries "")
string(REPLACE "|" ";" LEVELS "${LEVELS}")
foreach(f ${LEVELS})
  get_filename_component(name "${f}" NAME_WE)
  file(READ "${f}" text)
  string(APPEND entries "    {\"${name}\", R\"level(${text})level\"},\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from game/levels/*.level at build time; do not edit.\n#include \"game/levels/level_description.h\"\n\nnamespace vollary {\n\nconst std::vector<LevelSource>& embeddedLevels() {\n    static const std::vector<LevelSource> levels{\n${entries}    };\n    return levels;\n}\n\n}  // namespace vollary\n")
file(RENAME "${OUT}.tmp" "${OUT}")
