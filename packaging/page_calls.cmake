# tarvex_page_calls(<page> <out_var>): the calls a section-3 page names on its NAME line
# ("Tarvex_A, Tarvex_B \- what they do"), as a list.
function(tarvex_page_calls page out_var)
  file(STRINGS ${page} name_line REGEX "^Tarvex_[A-Za-z0-9_]+(, Tarvex_[A-Za-z0-9_]+)* \\\\-")
  string(REGEX REPLACE " \\\\-.*" "" calls "${name_line}")
  string(REPLACE ", " ";" calls "${calls}")
  set(${out_var} ${calls} PARENT_SCOPE)
endfunction()
