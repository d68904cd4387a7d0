# The program's texts are UTF-8 in the source and become CP437 as they
# compile ("sauvegardés"_cp437, src/pc/cp437.h). A text that CP437 cannot
# spell must stop the build: each configuration compiles a few small
# sources with this compiler and fails when one CP437 can spell is refused,
# or when one it cannot spell builds, or is refused for another reason than
# the one its build error names.

function(vrz_cp437_try name content out_result out_log)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  try_compile(result
    SOURCE_FROM_CONTENT ${name}.cpp "#include \"pc/cp437.h\"\nnamespace vrz {\n${content}\n}\n"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${CMAKE_SOURCE_DIR}/src"
    CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
    OUTPUT_VARIABLE log)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_log} "${log}" PARENT_SCOPE)
endfunction()

# Appends to `problems` in the caller when `text` builds, or is refused
# without naming `named`.
function(vrz_cp437_refused text named)
  string(MD5 tag "${text}")
  vrz_cp437_try(cp437_refused_${tag} "${text}" built log)
  if(built)
    string(APPEND problems "\n  this builds although CP437 cannot spell it: ${text}")
  elseif(NOT log MATCHES "${named}")
    string(APPEND problems "\n  this is refused, but not as ${named}: ${text}\n${log}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

function(vrz_check_cp437_literals)
  set(problems)
  vrz_cp437_try(cp437_spelled [=[
const char* message = "Données sauvegardées, n° 2 : ░░█ ╔═╗"_cp437;
char fill = U'░'_cp437;
static_assert(sizeof("é") == 3);
]=] built log)
  if(NOT built)
    string(APPEND problems "\n  texts CP437 spells are refused:\n${log}")
  endif()
  # Each text CP437 cannot spell, and the function its build error names.
  vrz_cp437_refused([=[const char* euro = "10 €"_cp437;]=] CharacterHasNoCp437Code)
  vrz_cp437_refused([=[char oe = U'œ'_cp437;]=] CharacterHasNoCp437Code)
  # The small house is 0x7F, and a text could not tell it from Delete.
  vrz_cp437_refused([=[const char* house = "⌂"_cp437;]=] CharacterHasNoCp437Code)
  # An old escape: the text is CP437 already, not UTF-8.
  vrz_cp437_refused([=[const char* escape = "refus\x82"_cp437;]=] TextIsNotUtf8)
  if(problems)
    message(FATAL_ERROR "The compile-time CP437 texts (src/pc/cp437.h):${problems}")
  endif()
endfunction()

vrz_check_cp437_literals()
