# Makes Corvantide.html, one self-contained file: the page's template with its style, the bridge,
# the module (base64) and the page's script written into it. A page opened from a file:// address
# may not fetch a file beside it in Chromium, so nothing stays outside.
# Run as a script: cmake -DOUTPUT=... -DTEMPLATE=... -DSTYLE=... -DBRIDGE=... -DSCRIPT=...
#   -DMODULE=<the module in base64> -P EmbedPage.cmake
# The template holds two markers, each once: <!-- corvantide:style --> in its head, where the style
# goes, and <!-- corvantide:scripts --> at the end of its body, where the module and the scripts go.
file(READ "${TEMPLATE}" page)
file(READ "${STYLE}" style)
file(READ "${BRIDGE}" bridge)
file(READ "${SCRIPT}" script)
file(READ "${MODULE}" module)

# A text inlined in an element must not end that element early.
foreach(part style bridge script)
  string(TOLOWER "${${part}}" lower)
  string(FIND "${lower}" "</style" styleEnd)
  string(FIND "${lower}" "</script" scriptEnd)
  if(NOT styleEnd EQUAL -1 OR NOT scriptEnd EQUAL -1)
    message(FATAL_ERROR "${part} holds a closing </style or </script tag, which would end the element it is inlined in")
  endif()
endforeach()
string(STRIP "${module}" module)
if(NOT module MATCHES "^[A-Za-z0-9+/=]+$")
  message(FATAL_ERROR "the module's base64 text holds other characters")
endif()

foreach(marker "<!-- corvantide:style -->" "<!-- corvantide:scripts -->")
  string(FIND "${page}" "${marker}" first)
  string(FIND "${page}" "${marker}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${TEMPLATE} must hold the marker ${marker} exactly once")
  endif()
endforeach()

string(REPLACE "<!-- corvantide:style -->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!-- corvantide:scripts -->"
  "<script type=\"application/wasm+base64\" id=\"corvantide-module\">${module}</script>\n<script>\n${bridge}</script>\n<script>\n${script}</script>"
  page "${page}")
file(WRITE "${OUTPUT}.new" "${page}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
