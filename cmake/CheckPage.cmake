# Holds Corvantide.html to one self-contained file, which a browser opens from a file:// address
# with no network: every src and href attribute, every url() of its style and every @import is a
# data:, blob: or in-page (#) one, and the module and the bridge are in it.
# Run as a script: cmake -DPAGE=<Corvantide.html> -P CheckPage.cmake (or include it with PAGE set).
file(READ "${PAGE}" corvantide_page)
string(REGEX MATCHALL "[ \t\r\n](src|href|SRC|HREF)[ \t\r\n]*=[ \t\r\n]*[\"'][^\"']*"
       corvantide_references "${corvantide_page}")
string(REGEX MATCHALL "[ \t:,](url|URL)\\([ \t]*[\"']?[^\"' )]*" corvantide_urls "${corvantide_page}")
string(REGEX MATCHALL "@import[^;]*" corvantide_imports "${corvantide_page}")
foreach(reference IN LISTS corvantide_references corvantide_urls corvantide_imports)
  string(REGEX REPLACE "^[^=(]*[=(][ \t\r\n]*[\"']?" "" target "${reference}")
  if(reference MATCHES "^@import" OR NOT target MATCHES "^(data:|blob:|#)")
    message(FATAL_ERROR "${PAGE} refers to something outside itself: ${reference}")
  endif()
endforeach()
foreach(needed "id=\"corvantide-module\"" "window.CorvantideCore")
  string(FIND "${corvantide_page}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} lacks ${needed}")
  endif()
endforeach()
file(SIZE "${PAGE}" page_size)
message(STATUS "${PAGE}: one self-contained file of ${page_size} bytes")
